/*
 * Turns a POS invoice into the text lines of a 32-column receipt and holds the rules that decide
 * which sections and labels appear on it. format() builds a Receipt, whose lines() runs the
 * section methods in print order; they append to one shared list, so the order of the calls is the
 * layout. The add... helpers lay out one piece of content each, using the formatter's own wrapping
 * and padding functions; outside text is limited in lines, and amounts pass through
 * PosPaperAmount. validateFiscalPrint() stands apart: format() does not call it, so a caller that
 * prints has to run it as well.
 */
#include "pos/output/pos_invoice_portugal_text_formatter.h"

#include "foundation/localisation/vl_translations.h"
#include "pos/core/invoice/pos_invoice_amount.h"
#include "pos/core/invoice/pos_invoice_labels.h"
#include "pos/core/invoice/pos_invoice_paper_sums.h"
#include "pos/core/pos_errors.h"
#include "pos/output/pos_paper_amount.h"
#include "pos/output/pos_paper_text.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

#ifndef VELMORA_RECEIPT_BRAND_LINE
// Used only when the build sets no line of its own. A replacement must be a string literal,
// because brandLine() hands it to QStringLiteral; a blank one leaves the closing line out of the
// receipt.
#define VELMORA_RECEIPT_BRAND_LINE "Velmora Desk"
#endif

namespace {

using F = PosInvoicePortugalTextFormatter;

// Label column of an amount line: floor(32 * 0.58).
constexpr int amountLabelWidth = 18;
// 14 columns. With " EUR" behind it an amount has 10 left, so "999.999,99 EUR" still fits beside
// its label and "1.000.000,00 EUR" (16) moves to a line of its own.
constexpr int amountValueWidth = F::width - amountLabelWidth;
constexpr int halfWidth = F::width / 2;

QString upperTrimmed(const QString &text)
{
    return text.trimmed().toUpper();
}

using PosPaperText::nameLines;
using PosPaperText::textLines;

// An amount as the server wrote it; refuses the receipt when it does not read as one.
QString display(const QString &value)
{
    return PosPaperAmount::asWritten(value);
}

QString rule()
{
    return QString(F::width, u'-');
}

// Sections may ask for a rule at their start and at their end without knowing their neighbours: a
// second one in a row is dropped. Only the last line is looked at, so a blank line in between lets
// both rules stand.
void addRuleLine(QStringList &lines)
{
    if (lines.isEmpty() || !F::_isRule(lines.constLast()))
        lines.append(rule());
}

// For the receipt's own wording, which may take as many lines as it needs. Text that comes from
// the invoice goes through addField instead, so that a long value cannot stretch the paper without
// limit.
void addWrapped(QStringList &lines, const QString &text)
{
    lines.append(F::_wrap(text));
}

void addWrapCenter(QStringList &lines, const QString &text)
{
    for (const QString &line : F::_wrap(text))
        lines.append(F::_center(line));
}

// Outside text, at most `most` lines of the receipt ("…" where cut).
void addField(QStringList &lines, const QString &text, int most)
{
    lines.append(PosPaperText::columns(text, F::width, most));
}

void addFieldCentred(QStringList &lines, const QString &text, int most)
{
    for (const QString &line : PosPaperText::columns(text, F::width, most))
        lines.append(F::_center(line));
}

// Label and value are laid out as one text, so the label uses up part of the room that `most`
// allows.
void addWrappedLabel(QStringList &lines, const QString &label, const QString &value, int most = nameLines)
{
    addField(lines, label + u": "_s + value, most);
}

// A label and its amount at the right end: on one line when each fits its column, else the
// label's words on lines of their own and the amount under them. Words and amounts are never cut.
void addLabelled(QStringList &lines, const QString &label, const QString &shown)
{
    const bool amountFits = shown.size() <= amountValueWidth;
    if (label.size() <= amountLabelWidth && amountFits) {
        lines.append(F::_left(label, amountLabelWidth) + F::_right(shown, amountValueWidth));
        return;
    }
    // _wrap breaks at the full 32 columns, not at the 18 of the label column. "Cartao de credito
    // internacional" (31) therefore stays one line and its amount goes right-aligned on the next;
    // only when the last wrapped line is at most 18 long does the amount share it.
    const QStringList words = F::_wrap(label);
    // _wrap returns at least one line even for a blank label, so the count here is never negative
    // and constLast() below has something to return. A label of one line adds nothing at this
    // point.
    lines.append(words.first(words.size() - 1));
    const QString &last = words.constLast();
    if (last.size() <= amountLabelWidth && amountFits)
        lines.append(F::_left(last, amountLabelWidth) + F::_right(shown, amountValueWidth));
    else
        lines.append({last, shown.rightJustified(F::width)});
}

// Prints an amount with its label, dividing a two-language label at " / " when it is too long for
// the label column or when splitBilingual asks for it. With "A / B" the amount stands beside "A"
// and "/ B" follows on the next line. A long label without " / " stays in one part and is left to
// addLabelled to wrap.
void addAmount(QStringList &lines, const QString &label, const QString &value, bool currency = false,
               bool splitBilingual = false)
{
    QString shown = display(value);
    if (currency)
        shown += u" EUR"_s;
    if (!splitBilingual && label.size() <= amountLabelWidth) {
        addLabelled(lines, label, shown);
        return;
    }
    const QStringList parts = label.split(u" / "_s);
    addLabelled(lines, parts.constFirst(), shown);
    for (qsizetype i = 1; i < parts.size(); ++i)
        addWrapped(lines, u"/ "_s + parts.at(i));
}

// Two texts, one at each half of a line when each fits its half, else each on lines of its own
// (the second at the right end), their words whole.
void addHalves(QStringList &lines, const QString &left, const QString &right)
{
    // "Qtd. 2" and "Preco 3,50" share a line of 16 + 16 columns. "Preco 1.234.567,89" has 18
    // characters, so the quantity gets its own line and the price follows at the right edge.
    if (left.size() <= halfWidth && right.size() <= halfWidth) {
        lines.append(F::_left(left, halfWidth) + F::_right(right, halfWidth));
        return;
    }
    // An item without a VAT rate passes an empty left text; skipping it here avoids a blank line
    // above the amount.
    if (!left.trimmed().isEmpty())
        addWrapped(lines, left);
    for (const QString &line : F::_wrap(right))
        lines.append(F::_right(line, F::width));
}

// One receipt in the making. It keeps a reference to the invoice, which must outlive it, and
// gathers the output in _lines, which is never cleared: lines() is meant to run once per object,
// as a second run would append the whole receipt again.
class Receipt
{
public:
    Receipt(const PosInvoice &invoice, PosDocumentLanguage language)
        : _invoice(invoice), _labels(language), _bilingual(language != PosDocumentLanguage::none),
          _delivery(F::_isDeliveryNote(invoice))
    {}

