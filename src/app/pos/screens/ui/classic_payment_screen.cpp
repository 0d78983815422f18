/*
 * Builds the payment page and keeps it in step with a ClassicPaymentModel, which holds the state.
 * Edits, taps and choices call the model; its changed signal runs render(), which writes the state
 * back into the widgets. The build methods run once, in the constructor; widgets whose place
 * depends on the model get empty rectangles there and are placed at each render. ask() opens the
 * page and waits for finished, which answer() emits once: with the model's request, or with
 * nothing after back, Escape or destruction.
 */
#include "classic_payment_screen.h"

#include "classic_art.h"
#include "classic_brand_header.h"
#include "classic_buttons.h"
#include "classic_canvas_view.h"
#include "classic_page_answer.h"
#include "foundation/formats/vl_field_labels.h"
#include "foundation/formats/vl_outside_text.h"
#include "foundation/formats/vl_text_fit.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/ui/vl_outside_field.h"
#include "foundation/ui/vl_outside_label.h"
#include "pos/screens/classic_payment_model.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString blueSprite = u"pos_botoes_azul_peq.png"_s;
const QString greySprite = u"pos_botoes_cinza_peq.png"_s;

QString ui(const QString &key)
{
    return PosText::of().ui(key);
}

// A field's caption by its meaning, in the cashier's language: the word every screen gives it.
template <typename Meaning> QString field(QLabel *caption, Meaning meaning)
{
    return vlLabelOn(caption, meaning, PosText::of().translationCode());
}

// A template so that VlOutsideLabel gets the same look as QLabel. An empty rectangle is fine for a
// label that a layout or a later render places. The style sheet is replaced as a whole by callers
// that want another colour.
template <typename Label = QLabel>
Label *text(QWidget *parent, const QRect &rect, double size, bool bold,
            Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *label = new Label(parent);
    label->setGeometry(rect);
    label->setFont(ClassicArt::font(size, bold));
    label->setAlignment(align);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(u"color: #2f3e52; background: transparent;"_s);
    // Labels laid on a button row must not catch the tap meant for the button.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QLineEdit *input(QWidget *parent, const QRect &rect, double size = 14)
{
    auto *field = new QLineEdit(parent);
    field->setGeometry(rect);
    field->setFont(ClassicArt::font(size));
    field->setFrame(false);
    field->setStyleSheet(u"QLineEdit { background: white; border-radius: 5px; padding: 0 4px; color: #1d2733; }"_s);
    return field;
}

QComboBox *choice(QWidget *parent, const QRect &rect, double size = 13)
{
    auto *box = new QComboBox(parent);
    box->setGeometry(rect);
    box->setFont(ClassicArt::font(size));
    box->setStyleSheet(u"QComboBox { background: white; border-radius: 5px; padding: 0 4px; color: #1d2733; }"_s);
    return box;
}

ClassicButton *button(QWidget *parent, const QString &label, const QRect &rect, bool blue = false, double size = 12)
{
    auto *b = new ClassicButton(label, blue ? blueSprite : greySprite, size, parent);
    b->setGeometry(rect);
    return b;
}

// The rectangle decides the direction: 250 by 1 draws a horizontal line, 1 by 321 a vertical one.
// The summary passes an empty rectangle and fixes the height to 1 afterwards.
QWidget *rule(QWidget *parent, const QRect &rect)
{
    auto *line = new QWidget(parent);
    line->setGeometry(rect);
    line->setStyleSheet(u"background: rgba(47, 62, 82, 90);"_s);
    return line;
}

// A white rounded box that answers a tap (the notes box).
class BlankBox : public QAbstractButton
{
public:
    explicit BlankBox(QWidget *parent) : QAbstractButton(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        // The half-pixel inset keeps the smoothed edge inside the widget, where it would otherwise
        // be clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    }
};

// The summary's scroll arrows: drawn only, they do nothing.
class Arrow : public QWidget
{
public:
    Arrow(QWidget *parent, bool up) : QWidget(parent), _up(up) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2f, 0x3e, 0x52));
        const double w = width();
        const double h = height();
        // Corners are fractions of the size. For the 34 by 32 widget the upward arrow has its tip
        // at (17, 6.4) and its base at height 24, from 5.1 to 28.9 across.
        QPolygonF shape;
        if (_up)
            shape << QPointF(w / 2, h * 0.2) << QPointF(w * 0.85, h * 0.75) << QPointF(w * 0.15, h * 0.75);
        else
            shape << QPointF(w / 2, h * 0.8) << QPointF(w * 0.85, h * 0.25) << QPointF(w * 0.15, h * 0.25);
        p.drawPolygon(shape);
    }

private:
    bool _up;
};

// Shows value on label in the largest size from size down that fits width, through the program's
// one fitting (its floor, and an announced cut for a text that fits at no readable size).
void showFitted(QLabel *label, const QString &value, double size, double width, bool bold)
{
    const VlTextFit::Fit fit = VlTextFit::fit(value, ClassicArt::font(size, bold), QSizeF(width, 0));
    label->setFont(fit.font);
    // The label shows a single line, so whatever lines the fit returns are joined with spaces.
    label->setText(fit.lines.join(u' '));
}

// A text up to its first "@" (sellers are often e-mail addresses).
QString beforeAt(const QString &value)
{
    // "till1@shop" gives "till1", a text without "@" comes back whole, and one that starts with
    // "@" gives an empty text.
    const qsizetype at = value.indexOf(u'@');
    return at < 0 ? value : value.left(at);
}

