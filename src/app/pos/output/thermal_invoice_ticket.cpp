#include "pos/output/thermal_invoice_ticket.h"

#include "pos/core/invoice/pos_invoice_amount.h"
#include "pos/core/invoice/pos_invoice_labels.h"
#include "pos/core/invoice/pos_invoice_paper_sums.h"
#include "pos/output/esc_pos_generator.h"
#include "pos/output/pos_invoice_portugal_text_formatter.h"
#include "pos/output/pos_paper_amount.h"
#include "pos/output/pos_paper_text.h"

#include <algorithm>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

using F = PosInvoicePortugalTextFormatter;

const QString cp1252 = u"CP1252"_s;

EscPosStyle style(bool bold, EscPosAlign align, EscPosFont font, int height = 1)
{
    return EscPosStyle{bold, align, font, height, 1, cp1252};
}

const EscPosStyle plainDefault{};
const EscPosStyle left = style(false, EscPosAlign::left, EscPosFont::a);
const EscPosStyle boldLeft = style(true, EscPosAlign::left, EscPosFont::a);
const EscPosStyle right = style(false, EscPosAlign::right, EscPosFont::a);
const EscPosStyle boldRight = style(true, EscPosAlign::right, EscPosFont::a);
const EscPosStyle centred = style(false, EscPosAlign::center, EscPosFont::a);
const EscPosStyle boldCentred = style(true, EscPosAlign::center, EscPosFont::a);
const EscPosStyle smallLeft = style(false, EscPosAlign::left, EscPosFont::b);
const EscPosStyle boldSmallLeft = style(true, EscPosAlign::left, EscPosFont::b);
const EscPosStyle smallCentred = style(false, EscPosAlign::center, EscPosFont::b);
const EscPosStyle tallBoldLeft = style(true, EscPosAlign::left, EscPosFont::a, 2);
const EscPosStyle tallBoldRight = style(true, EscPosAlign::right, EscPosFont::a, 2);

EscPosPaper paperOf(PrinterPaperSize paper)
{
    return paper == PrinterPaperSize::mm80 ? EscPosPaper::mm80 : EscPosPaper::mm58;
}

// An amount as the ticket writes it (two decimals, a comma) between a label and a mark,
// made in a buffer of the caller's statement: every line of goods prints four of them and
// a row only reads them. A plain decimal text ("12", "-3,5", "1.40") is read and rounded
// here exactly as PosInvoiceAmount does (halves away from zero); any other form goes
// through PosPaperAmount, which refuses the ticket when it does not read as an amount.
class TicketAmount
{
public:
    explicit TicketAmount(const QString &value, QStringView prefix = {}, QStringView suffix = {})
    {
        QStringView text(value);
        if (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()))
            text = text.trimmed();
        // Blanks inside the number are dropped; a text with any fails the first reading.
        if (writePlain(text, prefix, suffix) ||
            (text.contains(u' ') && writePlain(text.toString().remove(u' '), prefix, suffix)))
            return;
        _other = prefix % PosPaperAmount::money(value) % suffix;
    }
    operator QStringView() const { return _other.isNull() ? QStringView(_buffer, _size) : QStringView(_other); }
    QString toString() const { return _other.isNull() ? QStringView(*this).toString() : _other; }

