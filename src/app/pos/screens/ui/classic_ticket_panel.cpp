/*
 * Draws the ticket in the lower left column: a total row, the column heads, a scrolling list of
 * tappable lines and a block of closing totals. New data enters through setData, which refreshes
 * the amounts, rebuilds the line rows only when the lines differ and then places the totals block.
 * A change of selection rebuilds the rows as well, since a row's highlight is fixed when it is
 * created. Taps travel the other way, from a row's callback to a queued lineTapped signal. Rows
 * are found again by an object name built from their index.
 */
#include "classic_ticket_panel.h"

#include "classic_art.h"
#include "foundation/formats/vl_outside_text.h"
#include "foundation/formats/vl_text_fit.h"
#include "foundation/localisation/pos_text.h"
#include "pos/core/invoice/pos_invoice_amount.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Plain text format keeps Qt from reading markup in whatever is shown. Callers give only the
// horizontal alignment, as vertical centring is added here.
QLabel *textLabel(QWidget *parent, double size, bool bold, Qt::Alignment align, const QRect &rect)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(ClassicArt::font(size, bold));
    label->setAlignment(align | Qt::AlignVCenter);
    label->setStyleSheet(u"color: #2f3e52; background: transparent;"_s);
    label->setGeometry(rect);
    return label;
}

class Rule : public QWidget
{
public:
    Rule(QWidget *parent, const QRect &rect) : QWidget(parent)
    {
        setGeometry(rect);
        // Presses over the rule go to the widget beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(0xb5, 0xbd, 0xc7)); }
};

// One line of the ticket: number, description and details on the left, quantity and total
// on the right; tapping it selects it.
class TicketLineRow : public QWidget
{
public:
    TicketLineRow(int index, const ClassicTicketLine &line, bool selected, QWidget *parent)
        : QWidget(parent), _line(line), _index(index), _selected(selected)
    {
        setAttribute(Qt::WA_AcceptTouchEvents);
        // lineWidget looks rows up by this exact name, so both places must build it the same way
        // from the zero-based index.
        setObjectName(u"ticket-line-"_s + QString::number(index));
        // The line's details are the server's notes: a few lines of outside text.
        _line.details = vlOutsideLines(line.details, 4);
        // Blank details count as no lines, by the same test paintEvent uses before drawing them.
        const int detailLines = _line.details.trimmed().isEmpty() ? 0 : int(_line.details.split(u'\n').size());
        // 22 px hold the top text row, each detail line adds 13 and 6 are left below. One detail
        // line gives 41 and is raised to the minimum of 44; two give 54.
        setFixedHeight(qMax(44, 22 + detailLines * 13 + 6));
        setAccessibleName(text());
    }

    // Serves both as the accessible name and as the row's entry in lineTexts. Unlike the painted
    // description, it is not shortened to the row's width.
    QString text() const
    {
        return QString::number(_index + 1) + u". "_s + vlOutsideLine(_line.description) + u"  "_s + _line.quantity +
               u"  "_s + ClassicTicketPanel::money(_line.total);
    }

