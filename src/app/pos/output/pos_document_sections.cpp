/*
 * Turns an invoice into a flat list of blocks, each with a kind, a style and its cells, but with
 * no positions or fonts. A builder appends the sections in the order they are printed, and helper
 * methods stamp each block with the current article's group, which later keeps an article on one
 * page. Delivery notes go through the same path but leave out prices, taxes and payment. The
 * finished list can also be written as plain text, one line per block.
 */
#include "pos/output/pos_document_sections.h"

#include "pos/core/invoice/pos_invoice_labels.h"
#include "pos/core/invoice/pos_invoice_paper_sums.h"
#include "pos/output/pos_document_text.h"
#include "pos/output/pos_invoice_portugal_text_formatter.h"
#include "pos/output/pos_paper_amount.h"
#include "pos/output/pos_paper_text.h"

using namespace Qt::StringLiterals;

namespace {

using T = PosDocumentText;
using Block = PosDocumentBlock;
using Kind = PosDocumentBlock::Kind;
using Style = PosDocumentStyle;

// Width in columns of the legal footer lines, as the receipt formatter centres them.
constexpr int footerColumns = 80;

using PosPaperText::nameLines;
using PosPaperText::textLines;

// Builds one document and is then done with: build() appends to a list that is not cleared, so a
// second call would repeat every section. The invoice is held by reference and must live until
// build() returns.
class Sections
{
public:
    Sections(const PosInvoice &invoice, PosDocumentLanguage language)
        : _invoice(invoice), _labels(language), _delivery(T::_isDeliveryNote(invoice))
    {}

    QList<Block> build()
    {
        header();
        customer();
        items();
        // A delivery note gets no tax table, no totals and, since payment() is called from there,
        // no payment rows.
        if (!_delivery)
            taxesAndTotals();
        fiscalMarks();
        footer();
        return _blocks;
    }

private:
    QString label(const QString &pt, const QString &key) const
    {
        // The Portuguese word is given by the caller; only the other one is looked up by key in
        // the document's language.
        return PosInvoiceLabels::dual(pt, _labels.invoice(key));
    }

    void text(const QString &value, Style style, bool centred = false)
    {
        // The zero line limit tells the painter not to cut this text, so a long label wraps in
        // full.
        _blocks.append({Kind::text, style, centred, {value}, 0, 0, 0, _group});
    }
    void centred(const QString &value, Style style) { text(value, style, true); }
    // Outside text: one field of at most `lines` lines.
    void field(const QString &value, Style style, int lines, bool centred = false)
    {
        // A line limit above zero makes the painter cut the text to fit, so that long outside text
        // cannot stretch the document without bound.
        _blocks.append({Kind::text, style, centred, {PosPaperText::field(value)}, 0, 0, lines, _group});
    }
    // Bit i of amounts marks cell i as money, counted from the right: 0b1010 marks cells 1 and 3,
    // 0b10 just cell 1. The painter adds the currency to marked cells, so the cells themselves
    // hold the bare figure.
    void row(Kind kind, Style style, QStringList cells, unsigned amounts = 0)
    {
        _blocks.append({kind, style, false, std::move(cells), amounts, 0, 0, _group});
    }
    void mark(Kind kind) { _blocks.append({kind, Style::body, false, {}, 0, 0, 0, _group}); }
    void gap(double points) { _blocks.append({Kind::gap, Style::body, false, {}, 0, points, 0, _group}); }

    void header()
    {
        const QStringList lines = T::_companyHeaderLines(_invoice);
        // The first line stands out in the company style, and the rest share the header style.
        for (qsizetype i = 0; i < lines.size(); ++i)
            field(lines.at(i), i == 0 ? Style::company : Style::header, nameLines, true);
        gap(7);
        mark(Kind::rule);
        gap(8);
        field(T::_documentTitle(_invoice), Style::title, nameLines, true);
        // The second title and the document number are left out when empty, so neither leaves a
        // blank line.
        if (const QString second = T::_secondTitle(_invoice, _labels); !second.isEmpty())
            centred(second, Style::secondTitle);
        if (const QString number = T::_documentNumber(_invoice); !number.isEmpty())
            field(u"Documento: "_s + number, Style::title, nameLines, true);
        gap(6);
        row(Kind::keyValue, Style::body, {_labels.date(), T::_date(_invoice.date)});
        gap(6);
        mark(Kind::rule);
        gap(6);
    }