// Sets a field's text only when it differs, so a cursor in it stays where it is.
void showText(QLineEdit *field, const QString &value)
{
    // setText() does not emit textEdited, the signal the model listens to, so writing the model's
    // value here does not come back as an edit.
    if (field->text() != value)
        field->setText(value);
}

// Fills a choice with (value, shown) items when they differ from what it holds, and selects value.
// The shown texts are the server's (sellers, warehouses): each a line fitted to the box's field.
void fill(QComboBox *box, const QList<QPair<QString, QString>> &items, const QString &value, const QString &hint)
{
    // The room for text is the edit part of the box as its style lays it out, less 2. The box
    // therefore needs its geometry before fill() is called; renderDetails() keeps that order.
    QStyleOptionComboBox option;
    option.initFrom(box);
    const int room =
        box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box).width() - 2;
    QStringList shown;
    for (const auto &item : items)
        shown.append(vlOutsideLine(item.second, box->font(), room));
    // Both the stored values and the fitted texts are compared, so a change of width or font that
    // cuts a text differently also refills the box. The loop stops at the first difference.
    bool same = box->count() == items.size();
    for (int i = 0; same && i < items.size(); ++i)
        same = box->itemData(i).toString() == items.at(i).first && box->itemText(i) == shown.at(i);
    // Clearing, refilling and selecting are the page's own doing, so the box stays silent until
    // the function returns.
    const QSignalBlocker blocker(box);
    if (!same) {
        box->clear();
        for (int i = 0; i < items.size(); ++i)
            box->addItem(shown.at(i), items.at(i).first);
    }
    box->setPlaceholderText(hint);
    // findData() gives -1 for a value not among the items; index -1 selects nothing and lets the
    // placeholder show.
    box->setCurrentIndex(box->findData(value));
}

// Runs parallel to documentKeys, six entries each, so the two must keep the same order. The empty
// first code is a slot for the default document type, which comes from the inputs.
const QStringList documentCodes{QString(), u"DB"_s, u"TL"_s, u"GT"_s, u"GE"_s, u"RC"_s};
const QStringList documentKeys{u"simplifiedInvoiceShort"_s, u"creditNoteShort"_s, u"deliveryNoteShort"_s,
                               u"transportGuideShort"_s,    u"entryGuideShort"_s, u"invoiceReceiptShort"_s};
// One entry shorter than paymentKeys on purpose of the loops below: the fifth key, forecast, has
// no payment code and selects document type VM instead.
const QStringList paymentCodes{u"N"_s, u"C"_s, u"V"_s, u"M"_s};
const QStringList paymentKeys{u"cash"_s, u"cheque"_s, u"visa"_s, u"multibanco"_s, u"forecast"_s};
// The order is the layout: three keys to a row, read from left to right.
const QStringList keypadKeys{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s,
                             u"7"_s, u"8"_s, u"9"_s, u"C"_s, u"0"_s, u","_s};

} // namespace

// The model comes first because build() reads its inputs and connects to it. The changed signal is
// connected only after build(), since render() touches nearly every widget made there.
ClassicPaymentScreen::ClassicPaymentScreen(ClassicPaymentInputs inputs, QWidget *parent)
    : QWidget(parent), _model(new ClassicPaymentModel(std::move(inputs), this))
{
    setObjectName(u"classic-payment-screen"_s);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"#classic-payment-screen { background: #3a3d42; }"_s);
    setFocusPolicy(Qt::StrongFocus);
    // The model puts its questions to the cashier through these two callbacks, which capture the
    // page; the model is the page's child.
    _model->setDialog([this](QString title, QString body) { return joinDialog(std::move(title), std::move(body)); });
    _model->setJoinChooser([this](QList<PosRow> candidates) { return chooseJoinTickets(std::move(candidates)); });
    build();
    connect(_model, &ClassicPaymentModel::changed, this, &ClassicPaymentScreen::render);
    connect(_model, &ClassicPaymentModel::message, this, &ClassicPaymentScreen::showSnackBar);
    connect(_model, &ClassicPaymentModel::pendingRequested, this,
            [this](const QString &label) { (void)pending(label); });
    connect(_model, &ClassicPaymentModel::finished, this,
            [this](const ClassicPaymentRequest &request) { answer(request); });
    // Shows the state before start(), which waits for the first show.
    render();
}

// For a page that never answered, close() runs here and again in answer(), so the model has to
// bear a repeated call.
ClassicPaymentScreen::~ClassicPaymentScreen()
{
    _model->close();
    // A page that goes away unanswered answers nothing, so that a waiting caller resumes.
    answer(std::nullopt);
}

// Without a host there is nowhere to show the page, and the result is the same as a cancel. No
// opener is handed to classicPageAnswer(), so the wait ends by the page's own answer, its
// destruction or the session's expiry, but not merely because host is destroyed.
QCoro::Task<std::optional<ClassicPaymentRequest>> ClassicPaymentScreen::ask(QWidget *host, ClassicPaymentInputs inputs)
{
    if (!host)
        co_return std::nullopt;
    auto *page = new ClassicPaymentScreen(std::move(inputs), host->window());
    auto answering = classicPageAnswer<ClassicPaymentRequest>(page);
    co_return co_await std::move(answering);
}

QWidget *ClassicPaymentScreen::canvas() const
{
    return _view->canvas();
}

