/*
 * Lets the user choose how much of each ticket line to issue now. PosPartialCloseSelection holds
 * the quantities and amounts, and the summary and line cards only display them. A plus or minus
 * click runs change, which passes the line's index and a step of 1 or -1 to the selection; refresh
 * then redraws the page from it. An index means the same line in the selection's eligible list and
 * in _cards, so both must keep the same order. The page ends through finish, once, with the chosen
 * lines or with nothing.
 */
#include "pos_partial_close_screen.h"

#include "foundation/formats/vl_text_fit.h"
#include "foundation/localisation/pos_text.h"
#include "pos/core/invoice/pos_invoice_amount.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QLabel *plainLabel(const QString &text, QWidget *parent, int pointSize, bool bold)
{
    auto *label = new QLabel(text, parent);
    // Line texts come from the server; without this, Qt would draw one that looks like HTML as
    // markup.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

// Server text cut to at most two lines with an ellipsis.
QLabel *twoLines(const QString &text, QWidget *parent, const QString &style)
{
    auto *label = plainLabel(text, parent, 11, false);
    label->setWordWrap(true);
    label->setStyleSheet(style);
    const QFontMetrics metrics(label->font());
    // Two line spacings and 2 pixels to spare: a spacing of 18 gives a limit of 38, which leaves
    // no room for a third line.
    label->setMaximumHeight(metrics.lineSpacing() * 2 + 2);
    // The text is cut to a total of 920 pixels, two lines of 460. On a narrower card it may wrap
    // further, and the height limit above then holds it to two lines.
    const QString elided = VlTextFit::elided(metrics, text, Qt::ElideRight, 2 * 460);
    label->setText(elided);
    return label;
}

} // namespace

_SummaryCard::_SummaryCard(QWidget *parent) : QFrame(parent)
{
    setObjectName(u"partial-summary"_s);
    setStyleSheet(u"#partial-summary { background: white; border-radius: 14px; }"_s);
    const PosText text = PosText::of();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(plainLabel(text.ui(u"selectPartialItems"_s), this, 13, true));
    auto *cells = new QHBoxLayout;
    // Builds one column, a caption over an empty value, and returns the value label so that
    // showValues can fill it later.
    const auto cell = [this, cells](const QString &label, const QString &name) {
        auto *box = new QVBoxLayout;
        box->addWidget(plainLabel(label, this, 10, false));
        QLabel *value = plainLabel(QString(), this, 16, true);
        value->setObjectName(name);
        box->addWidget(value);
        cells->addLayout(box, 1);
        return value;
    };
    _selected = cell(text.ui(u"selected"_s), u"partial-selected"_s);
    _open = cell(text.ui(u"remainsOpen"_s), u"partial-open"_s);
    _lines = cell(text.ui(u"lines"_s), u"partial-lines"_s);
    layout->addLayout(cells);
}

void _SummaryCard::showValues(const mpq_class &selectedAmount, const mpq_class &openAmount, int lineCount)
{
    // The amounts arrive as exact GMP rationals and become text only here, so no rounding for
    // display gets back into the sums.
    _selected->setText(PosPartialCloseSelection::_fmt(selectedAmount));
    _open->setText(PosPartialCloseSelection::_fmt(openAmount));
    _lines->setText(QString::number(lineCount));
}

_QtyButton::_QtyButton(const QString &glyph, QWidget *parent) : QToolButton(parent)
{
    setText(glyph);
    setFixedSize(38, 38);
    QFont f = font();
    f.setPointSize(16);
    f.setBold(true);
    setFont(f);
    // The radius of 19 is half the fixed side of 38, which turns the square button into a circle.
    setStyleSheet(u"QToolButton { border: 1px solid #D6D3D1; border-radius: 19px; background: white; }"
                  u"QToolButton:disabled { color: #A8A29E; }"_s);
}