    QStringList lines()
    {
        header();
        identification();
        customer();
        addRuleLine(_lines);
        for (const PosInvoiceItem &item : _invoice.items)
            itemLines(item);
        discount();
        if (F::_hasValue(_invoice.notes)) {
            addRuleLine(_lines);
            addWrappedLabel(_lines, u"Obs."_s, _invoice.notes, textLines);
            addRuleLine(_lines);
        }
        // A delivery note shows goods and quantities without prices, so the tax table, the totals
        // and the payment are left out together; itemLines() follows the same flag.
        if (!_delivery) {
            if (!_invoice.taxRows.isEmpty())
                taxSummary();
            totals();
            payment();
            addRuleLine(_lines);
        }
        footer();
        return _lines;
    }

private:
    std::optional<QString> tr(const QString &key) const { return _labels.invoice(key); }
    std::optional<QString> translated(const QString &key, const QString &portuguese) const
    {
        return F::_translatedLabel(_labels, key, portuguese);
    }
    QString lawLine(const QString &law) const
    {
        return PosInvoiceLabels::dual(u"Lei"_s, tr(u"invoiceLaw"_s)) + u": "_s + law;
    }

    void header()
    {
        for (const QString &line : PosPaperText::headerLinesOf(_invoice))
            addFieldCentred(_lines, line, nameLines);
        addRuleLine(_lines);
        const QString title = F::_documentTitle(_invoice);
        addFieldCentred(_lines, title, nameLines);
        if (_bilingual) {
            if (const QString second = F::_secondTitle(_invoice, _labels); !second.isEmpty())
                addWrapCenter(_lines, second);
        }
        // A table preview carries this notice directly under its title, inside the same pair of
        // rules, so that it cannot be taken for the fiscal document.
        if (F::_isTablePreview(_invoice))
            _lines.append(F::_center(u"NAO E DOCUMENTO FISCAL"_s));
        addRuleLine(_lines);
    }