private:
    bool writePlain(QStringView text, QStringView prefix, QStringView suffix)
    {
        const std::optional<PosInvoiceAmount::PlainDecimal> plain = PosInvoiceAmount::splitPlain(text);
        if (!plain || plain->whole.size() > 15)
            return false;
        const auto digit = [](QChar c) { return c.unicode() - u'0'; };
        qint64 whole = 0;
        for (const QChar c : plain->whole)
            whole = whole * 10 + digit(c);
        // Two decimals kept, the third rounds half away from zero, the rest cannot matter.
        const QStringView fraction = plain->fraction;
        qint64 cents = whole * 100;
        if (fraction.size() > 0)
            cents += digit(fraction[0]) * 10;
        if (fraction.size() > 1)
            cents += digit(fraction[1]);
        if (fraction.size() > 2 && digit(fraction[2]) >= 5)
            cents += 1;
        const bool negative = plain->negative;
        // Written from the end: sign, units, comma and two decimals.
        char16_t digits[24];
        qsizetype first = std::size(digits);
        digits[--first] = char16_t(u'0' + cents % 10);
        digits[--first] = char16_t(u'0' + cents / 10 % 10);
        digits[--first] = u',';
        qint64 units = cents / 100;
        do {
            digits[--first] = char16_t(u'0' + units % 10);
            units /= 10;
        } while (units > 0);
        if (negative && cents != 0)
            digits[--first] = u'-';
        const qsizetype length = qsizetype(std::size(digits)) - first;
        if (prefix.size() + length + suffix.size() > qsizetype(std::size(_buffer)))
            return false;
        // A few characters each: plain loops rather than calls.
        qsizetype size = 0;
        for (const QChar c : prefix)
            _buffer[size++] = c.unicode();
        for (qsizetype i = first; i < qsizetype(std::size(digits)); ++i)
            _buffer[size++] = digits[i];
        for (const QChar c : suffix)
            _buffer[size++] = c.unicode();
        _size = size;
        return true;
    }

    char16_t _buffer[48];
    qsizetype _size = 0;
    QString _other;
};

void totalRow(EscPosGenerator &out, const QString &total)
{
    out.row({{1, QString(), left},
             {4, u"TOTAL"_s, tallBoldLeft},
             {6, TicketAmount(total, {}, u" EUR"), tallBoldRight},
             {1, QString(), left}},
            false);
}

// The style of one line of the 58 mm receipt text, chosen from its trimmed form.
const EscPosStyle &style58(const QString &trimmed)
{
    static const QStringList boldStarts{u"CLIENTE"_s, u"RESUMO DE IMPOSTOS"_s, u"PAGAMENTO"_s, u"ATCUD:"_s};
    if (trimmed == "IVA"_L1 || trimmed == "FATURA SIMPLIFICADA"_L1)
        return boldSmallLeft;
    for (const QString &start : boldStarts) {
        if (trimmed.startsWith(start))
            return boldSmallLeft;
    }
    return smallLeft;
}

void body58(EscPosGenerator &out, const PosInvoice &invoice, PosDocumentLanguage language)
{
    const QString placeholder = QLatin1String(F::qrPlaceholder);
    for (const QString &line : F::format(invoice, language)) {
        const QString trimmed = line.trimmed();
        if (line == placeholder) {
            if (F::_hasValue(invoice.qrData))
                out.qrCode(invoice.qrData->trimmed(), ThermalInvoiceTicket::_qrSize(invoice));
        } else if (trimmed.startsWith("TOTAL "_L1)) {
            totalRow(out, invoice.total);
        } else {
            out.text(line, style58(trimmed), F::width);
        }
    }
}

class Ticket80
{
public:
    Ticket80(EscPosGenerator &out, const PosInvoice &invoice, PosDocumentLanguage language)
        : _out(out), _invoice(invoice), _labels(language), _bilingual(language != PosDocumentLanguage::none),
          _delivery(F::_isDeliveryNote(invoice))
    {}

    void build()
    {
        header();
        customer();
        for (const PosInvoiceItem &item : _invoice.items)
            itemRows(item);
        // What the lines (with VAT) come to and what was taken off, right under them.
        if (const auto discount = PosInvoicePaperSums::discount(_invoice)) {
            shortRule();
            amountRow(_labels.grossTotal(), discount->lines);
            amountRow(_labels.discounts(), discount->discount);
        }
        if (F::_hasValue(_invoice.notes)) {
            shortRule();
            field(u"Obs.: "_s + _invoice.notes.trimmed(), left, textLines);
            _out.horizontalRule();
        }
        if (!_delivery)
            totals();
        footer();
    }

private:
    static constexpr int lineChars = 48;
    static constexpr int nameLines = PosPaperText::nameLines;
    static constexpr int textLines = PosPaperText::textLines;
    static QString dec(const QString &text) { return ThermalInvoiceTicket::_decimalText(text); }
    std::optional<QString> translated(const QString &key, const QString &portuguese) const
    {
        return F::_translatedLabel(_labels, key, portuguese);
    }
    void shortRule() { _out.text(QString(lineChars / 2, u'-'), smallCentred, lineChars); }
    void footerText(const QString &text) { _out.text(text, smallCentred, lineChars); }
    // Outside text: at most `most` lines of the ticket, "…" where cut.
    void field(const QString &text, const EscPosStyle &style, int most)
    {
        for (const QString &line : PosPaperText::columns(text, lineChars, most))
            _out.text(line, style, lineChars);
    }
    void amountRow(const QString &label, const QString &value)
    {
        // A label longer than its half goes on under itself, its words whole.
        _out.row({{6, label, left}, {6, TicketAmount(value), right}});
    }
    void pair(QStringView a, QStringView b, const EscPosStyle &bStyle = right)
    {
        _out.row({{6, a, left}, {6, b, bStyle}});
    }

