/*
 * Builds the trailing cell of a finance row and the legend that explains its dot colours. The
 * constructor settles the cell's look once from the row and its flags; there is no update method,
 * so a changed row or printing state needs a new widget. Colour and hover text come from two
 * static functions that test the same fields in the same order, and must stay in step with each
 * other and with the legend.
 */
#include "documents/ui/finance_row_actions.h"

#include "documents/finance_rows.h"
#include "foundation/formats/vl_plain_tool_tip.h"
#include "foundation/localisation/vl_retranslate.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/ui/vl_busy_ring.h"
#include "foundation/ui/vl_line_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

const QColor kRed(0xDC, 0x26, 0x26);
const QColor kBlue(0x25, 0x63, 0xEB);
const QColor kGreen(0x16, 0xA3, 0x4A);

QWidget *makeDot(const QColor &colour, int size, QWidget *parent)
{
    auto *dot = new QWidget(parent);
    dot->setFixedSize(size, size);
    // A radius of half the side turns the square into a circle: size 14 gives 7px, size 8 gives
    // 4px.
    dot->setStyleSheet(u"background: %1; border-radius: %2px;"_s.arg(colour.name()).arg(size / 2));
    return dot;
}

} // namespace

QColor FinanceRowActions::statusColour(const VelmoraRow &row)
{
    // Cancellation is tested first, so a row that is both cancelled and settled shows red.
    if (FinanceRows::flag(row.value(u"Anulado"_s)))
        return kRed;
    return FinanceRows::flag(row.value(u"Abatido"_s)) ? kBlue : kGreen;
}

QString FinanceRowActions::statusText(const VelmoraRow &row)
{
    if (FinanceRows::flag(row.value(u"Anulado"_s))) {
        const QString reason = row.value(u"Motivo_Estado"_s).trimmed();
        // The colon travels inside p0: the reason "Erro" gives ": Erro", while a blank reason
        // gives an empty value and leaves no dangling colon.
        return vlTr(u"Anulado{p0}"_s, {.languageCode = std::nullopt,
                                       .values = {{u"p0"_s, reason.isEmpty() ? QString() : u": "_s + reason}}});
    }
    return FinanceRows::flag(row.value(u"Abatido"_s)) ? vlTr(u"Pago"_s) : vlTr(u"Não pago"_s);
}

FinanceRowActions::FinanceRowActions(VelmoraRow row, bool showStatus, bool printing, std::function<void()> onPrint,
                                     QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"finance-row-actions"_s);
    setFixedWidth(showStatus ? statusWidth : plainWidth);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addStretch(1);
    // The fixed width is already set, so an unprintable row still takes up its space. dot() and
    // printButton() then return null, and dot() also does when showStatus is false.
    if (!financeDocumentCanPrint(row))
        return;
    if (showStatus) {
        _dot = makeDot(statusColour(row), 14, this);
        _dot->setObjectName(u"finance-status-dot"_s);
        _dot->setToolTip(vlPlainToolTip(statusText(row)));
        layout->addWidget(_dot);
    }
    _print = new QToolButton(this);
    _print->setObjectName(u"finance-print"_s);
    _print->setMinimumSize(44, 44);
    _print->setIconSize(QSize(22, 22));
    _print->setToolTip(vlTr(u"Imprimir documento"_s));
    _print->setAccessibleName(_print->toolTip());
    if (printing) {
        _ring = new VlBusyRing(_print);
        // A 22-unit ring at offset 11 sits centred in the 44-unit button: (44 - 22) / 2 = 11. The
        // button stays disabled and unconnected while printing.
        _ring->setGeometry(11, 11, 22, 22);
        _print->setEnabled(false);
    } else {
        _print->setIcon(vlLineIcon(u"printer"_s, QColor(0x1F, 0x4E, 0x79)));
        // Read before onPrint is moved into the click handler below; afterwards it could no longer
        // be tested.
        _print->setEnabled(bool(onPrint));
        if (onPrint)
            connect(_print, &QToolButton::clicked, this, [onPrint = std::move(onPrint)] { onPrint(); });
    }
    layout->addWidget(_print);
}

FinanceStatusLegend::FinanceStatusLegend(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"finance-status-legend"_s);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    const QList<QPair<QColor, QString>> entries{{kGreen, u"Não pago"_s}, {kRed, u"Anulado"_s}, {kBlue, u"Pago"_s}};
    bool first = true;
    for (const auto &[colour, text] : entries) {
        if (!first)
            layout->addSpacing(12);
        first = false;
        layout->addWidget(makeDot(colour, 8, this));
        auto *label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setStyleSheet(u"font-size: 11px; color: #4B5563;"_s);
        // source keeps the untranslated text, so each run translates from the original and not
        // from a label that is already translated.
        vlRetranslate(label, [label, source = text] { label->setText(vlTr(source)); });
        layout->addWidget(label);
    }
    layout->addStretch(1);
}
