/*
 * Builds a frameless modal dialog that shows a report in a web view, or a label when no view can
 * be made, above a bar for mailing the report or opening it in a browser. The coroutines that load
 * recipients, send and open the browser change flags and optional texts, and render() derives the
 * widgets' state from those. Sending is refused while recipients load and after their loading has
 * failed. After an await the coroutines check a QPointer and stop if the dialog is gone. The free
 * functions at the end prepare a report address and a recipients loader, then wait until the
 * dialog finishes.
 */
#include "documents/ui/document_preview_dialog.h"

#include "documents/document_print.h"
#include "documents/fiscal_print.h"
#include "documents/report_copy.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_retranslate.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_await_end.h"
#include "foundation/service/velmora_exception.h"
#include "foundation/ui/vl_flow_layout.h"
#include "foundation/ui/vl_line_icons.h"
#include "platform/platform_error.h"
#include "platform/platform_registry.h"
#include "platform/web_view.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The recipient list asks for the width the bar gives it (its maximum) without making that its
// minimum, so that the dialog can still narrow.
class RecipientBox : public QComboBox
{
public:
    using QComboBox::QComboBox;
    // resizeEvent() sets this maximum, so the width limits chosen there are also what the row's
    // layout is told here. The height stays the combo box's own.
    QSize sizeHint() const override { return {maximumWidth(), QComboBox::sizeHint().height()}; }
};

} // namespace

namespace {
// Teal is for ordinary messages and the browser icon, red for errors and a refused page. The send
// button's style sheet spells the same teal out, so a change here has to be made there too.
const QString kTeal = u"#0F766E"_s;
const QString kRed = u"#B91C1C"_s;
} // namespace