    void identification()
    {
        addWrappedLabel(_lines, u"Documento"_s, F::_documentLabel(_invoice));
        addWrappedLabel(_lines, _labels.date(), F::_formatDate(_invoice.date));
        // The check also proves that the optional table holds a value, which the dereference in
        // the next line depends on.
        if (F::_shouldShowTableNumber(_invoice.table))
            addField(_lines, u"Mesa/Comanda: "_s + *_invoice.table, nameLines);
        addRuleLine(_lines);
    }

    void customer()
    {
        addWrapped(_lines, _labels.customerSection());
        addField(_lines, F::_customerName(_invoice), nameLines);
        if (F::_hasValue(_invoice.customer.vatNumber))
            addField(_lines, u"NIF: "_s + _invoice.customer.vatNumber.trimmed(), nameLines);
        // The original document and the reason belong to a credit note alone; on other documents
        // they are not printed even when the invoice carries them.
        if (F::_isCreditNote(_invoice)) {
            if (F::_hasValue(_invoice.creditReference))
                addWrappedLabel(_lines, u"Doc. origem"_s, _invoice.creditReference);
            if (F::_hasValue(_invoice.creditReason))
                addWrappedLabel(_lines, u"Motivo"_s, _invoice.creditReason, textLines);
        }
    }

    void itemLines(const PosInvoiceItem &item)
    {
        const QString description =
            F::_hasValue(item.reference) ? item.reference + u" - "_s + item.description : item.description;
        addField(_lines, description, textLines);
        const QString quantity = display(item.quantity);
        if (_delivery) {
            _lines.append(u"Qtd. "_s + quantity);
            if (_bilingual) {
                // translated() gives nothing when the second language has no label or repeats the
                // Portuguese one, so the quantity is not printed twice with the same wording.
                if (const auto label = translated(u"invoiceQty"_s, u"Qtd."_s))
                    _lines.append(*label + u' ' + quantity);
            }
        } else {
            const QString price = display(item.price);
            const QString total = display(item.total);
            const bool hasRate = F::_hasValue(item.vatRate);
            const QString rate = PosPaperAmount::rateAsWritten(item.vatRate) + u'%';
            addHalves(_lines, u"Qtd. "_s + quantity, u"Preco "_s + price);
            if (_bilingual) {
                const auto qtyLabel = translated(u"invoiceQty"_s, u"Qtd."_s);
                // The comparison ignores case but not accents, which is why the accented "Preço"
                // is given here while the printed fallback is "Preco".
                const auto priceLabel = translated(u"invoicePrice"_s, u"Preço"_s);
                // One differing label is enough for the second line. The other half then falls
                // back to its Portuguese word, so both values keep a label.
                if (qtyLabel || priceLabel)
                    addHalves(_lines, qtyLabel.value_or(u"Qtd."_s) + u' ' + quantity,
                              priceLabel.value_or(u"Preco"_s) + u' ' + price);
            }
            // The left half stays empty without a rate, which keeps "Valor" in its usual place at
            // the right.
            addHalves(_lines, hasRate ? u"IVA "_s + rate : QString(), u"Valor "_s + total);
            if (_bilingual) {
                const auto vatLabel = translated(u"invoiceVat"_s, u"IVA"_s);
                const auto amountLabel = translated(u"invoiceAmount"_s, u"Valor"_s);
                if (vatLabel || amountLabel)
                    addHalves(_lines, hasRate ? vatLabel.value_or(u"IVA"_s) + u' ' + rate : QString(),
                              amountLabel.value_or(u"Valor"_s) + u' ' + total);
            }
        }
        if (const QString details = F::_cleanDetail(item.details); !details.isEmpty())
            addField(_lines, details, textLines);
        if (!_delivery) {
            if (const QString law = F::_cleanDetail(item.law); !law.isEmpty())
                addField(_lines, lawLine(law), textLines);
        }
    }