    // Empty until rebuildLines sets it, so the release handler tests it before calling.
    std::function<void(const QString &)> onTap;

protected:
    // QWidget ignores a press by default and passes it to the parent; accepting it makes the
    // matching release arrive at this row.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Only a left-button release inside the row counts, so a press dragged off the row selects
        // nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap)
            onTap(_line.reference);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        if (_selected)
            p.fillRect(rect(), QColor(0xdb, 0xe5, 0xf1));
        const QFont font = ClassicArt::font(12);
        p.setFont(font);
        p.setPen(ClassicArt::textColor());
        const QRect top(2, 3, width() - 4, 17);
        const QString amount = ClassicTicketPanel::money(_line.total);
        const QFontMetrics metrics(font);
        // The columns are measured from the right, and the description gets what remains. In a 250
        // px row, top is 246 wide; an amount of 40 px takes 48 and a short quantity the minimum of
        // 34, which leaves 246 - 48 - 34 - 4 = 160 for the description.
        const int right = metrics.horizontalAdvance(amount) + 8;
        const int qty = qMax(34, metrics.horizontalAdvance(_line.quantity) + 8);
        p.drawText(top.adjusted(top.width() - right, 0, 0, 0), Qt::AlignRight | Qt::AlignVCenter, amount);
        p.drawText(top.adjusted(0, 0, -right, 0).adjusted(top.width() - right - qty, 0, 0, 0),
                   Qt::AlignRight | Qt::AlignVCenter, _line.quantity);
        // The article's description as the server wrote it: one line of outside text.
        const QString description = QString::number(_index + 1) + u". "_s + vlOutsideLine(_line.description);
        // The eliding width must equal the width of this rectangle, or the text would be cut off
        // without an ellipsis or shortened too early.
        p.drawText(top.adjusted(0, 0, -right - qty - 4, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   VlTextFit::elided(metrics, description, Qt::ElideRight, top.width() - right - qty - 4));
        if (!_line.details.trimmed().isEmpty()) {
            p.setFont(ClassicArt::font(10));
            p.setPen(QColor(0x7b, 0x84, 0x90));
            p.drawText(QRect(14, 21, width() - 16, height() - 22), Qt::AlignLeft | Qt::AlignTop, _line.details);
        }
    }

private:
    ClassicTicketLine _line;
    int _index;
    bool _selected;
};

// Canvas row where the panel begins (just above its total row).
constexpr int panelTop = 200;

} // namespace

ClassicTicketPanel::ClassicTicketPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"ticket-panel"_s);
    // The panel covers only the lower left column, so the controls above it stay tappable.
    setGeometry(0, panelTop, 280, 600 - panelTop);
    setAttribute(Qt::WA_NoSystemBackground);
    // Vertical positions are written as canvas rows and turned into panel coordinates by
    // subtracting panelTop, so 207 becomes 7.
    _totalLabel = textLabel(this, 22, false, Qt::AlignLeft, QRect(14, 207 - panelTop, 150, 28));
    _totalValue = textLabel(this, 22, false, Qt::AlignRight, QRect(114, 207 - panelTop, 150, 28));
    _totalValue->setObjectName(u"ticket-total"_s);
    new Rule(this, QRect(14, 241 - panelTop, 250, 1));
    _headDescription = textLabel(this, 12, true, Qt::AlignLeft, QRect(14, 253 - panelTop, 140, 25));
    _headQuantity = textLabel(this, 12, true, Qt::AlignRight, QRect(140, 253 - panelTop, 60, 25));
    _headValue = textLabel(this, 12, true, Qt::AlignRight, QRect(204, 253 - panelTop, 60, 25));
    new Rule(this, QRect(14, 282 - panelTop, 250, 1));
    _scroll = new QScrollArea(this);
    _scroll->setObjectName(u"ticket-lines"_s);
    _scroll->setGeometry(14, 286 - panelTop, 250, 225);
    _scroll->setFrameShape(QFrame::NoFrame);
    // Lets the scroll area stretch the row host to the viewport's width, which the rows then use
    // for their columns.
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    QScroller::grabGesture(_scroll->viewport(), QScroller::LeftMouseButtonGesture);

    // The labels below are placed relative to this container, so placeTotals can move the whole
    // block at once.
    _totals = new QWidget(this);
    _totals->setAttribute(Qt::WA_NoSystemBackground);
    _subtotalLabel = textLabel(_totals, 13, false, Qt::AlignLeft, QRect(0, 0, 150, 22));
    _subtotalValue = textLabel(_totals, 13, false, Qt::AlignRight, QRect(100, 0, 150, 22));
    _taxLabel = textLabel(_totals, 13, false, Qt::AlignLeft, QRect(0, 22, 150, 22));
    _taxValue = textLabel(_totals, 13, false, Qt::AlignRight, QRect(100, 22, 150, 22));
    _grandLabel = textLabel(_totals, 22, false, Qt::AlignLeft, QRect(0, 46, 150, 32));
    _grandValue = textLabel(_totals, 22, false, Qt::AlignRight, QRect(100, 46, 150, 32));
    retranslate();
    // Must come after every label and the scroll area exist, because it writes to them.
    setData({});
}

// A missing amount gives an empty string, while an amount of zero is still formatted.
QString ClassicTicketPanel::money(const std::optional<mpz_class> &cents)
{
    if (!cents)
        return {};
    return PosInvoiceAmount::formatCents(*cents);
}