    void customer()
    {
        text(_labels.customerSection(), Style::bodyBold);
        field(T::_customerName(_invoice), Style::bodyBold, nameLines);
        // Without a tax number the whole line is dropped, label included.
        if (T::_has(_invoice.customer.vatNumber))
            field(u"NIF: "_s + T::_countryPrefix(_invoice.customer.vatNumber), Style::body, nameLines);
        gap(8);
        mark(Kind::rule);
        gap(6);
    }

    // Each article becomes a run of blocks sharing one group number: title, quantity or price row,
    // details, law and the closing gap. Numbers start at 1 because 0 means no group, and
    // neighbours must differ or two articles would be kept together as one.
    void items()
    {
        text(_labels.itemsSection(), Style::bodyBold);
        gap(4);
        const QString qtyLabel = label(u"Qtd."_s, u"invoiceQty"_s);
        // Delivery notes have neither this heading nor item rows, so their page breaks carry no
        // sum.
        if (!_delivery) {
            row(Kind::itemHeader, Style::small, {qtyLabel, _labels.price(), _labels.vat(), _labels.amount()});
            gap(4);
        }
        const QString lawLabel = label(u"Lei"_s, u"invoiceLaw"_s);
        for (const PosInvoiceItem &item : _invoice.items) {
            ++_group;
            // A missing reference prints as a dash. Reference A12 with description Mesa gives "A12
            // - Mesa", and without a description just "A12".
            QString title = T::_has(item.reference) ? item.reference.trimmed() : u"-"_s;
            if (!T::_cleanDetail(item.description).isEmpty())
                title += u" - "_s + item.description;
            field(title, Style::bodyBold, textLines);
            // The order of the item row's cells matters beyond this class: the page splitter reads
            // the line total from the fourth cell to add up what it carries over.
            if (_delivery)
                text(qtyLabel + u": "_s + T::_qty(item.quantity), Style::small);
            else
                row(Kind::itemRow, Style::small,
                    {T::_qty(item.quantity), T::_money(item.price), T::_rate(item.vatRate), T::_money(item.total)},
                    0b1010);
            if (const QString details = T::_cleanDetail(item.details); !details.isEmpty()) {
                gap(2);
                field(details, Style::smallItalic, textLines);
            }
            // The law is tied to VAT, which a delivery note does not show, so it is skipped there
            // even when the item has one.
            if (const QString law = T::_cleanDetail(item.law); !_delivery && !law.isEmpty()) {
                gap(2);
                field(lawLabel + u": "_s + law, Style::smallItalic, textLines);
            }
            gap(6);
        }
        // Back to no group, so the blocks that follow can be divided between pages one by one and
        // are not tied to the last article.
        _group = 0;
        discount();
    }

    // What the lines (with VAT) come to and what was taken off, right under them: the reader
    // goes from the lines through the discount to the total.
    void discount()
    {
        if (_delivery)
            return;
        const auto discount = PosInvoicePaperSums::discount(_invoice);
        // With no discount to show, both rows are dropped and the lines lead straight on to the
        // taxes.
        if (!discount)
            return;
        row(Kind::amountRow, Style::body, {_labels.grossTotal(), T::_money(discount->lines)}, 0b10);
        row(Kind::amountRow, Style::body, {_labels.discounts(), T::_money(discount->discount)}, 0b10);
        gap(6);
    }

