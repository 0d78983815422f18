/*
 * Shows the classic sales screen and stands between it and the ticket controller. When the
 * controller emits changed, rebuild turns its state into a new set of screen inputs, and the
 * callbacks in those inputs carry the user's gestures back to the controller. In the other
 * direction the controller uses this widget as its host for dialogs and pages, which are
 * coroutines that resume with the answer, often an optional that is empty when nothing was chosen.
 * The first show starts the language sync and the start-up task. A coroutine here can outlive the
 * page, so code that uses the page or controller after a wait first checks a QPointer.
 */
#include "classic_workspace.h"

#include "classic_cached_article_image.h"
#include "classic_page_answer.h"
#include "classic_payment_screen.h"
#include "classic_pending_close_dialog.h"
#include "classic_pos_screen.h"
#include "classic_terminal_selector_screen.h"
#include "entities/ui/pos_entity_search_screen.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/ui/vl_message_box.h"
#include "foundation/ui/vl_run_dialog.h"
#include "foundation/ui/vl_snack_bar.h"
#include "pos/core/classic_pos_repository.h"
#include "pos/core/ui/pos_loading_gif.h"
#include "pos/output/ui/pos_invoice_preview_screen.h"
#include "pos/screens/classic_close_flow.h"
#include "pos/screens/classic_customer_vat.h"
#include "pos/screens/classic_workspace_controller.h"
#include "pos/screens/classic_workspace_startup.h"
#include "pos_history_screen.h"
#include "pos_partial_close_screen.h"
#include "pos_report_screen.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The children are created from back to front: Qt puts a newer sibling above the older ones, so
// the overlay covers the screen and the snack bar lies over both. The controller receives this
// object while it is still being built, and its callbacks and signals are connected in the body.
ClassicWorkspace::ClassicWorkspace(GlobalData sessionData, PosTerminal terminal, ExitCallback onExit,
                                   ConfigureCallback onConfigure, QWidget *parent)
    : QWidget(parent)
    , _controller(new ClassicWorkspaceController(std::move(sessionData), terminal, this, this))
    , _screen(new ClassicPosScreen(this))
    , _overlay(new PosLoadingGif(430, this))
    , _snackBar(new VlSnackBar(this))
{
    setObjectName(u"classic-workspace"_s);
    // An empty callback leaves the controller without an exit handler. The plain function is
    // wrapped in a coroutine because the controller takes a task. The body has no wait, so onExit
    // has already run when the task is returned.
    if (onExit)
        _controller->setOnExit([onExit]() -> QCoro::Task<> {
            onExit();
            co_return;
        });
    if (onConfigure)
        _controller->setOnConfigure(std::move(onConfigure));
    _controller->setEntitySelection([this] { return _selectEntity(); });
    // The close itself runs in ClassicCloseFlow, which gets the controller for the ticket and this
    // widget for its questions.
    _controller->setCloseFlow([this](QString positionText, bool quick) {
        return ClassicCloseFlow::_close(_controller, this, std::move(positionText), quick);
    });
    _overlay->setObjectName(u"busy-overlay"_s);
    _overlay->hide();
    connect(_controller, &ClassicWorkspaceController::changed, this, &ClassicWorkspace::rebuild);
    // The inputs made in rebuild do not carry the ticket, so this connection is what brings new
    // ticket lines to the screen. It also spares the article and category slots a full redraw when
    // just the ticket has changed.
    connect(_controller, &ClassicWorkspaceController::ticketPanelChanged, this,
            [this] { _screen->setTicketPanel(_controller->ticketPanel()); });
    // Comes last because it uses the screen, the overlay and the snack bar, and gives the page its
    // state before the start-up has run.
    rebuild();
}

// The controller is told to stop while this object's members are still valid. Child objects are
// deleted later, by the base class destructor.
ClassicWorkspace::~ClassicWorkspace()
{
    _controller->dispose();
}