// The single way out for every ending. The first call wins: after a finished payment, the
// destructor's empty answer stops at the check.
void ClassicPaymentScreen::answer(std::optional<ClassicPaymentRequest> request)
{
    if (_answered)
        return;
    _answered = true;
    // The model is closed before the signal, so it is already shut when the waiting caller
    // resumes.
    _model->close();
    Q_EMIT finished(std::move(request));
}

// Being shown again after a hide must not start the model a second time.
void ClassicPaymentScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_started)
        return;
    _started = true;
    _model->start();
}

// Uses the view, the busy page and the snack bar, all made in build(). The busy page takes the
// full rectangle, as it stands in for the whole page.
void ClassicPaymentScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _view->place(rect());
    _busyPage->setGeometry(rect());
    // The width limit comes first, since adjustSize() wraps the text within it. On a page of 1000
    // by 700, a bar of 300 by 44 lands at x 350 and y 640: centred, 16 above the bottom edge.
    _snackBar->setMaximumWidth(width() - 40);
    _snackBar->adjustSize();
    _snackBar->move((width() - _snackBar->width()) / 2, height() - _snackBar->height() - 16);
}

void ClassicPaymentScreen::keyPressEvent(QKeyEvent *event)
{
    // Escape is the back gesture; refused while a discount or a join runs.
    if (event->key() == Qt::Key_Escape) {
        if (!_model->busy())
            answer(std::nullopt);
        // Accepted even when refused, so that Escape does not travel on to the parent and act
        // there.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Leaving the tax number field starts the same check as pressing Enter in it. Nothing is started
// when the model is closed or the field is not visible, as after a chosen customer has replaced
// the field by a text. The event itself is never swallowed.
bool ClassicPaymentScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _taxIdField && event->type() == QEvent::FocusOut && !_model->isClosed() && _taxIdField->isVisible())
        (void)_model->_validateCustomerVat();
    return QWidget::eventFilter(watched, event);
}

void ClassicPaymentScreen::showSnackBar(const QString &value)
{
    // The text is set before measuring, and the place is worked out here as well as on resize
    // because each message has its own size.
    _snackBar->setText(value);
    _snackBar->setMaximumWidth(width() - 40);
    _snackBar->adjustSize();
    _snackBar->move((width() - _snackBar->width()) / 2, height() - _snackBar->height() - 16);
    _snackBar->show();
    _snackBar->raise();
    // Starting a running timer begins its interval anew, so a second message gets its full 4
    // seconds and is not hidden by the first one's timer.
    _snackTimer->start();
}