    void header()
    {
        const QStringList headerLines = PosPaperText::headerLinesOf(_invoice);
        for (qsizetype i = 0; i < headerLines.size(); ++i)
            field(headerLines.at(i), i == 0 ? boldCentred : centred, nameLines);
        _out.horizontalRule();
        field(F::_documentTitle(_invoice), boldCentred, nameLines);
        if (_bilingual) {
            if (const QString second = F::_secondTitle(_invoice, _labels); !second.isEmpty())
                _out.text(second, boldCentred);
        }
        if (F::_isTablePreview(_invoice))
            _out.text(u"NAO E DOCUMENTO FISCAL"_s, smallCentred);
        if (F::_hasValue(_invoice.uniqueId))
            field(u"Documento: "_s + _invoice.uniqueId.trimmed(), left, nameLines);
        _out.text(_labels.date() + u": "_s + F::_formatDate(_invoice.date), left);
        if (F::_shouldShowTableNumber(_invoice.table))
            field(u"Mesa/Comanda: "_s + _invoice.table->trimmed(), left, nameLines);
        _out.horizontalRule();
    }

    void customer()
    {
        _out.text(_labels.customerSection(), boldLeft);
        field(F::_customerName(_invoice), boldLeft, nameLines);
        if (F::_hasValue(_invoice.customer.vatNumber))
            field(u"NIF: "_s + _invoice.customer.vatNumber.trimmed(), left, nameLines);
        if (F::_isCreditNote(_invoice)) {
            if (F::_hasValue(_invoice.creditReference)) {
                _out.text(u"DOCUMENTO DE ORIGEM"_s, boldLeft);
                field(_invoice.creditReference.trimmed(), left, nameLines);
            }
            if (F::_hasValue(_invoice.creditReason))
                field(u"Motivo: "_s + _invoice.creditReason.trimmed(), left, textLines);
        }
        _out.horizontalRule();
    }

    void itemRows(const PosInvoiceItem &item)
    {
        const QStringView reference = QStringView(item.reference).trimmed();
        const QStringView description = QStringView(item.description).trimmed();
        const QString title = reference.isEmpty() ? description.toString() : QString(reference % u" - " % description);
        field(title, boldLeft, textLines);
        if (_delivery) {
            _out.text(TicketAmount(item.quantity, u"Qtd. "), left);
            if (_bilingual) {
                if (const auto label = translated(u"invoiceQty"_s, u"Qtd."_s))
                    _out.text(*label + u' ' + dec(item.quantity), left);
            }
        } else {
            // Each label and its amount in one string: four of them on every line of goods.
            pair(TicketAmount(item.quantity, u"Qtd. "), TicketAmount(item.price, u"Preco "));
            if (_bilingual) {
                const auto qtyLabel = translated(u"invoiceQty"_s, u"Qtd."_s);
                const auto priceLabel = translated(u"invoicePrice"_s, u"Preço"_s);
                if (qtyLabel || priceLabel)
                    pair(QString(qtyLabel.value_or(u"Qtd."_s) + u' ' + dec(item.quantity)),
                         QString(priceLabel.value_or(u"Preco"_s) + u' ' + dec(item.price)));
            }
            pair(TicketAmount(PosPaperAmount::rateNumber(item.vatRate), u"IVA ", u"%"),
                 TicketAmount(item.total, u"Valor "), boldRight);
            if (_bilingual) {
                const auto vatLabel = translated(u"invoiceVat"_s, u"IVA"_s);
                const auto amountLabel = translated(u"invoiceAmount"_s, u"Valor"_s);
                if (vatLabel || amountLabel)
                    pair(QString(vatLabel.value_or(u"IVA"_s) + u' ' + dec(PosPaperAmount::rateNumber(item.vatRate)) +
                                 u'%'),
                         QString(amountLabel.value_or(u"Valor"_s) + u' ' + dec(item.total)), boldRight);
            }
        }
        if (const QString details = F::_cleanDetail(item.details); !details.isEmpty())
            field(details, smallLeft, textLines);
        if (!_delivery) {
            if (const QString law = F::_cleanDetail(item.law); !law.isEmpty())
                field(PosInvoiceLabels::dual(u"Lei"_s, _labels.invoice(u"invoiceLaw"_s)) + u": "_s + law, smallLeft,
                      textLines);
        }
    }