// Sets captions only; the amounts come from setData and the rows are left as they are.
void ClassicTicketPanel::retranslate()
{
    const PosText text = PosText::of();
    _totalLabel->setText(text.amountLabel(u"total"_s));
    _headDescription->setText(text.ui(u"lineDescriptionShort"_s));
    _headQuantity->setText(text.ui(u"quantityShort"_s));
    _headValue->setText(text.ui(u"valueShort"_s));
    _subtotalLabel->setText(text.amountLabel(u"subtotal"_s));
    _taxLabel->setText(text.amountLabel(u"tax"_s));
    _grandLabel->setText(text.amountLabel(u"total"_s));
}

void ClassicTicketPanel::setData(const ClassicTicketPanelData &data)
{
    // Compared before _data is overwritten, as afterwards the two would always be equal. When only
    // the amounts change, the rows and their scroll position stay. A missing host forces a build
    // even for equal lines.
    const bool linesChanged = data.lines != _data.lines || !_linesHost;
    _data = data;
    _totalValue->setText(money(data.total));
    _subtotalValue->setText(money(data.subtotal));
    _taxValue->setText(money(data.tax));
    _grandValue->setText(money(data.total));
    if (linesChanged)
        rebuildLines();
    placeTotals();
}

void ClassicTicketPanel::setSelectedLine(const std::optional<QString> &reference)
{
    if (reference == _selectedLine)
        return;
    _selectedLine = reference;
    // Rebuilding replaces the scrolled widget, so the position is read first and put back
    // afterwards.
    const int scroll = _scroll->verticalScrollBar() ? _scroll->verticalScrollBar()->value() : 0;
    rebuildLines();
    _scroll->verticalScrollBar()->setValue(scroll);
}

void ClassicTicketPanel::placeTotals()
{
    const bool hasLines = !_data.lines.isEmpty();
    _scroll->setVisible(hasLines);
    // With lines, the block sits at 516 - 200 = 316, just under the list that ends at 311. Without
    // lines it moves up to 99, below the rule under the column heads.
    _totals->setGeometry(14, (hasLines ? 516 : 299) - panelTop, 250, 80);
}

void ClassicTicketPanel::rebuildLines()
{
    // Has no parent until setWidget hands it to the scroll area; the rows belong to it and are
    // deleted with it.
    auto *host = new QWidget;
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < _data.lines.size(); ++i) {
        const ClassicTicketLine &line = _data.lines[i];
        // Selection goes by reference, not position, so it follows a line whose index changes.
        // With no selection, no row is highlighted.
        auto *row = new TicketLineRow(i, line, _selectedLine && *_selectedLine == line.reference, host);
        // The tap rebuilds these rows, the tapped one among them: report it on the next turn of the
        // event loop, with a copy of the reference, once the row's own event handler has returned.
        row->onTap = [panel = QPointer<ClassicTicketPanel>(this)](const QString &reference) {
            // The panel is the context object, so Qt drops the queued call if the panel is
            // destroyed first.
            QMetaObject::invokeMethod(
                panel,
                [panel, tapped = QString(reference)] {
                    if (panel)
                        Q_EMIT panel->lineTapped(tapped);
                },
                Qt::QueuedConnection);
        };
        layout->addWidget(row);
    }
    // Takes up the spare height so that the rows of a short ticket stay together at the top.
    layout->addStretch(1);
    _scroll->setWidget(host); // the previous lines go with it
    _linesHost = host;
}

QString ClassicTicketPanel::totalText() const
{
    return _totalValue->text();
}

// Reads the texts from the row widgets, in ticket order, and skips an index that has no row.
QStringList ClassicTicketPanel::lineTexts() const
{
    QStringList texts;
    for (int i = 0; i < _data.lines.size(); ++i)
        if (auto *row = static_cast<TicketLineRow *>(lineWidget(i)))
            texts << row->text();
    return texts;
}

// Answers null when there is no host or no row with that index. The name must match in full, so
// index 1 does not find row 10.
QWidget *ClassicTicketPanel::lineWidget(int index) const
{
    return _linesHost ? _linesHost->findChild<QWidget *>(u"ticket-line-"_s + QString::number(index)) : nullptr;
}