// render() uses the widget members without null checks, so it may run only once the page area and
// the whole bar exist. That is why the dialog's own retranslation and the first render() stand
// near the end.
DocumentPreviewDialog::DocumentPreviewDialog(QUrl uri, RecipientsLoader loader, EmailSender sender, QWidget *parent)
    : QDialog(parent), _uri(std::move(uri)), _loader(std::move(loader)), _sender(std::move(sender))
{
    setObjectName(u"document-preview"_s);
    setModal(true);
    setWindowFlag(Qt::FramelessWindowHint);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Stays null when the platform offers no web view factory or when building the view throws;
    // both cases end in the fallback label below.
    QWidget *page = nullptr;
    try {
        if (WebViewFactory *factory = PlatformRegistry::webViewFactory()) {
            _webView = factory->create(this);
            _webView->setDocumentOnly(true);
            _webView->setHtml(documentPreviewHtml(_uri), QUrl());
            page = _webView->widget();
        }
    } catch (const std::exception &) {
        // No web engine here (or an address it must not show): the browser button remains.
        page = nullptr;
    }
    if (!page) {
        auto *fallback = new QLabel(this);
        fallback->setObjectName(u"document-preview-unavailable"_s);
        fallback->setAlignment(Qt::AlignCenter);
        fallback->setTextFormat(Qt::PlainText);
        vlRetranslate(fallback, [fallback] { fallback->setText(vlTr(u"PDF não aparece? Abrir no navegador"_s)); });
        page = fallback;
    }
    page->setObjectName(u"document-preview-page"_s);
    // The report, or in its place what kept the engine from showing it: a blank page says nothing.
    auto *pageArea = new QWidget(this);
    pageArea->setObjectName(u"document-preview-area"_s);
    _pageStack = new QStackedLayout(pageArea);
    // Has to be the first widget in the stack, because render() goes back to the page as widget(0)
    // once nothing is refused.
    _pageStack->addWidget(page);
    _refusalLabel = new QLabel(pageArea);
    _refusalLabel->setObjectName(u"document-preview-refused"_s);
    _refusalLabel->setAlignment(Qt::AlignCenter);
    _refusalLabel->setTextFormat(Qt::PlainText);
    _refusalLabel->setWordWrap(true);
    _refusalLabel->setContentsMargins(24, 24, 24, 24);
    _refusalLabel->setStyleSheet(u"color: "_s + kRed + u";"_s);
    _pageStack->addWidget(_refusalLabel);
    layout->addWidget(pageArea, 1);
    // The web engine takes seconds to start and fetch the report: until the page has loaded, a
    // sign over it says that it is coming, not a blank grey page.
    _loadingSign = new QWidget(pageArea);
    _loadingSign->setObjectName(u"document-preview-loading"_s);
    // The sign lies over the page, and a plain widget paints no background of its own: without
    // this the page would show through.
    _loadingSign->setAutoFillBackground(true);
    auto *signLayout = new QVBoxLayout(_loadingSign);
    signLayout->addStretch(1);
    auto *signText = new QLabel(_loadingSign);
    signText->setObjectName(u"document-preview-loading-text"_s);
    signText->setAlignment(Qt::AlignCenter);
    signText->setTextFormat(Qt::PlainText);
    vlRetranslate(signText, [signText] { signText->setText(vlTr(u"A carregar…"_s)); });
    signLayout->addWidget(signText);
    auto *signBar = new QProgressBar(_loadingSign);
    // A range from 0 to 0 makes Qt draw a busy bar without a percentage, as the length of the load
    // is unknown.
    signBar->setRange(0, 0);
    signBar->setTextVisible(false);
    signBar->setFixedSize(240, 6);
    signLayout->addWidget(signBar, 0, Qt::AlignHCenter);
    signLayout->addStretch(1);
    // The sign is in no layout, so the area's resize events are watched to keep it covering the
    // whole area.
    pageArea->installEventFilter(this);
    // Without a web view no load will ever be reported, so the page counts as loaded at once and
    // the sign stays hidden.
    _pageLoaded = !_webView;
    if (_webView) {
        connect(_webView, &WebView::loadFinished, this, [this] {
            _pageLoaded = true;
            render();
        });
        // A later refusal replaces an earlier one, except that Certificate is kept. Certificate
        // followed by another kind leaves _refusal at Certificate, while two other kinds leave the
        // second.
        connect(_webView, &WebView::refused, this, [this](WebView::Refusal refusal) {
            // A certificate refused says more than the failed load that follows it.
            if (!_refusal || *_refusal != int(WebView::Refusal::Certificate))
                _refusal = int(refusal);
            _pageLoaded = true;
            render();
        });
    }

    _bar = new QWidget(this);
    _bar->setObjectName(u"document-preview-bar"_s);
    auto *bar = new QVBoxLayout(_bar);
    bar->setContentsMargins(8, 8, 8, 8);
    bar->setSpacing(6);
    _messageLabel = new QLabel(_bar);
    _messageLabel->setObjectName(u"document-preview-message"_s);
    // Plain text, so that markup in an error's text or in a file path is shown as written and not
    // interpreted.
    _messageLabel->setTextFormat(Qt::PlainText);
    _messageLabel->setWordWrap(true);
    bar->addWidget(_messageLabel);

    // The recipients, "Enviar e-mail", the browser and "Fechar" wrap onto new lines: below 800
    // wide the recipient list takes the whole line and the buttons go under it.
    auto *actions = new QWidget(_bar);
    actions->setObjectName(u"document-preview-actions"_s);
    auto *row = new VlFlowLayout(actions, 12);
    row->setContentsMargins(0, 0, 0, 0);
    _recipientBox = new RecipientBox(_bar);
    _recipientBox->setObjectName(u"document-preview-recipient"_s);
    _recipientBox->setMinimumHeight(44);
    // The open list drops below the field instead of over it: laid over it, its first address
    // (the customer's) sat where the user had just tapped, and the next tap on the field chose it.
    _recipientBox->setStyleSheet(u"QComboBox { combobox-popup: 0; }"_s);
    vlRetranslate(_recipientBox, [box = _recipientBox] {
        // Set before the accessible name, which is read back from it. The box shows this text
        // while its index is -1, that is, while no recipient is chosen.
        box->setPlaceholderText(vlTr(PosText::of().ui(u"recipientEmail"_s)));
        box->setAccessibleName(box->placeholderText());
    });
    // activated comes only from the user's choice, not from setCurrentIndex(), so render() can set
    // the index without ending up in chooseRecipient().
    connect(_recipientBox, &QComboBox::activated, this,
            [this](int index) { chooseRecipient(_recipientBox->itemText(index)); });
    row->addWidget(_recipientBox);
    _sendButton = new QPushButton(_bar);
    _sendButton->setObjectName(u"document-preview-send"_s);
    _sendButton->setIcon(vlLineIcon(u"mail"_s, Qt::white));
    _sendButton->setMinimumHeight(44);
    _sendButton->setStyleSheet(
        u"QPushButton { background: #0F766E; color: white; border-radius: 4px; padding: 0 16px; }"
        u"QPushButton:disabled { background: #9CA3AF; }"_s);
    // The task is moved into the frame of a small coroutine that awaits it, so it still has an
    // owner when the click handler returns. The other flows of this dialog are started in the same
    // way.
    connect(_sendButton, &QPushButton::clicked, this,
            [this] { [](QCoro::Task<> task) -> QCoro::Task<> { co_await std::move(task); }(_send()); });
    row->addWidget(_sendButton);
    _browserButton = new QToolButton(_bar);
    _browserButton->setObjectName(u"document-preview-browser"_s);
    _browserButton->setIcon(vlLineIcon(u"open-external"_s, QColor(kTeal)));
    _browserButton->setIconSize(QSize(24, 24));
    _browserButton->setMinimumSize(44, 44);
    connect(_browserButton, &QToolButton::clicked, this,
            [this] { [](QCoro::Task<> task) -> QCoro::Task<> { co_await std::move(task); }(_openInBrowser()); });
    row->addWidget(_browserButton);
    _closeButton = new QPushButton(_bar);
    _closeButton->setObjectName(u"document-preview-close"_s);
    _closeButton->setMinimumHeight(44);
    // done() does not pass through reject(), so the check for a running sending has to be made
    // here as well.
    connect(_closeButton, &QPushButton::clicked, this, [this] {
        if (!_sending)
            done(QDialog::Accepted);
    });
    row->addWidget(_closeButton);
    bar->addWidget(actions);

    _progress = new QProgressBar(_bar);
    _progress->setObjectName(u"document-preview-progress"_s);
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    _progress->setFixedHeight(4);
    bar->addWidget(_progress);

    auto *errorRow = new QHBoxLayout;
    _errorLabel = new QLabel(_bar);
    _errorLabel->setObjectName(u"document-preview-recipients-error"_s);
    _errorLabel->setTextFormat(Qt::PlainText);
    _errorLabel->setWordWrap(true);
    _errorLabel->setStyleSheet(u"color: "_s + kRed + u";"_s);
    errorRow->addWidget(_errorLabel, 1);
    _retryButton = new QPushButton(_bar);
    _retryButton->setObjectName(u"document-preview-retry"_s);
    _retryButton->setFlat(true);
    _retryButton->setMinimumHeight(44);
    connect(_retryButton, &QPushButton::clicked, this,
            [this] { [](QCoro::Task<> task) -> QCoro::Task<> { co_await std::move(task); }(_loadRecipients()); });
    errorRow->addWidget(_retryButton);
    bar->addLayout(errorRow);

    _noSenderLabel = new QLabel(_bar);
    _noSenderLabel->setObjectName(u"document-preview-no-sender"_s);
    _noSenderLabel->setTextFormat(Qt::PlainText);
    _noSenderLabel->setWordWrap(true);
    bar->addWidget(_noSenderLabel);
    layout->addWidget(_bar);

    // Texts that depend on the language alone are set here. Those that also depend on the dialog's
    // state are made in render(), which is called last so that they follow the language too.
    vlRetranslate(this, [this] {
        _browserButton->setToolTip(vlTr(u"PDF não aparece? Abrir no navegador"_s));
        _browserButton->setAccessibleName(_browserButton->toolTip());
        _closeButton->setText(vlTr(u"Fechar"_s));
        _retryButton->setText(vlTr(PosText::of().ui(u"retry"_s)));
        _noSenderLabel->setText(vlTr(u"Envio de e-mail ainda não disponível nesta ligação."_s));
        render();
    });
    // Takes the place and size of the caller's window, so that the frameless dialog covers it.
    // Without a parent the dialog keeps its own size.
    if (parent && parent->window())
        setGeometry(parent->window()->geometry());
    render();
    // Without a loader, as for statements, the recipients stay empty and no loading state is
    // entered.
    if (_loader)
        [](QCoro::Task<> task) -> QCoro::Task<> { co_await std::move(task); }(_loadRecipients());
}

