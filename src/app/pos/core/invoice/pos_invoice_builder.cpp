/*
 * Assembles the printable PosInvoice from the parsed fiscal reply, the VAT rows, the ticket lines
 * and the values the caller already holds. fromPedido() settles the document type first, since
 * delivery notes and table previews leave parts out, then builds the items and works through
 * discounts, taxes, net and total, where later figures lean on earlier ones. Customer, company,
 * tax table and payment follow. Amounts are chosen by preferPositive() and written by
 * displayMoney(); a text that is no amount is carried through these as it came instead of being
 * turned into zero.
 */
#include "pos/core/invoice/pos_invoice_builder.h"

#include "foundation/runtime/vl_clock.h"
#include "pos/core/invoice/pos_invoice_amount.h"
#include "pos/core/invoice/pos_invoice_text.h"
#include "pos/core/pos_document_reference.h"

#include <QSet>

using namespace Qt::StringLiterals;
using PosInvoiceText::clean;
using PosInvoiceText::digits;
using PosInvoiceText::firstNonEmpty;
using PosInvoiceText::normalizeKey;

namespace {

using Amount = PosInvoiceAmount;
using OptText = std::optional<QString>;

QString formatMoney(const mpq_class &value)
{
    return Amount::format(value);
}

bool isBlank(const OptText &text)
{
    return !text || text->trimmed().isEmpty();
}

// A text the server gave where an amount belongs that does not read as one. It is kept as it
// came, so that every paper of the document refuses it rather than print a figure it never gave.
bool unreadable(const QString &text)
{
    return !Amount::readChecked(text);
}

// a, trimmed, when it holds an amount above zero (or a text that is no amount); otherwise b
// unchanged.
OptText preferPositive(const OptText &a, const OptText &b)
{
    // The unreadable test is needed because read() gives 0 for such a text, and it would then be
    // silently replaced by b. With a "0,00" and b "2,30" the result is "2,30".
    if (!isBlank(a) && (unreadable(*a) || Amount::read(*a) > 0))
        return a->trimmed();
    return b;
}

QString displayMoney(const OptText &text)
{
    const QString trimmed = text.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        return u"0,00"_s;
    // "1.234,5" is rewritten as "1234,50", while an unreadable text skips the formatting and stays
    // recognisable.
    if (unreadable(trimmed))
        return trimmed;
    return formatMoney(Amount::read(trimmed));
}

QString displayOrZero(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Quantities keep the server's own notation, so "2,000" is not reformatted.
    return trimmed.isEmpty() ? u"0"_s : trimmed;
}

QString displayVat(const QString &rate)
{
    return Amount::formatRate(Amount::read(rate));
}

// The one rate all the given texts share, when it is above zero.
OptText singlePositiveRate(const QStringList &rates)
{
    QSet<QString> distinct;
    for (const QString &rate : rates)
        distinct.insert(rate.trimmed());
    // Rates are compared as trimmed texts, so "23" and "23,00" count as two, and a blank one
    // counts as well. An empty list also ends here.
    if (distinct.size() != 1)
        return std::nullopt;
    const QString only = *distinct.cbegin();
    if (Amount::read(only) > 0)
        return only;
    return std::nullopt;
}

QString displayLineVat(const QString &lineRate, const QList<PosIvaSummary> &rows)
{
    if (unreadable(lineRate))
        return lineRate.trimmed();
    if (Amount::read(lineRate) > 0)
        return displayVat(lineRate);
    // A line without a positive rate of its own borrows the document's, but only when the VAT rows
    // agree on one. Rows at 6 and 23 cannot say which applies, so the text stays empty.
    QStringList rates;
    for (const PosIvaSummary &row : rows)
        rates.append(row.taxa);
    if (const OptText only = singlePositiveRate(rates))
        return displayVat(*only);
    return {};
}

QString displayIvaTaxRate(const QString &text)
{
    // Serves the base and tax columns as well as the rate. A blank stays blank here, unlike in
    // displayMoney(), so that a missing figure does not print as "0,00".
    if (text.trimmed().isEmpty())
        return {};
    if (unreadable(text))
        return text.trimmed();
    return formatMoney(Amount::read(text));
}

// The line total the server gave, unless it plainly disagrees with quantity x unit value.
mpq_class lineTotal(const LinhaPos &line)
{
    const mpq_class quantity = Amount::read(line.quantidade);
    const mpq_class unitValue = Amount::read(line.valor);
    const mpq_class given = Amount::read(line.valorLinhaTotal);
    const mpq_class computed = quantity * unitValue;
    if (line.valorLinhaTotal.trimmed().isEmpty())
        return computed;
    if (unitValue == 0 && given != 0)
        return computed;
    // One cent of difference is put down to rounding: for 3 x 1,33 = 3,99 a given 4,00 is kept,
    // while a given 5,00 is replaced by 3,99.
    if (computed == 0 || abs(given - computed) <= mpq_class(1, 100))
        return given;
    return computed;
}

// Sum of the VAT rows' taxable bases, each rounded to cents; empty when none has a base.
OptText officialNetSubtotal(const QList<PosIvaSummary> &rows)
{
    bool anyBase = false;
    mpz_class sum = 0;
    for (const PosIvaSummary &row : rows) {
        if (row.incidencia.trimmed().isEmpty())
            continue;
        anyBase = true;
        sum += Amount::cents(row.incidencia);
    }
    // A sum of zero or less counts as no subtotal, so the caller moves on to its next source.
    if (!anyBase || sum <= 0)
        return std::nullopt;
    return Amount::formatCents(sum);
}

QString netSubtotal(const QString &net, const QString &taxes, const QString &total)
{
    if (unreadable(net))
        return net;
    mpq_class value = Amount::read(net);
    const mpq_class totalValue = Amount::read(total);
    const mpq_class beforeTaxes = totalValue - Amount::read(taxes);
    // The net can be no more than total less taxes, give or take two cents. With total 12,30 and
    // taxes 2,30 the ceiling is 10,02: a net of 12,30 becomes 10,00, while 10,01 and 9,00 are left
    // alone. Without a positive total there is nothing to check against.
    if (totalValue > 0 && beforeTaxes >= 0) {
        if (value <= 0 || value > beforeTaxes + mpq_class(2, 100))
            value = beforeTaxes;
    }
    return formatMoney(value);
}

OptText replyField(const PosFieldMap &fields, const QString &name)
{
    if (!fields.contains(name))
        return std::nullopt;
    return fields.value(name);
}

QString firstReplyField(const PosFieldMap &fields, const QStringList &names)
{
    for (const QString &name : names) {
        const OptText value = replyField(fields, name);
        if (!isBlank(value))
            return value->trimmed();
    }
    return {};
}

// Placeholder names are compared without spaces, so "Consumidor final" and
// "CONSUMIDOR FINAL." count as the generic consumer like "ConsumidorFinal".
QString meaningfulCustomerName(const QString &name)
{
    const QString trimmed = name.trimmed();
    QString key = normalizeKey(trimmed);
    key.remove(u' ');
    static const QStringList placeholders{u""_s, u"none"_s, u"null"_s, u"consumidorfinal"_s, u"contribuintefinal"_s};
    // An empty result means no real name, which lets customerName() try its next source.
    if (placeholders.contains(key))
        return {};
    return trimmed;
}

bool namesEntity(const QString &entity)
{
    if (entity.isEmpty())
        return false;
    const QString entityDigits = digits(entity);
    // An entity without digits, such as "ABC", counts as named. One whose digits are all zero,
    // such as "000", does not.
    if (entityDigits.isEmpty())
        return true;
    for (const QChar c : entityDigits) {
        if (c != u'0')
            return true;
    }
    return false;
}

QString customerName(const PosFiscalData &fiscal, const QString &clienteNome)
{
    static const QStringList nameFields{
        u"xNome"_s,      u"XNome"_s,         u"X_Nome"_s,      u"Nome"_s,       u"Nome_Cliente"_s, u"NomeCliente"_s,
        u"Cliente_Nome"_s, u"Nome_Entidade"_s, u"NomeEntidade"_s, u"Entidade_Nome"_s, u"Nome_Talao"_s, u"NomeTalao"_s,
    };
    static const QStringList entityFields{
        u"Entidade"_s,       u"Entity"_s,         u"Entidade_Cliente"_s, u"Cliente_Entidade"_s,
        u"Numero_Entidade"_s, u"NumeroEntidade"_s, u"CustomerId"_s,
    };
    const QString replyName = meaningfulCustomerName(firstReplyField(fiscal.fields, nameFields));
    const QString fiscalName = meaningfulCustomerName(fiscal.customerName);
    const QString givenName = meaningfulCustomerName(clienteNome);
    const bool entityNamed = namesEntity(firstReplyField(fiscal.fields, entityFields));
    // When the reply names an entity, the parsed fiscal name goes ahead of the reply's loose name
    // fields; otherwise those fields go first. The caller's name is the last resort in both
    // orders.
    const QStringList order = entityNamed ? QStringList{fiscalName, replyName, givenName}
                                          : QStringList{replyName, fiscalName, givenName};
    for (const QString &candidate : order) {
        if (!candidate.isEmpty())
            return candidate;
    }
    return {};
}

bool startsWithAny(const QString &text, const QStringList &prefixes)
{
    for (const QString &prefix : prefixes) {
        if (text.startsWith(prefix))
            return true;
    }
    return false;
}

QString companyNifFromHeader(const QString &header)
{
    const QStringList lines = PosInvoiceText::htmlToLines(header);
    // Labelled lines are searched through the whole header first, so that an unlabelled number
    // higher up, which may be a phone number, does not win.
    for (const QString &line : lines) {
        const QString lineDigits = digits(line);
        if (startsWithAny(normalizeKey(line), {u"nif"_s, u"contribuinte"_s, u"cnpj"_s}) && lineDigits.size() >= 8)
            return lineDigits;
    }
    // Without a label only the length can tell, so exactly 9 or 14 digits are required.
    for (const QString &line : lines) {
        const QString lineDigits = digits(line);
        if (lineDigits.size() == 9 || lineDigits.size() == 14)
            return lineDigits;
    }
    return {};
}

QString bestCompanyAddress(const QString &name, const QString &nif, const QString &fiscalAddress,
                           const QString &header)
{
    const QString nameKey = normalizeKey(name);
    const QString nifDigits = digits(nif);
    QStringList kept;
    for (const QString &line : PosInvoiceText::htmlToLines(header)) {
        const QString key = normalizeKey(line);
        // Lines that repeat the company name or tax number are left out, because the invoice holds
        // those in fields of their own. What remains is taken as the address.
        if (key.isEmpty() || (!nameKey.isEmpty() && key == nameKey))
            continue;
        if (!nifDigits.isEmpty() && digits(line).contains(nifDigits))
            continue;
        if (startsWithAny(key, {u"nif"_s, u"contribuinte"_s}))
            continue;
        kept.append(line);
    }
    const QString headerAddress = kept.join(", "_L1);
    const QString address = fiscalAddress.trimmed();
    // The longer text is taken as the more complete one; on equal length the fiscal address stays.
    return headerAddress.size() > address.size() ? headerAddress : address;
}

QList<PosInvoiceTaxSummary> buildTaxSummary(const QList<PosIvaSummary> &rows, const QList<PosInvoiceItem> &items,
                                            const QString &netSubtotalText, const QString &taxesText)
{
    QList<PosInvoiceTaxSummary> summary;
    if (!rows.isEmpty()) {
        for (const PosIvaSummary &row : rows) {
            summary.append({displayIvaTaxRate(row.taxa), row.lei.trimmed(), displayIvaTaxRate(row.incidencia),
                            displayIvaTaxRate(row.valor)});
        }
        return summary;
    }
    // With no VAT rows, one row is made up from the document's own net and taxes, provided both
    // are positive. Its rate is filled in only when the items share a single one.
    if (Amount::read(taxesText) <= 0 || Amount::read(netSubtotalText) <= 0)
        return summary;
    QStringList rates;
    for (const PosInvoiceItem &item : items)
        rates.append(item.vatRate);
    const OptText rate = singlePositiveRate(rates);
    summary.append({rate ? displayVat(*rate) : QString(), QString(), displayMoney(netSubtotalText),
                    displayMoney(taxesText)});
    return summary;
}

QString paymentStatus(const mpq_class &paid, const QString &total)
{
    // Half a cent of tolerance, as the till rounds each part to cents.
    return paid + mpq_class(1, 200) >= Amount::read(total) ? u"Totalmente pago"_s : u"Pagamento parcial"_s;
}

// Known parts describe the payment best and are used alone. Otherwise the caller's type and amount
// go ahead of the reply's fields. A recorded sale of 10,00 with 20,00 paid under type "V" comes
// out with no method and the last flag set, from which PosInvoice::cashChange() gives 10,00.
std::optional<PosInvoicePayment> buildPayment(const PosFiscalData &fiscal, const QString &callerPaid,
                                              const QList<PosInvoicePaymentPart> &parts,
                                              const QString &callerType, const QString &total, bool recorded)
{
    if (!parts.isEmpty()) {
        mpq_class paid = 0;
        for (const PosInvoicePaymentPart &part : parts)
            paid += Amount::read(part.amount);
        // A single part lends its own code and label to the whole payment; several are summed up
        // as "X" and "Multiplos", with the detail left in parts.
        const bool single = parts.size() == 1;
        return PosInvoicePayment{single ? parts.first().typeCode : u"X"_s,
                                 single ? parts.first().methodLabel : u"Multiplos"_s, formatMoney(paid),
                                 paymentStatus(paid, total), parts};
    }
    static const QStringList typeFields{u"Payment_Type"_s,     u"Tipo_Pagamento"_s,  u"TipoPagamento"_s,
                                        u"Forma_Pagamento"_s,  u"FormaPagamento"_s,  u"Metodo_Pagamento"_s,
                                        u"MetodoPagamento"_s};
    static const QStringList paidFields{u"Valor_Pago"_s,     u"ValorPago"_s,      u"Pago"_s,         u"Amount"_s,
                                        u"Payment_Amount"_s, u"Valor_Recebido"_s, u"ValorRecebido"_s};
    const QString methodText = firstNonEmpty({callerType, firstReplyField(fiscal.fields, typeFields)});
    const QString paidText = firstNonEmpty({callerPaid, firstReplyField(fiscal.fields, paidFields)});
    if (methodText.isEmpty() && paidText.isEmpty())
        return std::nullopt;
    const QString label = PosInvoiceBuilder::_paymentMethod(methodText);
    const mpq_class paid = Amount::read(paidText);
    // This has to come before the next test: an unreadable amount reads as 0, and without a method
    // the payment would be dropped instead of showing the text.
    if (unreadable(paidText))
        return PosInvoicePayment{methodText, label, paidText, paymentStatus(paid, total), {}, false};
    // The label is empty only when no method was given, so an unknown method with nothing paid is
    // still kept.
    if (label.isEmpty() && paid <= 0)
        return std::nullopt;
    // A record that shows more handed over than the total under a card's type was a split sale:
    // it says what was handed over and the change, and names no method for the whole.
    if (recorded && paid > Amount::read(total) && Amount::read(total) > 0 && !PosInvoice::_isCash(methodText, label))
        return PosInvoicePayment{{}, {}, formatMoney(paid), paymentStatus(paid, total), {}, true};
    return PosInvoicePayment{methodText, label, formatMoney(paid), paymentStatus(paid, total), {}, false};
}

QString formatDateTime(const QDateTime &date)
{
    return date.toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

QString documentUniqueId(const PosFiscalData &fiscal, const QString &type)
{
    const QString uniqueId = fiscal.uniqueId.value_or(QString()).trimmed();
    if (!uniqueId.isEmpty())
        return uniqueId;
    const QString series = fiscal.series.value_or(QString()).trimmed();
    const QString number = fiscal.number.value_or(QString()).trimmed();
    // Two of the three parts would not identify a document, so a gap gives no id at all. Type
    // "fs", series "A" and number "12" give "FS A/12".
    if (type.isEmpty() || series.isEmpty() || number.isEmpty())
        return {};
    return type.toUpper() + u' ' + series + u'/' + number;
}

} // namespace

QString PosInvoiceBuilder::_paymentMethod(const QString &text)
{
    // The whole text must match a code, ignoring case: "mb" becomes "Cartao debito", while "MB 1"
    // comes back as it was. The "Dinheiro" label matters beyond display, since
    // PosInvoice::_isCash() recognises it.
    const QString trimmed = text.trimmed();
    const QString code = trimmed.toUpper();
    static const QStringList cash{u"N"_s, u"NUM"_s, u"CASH"_s, u"DINHEIRO"_s};
    static const QStringList debit{u"M"_s,      u"MB"_s,           u"DEBIT"_s,          u"DEBITO"_s,
                                   u"DÉBITO"_s, u"CARTAO DEBITO"_s, u"CARTÃO DÉBITO"_s};
    static const QStringList credit{u"V"_s,       u"CC"_s,             u"CREDIT"_s,         u"CREDITO"_s,
                                    u"CRÉDITO"_s, u"CARTAO CREDITO"_s, u"CARTÃO CRÉDITO"_s};
    static const QStringList transfer{u"T"_s, u"TRANSF"_s, u"TRANSFERENCIA"_s, u"TRANSFERÊNCIA"_s};
    if (cash.contains(code))
        return u"Dinheiro"_s;
    if (debit.contains(code))
        return u"Cartao debito"_s;
    if (credit.contains(code))
        return u"Cartao credito"_s;
    if (transfer.contains(code))
        return u"Transferencia"_s;
    return trimmed;
}

QString PosInvoiceBuilder::_documentTitle(const QString &documentType)
{
    const QString type = documentType.trimmed().toUpper();
    if (type == "DB"_L1 || type == "NC"_L1)
        return u"DEVOLUCAO BALCAO"_s;
    if (type == "TL"_L1)
        return u"TALAO DE ENTREGA"_s;
    if (type == "VM"_L1)
        return u"VISUALIZACAO DE MESA"_s;
    if (type == "VR"_L1 || type == "FR"_L1)
        return u"FACTURA RECIBO"_s;
    // Any type not listed above, an empty one included, gets this title.
    return u"FATURA SIMPLIFICADA"_s;
}

PosInvoice PosInvoiceBuilder::fromPedido(const QString &customerVat, const GlobalData &session,
                                         const QString &discounts, const QString &documentType,
                                         const PosFiscalData &fiscal, const QString &taxes,
                                         const QList<PosIvaSummary> &ivaRows, const QList<LinhaPos> &lines,
                                         const std::optional<QString> &table, const QString &paidAmount,
                                         const QString &paymentType, const QString &net,
                                         const std::optional<QString> &documentReference,
                                         const QString &serviceFee, const QString &total,
                                         const PosInvoiceNamedInputs &named)
{
    static const QString zero = u"0,00"_s;
    PosInvoice invoice;

    // The reply's type outranks the caller's, and the two flags taken from it steer the rest: "TL"
    // shows no prices, taxes or payment, "VM" keeps its amounts but gets no QR code or payment.
    const QString type = firstNonEmpty({fiscal.documentType, documentType});
    const QString typeKey = type.toUpper();
    const bool deliveryNote = typeKey == "TL"_L1;
    const bool tablePreview = typeKey == "VM"_L1;

    for (const LinhaPos &line : lines) {
        // A line whose quantity is no amount stays, so that its paper is refused.
        if (!unreadable(line.quantidade) && Amount::read(line.quantidade) <= 0)
            continue;
        PosInvoiceItem item;
        item.reference = line.referencia;
        item.description = clean(line.descricao);
        item.quantity = displayOrZero(line.quantidade);
        item.details = clean(line.flavours);
        // On a delivery note the price, rate, total and law of the item stay empty rather than
        // zero.
        if (!deliveryNote) {
            item.price = displayMoney(line.valor);
            item.vatRate = displayLineVat(line.percentagemImposto, ivaRows);
            item.total =
                unreadable(line.valorLinhaTotal) ? line.valorLinhaTotal.trimmed() : formatMoney(lineTotal(line));
            item.law = clean(line.lei);
        }
        invoice.items.append(item);
    }

    // Here presence decides, not size: a discount of "0" in the reply still wins over the
    // caller's.
    const QString discountsText = displayMoney(fiscal.discounts ? fiscal.discounts : OptText(discounts));
    const QString taxesText = deliveryNote ? zero : displayMoney(preferPositive(fiscal.taxes, taxes));
    // The VAT rows' own bases come first, then the caller's net, then the reply's.
    const QString netText = displayMoney(
        preferPositive(officialNetSubtotal(ivaRows), preferPositive(net, fiscal.netAmount.value_or(QString()))));
    // Net and taxes must be settled before this, as their sum is the last resort: 10,00 and 2,30
    // give 12,30.
    const QString totalText =
        deliveryNote ? zero
                     : displayMoney(preferPositive(
                           fiscal.total,
                           preferPositive(total, formatMoney(Amount::read(netText) + Amount::read(taxesText)))));
    // Corrected only now, because the check compares the net with the final total and taxes.
    const QString netSubtotalText = deliveryNote ? zero : netSubtotal(netText, taxesText, totalText);

    QString vat = firstNonEmpty({fiscal.customerVat, customerVat});
    const QString name = customerName(fiscal, named.clienteNome);
    static const QStringList genericVats{u"999999990"_s, u"999999999"_s, u"99999990"_s, u"11111111111"_s};
    // A listed placeholder number is dropped beside a real customer name, but stays when the
    // customer is shown as "Consumidor final".
    if (!name.isEmpty() && genericVats.contains(digits(vat)))
        vat.clear();
    invoice.customer = {name.isEmpty() ? u"Consumidor final"_s : name, vat};

    // The header is chosen first because the tax number may have to be read out of it, and the
    // address is then built by leaving that number and the company name out.
    const QString header = firstNonEmpty({fiscal.header, session.header()});
    const QString companyName = firstNonEmpty({fiscal.companyName, session.companyDescription(), session.company()});
    const QString nif = firstNonEmpty({fiscal.companyNif, companyNifFromHeader(header)});
    invoice.company = {companyName, bestCompanyAddress(companyName, nif, fiscal.companyAddress.value_or(QString()), header),
                       nif, header};

    // This needs the finished items, whose rates may supply the rate of a made-up row.
    if (!deliveryNote)
        invoice.taxRows = buildTaxSummary(ivaRows, invoice.items, netSubtotalText, taxesText);
    invoice.title = _documentTitle(type);
    invoice.internalId = PosDocumentReference::resolveInternalId(fiscal.documentId, documentReference);
    invoice.documentType = type;
    invoice.number = fiscal.number;
    invoice.uniqueId = documentUniqueId(fiscal, type);

    static const QStringList referenceFields{u"Documento_Origem"_s, u"DocumentoOrigem"_s, u"Referencia_Documento"_s,
                                             u"ReferenciaDocumento"_s, u"uNike"_s};
    static const QStringList reasonFields{u"Motivo"_s, u"Raison"_s, u"Reason"_s};
    invoice.creditReference = firstNonEmpty({named.creditReference, firstReplyField(fiscal.fields, referenceFields)});
    invoice.creditReason = firstNonEmpty({named.creditReason, firstReplyField(fiscal.fields, reasonFields)});
    invoice.table = table;
    // Without a date in the reply the document shows the current time, but the submission text
    // below is built from the reply's date alone, so that no sending time is made up.
    invoice.date = fiscal.date ? *fiscal.date : VlClock::current().now();
    invoice.notes = fiscal.notes.value_or(QString()).trimmed();

    const mpq_class discountValue = Amount::read(discountsText);
    // A net of 10,00 with discounts of 2,00 shows 12,00 gross. An unreadable discount reads as 0
    // and leaves gross equal to net.
    invoice.grossSubtotal =
        discountValue > 0 ? formatMoney(Amount::read(netSubtotalText) + discountValue) : netSubtotalText;
    invoice.netSubtotal = netSubtotalText;
    invoice.discounts = deliveryNote ? zero : discountsText;
    invoice.serviceFee = deliveryNote ? zero : displayMoney(serviceFee);
    invoice.taxes = taxesText;
    invoice.total = totalText;
    invoice.atcud = fiscal.atcud;
    if (!deliveryNote && !tablePreview) {
        invoice.qrData = fiscal.qrData;
        invoice.payment = buildPayment(fiscal, paidAmount, named.paymentParts, paymentType, totalText,
                                       named.recordedPayment);
    }
    invoice.thanksText = u"Obrigado pela sua visita"_s;
    invoice.certificationText =
        firstNonEmpty({fiscal.certificationText, u"Processado por programa certificado n.º 9027/AT"_s});
    const OptText submittedAt =
        fiscal.date ? OptText(u"Enviado para a AT às "_s + formatDateTime(*fiscal.date) + u'.') : std::nullopt;
    // The reply's own wording wins; with neither that nor a date the text stays empty.
    invoice.atSubmissionText = firstNonEmpty({fiscal.atSubmissionText, submittedAt});
    return invoice;
}