    void taxSummary()
    {
        addRuleLine(_lines);
        addWrapped(_lines, _bilingual ? _labels.taxSummarySection()
                                      : PosInvoiceLabels::receiptPortuguese(u"invoiceTaxSummary"_s));
        const QStringList columns = PosInvoiceLabels::taxColumnsPortuguese();
        // The three columns of 12, 8 and 12 fill the 32 exactly. The translated heading and the
        // rows below use the same widths, so a change to one has to be made in all of them.
        _lines.append(F::_left(columns.at(0), 12) + F::_right(columns.at(1), 8) + F::_right(columns.at(2), 12));
        if (_bilingual && (translated(u"invoiceTaxable"_s, u"Incidência"_s) ||
                           translated(u"invoiceRate"_s, u"Taxa"_s) || translated(u"invoiceVat"_s, u"IVA"_s))) {
            const QString taxable = tr(u"invoiceTaxable"_s).value_or(u"Incidencia"_s);
            const QString rate = tr(u"invoiceRate"_s).value_or(u"Taxa"_s) + u'%';
            const QString vat = tr(u"invoiceVat"_s).value_or(u"IVA"_s);
            // Over the columns when each heading fits its own, else the three on a line of words.
            if (taxable.size() <= 12 && rate.size() <= 8 && vat.size() <= 12)
                _lines.append(F::_left(taxable, 12) + F::_right(rate, 8) + F::_right(vat, 12));
            else
                addWrapped(_lines, taxable + u"  "_s + rate + u"  "_s + vat);
        }
        for (const PosInvoiceTaxSummary &row : _invoice.taxRows) {
            const QString rate = PosPaperAmount::rateAsWritten(row.rate);
            _lines.append(F::_left(display(row.taxableBase), 12) + F::_right(rate, 8) +
                          F::_right(display(row.vatAmount), 12));
            if (const QString law = F::_cleanDetail(row.law); !law.isEmpty())
                addField(_lines, lawLine(law), textLines);
        }
        // The blank line parts the table from the totals, which begin without a rule of their own.
        _lines.append(QString());
    }

    // Right under the lines, on their basis (with VAT): what they come to and what was taken
    // off, so the reader goes from the lines through the discount to the total.
    void discount()
    {
        const auto discount = PosInvoicePaperSums::discount(_invoice);
        if (!discount)
            return;
        addRuleLine(_lines);
        addAmount(_lines, u"Total bruto"_s, discount->lines);
        addAmount(_lines, u"Descontos"_s, discount->discount);
    }

    void totals()
    {
        addAmount(_lines, _bilingual ? _labels.subtotal() : PosInvoiceLabels::receiptPortuguese(u"invoiceSubtotal"_s),
                  _invoice.netSubtotal);
        addAmount(_lines, _bilingual ? _labels.taxes() : PosInvoiceLabels::receiptPortuguese(u"invoiceTaxes"_s),
                  _invoice.taxes);
        // The fee gets a line only when it is above zero, whereas subtotal, taxes and total are
        // printed whatever they come to.
        if (F::_isPositive(_invoice.serviceFee))
            addAmount(_lines, u"Taxa servico"_s, _invoice.serviceFee);
        // The only amount written with its currency. In bilingual mode the label is split even
        // when it would fit, so the amount stands beside the first part and keeps room for " EUR".
        addAmount(_lines, _labels.thermalTotal(), _invoice.total, true, _bilingual);
    }

    void payment()
    {
        if (!_invoice.payment)
            return;
        const PosInvoicePayment &paid = *_invoice.payment;
        addRuleLine(_lines);
        addWrapped(_lines, _labels.paymentSection());
        // Parts take precedence: when the payment is divided, each part is listed with its own
        // amount and the single method is not printed.
        if (paid.parts.isEmpty()) {
            // A payment that names no method (a split sale as its record holds it) shows none.
            if (F::_hasValue(paid.method))
                addWrappedLabel(_lines, _labels.paymentMethod(), paid.method);
        } else {
            for (const PosInvoicePaymentPart &part : paid.parts)
                addLabelled(_lines, PosPaperText::cell(part.methodLabel, F::width, nameLines), display(part.amount));
        }
        addAmount(_lines, _labels.paidAmount(), paid.paidAmount);
        if (const auto change = _invoice.cashChange())
            addAmount(_lines, _labels.change(), *change);
        addWrappedLabel(_lines, _labels.paymentStatus(), _labels.paymentStatusValue(paid.status));
    }