    void taxSummary()
    {
        shortRule();
        _out.text(_bilingual ? _labels.taxSummarySection()
                             : PosInvoiceLabels::receiptPortuguese(u"invoiceTaxSummary"_s),
                  boldLeft);
        const QStringList columns = PosInvoiceLabels::taxColumnsPortuguese();
        _out.row({{4, columns.at(0), boldLeft}, {4, columns.at(1), boldRight}, {4, columns.at(2), boldRight}});
        if (_bilingual) {
            const auto taxable = translated(u"invoiceTaxable"_s, u"Incidência"_s);
            const auto rate = translated(u"invoiceRate"_s, u"Taxa"_s);
            const auto vat = translated(u"invoiceVat"_s, u"IVA"_s);
            const QString headings[] = {taxable.value_or(u"Incid."_s), rate.value_or(u"Taxa"_s) + u'%',
                                        vat.value_or(u"IVA"_s)};
            // Over the columns when each fits its own, else the three on a line of words.
            const int column = lineChars / 3;
            if ((taxable || rate || vat) && std::all_of(std::begin(headings), std::end(headings),
                                                        [](const QString &h) { return h.size() <= column; }))
                _out.row({{4, headings[0], boldLeft}, {4, headings[1], boldRight}, {4, headings[2], boldRight}});
            else if (taxable || rate || vat)
                _out.text(headings[0] + u"  "_s + headings[1] + u"  "_s + headings[2], boldLeft);
        }
        for (const PosInvoiceTaxSummary &row : _invoice.taxRows) {
            _out.row({{4, TicketAmount(row.taxableBase), left},
                      {4, TicketAmount(PosPaperAmount::rateNumber(row.rate)), right},
                      {4, TicketAmount(row.vatAmount), right}});
            if (const QString law = F::_cleanDetail(row.law); !law.isEmpty())
                field(PosInvoiceLabels::dual(u"Lei"_s, _labels.invoice(u"invoiceLaw"_s)) + u": "_s + law, smallLeft,
                      textLines);
        }
        _out.feed(1);
    }

    void totals()
    {
        if (!_invoice.taxRows.isEmpty())
            taxSummary();
        amountRow(_bilingual ? _labels.subtotal() : PosInvoiceLabels::receiptPortuguese(u"invoiceSubtotal"_s),
                  _invoice.netSubtotal);
        amountRow(_bilingual ? _labels.taxes() : PosInvoiceLabels::receiptPortuguese(u"invoiceTaxes"_s),
                  _invoice.taxes);
        if (PosPaperAmount::isPositive(_invoice.serviceFee))
            amountRow(_labels.serviceFee(), _invoice.serviceFee);
        totalRow(_out, _invoice.total);
        if (_bilingual) {
            const QString totalEur = _labels.invoice(u"invoiceTotalEur"_s).value_or(QString()).trimmed();
            if (!totalEur.isEmpty() && totalEur.compare("TOTAL EUR"_L1, Qt::CaseInsensitive) != 0)
                _out.text(totalEur, boldCentred);
        }
        if (_invoice.payment)
            payment(*_invoice.payment);
        shortRule();
    }

