/*
 * Converts between the server's rows and the texts the document form shows, edits and sends.
 * Header values are picked by serverValue and initialValue under several possible column names,
 * while embeddedLines, extractLines and normaliseServerLine bring lines into one shape that
 * recalculate can total. Values travel as text and become exact fractions just for arithmetic and
 * comparison, so no binary rounding creeps in. The error functions return nothing for valid input
 * and a message otherwise. Nothing is remembered between calls except constant tables;
 * customerDocumentToday is the one function here that asks the server, through the callback it is
 * given.
 */
#include "documents/document_form_values.h"

#include "entities/entity_map_utils.h"
#include "foundation/formats/vl_number_format.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_clock.h"
#include "foundation/service/velmora_exception.h"
#include "pos/core/invoice/pos_invoice_amount.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTime>

using namespace Qt::StringLiterals;

namespace VlDocumentValues {

namespace {

// Maps a form key to the other column names a row may use for it, in order of preference. The key
// itself is not listed: serverValue adds it at the end.
const QHash<QString, QStringList> &aliases()
{
    static const QHash<QString, QStringList> table{
        {u"Tipo"_s, {u"Tipo_Documento"_s}},
        {u"Data"_s, {u"Data_Documento"_s}},
        {u"Data_Vencimento"_s, {u"Vencimento"_s, u"DataVencimento"_s, u"Data_Limite_Pagamento"_s}},
        {u"DescontoGeral1"_s, {u"Desconto_Geral1"_s}},
        {u"DescontoGeral2"_s, {u"Desconto_Geral2"_s}},
        {u"Sub_Total"_s, {u"Valor_Debito"_s}},
        {u"Credito_Total"_s, {u"Valor_Credito"_s}},
        {u"IVA_Total"_s, {u"Valor_Impostos"_s}},
        {u"Total"_s, {u"Valor_Total"_s, u"Valor"_s}},
        {u"Morada"_s, {u"Codigo_Morada"_s}},
        {u"Referencia"_s, {u"Referencia_Externa"_s}},
        {u"Codigo_Morada_Carga"_s, {u"Codigo_Morada_Saida"_s, u"Morada_Carga"_s, u"Morada_Saida"_s}},
        {u"Data_Carga"_s, {u"Data_Saida"_s, u"Data_Carga_Saida"_s}},
        {u"Hora_Carga"_s, {u"Hora_Saida"_s, u"Hora_Carga_Saida"_s}},
        {u"Codigo_Morada_Entrega"_s, {u"Codigo_Morada_Descarga"_s, u"Morada_Entrega"_s, u"Morada_Descarga"_s}},
        {u"Data_Entrega"_s, {u"Data_Descarga"_s}},
        {u"Hora_Entrega"_s, {u"Hora_Descarga"_s}},
    };
    return table;
}

// The first of the keys that the row holds at all (even blank), taken unchanged.
std::optional<QString> firstPresent(const VlRow &row, const QStringList &keys)
{
    for (const QString &key : keys)
        if (const QString *value = row.find(key))
            return *value;
    return std::nullopt;
}

VelmoraException serviceError(const QString &text)
{
    return VelmoraException(text, QString(VelmoraErrorCode::ServiceError));
}

const QString kIdentity = u"Não foi possível confirmar a identidade."_s;
const QString kInvalidReply = u"Resposta inválida"_s;

// Whole days of a payment-days text ("30", "30,00", "30.0"); nothing when none of the fields
// holds a value; a malformed value is an invalid reply.
std::optional<qint64> paymentDays(const VlRow &row)
{
    // The four columns are tried in this order, and the result is empty when none has a text.
    const QString text =
        vlFirstText(row, {u"Dias"_s, u"Prazo_Dias"_s, u"Dias_Vencimento"_s, u"Prazo_Pagamento_Dias"_s});
    if (text.isEmpty())
        return std::nullopt;
    // Decimals are accepted when they are all zeros: "30,00" gives 30, while "30,5" and "-1" are
    // refused as an invalid reply.
    static const QRegularExpression shape(u"^(\\d+)(?:[.,]0*)?$"_s);
    const auto match = shape.match(text);
    if (!match.hasMatch())
        throw serviceError(kInvalidReply);
    bool ok = false;
    const qint64 days = match.captured(1).toLongLong(&ok);
    // Beyond the calendar QDate can hold, the answer would be no date at all.
    if (!ok || days > 3000000)
        throw serviceError(kInvalidReply);
    return days;
}

} // namespace

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const QStringList &fieldKeys()
{
    static const QStringList keys{
        // header
        u"Documento"_s, u"Tipo"_s, u"Serie"_s, u"Data"_s, u"Data_Vencimento"_s, u"Entidade"_s, u"Nome"_s, u"Morada"_s,
        u"Contribuinte"_s, u"Moeda"_s, u"Prazo_Pagamento"_s, u"Vendedor"_s, u"Referencia"_s, u"DescontoGeral1"_s,
        u"DescontoGeral2"_s,
        // departure and delivery
        u"Codigo_Morada_Carga"_s, u"Data_Carga"_s, u"Hora_Carga"_s, u"Codigo_Morada_Entrega"_s, u"Data_Entrega"_s,
        u"Hora_Entrega"_s,
        // warehouses
        u"Armazem_Saida"_s, u"Armazem_Entrada"_s,
        // transport
        u"Modalidade_Frete"_s, u"Estado_Expedicao"_s, u"Estado_Transportador"_s, u"Estado_Viatura"_s, u"Expedicao"_s,
        u"Nome_Expeditor"_s, u"Chave"_s, u"Chave_Relacionada"_s, u"Vagao"_s, u"Balsa"_s, u"Navio"_s,
        // volumes
        u"Peso_Liquido"_s, u"Peso_Bruto"_s, u"Volumes"_s, u"Numeracao_Volumes"_s, u"Especie"_s, u"Marca"_s,
        // trade codes
        u"CODENT"_s, u"NATTRA"_s, u"Via"_s, u"AEATTipoFactura"_s,
        // instalments
        u"Duplicata_Inicio"_s, u"Duplicata_Quantidade"_s, u"Duplicata_Espacamento"_s, u"Duplicata_Protesto"_s,
        u"Duplicata_Valor"_s, u"Duplicata_Emissao"_s,
        // inputs of document commands
        u"ComandoTipoDocumentoCopiar"_s, u"ComandoSerieCopiar"_s, u"ComandoNumeroCopiar"_s, u"ComandoMotivoCopiar"_s,
        u"ComandoDesconto"_s, u"ComandoValorDesconto"_s, u"ComandoEntidadeDestino"_s,
        // import and export
        u"Estado_Desembaraco"_s, u"Local_Desembaraco"_s, u"Exportador"_s, u"DI"_s, u"DI_Data"_s, u"Data_Desembaraco"_s,
        u"Importacao"_s, u"Exportacao"_s,
        // flags
        u"Auto_Facturacao"_s, u"Contabilidade"_s,
        // DANFE data
        u"Natureza"_s, u"Data_Saida_Entrada"_s, u"Hora_Saida_Entrada"_s, u"Formato_Danfe"_s, u"Ambiente"_s,
        u"Finalidade"_s, u"Tipo_Emissao"_s, u"Versao"_s, u"Motivo"_s, u"Data_Protesto"_s, u"Adicional_Fisco"_s,
        u"Adicional_Contribuinte"_s,
        // notes, state, totals
        u"Observacoes"_s, u"Estado"_s, u"Sub_Total"_s, u"Credito_Total"_s, u"Desconto_Global"_s, u"IVA_Total"_s,
        u"Total"_s,
        // inline line creator
        u"LinhaEAN"_s, u"LinhaProduto"_s, u"LinhaDescricao"_s, u"LinhaQuantidade"_s, u"LinhaPreco"_s,
        u"LinhaDesconto"_s, u"LinhaIVA"_s,
        // seals, taxes, files, payment
        u"Lacre_Numero"_s, u"Lacre_Quantidade"_s, u"Imposto_Externo"_s, u"Imposto_Externo_Valor"_s,
        u"Imposto_Interno"_s, u"Imposto_Interno_Valor"_s, u"Ficheiro_Nome"_s, u"Ficheiro_Tipo"_s,
        u"Ficheiro_Descricao"_s, u"Pagamento_Data"_s, u"Pagamento_Forma"_s, u"Pagamento_Valor"_s, u"Pagamento_Conta"_s,
        u"Pagamento_Numero_Deposito"_s};
    return keys;
}

// extractLines copies exactly these columns. The pattern in embeddedLines spells out the same
// names, so a new line field has to be added in both places.
const QStringList &lineKeys()
{
    static const QStringList keys{u"Linha"_s,       u"Referencia"_s,  u"Descricao"_s, u"Quantidade"_s, u"Unidade"_s,
                                  u"Preco"_s,       u"Desconto"_s,    u"IVA"_s,       u"Armazem"_s,    u"Lote"_s,
                                  u"Observacoes"_s, u"Total_Linha"_s, u"Taxa_IVA"_s};
    return keys;
}

// The other names come before the key itself: for Total, a filled Valor_Total wins over a filled
// Total.
QString serverValue(const VlRow &row, const QString &key)
{
    QStringList keys = aliases().value(key);
    keys.append(key);
    return vlFirstText(row, keys);
}

// A non-empty server value wins; the rest is the choice of a default by key. For the dates and the
// state, today and "Aberto" are used only for a new document whose row lacks the column. A column
// that is present but blank stays blank, which is why firstPresent is used there.
QString initialValue(const VlRow &row, const QString &key, bool isNew, QDate today)
{
    const QString server = serverValue(row, key);
    if (!server.isEmpty())
        return server;
    const QString todayText = today.toString(u"yyyy-MM-dd"_s);
    if (key == u"Documento"_s)
        return vlFirstText(row, {u"Numero"_s, u"Codigo"_s});
    if (key == u"Nome"_s)
        return vlFirstText(row, {u"Cliente"_s, u"Fornecedor"_s});
    if (key == u"Data"_s)
        return firstPresent(row, {u"Data_Documento"_s}).value_or(isNew ? todayText : QString());
    if (key == u"Data_Vencimento"_s)
        return firstPresent(row, {u"Data_Vencimento"_s}).value_or(isNew ? todayText : QString());
    if (key == u"Estado"_s)
        return firstPresent(row, {u"Estado"_s}).value_or(isNew ? u"Aberto"_s : QString());
    if (key == u"Tipo"_s)
        return vlFirstText(row, {u"Tipo_Documento"_s, u"Tipo"_s});
    // A missing currency column means EUR for existing documents too; a blank one stays blank.
    if (key == u"Moeda"_s)
        return firstPresent(row, {u"Moeda"_s}).value_or(u"EUR"_s);
    // From here to the instalment defaults isNew plays no part, since these are inputs for the
    // next command rather than data of the document.
    if (key == u"Pagamento_Data"_s)
        return todayText;
    // The line creator starts at one unit, as after each line it adds.
    if (key == u"LinhaQuantidade"_s)
        return u"1"_s;
    if (key == u"Duplicata_Quantidade"_s)
        return u"2"_s;
    if (key == u"Duplicata_Espacamento"_s)
        return u"15"_s;
    if (key == u"Duplicata_Protesto"_s)
        return u"4"_s;
    if (key == u"Total"_s)
        return firstPresent(row, {u"Valor"_s}).value_or(QString());
    return {};
}

// Collects lines that are spread over one row in numbered columns, such as Preco_2 or Preco.2, the
// form in which a save sends them. Columns that do not match are ignored, so the result is empty
// for a row without such lines.
VlRows embeddedLines(const VlRow &row)
{
    static const QRegularExpression lineKey(
        u"^(Linha|Referencia|Descricao|Quantidade|Unidade|Preco|Desconto|IVA|Armazem|Lote|Observacoes|Total_Linha|Taxa_IVA)[_.]([0-9]+)$"_s);
    QMap<qint64, VlRow> byNumber;
    for (const auto &entry : row) {
        const auto match = lineKey.match(entry.first);
        if (!match.hasMatch())
            continue;
        bool ok = false;
        const qint64 n = match.captured(2).toLongLong(&ok);
        // Number 0 and numbers too large for 64 bits are dropped. "Preco_02" and "Preco_2" belong
        // to the same line.
        if (!ok || n < 1)
            continue;
        byNumber[n].insert(match.captured(1), entry.second);
    }
    VlRows lines;
    for (auto it = byNumber.cbegin(); it != byNumber.cend(); ++it) {
        VlRow line;
        // Linha comes first and keeps its own value if the row had one; otherwise the number of
        // the column suffix stands in.
        line.insert(u"Linha"_s,
                    it.value().contains(u"Linha"_s) ? it.value().value(u"Linha"_s) : QString::number(it.key()));
        for (const auto &entry : it.value())
            if (entry.first != u"Linha"_s)
                line.insert(entry.first, entry.second);
        lines.append(line);
    }
    return lines;
}

// Handles both kinds of row: one that carries numbered lines, and one that is itself a line.
// Numbered columns win. A row with neither them nor a line number or reference gives an empty
// list, so a plain header does not turn into a line.
VlRows extractLines(const VlRow &row)
{
    VlRows lines = embeddedLines(row);
    if (!lines.isEmpty() ||
        vlFirstText(row, {u"Numero_Linha_Documento"_s, u"Numero_Linha"_s, u"Linha"_s, u"Referencia"_s}).isEmpty())
        return lines;
    VlRow line;
    for (const QString &key : lineKeys()) {
        const QString value = row.value(key).trimmed();
        if (!value.isEmpty())
            line.insert(key, value);
    }
    // Makes sure the line has a Linha, "1" when the row has no such column. The loop above leaves
    // out blank texts, so it alone does not guarantee one.
    line.insert(u"Linha"_s, row.contains(u"Linha"_s) ? row.value(u"Linha"_s) : u"1"_s);
    lines.append(line);
    return lines;
}

// Gives every line the same keys in the same order, with an empty text where the row has none of
// the source columns. The first column present wins even when blank: a blank Desconto hides a
// filled Desconto1. IVA takes the company's VAT code only; a plain IVA column of the row is read
// as the rate and lands in Taxa_IVA.
VlRow normaliseServerLine(const VlRow &row)
{
    static const QList<QPair<QString, QStringList>> table{
        {u"Linha"_s, {u"Linha"_s, u"Numero_Linha"_s, u"Numero_Linha_Documento"_s}},
        {u"Numero_Linha_Documento"_s, {u"Numero_Linha_Documento"_s}},
        {u"Tipo"_s, {u"Tipo"_s, u"Tipo_Linha"_s}},
        {u"Servico"_s, {u"Servico"_s}},
        {u"Referencia"_s, {u"Referencia"_s}},
        {u"Descricao"_s, {u"Descricao"_s}},
        {u"Quantidade"_s, {u"Quantidade"_s}},
        {u"Unidade"_s, {u"Unidade"_s}},
        {u"Preco"_s, {u"Preco"_s}},
        {u"Desconto"_s, {u"Desconto"_s, u"Desconto1"_s}},
        {u"IVA"_s, {u"Codigo_Iva_Empresa"_s, u"Codigo_IVA_Empresa"_s}},
        {u"Taxa_IVA"_s, {u"Taxa_IVA"_s, u"Taxa"_s, u"Iva"_s, u"IVA"_s}},
        {u"Armazem"_s, {u"Armazem"_s}},
        {u"Lote"_s, {u"Lote"_s}},
        {u"Observacoes"_s, {u"Observacoes"_s, u"Informacao_Adicional"_s}},
        {u"Total_Linha"_s, {u"Total_Linha"_s, u"Valor_Total_Linha"_s, u"Valor_Total"_s}},
        {u"Valor_Total"_s, {u"Valor_Total"_s}},
        {u"Valor_Impostos"_s, {u"Valor_Impostos"_s}},
    };
    VlRow line;
    line.reserve(table.size());
    for (const auto &[key, sources] : table)
        line.appendNew(key, firstPresent(row, sources).value_or(QString()));
    return line;
}

mpq_class number(const QString &text)
{
    return PosInvoiceAmount::read(text);
}

QString money(const mpq_class &value)
{
    return PosInvoiceAmount::format(value);
}

// Rewrites each line's Total_Linha, VAT included, and returns the sums. Two units at 10 with 10 %
// discount give 18 net; 23 % VAT adds 4.14, so the line total is 22.14. A missing column counts as
// 0.
Totals recalculate(VlRows &lines)
{
    Totals totals;
    for (VlRow &line : lines) {
        const mpq_class quantity = number(line.value(u"Quantidade"_s, u"0"_s));
        const mpq_class price = number(line.value(u"Preco"_s, u"0"_s));
        const mpq_class discount = number(line.value(u"Desconto"_s, u"0"_s));
        // A line of the inline creator has no rate: its VAT code stands for it.
        const mpq_class rate = number(firstPresent(line, {u"Taxa_IVA"_s, u"Iva"_s, u"IVA"_s}).value_or(u"0"_s));
        // The named type matters: with auto, a GMP expression would be kept unevaluated and could
        // refer to temporaries that are gone.
        const mpq_class net = quantity * price * (1 - discount / 100);
        const mpq_class tax = rate * net / 100;
        line.insert(u"Total_Linha"_s, money(net + tax));
        // The sums take the exact amounts, not the formatted line totals, so rounding of single
        // lines does not add up in the document.
        totals.net += net;
        totals.tax += tax;
    }
    return totals;
}

// Only "1" and "true", in any case and with blanks around, count as yes; an empty text is no.
bool flag(const QString &text)
{
    const QString value = text.trimmed().toLower();
    return value == u"1"_s || value == u"true"_s;
}

namespace {

// A decimal check's message: its source text and the values it names.
std::optional<std::pair<QString, VlValues>> decimalProblem(const QString &value, int decimals, int integerDigits,
                                                           bool required, bool nonZero, bool percentage)
{
    // The tests run from blank to shape to value, so number() sees a well-formed text and the user
    // gets the first problem only.
    QString text = value.trimmed();
    if (text.isEmpty())
        return required ? std::optional(std::pair(vlTrNoop(u"Obrigatório"_s), VlValues())) : std::nullopt;
    text.replace(u',', u'.');
    // Built on each call because the limits vary. With 9 integer digits and 2 decimals "1,5"
    // passes, but "1,", "+1" and "1,555" do not. decimals has to be at least 1, as a range of 1 to
    // 0 is no valid pattern and nothing would match.
    const QRegularExpression shape(u"^-?\\d{1,%1}(?:\\.\\d{1,%2})?$"_s.arg(integerDigits).arg(decimals));
    if (!shape.match(text).hasMatch())
        return std::pair(vlTrNoop(u"Número inválido (máx. {p0},{p1} dígitos)"_s),
                         VlValues{{u"p0"_s, integerDigits}, {u"p1"_s, decimals}});
    const mpq_class amount = number(text);
    if (nonZero && amount == 0)
        return std::pair(vlTrNoop(u"O valor deve ser diferente de zero"_s), VlValues());
    // Both ends are allowed: 0 and 100 pass, 100.01 does not.
    if (percentage && (amount < 0 || amount > 100))
        return std::pair(vlTrNoop(u"A percentagem deve estar entre 0 e 100"_s), VlValues());
    return std::nullopt;
}

} // namespace

// Returns the message already translated into the current language, with the digit limits filled
// in.
std::optional<QString> decimalError(const QString &value, int decimals, int integerDigits, bool required, bool nonZero,
                                    bool percentage)
{
    const auto problem = decimalProblem(value, decimals, integerDigits, required, nonZero, percentage);
    if (!problem)
        return std::nullopt;
    return vlTr(problem->first, {.languageCode = std::nullopt, .values = problem->second});
}

// Runs the same check as decimalError, but returns the message through vlSourceText, built from
// the source text and its values, instead of translating it here.
std::optional<QString> decimalErrorSource(const QString &value, int decimals, int integerDigits, bool required,
                                          bool nonZero, bool percentage)
{
    const auto problem = decimalProblem(value, decimals, integerDigits, required, nonZero, percentage);
    if (!problem)
        return std::nullopt;
    return vlSourceText(problem->first, problem->second);
}

// The pattern demands the full ten characters and isValid the calendar: 30 February has the right
// shape and is still refused.
std::optional<QString> dateError(const QString &text, bool required)
{
    const QString value = text.trimmed();
    if (value.isEmpty())
        return required ? std::optional(vlTr(u"Obrigatório"_s)) : std::nullopt;
    static const QRegularExpression shape(u"^\\d{4}-\\d{2}-\\d{2}$"_s);
    if (!shape.match(value).hasMatch() || !QDate::fromString(value, u"yyyy-MM-dd"_s).isValid())
        return vlTr(u"Use uma data válida (aaaa-mm-dd)"_s);
    return std::nullopt;
}

// A blank time is accepted, as no time is compulsory here. Seconds are optional; hours need two
// digits and end at 23, so "9:05" and "24:00" are refused.
std::optional<QString> timeError(const QString &text)
{
    const QString value = text.trimmed();
    if (value.isEmpty())
        return std::nullopt;
    static const QRegularExpression shape(u"^([01]\\d|2[0-3]):[0-5]\\d(?::[0-5]\\d)?$"_s);
    if (!shape.match(value).hasMatch())
        return vlTr(u"Use uma hora válida (hh:mm)"_s);
    return std::nullopt;
}

// Reads a date the picker may open on, in any of three notations. Nothing is returned for other
// text, so the caller chooses the starting day.
std::optional<QDate> pickerDate(const QString &text)
{
    const QString value = text.trimmed();
    for (const QString &pattern : {u"yyyy-MM-dd"_s, u"dd/MM/yyyy"_s, u"dd / MM / yyyy"_s}) {
        const QDate date = QDate::fromString(value, pattern);
        // Strict: the date written back must be the text read.
        if (date.isValid() && date.toString(pattern) == value)
            return date;
    }
    return std::nullopt;
}

// Hour and minute fall back to the clock separately: "14:xx" gives 14 and the current minute. Text
// without a colon gives the current time, and seconds are ignored.
QPair<int, int> pickerTime(const QString &text, const QTime &now)
{
    const QStringList parts = text.trimmed().split(u':');
    bool hourOk = false;
    bool minuteOk = false;
    const int hour = parts.size() >= 2 ? parts.at(0).trimmed().toInt(&hourOk) : 0;
    const int minute = parts.size() >= 2 ? parts.at(1).trimmed().toInt(&minuteOk) : 0;
    return {hourOk ? hour : now.hour(), minuteOk ? minute : now.minute()};
}

// For display only: a blank becomes a dash and a text that is no number comes back unchanged,
// never an error. Two decimals go through whole cents, other counts through the general formatter.
QString displayNumber(const QString &text, int decimals)
{
    const QString value = text.trimmed();
    if (value.isEmpty())
        return u"—"_s;
    QString plain = value;
    plain.replace(u',', u'.');
    static const QRegularExpression shape(u"^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"_s);
    if (!shape.match(plain).hasMatch())
        return text;
    if (decimals == 2)
        return vlFormatCents(PosInvoiceAmount::cents(number(plain)));
    return vlFormatDecimal(number(plain), decimals);
}

// Prepares a stored number for an edit field. Up to 10 decimals are let through, so that opening
// and saving a field does not cut a precise price to its display decimals. Text that is not a
// plain number is returned as stored.
QString editNumber(const QString &stored, int minDecimals)
{
    static const QRegularExpression plain(u"^\\s*[+-]?\\d+(?:[.,]\\d*)?\\s*$"_s);
    if (!plain.match(stored).hasMatch())
        return stored;
    return vlFormatServerNumber(stored, minDecimals, std::max(minDecimals, 10));
}

// Turns a number typed in the user's language into plain digits with at most one mark: a comma
// where the language writes a comma, otherwise a point. Text that fits none of the patterns comes
// back exactly as typed, so the user's input is not lost.
QString typedNumber(const QString &typed)
{
    const VlNumberSymbols symbols =
        VlNumberSymbolSource::current().symbols(vlNumberLocale()).value_or(VlNumberSymbols{});
    QString text;
    // A zero digit beyond 16 bits does not fit one QChar; '0' then switches off the digit
    // conversion below.
    const char16_t zero = symbols.zeroDigit <= 0xFFFF ? char16_t(symbols.zeroDigit) : u'0';
    for (const QChar c : typed) {
        // Blanks of every width (French groups with a narrow no-break space) carry nothing.
        if (c.isSpace() || c == QChar(0x00A0) || c == QChar(0x202F) || c == QChar(0x2009))
            continue;
        // Digits of other scripts are mapped by their distance from that script's zero.
        if (zero != u'0' && c.unicode() >= zero && c.unicode() <= zero + 9)
            text.append(QChar(u'0' + (c.unicode() - zero)));
        else if (c == QChar(0x2212))
            text.append(u'-');
        else
            text.append(c);
    }
    QString decimal = symbols.decimalSeparator.isEmpty() ? u","_s : symbols.decimalSeparator;
    // Blanks have already been removed from the text, so a blank separator is reduced to nothing
    // and the grouping test is skipped.
    QString group = symbols.groupingSeparator.trimmed();
    if (group.size() == 1 && (group.at(0) == QChar(0x00A0) || group.at(0) == QChar(0x202F)))
        group.clear();
    const QString mark = decimal == u","_s ? u","_s : u"."_s;
    if (!group.isEmpty() && text.contains(group)) {
        // Grouping counts only when every group has three digits. With point as group sign "1.234"
        // becomes "1234", but "1.23" fails here and is read further down as a decimal, "1,23".
        const QRegularExpression grouped(u"^[+-]?\\d{1,3}(?:"_s + QRegularExpression::escape(group) +
                                         u"\\d{3})+(?:"_s + QRegularExpression::escape(decimal) + u"\\d*)?$"_s);
        if (grouped.match(text).hasMatch()) {
            // The group sign goes first; were the decimal sign replaced before, a mark equal to
            // the group sign would be deleted as well.
            text.remove(group);
            text.replace(decimal, mark);
            return text;
        }
    }
    if (decimal != u"."_s && decimal != u","_s)
        text.replace(decimal, mark);
    // Both marks, well placed: the last one is the decimal mark ("1.234,56", "1,234.56").
    static const QRegularExpression pointGroups(u"^[+-]?\\d{1,3}(?:\\.\\d{3})+,\\d*$"_s);
    // These two cover numbers written in another language's style. Where the point is the decimal
    // mark, "1.234,56" matches pointGroups, loses its point and becomes "1234.56".
    static const QRegularExpression commaGroups(u"^[+-]?\\d{1,3}(?:,\\d{3})+\\.\\d*$"_s);
    if (pointGroups.match(text).hasMatch() || commaGroups.match(text).hasMatch()) {
        const QChar last = text.at(std::max(text.lastIndexOf(u'.'), text.lastIndexOf(u',')));
        text.remove(last == u',' ? u'.' : u',');
        text.replace(last, mark.at(0));
        return text;
    }
    // One point or one comma is the decimal mark, whichever the language writes.
    static const QRegularExpression number(u"^[+-]?(?:\\d+(?:[.,]\\d*)?|[.,]\\d+)$"_s);
    if (!number.match(text).hasMatch())
        return typed;
    // At most one mark is left by now, so both replacements together just bring it to the
    // language's own: "12.5" becomes "12,5" where a comma is used.
    text.replace(u'.', mark);
    text.replace(u',', mark);
    return text;
}

// Codes that differ only in case count as one choice. The first stays, in its own spelling, and
// the order of the rows is kept.
QList<VlLookupValue> parseLookup(const VlRows &rows, const QStringList &codeKeys, const QStringList &descriptionKeys)
{
    QList<VlLookupValue> out;
    QSet<QString> taken;
    for (const VlLookupValue &value : VlFormHelpers::_lookupRows(rows, codeKeys, descriptionKeys)) {
        const QString key = value.code.toLower();
        if (taken.contains(key))
            continue;
        taken.insert(key);
        out.append(value);
    }
    return out;
}

QList<VlLookupValue> withCurrent(const QList<VlLookupValue> &choices, const QString &current)
{
    return VlFormHelpers::_lookupWithCurrent(choices, current);
}

// Reduces a header in HTML to plain lines. The order matters: breaks and block ends become line
// ends before the remaining tags turn into blanks, and blanks are squeezed last.
// "<p>A</p><p>B</p>" ends as A and B on two lines, without empty lines between.
QString plainHeaderText(const std::optional<QString> &html)
{
    if (!html || html->trimmed().isEmpty())
        return {};
    static const QRegularExpression breaks(u"<br\\s*/?>"_s, QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression blockEnds(u"</(p|div|tr)>"_s, QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tags(u"<[^>]+>"_s);
    static const QRegularExpression blanks(u"[ \\t]+"_s);
    static const QRegularExpression breakSpace(u"\\n\\s+"_s);
    QString text = *html;
    text.replace(breaks, u"\n"_s);
    text.replace(blockEnds, u"\n"_s);
    text.replace(tags, u" "_s);
    text.replace(u"&nbsp;"_s, u" "_s);
    // Comes after the non-breaking blank, so that an escaped "&amp;nbsp;" stays visible as text
    // instead of turning into a blank.
    text.replace(u"&amp;"_s, u"&"_s);
    text.replace(blanks, u" "_s);
    text.replace(breakSpace, u"\n"_s);
    return text.trimmed();
}

// Pairs an address code with the text used to find it on a map. Without a code or a street there
// is no entry; the other parts may be blank.
std::optional<QPair<QString, QString>> addressMapEntry(const VlRow &row)
{
    const QString code = vlFirstText(row, {u"Codigo_Morada"_s, u"Codigo"_s});
    const QString street = vlFirstText(row, {u"Morada1"_s, u"Morada"_s});
    if (code.isEmpty() || street.isEmpty())
        return std::nullopt;
    return QPair<QString, QString>{
        code, buildEntityMapAddress({street, row.value(u"Numero"_s), row.value(u"Morada2"_s),
                                     row.value(u"Codigo_Postal"_s), row.value(u"Descricao_Postal"_s),
                                     row.value(u"Localidade"_s), row.value(u"Pais_Descricao"_s)})};
}

// Removes blanks used as thousands separators before reading: "1 234,5" is read as 1234.5, that is
// 123450 cents.
QString contextDebt(const QString &text)
{
    QString plain = text;
    plain.remove(QRegularExpression(u"\\s"_s));
    plain.replace(u',', u'.');
    return vlFormatCents(PosInvoiceAmount::cents(number(plain)));
}

// Returns today and the due date for a customer, both as yyyy-MM-dd. The payment days come from
// the customer's own row or, failing that, from the payment term it names. Anything ambiguous or
// incomplete throws instead of guessing a date. The arguments are taken by value because they are
// needed after the waits.
QCoro::Task<QPair<QString, QString>> customerDocumentToday(QString entity, VlFormExecute execute)
{
    const QString code = entity.trimmed();
    static const QRegularExpression digits(u"^\\d+$"_s);
    // The code must be digits and not all zeros. Leading zeros are kept, since the comparison
    // below is on the exact text.
    if (!digits.match(code).hasMatch() || QString(code).remove(QRegularExpression(u"^0+"_s)).isEmpty())
        throw serviceError(kIdentity);
    VelmoraFields fields;
    fields.insert(u"Entidade"_s, code);
    auto reading = execute(u"Entity.Read"_s, code, fields);
    const VlRows reply = co_await std::move(reading);
    // The reply may hold other rows; exactly one has to carry the code asked for, so none and two
    // are both refused.
    VlRows customers;
    for (const VlRow &row : reply)
        if (vlFirstText(row, {u"Entidade"_s, u"Codigo"_s}) == code)
            customers.append(row);
    if (customers.size() != 1)
        throw serviceError(kIdentity);
    std::optional<qint64> days = paymentDays(customers.first());
    // Only missing days lead to the lookup. A stored 0 is a value and makes the document due
    // today.
    if (!days) {
        const QString term = customers.first().value(u"Prazo_Pagamento"_s).trimmed();
        if (term.isEmpty())
            throw serviceError(kInvalidReply);
        auto looking = execute(u"Lookup.PaymentTerm"_s, term, VelmoraFields());
        const VlRows terms = co_await std::move(looking);
        // The same rule as for the customer: exactly one row must match the term, and it must
        // state its days.
        VlRows matching;
        for (const VlRow &row : terms)
            if (vlFirstText(row, {u"Prazo_Pagamento"_s, u"Codigo"_s}) == term)
                matching.append(row);
        if (matching.size() != 1)
            throw serviceError(kInvalidReply);
        days = paymentDays(matching.first());
        if (!days)
            throw serviceError(kInvalidReply);
    }
    // Read once, after the waits, so both dates start from the same day even if midnight passes
    // during the requests. Calendar days are added: 30 days from 31 January end in March.
    const QDate today = VlClock::current().today();
    co_return QPair<QString, QString>{today.toString(u"yyyy-MM-dd"_s), today.addDays(*days).toString(u"yyyy-MM-dd"_s)};
}

} // namespace VlDocumentValues