    void footer()
    {
        if (F::_hasValue(_invoice.atcud))
            addFieldCentred(_lines, F::_atcudLine(*_invoice.atcud), nameLines);
        // The line holds only the marker, neither the QR data nor any padding, so code that goes
        // through the lines can recognise it by comparing it with qrPlaceholder.
        if (F::_hasValue(_invoice.qrData))
            _lines.append(QLatin1String(F::qrPlaceholder));
        // The invoice's certification text acts as a switch here: whether it has a value decides,
        // but the words printed are the fixed ones of footerCertificationLines().
        if (F::_hasValue(_invoice.certificationText))
            _lines.append(F::footerCertificationLines(F::width));
        if (F::_hasValue(_invoice.atSubmissionText))
            _lines.append(F::footerAtSubmissionLines(_invoice.atSubmissionText, F::width));
        if (const QString emitter = F::_emitterName(_invoice); F::_hasValue(emitter))
            addFieldCentred(_lines, u"Emitente: "_s + emitter, nameLines);
        if (F::_hasValue(_invoice.company.nif))
            addFieldCentred(_lines, u"NIF do emitente: "_s + _invoice.company.nif.trimmed(), nameLines);
        if (F::_hasValue(_invoice.company.address))
            addFieldCentred(_lines, _invoice.company.address.trimmed(), textLines);
        addWrapCenter(_lines, u"Obrigado pela sua visita"_s);
        if (const QString brand = F::brandLine(); !brand.isEmpty())
            _lines.append(F::_center(brand));
    }

    const PosInvoice &_invoice;
    PosInvoiceLabels _labels;
    bool _bilingual;
    bool _delivery;
    QStringList _lines;
};

} // namespace

QStringList PosInvoicePortugalTextFormatter::format(const PosInvoice &invoice, PosDocumentLanguage language)
{
    return Receipt(invoice, language).lines();
}

// Lets anything pass that is not a Portuguese fiscal document. For one that is, every gap is
// collected before throwing, so the user sees the full list in one message and not one item per
// attempt.
void PosInvoicePortugalTextFormatter::validateFiscalPrint(const PosInvoice &invoice)
{
    if (!_isPortugueseFiscalDocument(invoice))
        return;
    // What is missing is named in the user's language: the names go into the text as they are.
    QStringList missing;
    if (!_hasValue(invoice.uniqueId))
        missing.append(u"uNike"_s);
    if (invoice.company.displayHeaderLines().isEmpty())
        missing.append(vlTr(u"cabecalho da empresa"_s));
    if (!_hasValue(invoice.company.nif))
        missing.append(vlTr(u"NIF do emitente"_s));
    if (!_hasValue(invoice.customer.displayName()))
        missing.append(vlTr(u"nome do cliente"_s));
    if (!missing.isEmpty())
        throw PosStateException(vlSourceText(
            u"Impressao fiscal bloqueada: faltam {items}. Atualize os dados pelo VavAZE 2.0 antes de imprimir."_s,
            {{u"items"_s, missing.join(u", "_s)}}));
}

// Gives two separate lines, each centred and, where lineWidth is smaller than the text, cut by
// _center.
QStringList PosInvoicePortugalTextFormatter::footerCertificationLines(int lineWidth)
{
    return {_center(u"Processado por programa"_s, lineWidth), _center(u"Certificado n.º 9027/AT"_s, lineWidth)};
}

QStringList PosInvoicePortugalTextFormatter::footerAtSubmissionLines(const QString &text, int lineWidth,
                                                                     bool singleLine)
{
    static const QString lead = u"Enviado para a AT às"_s;
    // The repair has to come first: _extractDateTime recognises the lead by its "às", and a
    // damaged spelling would stay in the text and be printed after the lead a second time.
    const QString dateTime = _extractDateTime(_cleanText(text));
    const bool hasDateTime = _hasValue(dateTime);
    // A text without its date and time is the server's own: what is left of the line, "…" where cut.
    const auto shown = [&](int room) { return PosPaperText::columns(dateTime, std::max(room, 2), 1).constFirst(); };
    // The lead takes 20 columns and the space one, so a date and time of 19 characters needs a
    // width of at least 40. At 32 only 11 columns would be left, which is why the receipt uses the
    // form on two lines.
    if (singleLine)
        return {_center(hasDateTime ? lead + u' ' + shown(lineWidth - int(lead.size()) - 1) : lead, lineWidth)};
    QStringList lines{_center(lead, lineWidth)};
    if (hasDateTime)
        lines.append(_center(shown(lineWidth), lineWidth));
    return lines;
}