// Fills the canvas first and embeds it, then makes the busy page and the snack bar as children of
// the page itself, so they are neither scaled with the canvas nor hidden with it.
void ClassicPaymentScreen::build()
{
    _view = new ClassicCanvasView(this);
    QWidget *c = _view->canvas();
    c->setObjectName(u"classic-payment-canvas"_s);

    (new ClassicBrandHeader(c))->setGeometry(10, 4, 270, 70);
    _user = text<VlOutsideLabel>(c, QRect(14, 62, 250, 15), 12, false);
    // Light on the brand strip, as on the sales screen.
    _user->setStyleSheet(u"color: #dfe6ef; background: transparent;"_s);
    _user->setObjectName(u"user"_s);
    _back = button(c, ui(u"back"_s), QRect(284, 20, 175, 45));
    _back->setObjectName(u"payment-back"_s);
    // Has no busy check like the one for Escape, since render() hides the canvas with this button
    // on it while the model is busy.
    connect(_back, &QAbstractButton::clicked, this, [this] { answer(std::nullopt); });

    for (int i = 0; i < documentKeys.size(); ++i) {
        // A step of 80 with a width of 75 leaves gaps of 5; the sixth button starts at 880 and
        // ends at 955. The payment row below uses the same columns.
        auto *b = button(c, ui(documentKeys.at(i)), QRect(480 + 80 * i, 14, 75, 25));
        b->setObjectName(u"document-"_s + QString::number(i));
        // The index is captured by value because the loop variable is gone by the time of a tap.
        // Button 0 sends the default type as the inputs give it; the others send their own code.
        connect(b, &QAbstractButton::clicked, this, [this, i] {
            _model->selectDocumentType(i == 0 ? _model->inputs().defaultDocumentType : documentCodes.at(i));
        });
        _documentButtons.append(b);
    }
    for (int i = 0; i < paymentKeys.size(); ++i) {
        auto *b = button(c, ui(paymentKeys.at(i)), QRect(480 + 80 * i, 44, 75, 25));
        b->setObjectName(u"payment-"_s + QString::number(i));
        // Indexes 0 to 3 pick a payment type. Index 4 lies past the end of paymentCodes, and the
        // size check turns it into a change of document type.
        connect(b, &QAbstractButton::clicked, this, [this, i] {
            if (i < paymentCodes.size())
                _model->selectPayment(paymentCodes.at(i));
            else
                _model->selectDocumentType(u"VM"_s);
        });
        _paymentButtons.append(b);
    }
    // Each row of keys reads in one size.
    ClassicButton::shareRow(_documentButtons);
    ClassicButton::shareRow(_paymentButtons);

    _positionLabel = text(c, QRect(14, 101, 65, 20), 14, true);
    _positionLabel->setObjectName(u"position-label"_s);
    // The inputs carry this Portuguese word as a key whatever language is shown, so the test is on
    // the word and not on its translation. A command card gets a box 80 wide, other positions 52.
    const bool command = _model->inputs().positionLabel == u"Comanda"_s;
    _positionBox = text(c, QRect(81, 90, command ? 80 : 52, 25), 23, false, Qt::AlignCenter);
    _positionBox->setObjectName(u"position-box"_s);
    _positionBox->setStyleSheet(u"color: #1d2733; background: white; border-radius: 4px;"_s);
    rule(c, QRect(14, 135, 250, 1));
    rule(c, QRect(14, 181, 250, 1));
    _missing = text(c, QRect(14, 147, 125, 28), 22, false);
    _missingValue = text(c, QRect(139, 147, 125, 28), 22, false, Qt::AlignRight | Qt::AlignVCenter);
    _missingValue->setObjectName(u"missing-amount"_s);

    auto *scroll = new QScrollArea(c);
    scroll->setGeometry(14, 194, 250, 326);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the summary take the width of the scroll area and grow downwards as rows are added.
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    // Made without a parent; setWidget() below hands it to the scroll area, which then owns it.
    _summary = new QWidget;
    _summary->setObjectName(u"payment-summary"_s);
    _summaryRows = new QVBoxLayout(_summary);
    _summaryRows->setContentsMargins(0, 0, 0, 0);
    _summaryRows->setSpacing(4);
    scroll->setWidget(_summary);
    (new Arrow(c, true))->setGeometry(8, 528, 34, 32);
    (new Arrow(c, false))->setGeometry(8, 565, 34, 32);

    _partial = button(c, ui(u"partial"_s), QRect(284, 94, 175, 45));
    _partial->setObjectName(u"payment-partial"_s);
    connect(_partial, &QAbstractButton::clicked, this, [this] { (void)_model->selectPartial(); });
    // The button exists only when the inputs bring a way to join tables, so code that uses _join
    // must test it for null, as render() does.
    if (_model->inputs().onJoinTables) {
        _join = button(c, ui(u"joinTables"_s), QRect(284, 148, 175, 45));
        _join->setObjectName(u"payment-join"_s);
        connect(_join, &QAbstractButton::clicked, this, [this] { (void)_model->joinTables(); });
    }
    rule(c, QRect(740, 90, 1, 321));

    buildCustomerBlock(c);
    buildDetails(c);
    buildPaymentColumn(c);
    _view->embed();

    // While a discount or a join runs the page is only a progress indicator.
    _busyPage = new QWidget(this);
    _busyPage->setObjectName(u"payment-busy"_s);
    _busyPage->setAttribute(Qt::WA_StyledBackground);
    _busyPage->setStyleSheet(u"#payment-busy { background: #3a3d42; }"_s);
    auto *busyLayout = new QVBoxLayout(_busyPage);
    _progress = new QProgressBar(_busyPage);
    // Equal limits turn the bar into a moving indicator with no percentage.
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    _progress->setFixedWidth(240);
    busyLayout->addWidget(_progress, 0, Qt::AlignCenter);
    _busyPage->hide();

    _snackBar = new QLabel(this);
    _snackBar->setObjectName(u"snack-bar"_s);
    _snackBar->setTextFormat(Qt::PlainText);
    _snackBar->setStyleSheet(u"background: #323232; color: white; padding: 12px; border-radius: 6px;"_s);
    _snackBar->setWordWrap(true);
    _snackBar->hide();
    _snackTimer = new QTimer(this);
    _snackTimer->setSingleShot(true);
    _snackTimer->setInterval(4000);
    connect(_snackTimer, &QTimer::timeout, _snackBar, &QWidget::hide);
}

// Makes each customer value twice, in nearly the same place: a field to type in, and a text for a
// customer already chosen. renderCustomer() decides which of the two is seen, so a new value needs
// both and a line there.
void ClassicPaymentScreen::buildCustomerBlock(QWidget *c)
{
    _taxIdTitle = text(c, QRect(494, 91, 234, 20), 12, true, Qt::AlignCenter);
    _taxIdField = input(c, QRect(494, 119, 220, 28));
    _taxIdField->setObjectName(u"payment-tax-id"_s);
    // A line edit has no signal that tells loss of focus from Enter, so eventFilter() watches for
    // it.
    _taxIdField->installEventFilter(this);
    connect(_taxIdField, &QLineEdit::textEdited, _model, &ClassicPaymentModel::setTaxId);
    connect(_taxIdField, &QLineEdit::returnPressed, this, [this] { (void)_model->_validateCustomerVat(); });
    _taxIdText = text<VlOutsideLabel>(c, QRect(494, 120, 220, 25), 14, true, Qt::AlignCenter);
    _taxIdText->setObjectName(u"payment-tax-id-text"_s);
    // Shares its rectangle with _nameText, made further down; the title belongs to typing and the
    // text to a chosen customer, so the two are not shown together.
    _nameTitle = text(c, QRect(494, 151, 234, 20), 12, true, Qt::AlignCenter);
    _nameField = input(c, QRect(494, 178, 220, 28));
    _nameField->setObjectName(u"payment-name"_s);
    connect(_nameField, &QLineEdit::textEdited, _model, &ClassicPaymentModel::setName);
    // One line of the name (the e-mail's title stands under it), "…" where it is longer.
    _nameText = text<VlOutsideLabel>(c, QRect(494, 151, 234, 20), 14, false, Qt::AlignCenter);
    _nameText->setObjectName(u"payment-name-text"_s);
    _emailTitle = text(c, QRect(494, 210, 234, 20), 12, true, Qt::AlignCenter);
    _emailField = input(c, QRect(494, 237, 220, 28));
    _emailField->setObjectName(u"payment-email"_s);
    _emailField->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    connect(_emailField, &QLineEdit::textEdited, _model, &ClassicPaymentModel::setEmail);
    _emailText = text<VlOutsideLabel>(c, QRect(494, 207, 220, 25), 12, false, Qt::AlignCenter);
    _emailText->setObjectName(u"payment-email-text"_s);
}