    void taxesAndTotals()
    {
        mark(Kind::rule);
        gap(6);
        text(_labels.taxSummarySection(), Style::bodyBold);
        row(Kind::taxHeader, Style::smallBold, {_labels.rate(), _labels.taxable(), _labels.vat()});
        mark(Kind::thinLine);
        // An invoice without tax rows still gets one line under the heading, with an empty rate
        // and the invoice's own net and tax sums.
        if (_invoice.taxRows.isEmpty()) {
            row(Kind::taxRow, Style::small, {QString(), T::_money(_invoice.netSubtotal), T::_money(_invoice.taxes)},
                0b110);
        }
        QString law;
        for (const PosInvoiceTaxSummary &tax : _invoice.taxRows) {
            row(Kind::taxRow, Style::small, {T::_rate(tax.rate), T::_money(tax.taxableBase), T::_money(tax.vatAmount)},
                0b110);
            // The first law found among the tax rows is kept and printed once under the table,
            // where it has the full width to wrap in.
            if (law.isEmpty())
                law = T::_cleanDetail(tax.law);
        }
        if (!law.isEmpty())
            field(label(u"Lei"_s, u"invoiceLaw"_s) + u": "_s + law, Style::small, textLines);
        row(Kind::amountRow, Style::body, {_labels.subtotal(), T::_money(_invoice.netSubtotal)}, 0b10);
        row(Kind::amountRow, Style::body, {_labels.taxes(), T::_money(_invoice.taxes)}, 0b10);
        // A fee the total carries is printed, or the lines would not lead to the total.
        if (PosPaperAmount::isPositive(_invoice.serviceFee))
            row(Kind::amountRow, Style::body, {_labels.serviceFee(), T::_money(_invoice.serviceFee)}, 0b10);
        gap(4);
        mark(Kind::totalRule);
        gap(4);
        // The total has a kind of its own because the painter gives it a layout apart from other
        // amounts, with label and value on a shared lower edge.
        row(Kind::totalRow, Style::total, {_labels.total(), T::_money(_invoice.total)}, 0b10);
        payment();
        gap(8);
        mark(Kind::rule);
        gap(8);
    }

    void payment()
    {
        // A document with no payment shows nothing here, not even the section title.
        if (!_invoice.payment)
            return;
        const PosInvoicePayment &paid = *_invoice.payment;
        gap(5);
        mark(Kind::thinLine);
        gap(4);
        text(_labels.paymentSection(), Style::bodyBold);
        // A payment that names no method (a split sale as its record holds it) shows none.
        if (paid.parts.isEmpty() && T::_has(paid.method))
            labelRow(PosPaperText::field(_labels.paymentMethodName(paid.method)), T::_money(paid.paidAmount));
        // A payment in parts lists each part with its method. The single method row above is for
        // payments without parts, so the two forms do not appear together.
        for (const PosInvoicePaymentPart &part : paid.parts)
            labelRow(PosPaperText::field(_labels.paymentMethodName(part.methodLabel)), T::_money(part.amount));
        row(Kind::paymentRow, Style::body, {_labels.paidAmount(), T::_money(paid.paidAmount)}, 0b10);
        // Change is printed only when cashChange() returns a value.
        if (const auto change = _invoice.cashChange())
            row(Kind::paymentRow, Style::body, {_labels.change(), T::_money(*change)}, 0b10);
        // The status is a word, so no cell is marked as money and no currency follows it.
        row(Kind::paymentRow, Style::body, {_labels.paymentStatus(), _labels.paymentStatusValue(paid.status)});
    }

    // A payment row whose label is outside text (a method).
    void labelRow(const QString &label, const QString &amount)
    {
        // Built directly because row() sets no line limit. The painter's cut touches cell 0 alone,
        // so a long method name is shortened while the amount stays whole.
        _blocks.append({Kind::paymentRow, Style::body, false, {label, amount}, 0b10, 0, nameLines, 0});
    }

    void fiscalMarks()
    {
        if (T::_has(_invoice.atcud))
            field(T::_atcud(*_invoice.atcud), Style::bodyBold, nameLines, true);
        // The cell holds the code's raw data; the painter encodes it when it draws. The centred
        // flag shows in the text form, while the painter centres the square regardless.
        if (T::_has(_invoice.qrData)) {
            gap(8);
            _blocks.append({Kind::qr, Style::body, true, {*_invoice.qrData}, 0, 0, 0, 0});
        }
        gap(8);
        // The legal lines come padded to centre them in 80 columns; in a proportional font
        // that padding would push them off centre, so they are centred without it.
        using F = PosInvoicePortugalTextFormatter;
        // These lines are the program's own, so they go in without a limit and wrap instead of
        // being cut.
        if (T::_has(_invoice.certificationText)) {
            for (const QString &line : F::footerCertificationLines(footerColumns))
                centred(line.trimmed(), Style::tiny);
        }
        // The submission's date and time are the server's: a line of outside text.
        if (T::_has(_invoice.atSubmissionText)) {
            for (const QString &line : F::footerAtSubmissionLines(_invoice.atSubmissionText, footerColumns))
                field(line.trimmed(), Style::tiny, nameLines, true);
        }
    }