QString PosInvoicePortugalTextFormatter::brandLine()
{
    return QStringLiteral(VELMORA_RECEIPT_BRAND_LINE).trimmed();
}

// Type or title is enough on its own. Both are trimmed and upper-cased first, and the whole title
// has to match, not just a part of it.
bool PosInvoicePortugalTextFormatter::_isCreditNote(const PosInvoice &invoice)
{
    const QString type = upperTrimmed(invoice.documentType);
    return type == "DB"_L1 || type == "NC"_L1 || upperTrimmed(invoice.title) == "DEVOLUCAO BALCAO"_L1;
}

bool PosInvoicePortugalTextFormatter::_isTablePreview(const PosInvoice &invoice)
{
    return upperTrimmed(invoice.documentType) == "VM"_L1 || upperTrimmed(invoice.title) == "VISUALIZACAO DE MESA"_L1;
}

bool PosInvoicePortugalTextFormatter::_isDeliveryNote(const PosInvoice &invoice)
{
    return upperTrimmed(invoice.documentType) == "TL"_L1 || upperTrimmed(invoice.title) == "TALAO DE ENTREGA"_L1;
}

// The fiscal mark is QR data that begins with "A:". An invoice without QR data reads as an empty
// text and is not fiscal, and a table preview is excluded even if it carries such data.
bool PosInvoicePortugalTextFormatter::_isPortugueseFiscalDocument(const PosInvoice &invoice)
{
    return upperTrimmed(invoice.qrData.value_or(QString())).startsWith("A:"_L1) && !_isTablePreview(invoice);
}

// Strips commas, semicolons and blanks from both ends and returns nothing when only these, dashes
// or dots remain. ", Sem gelo;" becomes "Sem gelo", while " - ; -- " becomes empty. Marks inside a
// real text are left as they are.
QString PosInvoicePortugalTextFormatter::_cleanDetail(const QString &text)
{
    // Called for nearly every field of every line: plain loops rather than patterns.
    const auto isEdge = [](QChar c) { return c == u',' || c == u';' || c.isSpace(); };
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && isEdge(text.at(from)))
        ++from;
    while (to > from && isEdge(text.at(to - 1)))
        --to;
    for (qsizetype i = from; i < to; ++i) {
        const QChar c = text.at(i);
        if (!isEdge(c) && c != u'-' && c != u'\u2013' && c != u'\u2014' && c != u'.')
            return text.mid(from, to - from);
    }
    return {};
}

// Absent, blank and filler texts such as "-" or "..." all count as no value, so sections are not
// printed for placeholders.
bool PosInvoicePortugalTextFormatter::_hasValue(const std::optional<QString> &value)
{
    return value && !_cleanDetail(*value).isEmpty();
}

QString PosInvoicePortugalTextFormatter::_formatDate(const QDateTime &date)
{
    if (!date.isValid())
        return {};
    // Written by hand: every receipt prints it, and three arg() passes cost more than the rest
    // of its header.
    const QDate day = date.date();
    const char16_t dayMonth[6] = {char16_t(u'0' + day.day() / 10),   char16_t(u'0' + day.day() % 10),   u'/',
                                  char16_t(u'0' + day.month() / 10), char16_t(u'0' + day.month() % 10), u'/'};
    // The view points into the local array; the conversion to QString on return copies the
    // characters before the array goes away. 7 March 2025 gives "07/03/2025", the division and the
    // remainder by ten supplying the leading zeros.
    return QStringView(dayMonth, 6) % QString::number(day.year());
}