// No text hides the message line, and isError then has no visible effect; otherwise it only picks
// the colour.
void DocumentPreviewDialog::setMessage(std::optional<QString> text, bool isError)
{
    _message = std::move(text);
    _messageIsError = isError;
    render();
}

// Made anew on each call, so that it follows the interface language. A refused certificate has a
// sentence of its own; the other kinds of refusal share the second one.
QString DocumentPreviewDialog::refusalText() const
{
    if (!_refusal)
        return {};
    if (*_refusal == int(WebView::Refusal::Certificate))
        return vlTr(u"O documento não pode ser mostrado: o certificado do servidor não é de confiança."_s);
    return vlTr(u"O documento não pode ser mostrado: a página não carregou."_s);
}

// The sign's parent is the page area. When that is resized the sign gets its full rectangle, in
// the area's own coordinates, and the event goes on to its normal handling.
bool DocumentPreviewDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (_loadingSign && watched == _loadingSign->parent() && event->type() == QEvent::Resize)
        _loadingSign->setGeometry(static_cast<QWidget *>(watched)->rect());
    return QDialog::eventFilter(watched, event);
}

// Reads the fields and changes none of them, so it may be called after any change and as often as
// needed. Whoever changes a field that shows must call it afterwards.
void DocumentPreviewDialog::render()
{
    _refusalLabel->setText(refusalText());
    _pageStack->setCurrentWidget(_refusal ? static_cast<QWidget *>(_refusalLabel) : _pageStack->widget(0));
    _loadingSign->setVisible(!_pageLoaded);
    if (!_pageLoaded)
        _loadingSign->raise();
    _messageLabel->setVisible(_message.has_value());
    _messageLabel->setText(_message.value_or(QString()));
    _messageLabel->setStyleSheet(u"color: "_s + (_messageIsError ? kRed : kTeal) + u";"_s);

    const QString current = _selected.value_or(QString());
    // render() runs for each message or flag that changes, so the list is refilled only when its
    // entries differ from _recipients. The same addresses in the same order leave the box alone;
    // another order or count refills it.
    if (_recipientBox->count() != _recipients.size() || [this] {
            for (int i = 0; i < _recipients.size(); ++i)
                if (_recipientBox->itemText(i) != _recipients.at(i))
                    return true;
            return false;
        }()) {
        _recipientBox->clear();
        _recipientBox->addItems(_recipients);
    }
    // Comes after the refill, because adding items to an empty box can select the first by itself.
    // No choice, or one that is not in the list, gives -1 and so the placeholder.
    _recipientBox->setCurrentIndex(_selected ? int(_recipients.indexOf(current)) : -1);
    _recipientBox->setEnabled(!_sending && !_loading);

    _sendButton->setText(_sending ? vlTr(u"A enviar…"_s) : vlTr(u"Enviar e-mail"_s));
    // A missing recipient does not disable the button: _send() then answers with a message that
    // asks for a valid address.
    _sendButton->setEnabled(!_sending && !_loading && !_recipientsError && _sender);
    _closeButton->setEnabled(!_sending);
    // A sending is shown by the button's text instead of this line.
    _progress->setVisible(_loading || _savingCopy);
    _errorLabel->setText(_recipientsError.value_or(QString()));
    _errorLabel->setVisible(_recipientsError.has_value());
    _retryButton->setVisible(_recipientsError.has_value());
    _noSenderLabel->setVisible(!_sender);
}

void DocumentPreviewDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The 16 are the bar's left and right margins of 8. A bar of 1000 leaves 984, so the list may
    // take 504 and 480 remain for the buttons; a bar of 700 leaves 684, all of it for the list,
    // and the buttons wrap. The list's maximum does not go below 120.
    const int barWidth = _bar->width() - 16;
    _recipientBox->setMaximumWidth(std::max(120, barWidth >= 800 ? barWidth - 480 : barWidth));
}

// The address is not checked here: one that is not in the list shows as no selection, and _send()
// refuses it. The message goes because it belonged to the earlier choice.
void DocumentPreviewDialog::chooseRecipient(const QString &address)
{
    if (_sending || _loading)
        return;
    _selected = address;
    _message.reset();
    render();
}

// QDialog brings both Escape and a request to close the window here, so this one check covers
// them.
void DocumentPreviewDialog::reject()
{
    if (!_sending)
        QDialog::reject();
}

// Clears the choice and the old error, awaits the loader and keeps either its list or an error
// text, never both. _loading keeps a second run out, and the retry button simply starts the method
// again.
QCoro::Task<> DocumentPreviewDialog::_loadRecipients()
{
    if (!_loader || _loading)
        co_return;
    QPointer<DocumentPreviewDialog> self(this);
    // A copy in the coroutine's frame keeps the function and what it captured alive if the dialog,
    // and _loader with it, is deleted during the await.
    const RecipientsLoader loader = _loader;
    _loading = true;
    _recipientsError.reset();
    _selected.reset();
    render();
    QStringList answer;
    std::optional<QString> error;
    try {
        // The list is prepared inside the try as well, so a failure there also becomes text. The
        // flow is started from the constructor or a click, where no caller could receive an
        // exception.
        answer = documentEmailRecipients(co_await loader());
    } catch (...) {
        error = VelmoraErrorText::forDisplay(std::current_exception());
    }
    if (!self)
        co_return;
    // A failure also empties the list, so that addresses from an earlier load cannot be chosen.
    _recipients = error ? QStringList() : answer;
    _recipientsError = error;
    _loading = false;
    render();
}