void ClassicWorkspace::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt sends a show event each time the page becomes visible again, so the flag limits the
    // start-up to once per object. It is set before the tasks are started, because they run at
    // once up to their first wait and could cause another show event.
    if (_started)
        return;
    _started = true;
    // Neither is waited for: the first frame shows the empty screen. The start-up waits for a
    // language sync of its own, so its failure texts are in the configured language.
    (void)_syncConfiguredLocale();
    (void)_start();
}

// No layout manages the children, since they overlap on purpose: the screen fills the page, and
// the overlay and snack bar are placed over it by hand after each resize.
void ClassicWorkspace::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _screen->setGeometry(rect());
    // The loading picture is 430 page units square, scaled with the page and centred.
    const double scale = qMin(width() / 970.0, height() / 600.0);
    // The smaller of the two ratios decides, so the picture fits both ways. A page of 1940 x 900
    // gives min(2.0, 1.5) = 1.5 and a side of 645, placed at x 647 and y 127.
    const int side = qRound(430 * scale);
    // The side often stays the same, for example when just the wider direction of the page
    // changes, and then the picture is not resized.
    if (_overlay->pictureSize() != side)
        _overlay->setPictureSize(side);
    _overlay->setGeometry((width() - side) / 2, (height() - side) / 2, side, side);
    placeSnackBar();
}

void ClassicWorkspace::placeSnackBar()
{
    _snackBar->place();
}

// The start-up is passed to the controller's _run as an action. The action holds a QPointer, so it
// gets null instead of a dangling address if the controller has been deleted. The action is a
// local of this coroutine and therefore lives until the wait is over.
QCoro::Task<> ClassicWorkspace::_start()
{
    QPointer<ClassicWorkspaceController> controller(_controller);
    const ClassicWorkspaceController::Action start = [controller] { return ClassicWorkspaceStartup::_start(controller); };
    auto running = _controller->_run(start);
    co_await std::move(running);
}

QCoro::Task<> ClassicWorkspace::_syncConfiguredLocale()
{
    QPointer<ClassicWorkspaceController> controller(_controller);
    auto syncing = ClassicWorkspaceStartup::_syncConfiguredLocale();
    const std::optional<QString> code = co_await std::move(syncing);
    // Without a configured code the controller keeps the language it has. The controller is tested
    // too, as the page may have been closed during the wait.
    if (controller && code)
        controller->setLocaleCode(code);
}

// Builds the complete inputs again on each change instead of working out a difference. A callback
// for a gesture that the present state does not allow is left empty, so these conditions must stay
// in step with what the controller accepts.
void ClassicWorkspace::rebuild()
{
    ClassicWorkspaceController *c = _controller;
    // Everything the page shows or opens reads its texts and numbers in the configured language.
    setLocale(c->_text().locale());
    ClassicPosScreenInputs in;
    for (const ClassicArticle &article : c->articles())
        in.articles << ClassicSlotArticle{article.code, article.description, article.imageUri.value_or(QString())};
    for (const ClassicCategory &category : c->categories())
        in.categories << ClassicSlotCategory{category.code, category.description};
    const GlobalData &session = c->data();
    // Joins image path and company into one scope: path "img" and company "A" give "img|A".
    // Pictures of two companies that share a path therefore stay apart.
    in.imageScope = session.imagePath() + u'|' + session.company();
    in.activeMesa = c->_activeMesa();
    in.user = session.user();
    in.entityLabel = c->vatNumber().trimmed();
    in.entityNameLabel = c->customer() ? c->customer()->name.trimmed() : QString();
    in.busy = c->busy();
    in.mesaZero = c->mesaZero();
    in.entryOnly = c->entryOnly();
    in.positionKind = c->commandCard() ? u"Comanda"_s : u"Posição"_s;
    // A position can be chosen from the screen just when the terminal is neither at mesa zero nor
    // working with command cards.
    if (!c->mesaZero() && !c->commandCard())
        in.onChoosePosition = [c] { c->_choosePosition(); };
    if (!c->entryOnly())
        in.onEditVat = [this] { _editVat(); };
    in.mode = c->mode();
    // Pads to two characters without cutting longer texts: "7" becomes "07" and "123" stays "123".
    in.positionText = in.activeMesa.rightJustified(2, u'0');
    in.status = c->status();
    in.waitingSince = c->waitingSince();
    in.accessDate = c->accessDate();
    // The slot number is looked up in the controller's current list, not in the one that was
    // drawn. The list may have become shorter since then, so a number outside it is ignored.
    in.onInsert = [c](int index, ClassicKeypad *keypad, const QString &position) {
        if (index >= 0 && index < c->articles().size())
            c->_insert(c->articles().at(index), keypad, position);
    };
    in.onAction = [c](const QString &name, ClassicKeypad *keypad, const QString &position) {
        c->_action(name, keypad, position);
    };
    in.onCategory = [c](const QString &code) { c->_category(code); };
    if (!c->mesaZero())
        in.onPositionChanged = [c](const QString &text) { c->_changePosition(text); };
    // The factory keeps its own copy of the scope, because the inputs are moved away below and the
    // screen may ask for pictures later.
    const QString scope = in.imageScope;
    in.imageFactory = [scope](const ClassicSlotArticle &article) -> QWidget * {
        return new ClassicCachedArticleImage(scope, article.picture, article.name);
    };
    _screen->setInputs(std::move(in));
    _overlay->setVisible(c->busy());
    // The order of the two raise calls matters: the snack bar must end up above the busy overlay,
    // so a message can be read while work is going on.
    _overlay->raise();
    _snackBar->raise();
}