// Removes a prefix the text may already have, in any case and spacing, and writes it back in one
// form: "atcud : X-1" and "X-1" both give "ATCUD: X-1".
QString PosInvoicePortugalTextFormatter::_atcudLine(const QString &text)
{
    static const QRegularExpression prefix(u"^ATCUD\\s*:?\\s*"_s, QRegularExpression::CaseInsensitiveOption);
    QString rest = text.trimmed();
    if (rest.toUpper().startsWith("ATCUD"_L1))
        rest.remove(prefix);
    return u"ATCUD: "_s + rest;
}

// One to four plain letters, digits, "_" or "-" count as a code. A short real name such as "Loja"
// does too, while "Café" does not because of its accent.
bool PosInvoicePortugalTextFormatter::_looksLikeCompanyCode(const QString &name)
{
    static const QRegularExpression code(u"^[A-Za-z0-9_-]{1,4}$"_s);
    return code.match(name.trimmed()).hasMatch();
}

// Prefers the company name unless it looks like a code, then takes the first header line that has
// a value and does not start with a tax number label. If none qualifies, the code or the empty
// name comes back, so callers check the result before printing it.
QString PosInvoicePortugalTextFormatter::_emitterName(const PosInvoice &invoice)
{
    const QString name = invoice.company.name.trimmed();
    if (!name.isEmpty() && !_looksLikeCompanyCode(name))
        return name;
    for (const QString &line : invoice.company.displayHeaderLines()) {
        const QString trimmed = line.trimmed();
        const QString lower = trimmed.toLower();
        if (_hasValue(trimmed) && !lower.startsWith("nif"_L1) && !lower.startsWith("contribuinte"_L1) &&
            !lower.startsWith("cnpj"_L1))
            return trimmed;
    }
    return name;
}

QString PosInvoicePortugalTextFormatter::_customerName(const PosInvoice &invoice)
{
    return invoice.customer.displayName().toUpper();
}

QString PosInvoicePortugalTextFormatter::_documentTitle(const PosInvoice &invoice)
{
    if (const QString title = invoice.title.trimmed(); !title.isEmpty())
        return title;
    if (const QString type = invoice.documentType.trimmed(); !type.isEmpty())
        return type;
    return u"Documento"_s;
}

QString PosInvoicePortugalTextFormatter::_documentLabel(const PosInvoice &invoice)
{
    return _hasValue(invoice.uniqueId) ? invoice.uniqueId : QString();
}

QString PosInvoicePortugalTextFormatter::_secondTitle(const PosInvoice &invoice, const PosInvoiceLabels &labels)
{
    return _secondTitleOf(_documentTitle(invoice), labels);
}

// The translation is compared with the title the caller shows, without regard to case, so that a
// document does not carry the same title twice.
QString PosInvoicePortugalTextFormatter::_secondTitleOf(const QString &title, const PosInvoiceLabels &labels)
{
    const QString second = labels.documentTitle(title).trimmed();
    if (second.isEmpty() || second.compare(title, Qt::CaseInsensitive) == 0)
        return {};
    return second;
}

// "0" stands for no table, like a missing or blank number. The comparison is with the text, so
// "00" would be shown.
bool PosInvoicePortugalTextFormatter::_shouldShowTableNumber(const std::optional<QString> &table)
{
    if (!table)
        return false;
    const QString trimmed = table->trimmed();
    return !trimmed.isEmpty() && trimmed != "0"_L1;
}

bool PosInvoicePortugalTextFormatter::_isPositive(const QString &text)
{
    PosPaperAmount::read(text);
    // Every "." is a grouping mark here; the comma is the decimal mark.
    QString number = text.trimmed();
    // "1.234,50" becomes "1234,50" before it is read. Only the sign of the result is used, never
    // its size.
    number.remove(u'.');
    return PosInvoiceAmount::read(number) > 0;
}

std::optional<QString> PosInvoicePortugalTextFormatter::_translatedLabel(const PosInvoiceLabels &labels,
                                                                         const QString &key, const QString &portuguese)
{
    const auto translation = labels.invoice(key);
    if (!translation)
        return std::nullopt;
    const QString trimmed = translation->trimmed();
    if (trimmed.isEmpty() || trimmed.compare(portuguese, Qt::CaseInsensitive) == 0)
        return std::nullopt;
    return trimmed;
}