// Creates the document details and the discount block without places. They move up or down as a
// group with the model's shift(), so renderDetails() sets their geometry each time.
void ClassicPaymentScreen::buildDetails(QWidget *c)
{
    _details = text(c, QRect(), 12, true, Qt::AlignCenter);
    _details->setObjectName(u"document-details"_s);
    _sellerLabel = text(c, QRect(), 12, false);
    _sellerChoice = choice(c, QRect());
    _sellerChoice->setObjectName(u"payment-seller"_s);
    // activated fires for the cashier's choice only, not when fill() selects an item. The item's
    // data is the full seller value, while its text may be shortened, so the data is what goes to
    // the model.
    connect(_sellerChoice, &QComboBox::activated, this,
            [this](int index) { _model->setSeller(_sellerChoice->itemData(index).toString()); });
    _sellerText = text<VlOutsideLabel>(c, QRect(), 14, false);
    _sellerText->setObjectName(u"payment-seller-text"_s);
    _warehouseLabel = text(c, QRect(), 12, false);
    _warehouseChoice = choice(c, QRect());
    _warehouseChoice->setObjectName(u"payment-warehouse"_s);
    connect(_warehouseChoice, &QComboBox::activated, this,
            [this](int index) { _model->setWarehouse(_warehouseChoice->itemData(index).toString()); });
    _seriesLabel = text(c, QRect(), 12, false);
    _seriesChoice = choice(c, QRect());
    _seriesChoice->setObjectName(u"payment-series"_s);
    connect(_seriesChoice, &QComboBox::activated, this,
            [this](int index) { _model->setSeries(_seriesChoice->itemData(index).toString()); });
    // Takes the same spot as the series choice and is shown when the model has no list of series
    // to choose from.
    _seriesField = input(c, QRect());
    _seriesField->setObjectName(u"payment-series-text"_s);
    connect(_seriesField, &QLineEdit::textEdited, _model, &ClassicPaymentModel::setSeries);
    _notesLabel = text(c, QRect(), 12, true, Qt::AlignCenter);
    auto *notes = new BlankBox(c);
    notes->setObjectName(u"payment-notes"_s);
    connect(notes, &QAbstractButton::clicked, this, [this] { (void)pending(ui(u"notes"_s)); });
    _notesBox = notes;

    // The discount block: title, "%" field, "€" field and the apply button.
    auto *title = text(c, QRect(), 12, true, Qt::AlignCenter);
    title->setObjectName(u"discount-title"_s);
    auto *percentSign = text(c, QRect(), 12, false);
    percentSign->setText(u"%"_s);
    _discountPercent = input(c, QRect(), 13);
    _discountPercent->setObjectName(u"discount-percent"_s);
    // The hint only suggests a keyboard to the platform and rejects nothing, so the model can
    // receive text that is not a number.
    _discountPercent->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    connect(_discountPercent, &QLineEdit::textEdited, _model, &ClassicPaymentModel::setDiscountPercent);
    auto *euroSign = text(c, QRect(), 12, false);
    euroSign->setText(u"€"_s);
    _discountValue = input(c, QRect(), 13);
    _discountValue->setObjectName(u"discount-value"_s);
    _discountValue->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    connect(_discountValue, &QLineEdit::textEdited, _model, &ClassicPaymentModel::setDiscountValue);
    auto *apply = button(c, ui(u"execute"_s), QRect(), false, 10);
    apply->setObjectName(u"discount-apply"_s);
    connect(apply, &QAbstractButton::clicked, this, [this] { (void)_model->applyDiscount(); });
    // The order is fixed by renderDetails(), which places these by index and casts the first one
    // to QLabel to set its text. A widget added here needs a rectangle at the same index there.
    _discountBlock = {title, percentSign, _discountPercent, euroSign, _discountValue, apply};
}