QString ClassicWorkspace::lastSnackBar() const
{
    return _snackBar->text();
}

void ClassicWorkspace::showSnackBar(const QString &text)
{
    _snackBar->showText(text);
}

// An empty text from closeInFlight means that no close is on its way. The same text names the
// close in waitingToLeave.
bool ClassicWorkspace::saving() const
{
    return _controller && !_controller->closeInFlight().isEmpty();
}

// Since hasUnsavedChanges is false at all times, there is nothing to ask and leaving is agreed to
// at once. A close in progress is covered by saving instead.
QCoro::Task<bool> ClassicWorkspace::askLeave()
{
    co_return true;
}

void ClassicWorkspace::waitingToLeave()
{
    if (!_controller)
        return;
    _controller->_fail(_controller->_text().ui(u"windowWaitsForClose"_s, {{u"talao"_s, _controller->closeInFlight()}}));
}

QCoro::Task<> ClassicWorkspace::notice(QString title, QString text)
{
    auto *box = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Ok, this);
    // With the default format a message box may read text that looks like HTML as markup. Plain
    // text shows such characters as they are.
    box->setTextFormat(Qt::PlainText);
    // The notice may carry the server's words: held as a block, within the screen.
    vlHoldOutsideText(box);
    auto running = vlRunDialog(box);
    co_await std::move(running);
}

QCoro::Task<bool> ClassicWorkspace::confirm(QString title, QString cancelLabel, QString acceptLabel)
{
    auto *box = new QMessageBox(QMessageBox::Question, title, QString(), QMessageBox::NoButton, this);
    box->addButton(cancelLabel, QMessageBox::RejectRole)->setMinimumHeight(44);
    QPushButton *accept = box->addButton(acceptLabel, QMessageBox::AcceptRole);
    accept->setMinimumHeight(44);
    // The flag is shared between the click handler and this coroutine, because the box may be gone
    // when the wait resumes. It starts as false, so Cancel, Escape and closing the box all count
    // as no.
    auto accepted = std::make_shared<bool>(false);
    connect(accept, &QPushButton::clicked, box, [accepted] { *accepted = true; });
    auto running = vlRunDialog(box);
    co_await std::move(running);
    co_return *accepted;
}