    void payment(const PosInvoicePayment &paid)
    {
        shortRule();
        _out.text(_labels.paymentSection(), boldLeft);
        if (paid.parts.isEmpty()) {
            // A payment that names no method (a split sale as its record holds it) shows none.
            if (F::_hasValue(paid.method))
                field(_labels.paymentMethod() + u": "_s + _labels.paymentMethodName(paid.method.trimmed()),
                      plainDefault, nameLines);
        } else {
            for (const PosInvoicePaymentPart &part : paid.parts)
                pair(
                    PosPaperText::cell(_labels.paymentMethodName(part.methodLabel.trimmed()), lineChars / 2, nameLines),
                    TicketAmount(part.amount));
        }
        pair(_labels.paidAmount(), TicketAmount(paid.paidAmount));
        if (const auto change = _invoice.cashChange())
            amountRow(_labels.change(), *change);
        field(_labels.paymentStatus() + u": "_s + _labels.paymentStatusValue(paid.status).trimmed(), plainDefault,
              nameLines);
    }

    void footer()
    {
        if (F::_hasValue(_invoice.atcud))
            field(F::_atcudLine(*_invoice.atcud), boldCentred, nameLines);
        if (F::_hasValue(_invoice.qrData))
            _out.qrCode(_invoice.qrData->trimmed(), ThermalInvoiceTicket::_qrSize(_invoice));
        // The legal lines come centred in the ticket's columns by their blanks; the printer centres
        // them as it centres the lines around them, once.
        if (F::_hasValue(_invoice.certificationText)) {
            for (const QString &line : F::footerCertificationLines(lineChars))
                footerText(line.trimmed());
        }
        if (F::_hasValue(_invoice.atSubmissionText)) {
            for (const QString &line : F::footerAtSubmissionLines(_invoice.atSubmissionText, lineChars, true))
                footerText(line.trimmed());
        }
        if (const QString emitter = F::_emitterName(_invoice); F::_hasValue(emitter))
            field(u"Emitente: "_s + emitter, smallCentred, nameLines);
        if (F::_hasValue(_invoice.company.nif))
            field(u"NIF do emitente: "_s + _invoice.company.nif.trimmed(), smallCentred, nameLines);
        if (F::_hasValue(_invoice.company.address))
            field(_invoice.company.address.trimmed(), smallCentred, textLines);
        footerText(u"Obrigado pela sua visita"_s);
        if (const QString brand = F::brandLine(); !brand.isEmpty())
            footerText(brand);
    }

    EscPosGenerator &_out;
    const PosInvoice &_invoice;
    PosInvoiceLabels _labels;
    bool _bilingual;
    bool _delivery;
};

} // namespace

QByteArray ThermalInvoiceTicket::buildInvoice(const PosInvoice &invoice, PrinterPaperSize paper,
                                              PosDocumentLanguage language)
{
    EscPosGenerator out(paperOf(paper), EscPosProfile::load(u"default"_s));
    out.reset();
    if (paper == PrinterPaperSize::mm80)
        Ticket80(out, invoice, language).build();
    else
        body58(out, invoice, language);
    out.feed(3);
    out.cut();
    return out.takeBytes();
}

QByteArray ThermalInvoiceTicket::buildText(const QStringList &lines, PrinterPaperSize paper)
{
    EscPosGenerator out(paperOf(paper), EscPosProfile::load(u"default"_s));
    // Report lines are laid out for 42 columns on 58 mm paper: font B holds them there.
    // The code table is named so that accented letters print as written.
    EscPosStyle lineStyle;
    lineStyle.codeTable = cp1252;
    if (paper != PrinterPaperSize::mm80)
        lineStyle.font = EscPosFont::b;
    const int perLine = textLineWidth(paper);
    out.reset();
    for (const QString &line : lines)
        out.text(line, lineStyle, perLine);
    out.feed(3);
    out.cut();
    return out.takeBytes();
}

QString ThermalInvoiceTicket::_decimalText(const QString &text)
{
    return TicketAmount(text).toString();
}

int ThermalInvoiceTicket::_qrSize(const PosInvoice &invoice)
{
    return invoice.documentType.trimmed().toUpper() == "VM"_L1 ? 6 : 8;
}