void ClassicPaymentScreen::buildPaymentColumn(QWidget *c)
{
    auto *title = text(c, QRect(760, 91, 175, 20), 12, true, Qt::AlignCenter);
    title->setText(ui(u"payment"_s));
    _amount = text(c, QRect(760, 120, 175, 25), 16, false, Qt::AlignRight | Qt::AlignVCenter);
    _amount->setObjectName(u"payment-amount"_s);
    // The label shows bare figures, so a screen reader needs the name to tell what they are.
    _amount->setAccessibleName(ui(u"paymentAmount"_s));
    _amount->setStyleSheet(u"color: #1d2733; background: white; border-radius: 4px; padding-right: 6px;"_s);
    for (int i = 0; i < keypadKeys.size(); ++i) {
        const QString key = keypadKeys.at(i);
        // Column is i % 3 and row is i / 3. The "0" key has index 10, so column 1 and row 3, which
        // gives x 820 and y 305; it ends at 350, just above the button at 355.
        auto *b = button(c, key, QRect(760 + 60 * (i % 3), 155 + 50 * (i / 3), 55, 45), true, 14);
        b->setObjectName(u"payment-key-"_s + key);
        // The key's caption is also what the model receives, including "C" and the comma, so
        // changing a caption changes the input.
        connect(b, &QAbstractButton::clicked, this, [this, key] { _model->press(key); });
        _keys.append(b);
    }
    _insertClose = button(c, ui(u"insertClose"_s), QRect(760, 355, 175, 45), true, 17);
    _insertClose->setObjectName(u"payment-finish"_s);
    // The task is dropped here; the outcome comes back through the model's finished signal, which
    // is connected in the constructor.
    connect(_insertClose, &QAbstractButton::clicked, this, [this] { (void)_model->finish(); });

    // The credit note block, under insertClose.
    auto *typeTitle = text(c, QRect(760, 407, 175, 16), 11, true);
    typeTitle->setText(field(typeTitle, u"Tipo de documento"_s));
    _originChoice = choice(c, QRect(760, 424, 175, 28));
    _originChoice->setObjectName(u"credit-origin"_s);
    connect(_originChoice, &QComboBox::activated, this,
            [this](int index) { _model->setOriginType(_originChoice->itemData(index).toString()); });
    auto *seriesTitle = text(c, QRect(760, 455, 84, 16), 11, false);
    seriesTitle->setText(field(seriesTitle, u"Série"_s));
    auto *numberTitle = text(c, QRect(850, 455, 85, 16), 11, false);
    numberTitle->setText(field(numberTitle, VlField::DoorNumber));
    _originSeries = input(c, QRect(760, 472, 84, 26), 13);
    _originSeries->setObjectName(u"credit-series"_s);
    connect(_originSeries, &QLineEdit::textEdited, _model, &ClassicPaymentModel::setOriginSeries);
    _originNumber = input(c, QRect(850, 472, 85, 26), 13);
    _originNumber->setObjectName(u"credit-number"_s);
    connect(_originNumber, &QLineEdit::textEdited, _model, &ClassicPaymentModel::setOriginNumber);
    auto *reasonTitle = text(c, QRect(760, 501, 175, 16), 12, true);
    reasonTitle->setText(field(reasonTitle, u"Motivo"_s));
    _reason = input(c, QRect(760, 520, 175, 45), 13);
    _reason->setObjectName(u"credit-reason"_s);
    connect(_reason, &QLineEdit::textEdited, _model, &ClassicPaymentModel::setReason);
    // Gathers the titles along with the fields, because render() shows or hides the block as one
    // and the titles have no members of their own.
    _creditBlock = {typeTitle,     _originChoice, seriesTitle, numberTitle,
                    _originSeries, _originNumber, reasonTitle, _reason};
}

// Redraws the page from the model at each change, without tracking what changed. That is workable
// because the writes do not return as edits: the fields report typing only, and the choices are
// filled with their signals blocked.
void ClassicPaymentScreen::render()
{
    const ClassicPaymentModel &m = *_model;
    const ClassicPaymentInputs &in = m.inputs();
    const bool busy = m.busy();
    // The two pages swap places: either the canvas is visible or the busy page is, which also
    // keeps every control on the canvas out of reach during the work.
    _busyPage->setVisible(busy);
    _view->setVisible(!busy);
    if (busy)
        _busyPage->raise();

    _user->setOutsideText(in.user);
    // Brought to the form of the codes before comparing, so a default of " rc " counts as "RC".
    // The untouched default is what a tap on button 0 sends.
    const QString defaultType = in.defaultDocumentType.trimmed().toUpper();
    for (int i = 0; i < _documentButtons.size(); ++i) {
        const QString code = i == 0 ? defaultType : documentCodes.at(i);
        _documentButtons.at(i)->setSelected(code == m.documentType());
    }
    // The first four light up by payment type, the fifth by document type, matching what each one
    // sets when tapped.
    for (int i = 0; i < _paymentButtons.size(); ++i)
        _paymentButtons.at(i)->setSelected(i < paymentCodes.size() ? paymentCodes.at(i) == m.paymentType()
                                                                   : m.documentType() == u"VM"_s);

    _positionLabel->setVisible(!in.hidePosition);
    _positionBox->setVisible(!in.hidePosition);
    // Two known words are translated; any other label is shown as the inputs give it.
    const QString kind = in.positionLabel == u"Comanda"_s   ? ui(u"command"_s)
                         : in.positionLabel == u"Posição"_s ? ui(u"position"_s)
                                                            : in.positionLabel;
    showFitted(_positionLabel, kind, 14, _positionLabel->width(), true);
    // The 4 taken off keeps the text clear of the box's rounded edges.
    showFitted(_positionBox, in.position, 23, _positionBox->width() - 4, false);
    _missing->setText(ui(u"missing"_s));
    _missingValue->setText(ClassicPaymentModel::money(m.remainingAmount()));
    _partial->setSelected(!m.partialLines().isEmpty());
    if (_join)
        _join->setSelected(m.joiningTables());

    renderCustomer();
    renderDetails();
    renderSummary();

    const bool noPayment = ClassicPaymentModel::_isNoPaymentDocument(m.documentType());
    const bool creditNote = ClassicPaymentModel::_isCreditNote(m.documentType());
    // A document without payment shows a fixed zero whatever amount the model still holds, and
    // loses the keypad, so no amount can be keyed in for it.
    _amount->setText(noPayment ? u"0,00"_s : m.amountText());
    for (ClassicButton *key : std::as_const(_keys))
        key->setVisible(!noPayment);
    for (QWidget *w : std::as_const(_creditBlock))
        w->setVisible(creditNote);
    // The two codes are fixed and only their texts follow the language, so the box is refilled
    // when the shown words change and otherwise keeps its items.
    fill(_originChoice, {{u"VB"_s, ui(u"originalSalesInvoice"_s)}, {u"RC"_s, ui(u"originalReceipt"_s)}}, m.originType(),
         ui(u"selectDocumentType"_s));
    showText(_originSeries, m.originSeries());
    showText(_originNumber, m.originNumber());
    showText(_reason, m.reason());
}