// Repeats the conditions by which render() enables the button, because the method is public and
// can be called without a click.
QCoro::Task<> DocumentPreviewDialog::_send()
{
    if (_sending || _loading || _recipientsError || !_sender)
        co_return;
    // Three tests before the sender is called: an address is chosen, it is among the loaded
    // recipients, and it passes as a single address. If one fails, only a red message appears.
    if (!_selected || !_recipients.contains(*_selected) || !isSingleDocumentEmail(*_selected)) {
        setMessage(VelmoraErrorText::localize(u"Indique um endereço de e-mail válido."_s,
                                              QString(VelmoraErrorCode::InvalidRequest)),
                   true);
        co_return;
    }
    QPointer<DocumentPreviewDialog> self(this);
    // Sender and address are copied into the coroutine's frame, so that both last until the
    // sending ends, whatever happens to the dialog.
    const EmailSender sender = _sender;
    const QString address = *_selected;
    // From here until the await ends, neither the close button nor Escape closes the dialog.
    _sending = true;
    _message.reset();
    render();
    std::optional<QString> failure;
    try {
        co_await sender(address);
    } catch (...) {
        failure = VelmoraErrorText::forDisplay(std::current_exception());
    }
    if (!self)
        co_return;
    // _selected is left as it is, so after a failure the same address can be tried again with one
    // click.
    _sending = false;
    if (failure)
        setMessage(failure, true);
    else
        // In the interface language, as the quotes say it.
        setMessage(vlTr(u"Pedido de envio registado."_s), false);
}

