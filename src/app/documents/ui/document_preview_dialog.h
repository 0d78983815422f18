#pragma once

#include "documents/document_email.h"
#include "foundation/service/velmora_row.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedLayout;
class QToolButton;
class WebView;

// The addresses a report may be mailed to, and the sending of it to one of them.
using RecipientsLoader = std::function<QCoro::Task<QStringList>()>;
using EmailSender = std::function<QCoro::Task<>(QString address)>;

// A back-office report shown full screen inside the program (a page of its own framing the
// report address; the address itself never becomes the view's address), with a row to mail it
// to one of the recipients its caller gathers and a way out to the system browser.
class DocumentPreviewDialog : public QDialog
{
    Q_OBJECT
public:
    DocumentPreviewDialog(QUrl uri, RecipientsLoader loader, EmailSender sender, QWidget *parent = nullptr);

    QUrl uri() const { return _uri; }
    const QStringList &recipients() const { return _recipients; }
    std::optional<QString> selectedRecipient() const { return _selected; }
    std::optional<QString> recipientsError() const { return _recipientsError; }
    bool sending() const { return _sending; }
    std::optional<QString> message() const { return _message; }
    // What the page area says in place of a report the web engine would not show; empty while
    // nothing was refused.
    QString refusalText() const;
    bool messageIsError() const { return _messageIsError; }

    void chooseRecipient(const QString &address);
    [[nodiscard]] QCoro::Task<> _loadRecipients();
    [[nodiscard]] QCoro::Task<> _send();
    [[nodiscard]] QCoro::Task<> _openInBrowser();

    // Going back is refused while a sending runs.
    void reject() override;

    // Whether the sign that the report is on its way covers the page area.
    bool loadingShown() const { return !_pageLoaded; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();
    void setMessage(std::optional<QString> text, bool isError);

    QUrl _uri;
    RecipientsLoader _loader;
    EmailSender _sender;
    QStringList _recipients;
    std::optional<QString> _selected;
    bool _loading = false;
    std::optional<QString> _recipientsError;
    bool _sending = false;
    std::optional<QString> _message;
    bool _messageIsError = false;

    // The web engine's refusal of the report (WebView::Refusal), when it refused it.
    std::optional<int> _refusal;
    bool _pageLoaded = true;
    bool _savingCopy = false;
    QWidget *_loadingSign = nullptr;
    QPointer<WebView> _webView;
    QStackedLayout *_pageStack = nullptr;
    QLabel *_refusalLabel = nullptr;
    QLabel *_messageLabel = nullptr;
    QComboBox *_recipientBox = nullptr;
    QPushButton *_sendButton = nullptr;
    QToolButton *_browserButton = nullptr;
    QPushButton *_closeButton = nullptr;
    QProgressBar *_progress = nullptr;
    QLabel *_errorLabel = nullptr;
    QPushButton *_retryButton = nullptr;
    QLabel *_noSenderLabel = nullptr;
    QWidget *_bar = nullptr;
};

// Shows the preview modally over the caller's window; ends when it is closed.
[[nodiscard]] QCoro::Task<> showDocumentPreview(QWidget *context, QUrl uri, RecipientsLoader loadEmailRecipients = {},
                                                EmailSender sendEmail = {});

// The report of a document row (Document.Print.Query) with its customer's and the user's
// addresses as recipients; address errors reach the caller before anything shows.
[[nodiscard]] QCoro::Task<> openDocumentPrint(QWidget *context, VelmoraRow row, DocumentQuery query,
                                              EmailSender sendEmail);
// Statements: shown without recipients and without sending.
[[nodiscard]] QCoro::Task<> openCurrentAccountPrint(QWidget *context, VelmoraRow row);
[[nodiscard]] QCoro::Task<> openDebtPrint(QWidget *context, VelmoraRow row);
// A fiscal record's report, its recipients gathered per record of the row.
[[nodiscard]] QCoro::Task<> openFiscalPrint(QWidget *context, VelmoraRow row, DocumentQuery query,
                                            EmailSender sendEmail);