// Switches the block between typing and showing. Without a customer the fields and their titles
// are visible; with one, the texts take their place and the e-mail appears only when the model
// asks for it.
void ClassicPaymentScreen::renderCustomer()
{
    const ClassicPaymentModel &m = *_model;
    const bool customer = m.customer().has_value();
    const bool withEmail = m.showCustomerEmail();
    // The customer's fields read the words every other screen gives them.
    _taxIdTitle->setText(field(_taxIdTitle, VlField::TaxNumber));
    _nameTitle->setText(field(_nameTitle, VlField::CustomerName));
    _emailTitle->setText(field(_emailTitle, VlField::Email));
    _taxIdField->setVisible(!customer);
    _nameField->setVisible(!customer);
    _emailField->setVisible(!customer);
    _nameTitle->setVisible(!customer);
    _emailTitle->setVisible(!customer || withEmail);
    // With a customer the title sits at 180, between the name at 151 and the e-mail text at 207.
    // For typing it sits at 210, just above the field at 237.
    _emailTitle->move(494, customer ? 180 : 210);
    _taxIdText->setVisible(customer);
    _nameText->setVisible(customer);
    _emailText->setVisible(withEmail);
    // The customer's values may be the server's: fields take them by the field's path, labels
    // fitted to their places.
    vlSetOutsideText(_taxIdField, m.taxId());
    vlSetOutsideText(_nameField, m.name());
    vlSetOutsideText(_emailField, m.email());
    _taxIdText->setOutsideText(m.taxId());
    _nameText->setOutsideText(m.name());
    _emailText->setOutsideText(m.email());
}

void ClassicPaymentScreen::renderDetails()
{
    const ClassicPaymentModel &m = *_model;
    // One vertical offset is added to every y in this method, so the whole group moves together: a
    // shift of 20 takes the details title from 211 to 231.
    const int s = m.shift();
    const bool creditNote = ClassicPaymentModel::_isCreditNote(m.documentType());
    _details->setGeometry(494, 211 + s, 234, 20);
    _details->setText(ui(u"documentDetails"_s));
    _sellerLabel->setGeometry(494, 243 + s, 65, 20);
    _sellerLabel->setText(field(_sellerLabel, VlField::Seller));
    _sellerLabel->setVisible(m.showCustomerEmail());
    _sellerChoice->setGeometry(559, 238 + s, 165, 24);
    _sellerText->setGeometry(559, 238 + s, 165, 24);
    // A choice needs something to choose from. With no sellers listed, the current one is shown as
    // a text in the same place.
    const bool sellers = !m.sellers().isEmpty();
    _sellerChoice->setVisible(sellers);
    _sellerText->setVisible(!sellers);
    // The full value stays as the item's data and only the shown part is cut at "@", so two
    // sellers with the same beginning remain distinct to the model.
    QList<QPair<QString, QString>> sellerItems;
    for (const QString &seller : m.sellers())
        sellerItems.append({seller, beforeAt(seller)});
    fill(_sellerChoice, sellerItems, m.seller(), ui(u"seller"_s));
    _sellerText->setOutsideText(beforeAt(m.seller()));

    _warehouseLabel->setGeometry(494, 268 + s, 65, 20);
    _warehouseLabel->setText(field(_warehouseLabel, u"Armazém"_s));
    _warehouseChoice->setGeometry(559, 263 + s, 165, 24);
    fill(_warehouseChoice, m.warehouses(), m.warehouse(), ui(u"warehouse"_s));
    // An empty list leaves the box visible but disabled, with its placeholder showing.
    _warehouseChoice->setEnabled(!m.warehouses().isEmpty());

    _seriesLabel->setGeometry(494, 293 + s, 40, 20);
    _seriesLabel->setText(field(_seriesLabel, u"Série"_s));
    _seriesChoice->setGeometry(534, 287 + s, 50, 24);
    _seriesField->setGeometry(534, 287 + s, 50, 24);
    const bool listed = !m.seriesList().isEmpty();
    _seriesChoice->setVisible(listed);
    _seriesField->setVisible(!listed);
    QList<QPair<QString, QString>> seriesItems;
    for (const QString &serie : m.seriesList())
        seriesItems.append({serie, serie});
    // The items are matched exactly, so the blanks around the model's series are removed first;
    // otherwise "A " would not find the item "A" and nothing would be selected. The free field
    // further down shows the series untrimmed.
    fill(_seriesChoice, seriesItems, m.series().trimmed(), QString());
    showText(_seriesField, m.series());

    _notesLabel->setGeometry(494, 317 + s, 234, 20);
    _notesLabel->setText(field(_notesLabel, VlField::Notes));
    _notesBox->setGeometry(499, 336 + s, 230, 55);
    _notesLabel->setVisible(!creditNote);
    _notesBox->setVisible(!creditNote);

    // Places for a shift of 0, in the order of _discountBlock: title, percent sign, percent field,
    // euro sign, value field, button. With a shift of 20 the percent field goes from (505, 427) to
    // (505, 447).
    static const QList<QRect> places{QRect(494, 402, 234, 20), QRect(489, 434, 15, 18), QRect(505, 427, 50, 27),
                                     QRect(557, 434, 12, 18),  QRect(569, 427, 50, 27), QRect(623, 427, 75, 17)};
    for (int i = 0; i < _discountBlock.size(); ++i) {
        _discountBlock.at(i)->setGeometry(places.at(i).translated(0, s));
        _discountBlock.at(i)->setVisible(!creditNote);
    }
    static_cast<QLabel *>(_discountBlock.first())->setText(ui(u"discounts"_s));
    showText(_discountPercent, m.discountPercent());
    showText(_discountValue, m.discountValue());
}