QCoro::Task<> DocumentPreviewDialog::_openInBrowser()
{
    // A press while a copy is being saved is ignored here, since render() does not disable the
    // browser button.
    if (_savingCopy)
        co_return;
    QPointer<DocumentPreviewDialog> self(this);
    QString refused;
    try {
        co_await openPrintUri(_uri);
        // The browser took the address, so there is nothing to report and the dialog stays as it
        // was.
        co_return;
    } catch (...) {
        refused = VelmoraErrorText::forDisplay(std::current_exception());
    }
    if (!self)
        co_return;
    // No browser: a copy of the PDF in the user's documents, and where it is, so that it can be
    // opened and printed all the same.
    _savingCopy = true;
    // Besides removing the old message this calls render(), which makes the progress line appear
    // for _savingCopy.
    setMessage(std::nullopt, false);
    QString wayOn;
    try {
        auto saving = ReportCopy::save(_uri, ReportCopy::folder());
        const QString path = co_await std::move(saving);
        // The path is put in after the translation, so the placeholder may stand elsewhere in
        // another language. It is written with the system's own separators.
        wayOn = vlTr(u"Foi guardada uma cópia do PDF em {p0}: abra-a com um leitor de PDF e imprima-a a partir dele."_s)
                    .replace(u"{p0}"_s, QDir::toNativeSeparators(path));
    } catch (...) {
        // Why the copy failed is not shown; the user gets the browser's failure followed by this
        // advice.
        wayOn = vlTr(u"Escolha um navegador predefinido no sistema e tente de novo."_s);
    }
    if (!self)
        co_return;
    _savingCopy = false;
    // Shown as an error even when a copy was saved, because the browser that was asked for did not
    // open.
    setMessage(refused + u' ' + wayOn, true);
}

QCoro::Task<> showDocumentPreview(QWidget *context, QUrl uri, RecipientsLoader loadEmailRecipients,
                                  EmailSender sendEmail)
{
    // The dialog is a child of the context and can be destroyed with it during the wait, so the
    // pointer is guarded and checked again. deleteLater() leaves the deletion to the event loop,
    // as the dialog may still be emitting its finished signal.
    QPointer<DocumentPreviewDialog> dialog =
        new DocumentPreviewDialog(std::move(uri), std::move(loadEmailRecipients), std::move(sendEmail), context);
    dialog->open();
    co_await vlAwaitEnd(dialog.data(), &QDialog::finished);
    if (dialog)
        dialog->deleteLater();
}

QCoro::Task<> openDocumentPrint(QWidget *context, VelmoraRow row, DocumentQuery query, EmailSender sendEmail)
{
    QUrl uri = documentPrintUri(row);
    // Row and query are captured by value, because the loader runs after this point and once more
    // for each retry.
    RecipientsLoader loader = [row, query]() {
        return loadDocumentEmailRecipients(row.value(u"Documento"_s), row.value(u"Entidade"_s), query,
                                           row.value(u"E_Mail_Utilizador"_s));
    };
    co_await showDocumentPreview(context, std::move(uri), std::move(loader), std::move(sendEmail));
}

QCoro::Task<> openCurrentAccountPrint(QWidget *context, VelmoraRow row)
{
    // Loader and sender keep their empty defaults, so the list stays empty, the send button is off
    // and the line about missing sending shows.
    co_await showDocumentPreview(context, currentAccountPrintUri(row));
}

QCoro::Task<> openDebtPrint(QWidget *context, VelmoraRow row)
{
    co_await showDocumentPreview(context, debtPrintUri(row));
}

QCoro::Task<> openFiscalPrint(QWidget *context, VelmoraRow row, DocumentQuery query, EmailSender sendEmail)
{
    QUrl uri = fiscalPrintUri(row);
    // Here the whole row goes to the loader instead of single values from it.
    RecipientsLoader loader = [row, query]() { return loadFiscalEmailRecipients(row, query); };
    co_await showDocumentPreview(context, std::move(uri), std::move(loader), std::move(sendEmail));
}
