#pragma once

#include "foundation/localisation/pos_document_language.h"
#include "pos/core/global_data.h"
#include "pos/core/invoice/pos_invoice.h"

#include <QByteArray>
#include <QCoroTask>
#include <QWidget>
#include <optional>

class PosDocumentPaper;
class PosInvoiceEmailFlow;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class VlBusyRing;
class VlSnackBar;

// The full page on which a POS document is looked at once it exists on the server: the
// paper, the print on the receipt printer, the PDF shared through the operating system and
// the e-mail. Never changes the invoice and never talks to the server itself.
//
// Opening it: make it over the opener's window with the invoice and the POS session data
// (`new PosInvoicePreviewScreen(invoice, data, window)`), show it covering the window and
// wait for finished: true after a successful print, nothing when the user goes back. The POS
// workspace does this through classicPageAnswer<bool> (ClassicWorkspace::openInvoicePreview).
class PosInvoicePreviewScreen : public QWidget
{
    Q_OBJECT
public:
    enum class _PreviewLayout { mm58, mm80 };

    PosInvoicePreviewScreen(PosInvoice invoice, GlobalData sessionData, QWidget *parent = nullptr);
    ~PosInvoicePreviewScreen() override;

    const PosInvoice &invoice() const { return _invoice; }
    const GlobalData &sessionData() const { return _sessionData; }
    _PreviewLayout layout() const { return _layout; }
    PosDocumentLanguage secondLanguage() const { return _secondLanguage; }
    bool printing() const { return _printing; }
    bool sending() const { return _sending; }
    PosDocumentPaper *paper() const { return _paper; }
    // The last snack bar shown (tests), empty when none.
    QString lastSnackBar() const { return _lastSnackBar; }

    // What the e-mail flow uses: the PDF as the PDF pill shares it, its file name, the
    // sending flag (the e-mail pill reads "Sending…" and is disabled while set) and the snack bar.
    [[nodiscard]] QCoro::Task<QByteArray> _buildPdf() const;
    QString _pdfFileName() const;
    void _setSending(bool sending);
    void showSnackBar(const QString &text);

Q_SIGNALS:
    // Emitted once: true after a successful print, nothing when the page is left.
    void finished(std::optional<bool> printed);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QCoro::Task<> _loadDefaultLayout();
    QCoro::Task<> _printInvoice();
    QCoro::Task<> _openPdf();
    // The e-mail of the document: the one place the e-mail flow plugs into.
    QCoro::Task<> _sendPdfByEmail();
    void _setLayout(_PreviewLayout layout);
    void _setSecondLanguage(PosDocumentLanguage language);
    void _finish(std::optional<bool> printed);
    bool _shown() const { return !_closed; }
    void _render();

    PosInvoice _invoice;
    GlobalData _sessionData;
    bool _printing = false;
    bool _sending = false;
    _PreviewLayout _layout = _PreviewLayout::mm58;
    PosDocumentLanguage _secondLanguage = PosDocumentLanguage::none;
    bool _closed = false;
    QString _lastSnackBar;

    QToolButton *_printButton = nullptr;
    VlBusyRing *_printSpinner = nullptr;
    QComboBox *_languages = nullptr;
    QPushButton *_mm58 = nullptr;
    QPushButton *_mm80 = nullptr;
    QPushButton *_pdf = nullptr;
    QPushButton *_email = nullptr;
    PosDocumentPaper *_paper = nullptr;
    VlSnackBar *_snackBar = nullptr;
    PosInvoiceEmailFlow *_emailFlow = nullptr;
};