    void footer()
    {
        // Emitter name, tax number and address are each printed only if present, and the address
        // may take more lines than the other two.
        if (const QString emitter = T::_emitterName(_invoice); T::_has(emitter))
            field(u"Emitente: "_s + emitter, Style::tiny, nameLines, true);
        if (T::_has(_invoice.company.nif))
            field(u"NIF do emitente: "_s + _invoice.company.nif, Style::tiny, nameLines, true);
        if (T::_has(_invoice.company.address))
            field(_invoice.company.address, Style::tiny, textLines, true);
        gap(6);
        mark(Kind::rule);
        gap(5);
        centred(u"Obrigado pela sua visita"_s, Style::tiny);
        if (const QString brand = PosInvoicePortugalTextFormatter::brandLine(); !brand.isEmpty())
            centred(brand, Style::tiny);
    }

    const PosInvoice &_invoice;
    PosInvoiceLabels _labels;
    // Worked out once from the invoice, so that all sections agree on what a delivery note leaves
    // out.
    bool _delivery;
    QList<Block> _blocks;
    int _group = 0; // the article whose blocks are being added
};

// These names and those of kindName() are what toText() writes, so renaming one changes its
// output. Neither switch has a default, which lets a compiler warn when a new value has no name.
QString styleName(Style style)
{
    switch (style) {
    case Style::company:
        return u"company"_s;
    case Style::header:
        return u"header"_s;
    case Style::title:
        return u"title"_s;
    case Style::secondTitle:
        return u"second-title"_s;
    case Style::body:
        return u"body"_s;
    case Style::bodyBold:
        return u"body-bold"_s;
    case Style::small:
        return u"small"_s;
    case Style::smallBold:
        return u"small-bold"_s;
    case Style::smallItalic:
        return u"small-italic"_s;
    case Style::tiny:
        return u"tiny"_s;
    case Style::total:
        return u"total"_s;
    }
    return {};
}

QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::text:
        return u"text"_s;
    case Kind::keyValue:
        return u"key-value"_s;
    case Kind::itemHeader:
        return u"item-header"_s;
    case Kind::itemRow:
        return u"item-row"_s;
    case Kind::taxHeader:
        return u"tax-header"_s;
    case Kind::taxRow:
        return u"tax-row"_s;
    case Kind::amountRow:
        return u"amount-row"_s;
    case Kind::paymentRow:
        return u"payment-row"_s;
    case Kind::totalRule:
        return u"total-rule"_s;
    case Kind::totalRow:
        return u"total-row"_s;
    case Kind::rule:
        return u"rule"_s;
    case Kind::thinLine:
        return u"thin-line"_s;
    case Kind::gap:
        return u"gap"_s;
    case Kind::qr:
        return u"qr"_s;
    }
    return {};
}

} // namespace

QList<PosDocumentBlock> PosDocumentSections::build(const PosInvoice &invoice, PosDocumentLanguage language)
{
    return Sections(invoice, language).build();
}

// Writes each block as its kind, style and cells, with "^" after the style for centred blocks and
// "|" for the others. Line limits and groups are not written, so a change in those does not show
// here.
QString PosDocumentSections::toText(const QList<PosDocumentBlock> &blocks)
{
    QString out;
    for (const PosDocumentBlock &block : blocks) {
        switch (block.kind) {
        case Kind::gap:
            out += u"gap "_s + QString::number(block.gap);
            break;
        case Kind::rule:
        case Kind::thinLine:
        case Kind::totalRule:
            out += kindName(block.kind);
            break;
        default: {
            QStringList cells;
            // Money cells get a "$" as a marker in place of the look's currency, which is not
            // known here. Cells "Total" and "12,50" in a body amount row give "amount-row body |
            // Total | $12,50".
            for (qsizetype i = 0; i < block.cells.size(); ++i)
                cells.append(block.isAmount(int(i)) ? u'$' + block.cells.at(i) : block.cells.at(i));
            out += kindName(block.kind) + u' ' + styleName(block.style) + (block.centred ? u" ^ "_s : u" | "_s) +
                   cells.join(u" | "_s);
        }
        }
        out += u'\n';
    }
    return out;
}