// Throws the summary away and builds it again from top to bottom: payment parts, discounts
// heading, total and column titles. No row keeps any state between renders.
void ClassicPaymentScreen::renderSummary()
{
    const ClassicPaymentModel &m = *_model;
    // Rows go later: a tap on a part's row is still being delivered when it removes that row.
    while (QLayoutItem *item = _summaryRows->takeAt(0)) {
        // The stretch at the end of the layout is an item without a widget, hence the test.
        if (QWidget *w = item->widget()) {
            // Hidden at once, because deletion waits for the event loop and the old row would
            // otherwise stay visible beside the new ones.
            w->hide();
            w->deleteLater();
        }
        // takeAt() hands over the layout item, and deleting it does not delete the widget it held.
        delete item;
    }
    // Adds a row with a left text that takes the spare width and a right text beside it. The row
    // is returned so that a caller can name it, as is done for the total.
    const auto line = [this](const QString &left, const QString &right, double size, bool bold) {
        auto *row = new QWidget(_summary);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *l = text(row, QRect(), size, bold);
        l->setText(left);
        auto *r = text(row, QRect(), size, bold, Qt::AlignRight | Qt::AlignVCenter);
        r->setText(right);
        layout->addWidget(l, 1);
        layout->addWidget(r);
        _summaryRows->addWidget(row);
        return row;
    };
    const auto addRule = [this] {
        QWidget *r = rule(_summary, QRect());
        r->setFixedHeight(1);
        _summaryRows->addWidget(r);
    };
    line(ui(u"paymentTypeShort"_s) + u"  *               "_s, ui(u"value"_s), 12, true);
    const QList<PosInvoicePaymentPart> parts = m.paymentParts();
    for (int i = 0; i < parts.size(); ++i) {
        const PosInvoicePaymentPart &part = parts.at(i);
        // The whole row is a button, and its labels let the mouse through, so a tap on the code,
        // the method or the amount alike removes the part.
        auto *row = new QPushButton(_summary);
        row->setObjectName(u"payment-part-"_s + QString::number(i));
        row->setFlat(true);
        row->setMinimumHeight(28);
        row->setStyleSheet(u"QPushButton { background: transparent; border: none; }"_s);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *code = text(row, QRect(), 12, true);
        code->setText(part.typeCode);
        code->setFixedWidth(34);
        auto *label = text<VlOutsideLabel>(row, QRect(), 12, false);
        label->setOutsideText(part.methodLabel);
        auto *value = text(row, QRect(), 12, true, Qt::AlignRight | Qt::AlignVCenter);
        // Parsed and formatted again, so that an amount written in another form reads like the
        // other figures on the page.
        value->setText(ClassicPaymentModel::money(ClassicPaymentModel::parseMoney(part.amount)) + u" €"_s);
        layout->addWidget(code);
        layout->addWidget(label, 1);
        layout->addWidget(value);
        QPointer<ClassicPaymentModel> model(_model);
        // The index names the part as the list stood at this render. Each change of the model
        // rebuilds the rows, which gives the remaining parts fresh indexes.
        connect(row, &QPushButton::clicked, this, [model, i] {
            // The removal waits for the next turn of the event loop, when the click has been fully
            // delivered. It leads to a new render that discards this very button. The model is the
            // timer's context, so nothing is called if the model goes before the timer fires.
            QTimer::singleShot(0, model, [model, i] {
                if (model)
                    model->removePaymentPart(i);
            });
        });
        _summaryRows->addWidget(row);
    }
    addRule();
    auto *discounts = text(_summary, QRect(), 22, false);
    discounts->setText(ui(u"discounts"_s));
    _summaryRows->addWidget(discounts);
    line(PosText::of().amountLabel(u"total"_s), ClassicPaymentModel::money(m.payableTotal()), 22, false)
        ->setObjectName(u"payment-total"_s);
    addRule();
    auto *titles = new QWidget(_summary);
    auto *titleRow = new QHBoxLayout(titles);
    titleRow->setContentsMargins(0, 0, 0, 0);
    for (const QString &title : {ui(u"quantityShort"_s), ui(u"description"_s), u"%"_s, ui(u"valueShort"_s)}) {
        auto *t = text(titles, QRect(), 12, true);
        t->setText(title);
        // Only the description column stretches; it is recognised by its text, since the loop
        // carries no index.
        titleRow->addWidget(t, title == ui(u"description"_s) ? 1 : 0);
    }
    _summaryRows->addWidget(titles);
    // Takes up the height left below the rows, which keeps them together at the top when there are
    // few.
    _summaryRows->addStretch(1);
}