// Shows one button per option and returns the key of the pressed one, not its label. Closing the
// dialog without a press returns an empty optional.
QCoro::Task<std::optional<QString>> ClassicWorkspace::chooseOption(QString title,
                                                                     QList<QPair<QString, QString>> options)
{
    auto *dialog = new QDialog(this);
    dialog->setWindowTitle(title);
    auto *layout = new QVBoxLayout(dialog);
    auto chosen = std::make_shared<std::optional<QString>>();
    for (const auto &[key, label] : std::as_const(options)) {
        auto *button = new QPushButton(label, dialog);
        button->setObjectName(u"option_"_s + key);
        button->setMinimumHeight(48);
        // The handler gets its own copy of the key and stores it before accept ends the dialog, so
        // the answer is there when the wait resumes.
        connect(button, &QPushButton::clicked, dialog, [dialog, chosen, choice = key] {
            *chosen = choice;
            dialog->accept();
        });
        layout->addWidget(button);
    }
    auto running = vlRunDialog(dialog);
    co_await std::move(running);
    co_return *chosen;
}

QCoro::Task<std::optional<QString>> ClassicWorkspace::pendingClose(ClassicPendingClose question)
{
    auto *dialog = new ClassicPendingCloseDialog(question, this);
    // The choice is read inside the dialog's own signal: it is gone when the wait resumes.
    auto chosen = std::make_shared<std::optional<QString>>();
    // The finished signal comes for accepting and for rejecting alike, so the dialog's choice is
    // read whichever way it is closed.
    connect(dialog, &QDialog::finished, dialog, [dialog, chosen] { *chosen = dialog->choice(); });
    auto running = vlRunDialog(dialog);
    co_await std::move(running);
    co_return *chosen;
}

QCoro::Task<std::optional<QString>> ClassicWorkspace::chooseTable(GlobalData session, PosTerminal terminal,
                                                                 QString current, QString documentType,
                                                                 int tableCount)
{
    return ClassicTerminalSelectorScreen::choose(this, std::move(session), terminal, std::move(current),
                                                 std::move(documentType), tableCount);
}

QCoro::Task<std::optional<ClassicPaymentRequest>> ClassicWorkspace::payment(ClassicPaymentInputs inputs)
{
    return ClassicPaymentScreen::ask(this, std::move(inputs));
}

// The page gets the top-level window as its parent, while this widget is passed along as the one
// that asks. An empty answer goes back to the caller unchanged.
QCoro::Task<std::optional<QList<PosPartialCloseLine>>> ClassicWorkspace::selectPartial(QString position,
                                                                                       QList<LinhaPos> lines)
{
    auto answering = classicPageAnswer<QList<PosPartialCloseLine>>(
        new PosPartialCloseScreen(std::move(position), std::move(lines), window()), this);
    co_return co_await std::move(answering);
}

QCoro::Task<> ClassicWorkspace::openInvoicePreview(PosInvoice invoice, GlobalData sessionData)
{
    // The answer's value is dropped; the wait serves to resume the caller after the preview has
    // ended.
    auto *page = new PosInvoicePreviewScreen(std::move(invoice), std::move(sessionData), window());
    auto answering = classicPageAnswer<bool>(page, this);
    co_await std::move(answering);
}