// Breaks at blanks and shrinks each run of them to one space. The result always has at least one
// line, an empty one for blank text, and callers rely on that. lineWidth must be positive, because
// the loop that cuts long words advances by it.
QStringList PosInvoicePortugalTextFormatter::_wrap(const QString &text, int lineWidth)
{
    static const QRegularExpression blanks(u"\\s+"_s);
    const QStringList words = text.trimmed().split(blanks, Qt::SkipEmptyParts);
    QStringList lines;
    QString current;
    for (const QString &word : words) {
        // A word wider than the line is cut into pieces: 70 characters at width 32 give 32, 32 and
        // 6. What was gathered before goes out first to keep the order, and the next word starts a
        // new line instead of joining the last piece.
        if (word.size() > lineWidth) {
            if (!current.isEmpty())
                lines.append(current);
            current.clear();
            for (qsizetype at = 0; at < word.size(); at += lineWidth)
                lines.append(word.mid(at, lineWidth));
            continue;
        }
        if (current.isEmpty())
            current = word;
        else if (current.size() + 1 + word.size() <= lineWidth)
            current += u' ' + word;
        else {
            lines.append(current);
            current = word;
        }
    }
    if (!current.isEmpty())
        lines.append(current);
    if (lines.isEmpty())
        lines.append(QString());
    return lines;
}

// Pads on the left only. "NAO E DOCUMENTO FISCAL" (22) gets 5 spaces at width 32; with an odd
// remainder the text sits half a column to the left. Longer text is cut at the end.
QString PosInvoicePortugalTextFormatter::_center(const QString &text, int lineWidth)
{
    const QString cut = text.left(lineWidth);
    return QString((lineWidth - cut.size()) / 2, u' ') + cut;
}

QString PosInvoicePortugalTextFormatter::_left(const QString &text, int n)
{
    return text.left(n).leftJustified(n);
}

// The cut keeps the beginning of the text, so a number wider than n would lose its last digits.
// addLabelled and addHalves therefore compare sizes before they call it.
QString PosInvoicePortugalTextFormatter::_right(const QString &text, int n)
{
    return text.left(n).rightJustified(n);
}

// Needs at least six marks, so a short "--" in the text is not taken for a rule. Runs of "=" count
// as well, which means such a line from the invoice's own header also keeps addRuleLine from
// adding another.
bool PosInvoicePortugalTextFormatter::_isRule(const QString &line)
{
    static const QRegularExpression marks(u"^[-=]+$"_s);
    const QString trimmed = line.trimmed();
    return trimmed.size() >= 6 && marks.match(trimmed).hasMatch();
}

// Repairs two sequences that arise when UTF-8 text is read as Latin-1: there "º" and "à" each turn
// into two characters. Other text passes through unchanged.
QString PosInvoicePortugalTextFormatter::_cleanText(const QString &text)
{
    QString repaired = text;
    repaired.replace(u"n.Âº"_s, u"n.º"_s);
    repaired.replace(u"Ã\u00A0s"_s, u"às"_s);
    return repaired;
}

// Finds a date and time anywhere in the text and joins them with one space, keeping the date's own
// notation: "Enviado para a AT às 2025-03-07 10:20:30." gives "2025-03-07 10:20:30". The
// year-first form is tried before the day-first one.
QString PosInvoicePortugalTextFormatter::_extractDateTime(const QString &text)
{
    static const QRegularExpression isoDate(u"(\\d{4}-\\d{2}-\\d{2})\\s+(\\d{2}:\\d{2}:\\d{2})"_s);
    static const QRegularExpression dayFirst(u"(\\d{2}/\\d{2}/\\d{4})\\s+(\\d{2}:\\d{2}:\\d{2})"_s);
    static const QRegularExpression lead(u"^enviado\\s+para\\s+a\\s+AT\\s+(as|às)\\s*"_s,
                                         QRegularExpression::CaseInsensitiveOption);
    QString value = text.trimmed();
    if (value.endsWith(u'.'))
        value.chop(1);
    for (const QRegularExpression *pattern : {&isoDate, &dayFirst}) {
        if (const auto match = pattern->match(value); match.hasMatch())
            return match.captured(1) + u' ' + match.captured(2);
    }
    // Reached when neither notation is found. Only the lead is taken off, since the footer prints
    // its own, and the rest is returned as it is; it may be empty, in which case the footer shows
    // the lead alone.
    value.remove(lead);
    return value.trimmed();
}