_LineSelectorCard::_LineSelectorCard(const LinhaPos &line, double lineQuantity, QWidget *parent)
    : QFrame(parent), _lineQuantity(lineQuantity)
{
    setObjectName(u"partial-line"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    _minus = new _QtyButton(u"−"_s, this);
    _minus->setObjectName(u"partial-minus"_s);
    row->addWidget(_minus);
    auto *qty = new QVBoxLayout;
    // This label stays empty until the first showQuantity, which also sets the card's border and
    // the button states; the page makes that call through refresh.
    _quantity = plainLabel(QString(), this, 18, true);
    _quantity->setObjectName(u"partial-quantity"_s);
    _quantity->setAlignment(Qt::AlignCenter);
    qty->addWidget(_quantity);
    // This shows the line's full quantity, which is fixed for the life of the card, so
    // showQuantity does not touch it.
    QLabel *of =
        plainLabel(PosText::of().ui(u"of"_s) + u' ' + PosPartialCloseSelection::_qty(lineQuantity), this, 9, false);
    of->setObjectName(u"partial-of"_s);
    of->setAlignment(Qt::AlignCenter);
    qty->addWidget(of);
    auto *qtyBox = new QWidget(this);
    qtyBox->setLayout(qty);
    // The fixed width keeps the texts of all cards starting at the same place, however many digits
    // a quantity has.
    qtyBox->setFixedWidth(86);
    row->addWidget(qtyBox);
    auto *texts = new QVBoxLayout;
    QLabel *description = twoLines(line.descricao, this, QString());
    QFont bold = description->font();
    bold.setBold(true);
    description->setFont(bold);
    texts->addWidget(description);
    // The line's amount as every other amount of the till reads it ("0,80"); a text that does
    // not read as an amount is shown as it came.
    const std::optional<mpq_class> amount = PosInvoiceAmount::readChecked(line.valorLinhaTotal);
    texts->addWidget(
        plainLabel(line.referencia + u" • "_s + (amount ? PosInvoiceAmount::format(*amount) : line.valorLinhaTotal),
                   this, 10, false));
    // Blank flavours add no label, so such a line has no empty row under its amount.
    if (!line.flavours.trimmed().isEmpty())
        texts->addWidget(twoLines(line.flavours, this, u"color: #B45309;"_s));
    row->addLayout(texts, 1);
    _plus = new _QtyButton(u"+"_s, this);
    _plus->setObjectName(u"partial-plus"_s);
    row->addWidget(_plus);
}

void _LineSelectorCard::showQuantity(double quantity)
{
    _quantity->setText(PosPartialCloseSelection::_qty(quantity));
    // Any quantity above zero marks the line as chosen: 0.5 gives the orange border, 0 the grey
    // one.
    const bool chosen = quantity > 0;
    setStyleSheet(chosen ? u"#partial-line { border: 1.6px solid #F9A13B; border-radius: 12px; background: #FFF7ED; }"_s
                         : u"#partial-line { border: 1px solid #E7E5E4; border-radius: 12px; background: white; }"_s);
    setProperty("chosen", chosen);
    // Minus stays enabled even at zero; what a step down does there is up to the selection.
    _minus->setEnabled(true);
    // Plus depends on the line's quantity, not on the chosen one: with 3 of 3 chosen it is still
    // enabled, and the selection decides what the step does. A line quantity of zero disables it.
    _plus->setEnabled(_lineQuantity > 0);
}

PosPartialCloseScreen::PosPartialCloseScreen(QString position, QList<LinhaPos> lines, QWidget *parent)
    : QWidget(parent), _selection(lines)
{
    setObjectName(u"partial-close-screen"_s);
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(u"#partial-close-screen { background: #F5F5F4; }"_s);
    const PosText text = PosText::of();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 16);
    auto *head = new QHBoxLayout;
    auto *back = new QPushButton(text.ui(u"back"_s), this);
    back->setObjectName(u"partial-back"_s);
    back->setMinimumHeight(44);
    connect(back, &QPushButton::clicked, this, [this] { finish(std::nullopt); });
    head->addWidget(back);
    QLabel *title = plainLabel(text.ui(u"partialIssue"_s, {{u"reference"_s, QVariant(position)}}), this, 16, true);
    title->setObjectName(u"partial-title"_s);
    head->addWidget(title, 1);
    layout->addLayout(head);
    _summary = new _SummaryCard(this);
    layout->addWidget(_summary);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget(scroll);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    // Only eligible lines get a card, so i counts within that list and not within the lines passed
    // to the constructor.
    for (int i = 0; i < _selection.eligible().size(); ++i) {
        auto *card = new _LineSelectorCard(_selection.eligible().at(i), _selection.quantityOf(i), list);
        // The index is captured by value, so each button keeps its own after the loop has moved
        // on.
        connect(card->minus(), &QToolButton::clicked, this, [this, i] { change(i, -1); });
        connect(card->plus(), &QToolButton::clicked, this, [this, i] { change(i, 1); });
        rows->addWidget(card);
        _cards.append(card);
    }
    // The stretch takes the spare height, so a few cards stay at the top at their own size.
    rows->addStretch(1);
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);

    _continue = new QPushButton(text.ui(u"continuePayment"_s), this);
    _continue->setObjectName(u"partial-continue"_s);
    _continue->setMinimumHeight(52);
    _continue->setStyleSheet(
        u"QPushButton { background: #F97316; color: white; border-radius: 10px; font-weight: bold; }"
        u"QPushButton:disabled { background: #D6D3D1; color: #78716C; }"_s);
    connect(_continue, &QPushButton::clicked, this, [this] {
        // The selection is asked again at the click, so lines are sent only when it allows them,
        // whatever state the button was last drawn in.
        if (_selection.canContinue())
            finish(_selection._selectedLines());
    });
    layout->addWidget(_continue);
    // Must come last: it uses the summary, the cards and the continue button, and gives the cards
    // their first quantities and styles.
    refresh();
}

void PosPartialCloseScreen::change(int index, int step)
{
    // The cards only change their texts and colours: none is rebuilt under its own button.
    _selection._change(index, step);
    refresh();
}

// Everything is read from the selection again and every card is redrawn, not just the one clicked,
// so the page keeps no second copy of the amounts.
void PosPartialCloseScreen::refresh()
{
    _summary->showValues(_selection.selectedAmount(), _selection.openAmount(), _selection.lineCount());
    for (int i = 0; i < _cards.size(); ++i)
        _cards.at(i)->showQuantity(_selection.chosen(i));
    _continue->setEnabled(_selection.canContinue());
}

void PosPartialCloseScreen::keyPressEvent(QKeyEvent *event)
{
    // Escape gives the same empty answer as the back button; other keys go to the base class.
    if (event->key() == Qt::Key_Escape) {
        finish(std::nullopt);
        return;
    }
    QWidget::keyPressEvent(event);
}

void PosPartialCloseScreen::finish(std::optional<QList<PosPartialCloseLine>> lines)
{
    if (_finished)
        return;
    // Set before the signal, so neither a second click nor a receiver that leads back here can
    // send another answer.
    _finished = true;
    Q_EMIT finished(std::move(lines));
}