QCoro::Task<> ClassicWorkspace::_editVat()
{
    // The screen gets no VAT callback in entry-only mode, but this method is public and can be
    // called directly, so it checks again. It also does nothing while the controller is busy.
    if (_controller->entryOnly() || _controller->busy())
        co_return;
    QPointer<ClassicWorkspace> self(this);
    const PosText text = PosText::of();
    auto *dialog = new QDialog(this);
    dialog->setObjectName(u"vat-dialog"_s);
    dialog->setWindowTitle(text.ui(u"taxpayer"_s));
    auto *layout = new QVBoxLayout(dialog);
    auto *label = new QLabel(text.ui(u"taxId"_s), dialog);
    auto *field = new QLineEdit(_controller->vatNumber().trimmed(), dialog);
    field->setObjectName(u"vat-input"_s);
    field->setMinimumHeight(44);
    label->setBuddy(field);
    layout->addWidget(label);
    layout->addWidget(field);
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *cancel = buttons->addButton(text.ui(u"cancel"_s), QDialogButtonBox::RejectRole);
    QPushButton *save = buttons->addButton(text.ui(u"save"_s), QDialogButtonBox::AcceptRole);
    cancel->setObjectName(u"vat-cancel"_s);
    save->setObjectName(u"vat-save"_s);
    cancel->setMinimumHeight(44);
    save->setMinimumHeight(44);
    layout->addWidget(buttons);
    // The answer is taken before the dialog ends, so it never depends on the order of its signals.
    auto result = std::make_shared<std::optional<QString>>();
    // Shared by the save button and the Return key. It stores a value even when the field is
    // blank, which keeps "cleared" (an empty text) apart from "cancelled" (no value at all).
    const auto submit = [result, field, dialog] {
        *result = field->text().trimmed();
        dialog->accept();
    };
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, dialog, submit);
    connect(field, &QLineEdit::returnPressed, dialog, submit);
    field->setFocus();
    auto running = vlRunDialog(dialog);
    co_await std::move(running);
    // Cancelling leaves the ticket as it was. An empty text passes this test and is applied like
    // any other number.
    if (!self || !*result)
        co_return;
    auto applying = ClassicCustomerVat::_applyCustomerVat(_controller, **result);
    co_await std::move(applying);
}

QCoro::Task<std::optional<PosEntitySearchResult>> ClassicWorkspace::searchEntity(GlobalData sessionData)
{
    auto answering =
        classicPageAnswer<PosEntitySearchResult>(new PosEntitySearchScreen(std::move(sessionData), window()), this);
    co_return co_await std::move(answering);
}

// Runs in three steps: search for a customer, complete the record with its e-mail if the search
// gave none, then apply it to the ticket. Each wait may see the page deleted, so the pointer is
// tested after each of them.
QCoro::Task<> ClassicWorkspace::_selectEntity()
{
    if (_controller->entryOnly())
        co_return;
    QPointer<ClassicWorkspace> self(this);
    auto searching = searchEntity(_controller->data());
    std::optional<PosEntitySearchResult> chosen = co_await std::move(searching);
    if (!self || !chosen)
        co_return;
    // The extra request is made just for a record whose e-mail is blank, and its result replaces
    // the chosen record from here on.
    if (chosen->email.trimmed().isEmpty()) {
        auto loading = ClassicCustomerVat::_loadEntityEmail(_controller->data(), *chosen);
        chosen = co_await std::move(loading);
        if (!self)
            co_return;
    }
    const QString taxId = chosen->taxId.trimmed();
    auto applying = ClassicCustomerVat::_applyCustomerVat(_controller, taxId, chosen);
    co_await std::move(applying);
    // The customer is already applied at this point. A page that is hidden by now skips the
    // message.
    if (!self || !isVisible())
        co_return;
    const PosText text = PosText::of();
    // A customer with tax number 123 is reported as the label followed by ": 123". One without a
    // number gets the general text.
    showSnackBar(taxId.isEmpty() ? text.ui(u"selectedEntity"_s) : text.ui(u"taxId"_s) + u": "_s + taxId);
}

QCoro::Task<> ClassicWorkspace::openHistory(GlobalData sessionData)
{
    auto answering = classicPageAnswer<bool>(new PosHistoryScreen(std::move(sessionData), window()), this);
    co_await std::move(answering);
}

QCoro::Task<> ClassicWorkspace::openReports(GlobalData sessionData)
{
    auto answering = classicPageAnswer<bool>(new PosReportScreen(std::move(sessionData), window()), this);
    co_await std::move(answering);
}

QWidget *createClassicWorkspace(GlobalData data, PosTerminal terminal, std::function<void()> onExit,
                                std::function<QCoro::Task<>()> onConfigure)
{
    // The workspace is made without a parent, so it belongs to the caller until it is put into a
    // widget tree.
    return new ClassicWorkspace(std::move(data), terminal, std::move(onExit), std::move(onConfigure));
}
