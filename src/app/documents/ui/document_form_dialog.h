#pragma once

#include "documents/document_form_state.h"
#include "foundation/ui/vl_leave_question.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class EntityGoogleMap;
class VlSnackBar;

// `_DocumentFormDialog`: the commercial-document form shown in the workspace's Documento pane.
// It draws its state (VlDocumentFormState) again after every change, on the event loop's next
// turn, so no control rebuilds its own parent while it runs, and at once when the language
// changes; typed text goes to the state as typed and draws nothing, and the field being typed
// in keeps its focus, cursor and selection across a drawing. Its code follows the form's
// sections: document_form_dialog.cpp (drawing and field builders), _header, _lines (main
// view), _complement (the complementary view) and _save (creation body and action bar).
class VlDocumentFormDialog : public QWidget, public VlLeaveGuard
{
    Q_OBJECT
public:
    explicit VlDocumentFormDialog(VlDocumentFormArgs args, QWidget *parent = nullptr);

    // A field changed that no save has sent (a closed document has nothing to keep). The
    // workspace asks before it drops the form, with the question of VOLTAR.
    bool hasUnsavedChanges() const override;
    // A save, a line or a command on its way (the form's keys wait for it too).
    bool saving() const override;
    [[nodiscard]] QCoro::Task<bool> askLeave() override;

    VlDocumentFormState *state() const { return _state; }
    // Draws the form now (tests).
    void renderNow();

    // ---- builders, bound to one field value
    struct LookupOptions
    {
        std::function<void()> onChangedExtra;
        bool readOnly = false;
        // As wide as the longest choice, so that choosing one never moves the fields beside it.
        bool widestChoice = false;
    };
    QWidget *_lookup(const QString &key, const QString &label, const QList<VlLookupValue> &choices, double width,
                     LookupOptions options);
    QWidget *_addressLookup(const QString &key, const QString &label, double width, bool readOnly,
                            std::optional<QList<VlLookupValue>> values = std::nullopt);
    struct InputOptions
    {
        Qt::InputMethodHints keyboard = Qt::ImhNone;
        int maxLines = 1;
        bool readOnly = false;
    };
    QWidget *_input(const QString &key, const QString &label, double width, InputOptions options);
    QWidget *_dateInput(const QString &key, const QString &label, double width, bool required, bool readOnly);
    QWidget *_timeInput(const QString &key, const QString &label);
    [[nodiscard]] QCoro::Task<> _pickDate(QString key);
    // The article search of the inline creator: each edit of the product field restarts a
    // 300 ms wait, and only a text of 3 characters or more opens the search when it ends.
    void _scheduleInlineProductSearch(const QString &text);
    [[nodiscard]] QCoro::Task<> _pickInlineProduct();
    bool productSearchOpen() const { return _productSearchOpen; }
    [[nodiscard]] QCoro::Task<> _pickTime(QString key);

    // VOLTAR and DOCUMENTOS: back to the document list, asking first when the user changed a
    // field that no save has sent.
    [[nodiscard]] QCoro::Task<> leave();

    // As tall as its drawing (its sideways bar included):
    // inside the workspace's scrolling page the form is read whole, with one vertical bar.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    // Notes where the user last pressed inside the form, so that an error shows beside it.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void scheduleRender();
    // The form's error line: beside the control the user last pressed when the new drawing
    // still has it (under its row or block), else at the top; a new error is scrolled into view.
    void placeError();
    // The card.
    QWidget *_documentForm();
    QWidget *_documentActions();
    // Whether the card of a new document, wider than the space offered, scrolls sideways.
    bool cardScrollsSideways() const;
    // Whether the card of an existing document takes a space narrower than its own width: its
    // header's two blocks stand one over the other, the line creator takes rows of its own, the
    // panels' fields wrap and the tables pin their amounts, so that the header's values, each
    // line's identifiers and amounts and the command keys are read without scrolling sideways.
    bool narrowCard() const;
    QWidget *_tabs();
    QPushButton *_vlTopTab(const QString &label, int key);
    QWidget *_createDocumentBody();
    QWidget *_documentMainTab();
    QWidget *_documentHeader();
    QWidget *letterhead(int emptyHeight);
    QWidget *contextLines();
    // The document's lines: ten columns, each line with its edit and delete buttons.
    QWidget *_linesTable();
    // The one-row creator above the lines: EAN, article, description, quantity, price,
    // discount, VAT, CRIAR LINHA and LIMPAR.
    QWidget *_lineCreatorInline();
    // ---- the complementary view: the header, the tab row, the panel of the tab, then the
    // departure and delivery panel beside the totals.
    QWidget *_complementBody();
    QWidget *_complementTabs();
    // The panel of a tab key, or nullptr for a key without one.
    QWidget *complementPanel(int key);
    // The totals: Débito, Crédito, Impostos and Total, labelled by documentAmountLabel.
    QWidget *_summaryBox();
    QWidget *_summaryRow(const QString &label, const QString &value, bool bold = false, const QString &key = {});
    // The card every panel sits in.
    QWidget *_paper(const QString &name, QWidget *content);
    QWidget *_addressesTab();
    QWidget *_deliverySummaryReadonly();
    QWidget *_mapTab();
    QWidget *_lacresTab();
    QWidget *_paymentsTab();
    QWidget *_paymentAccountLookup();
    QWidget *_commandsTab();
    QWidget *_filesTab();
    QWidget *_duplicataTab();
    QWidget *_danfeTab();
    QWidget *_dadosTab();
    QWidget *_transportTab();
    QWidget *_volumesTab();
    QWidget *_taxesTab();
    QWidget *_taxTable(bool internal, const QString &title);
    QWidget *_impExpTab();
    // A button of a panel that starts an operation: disabled while the form is busy, and on a
    // closed or cancelled document when the operation changes it (`writes`).
    QPushButton *panelButton(const QString &name, const QString &label, int width, bool filled,
                             std::function<void()> run, bool writes = true);
    QWidget *fieldError(const QString &key);
    // The decimals a number field shows at least.
    static int numberDecimals(const QString &key);
    // A date or time text with its picker button.
    QWidget *pickerField(const QString &key, const QString &label, double width, bool date, bool readOnly);
    double fit(double width) const;
    // A field's width for a requested width that it widens to hold its caption and its text
    // (`frame` beside the text).
    double textWidth(double fitted, const QString &caption, const QString &text, int frame) const;

    VlDocumentFormState *_state = nullptr;
    QScrollArea *_scroll = nullptr;
    QPointer<QWidget> _content;
    bool _renderQueued = false;
    QTimer *_productSearchTimer = nullptr;
    bool _productSearchOpen = false;
    VlSnackBar *_snack = nullptr;
    int _lastWidth = 0;
    // The names of the widget last pressed and of its named ancestors, innermost first.
    QStringList _pressed;
    // What the user typed in each number field, shown again as typed while it still reads as
    // the field's value (a drawing rewrites no keystroke).
    QMap<QString, QString> _typedNumbers;
    // The error text last drawn, to tell a new error from one drawn again.
    std::optional<QString> _shownError;
    // The map of the MAPA tab lives across renders: its web page is built once per address and
    // only while the tab shows.
    QPointer<EntityGoogleMap> _map;
};
