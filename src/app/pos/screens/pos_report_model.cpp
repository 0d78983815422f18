/*
 * Loads one sales report at a time, holds it as rows of named text values and prints it on the
 * thermal printer. A load awaits the reply and tries several readings of its XML until one yields
 * rows. Page cells and printed cells find their values through lists of alternative column names
 * and share the wording of document and payment types. Printing turns the current report into
 * fixed-width lines, with columns scaled to the printer's width. Loading and printing have
 * separate flags, so one does not block the other.
 */
#include "pos_report_model.h"

#include "foundation/formats/vl_outside_text.h"

#include "foundation/localisation/velmora_error_text.h"
#include "foundation/runtime/vl_clock.h"
#include "pos/core/pos_errors.h"
#include "pos/core/pos_service.h"
#include "pos/core/pos_xml_tree.h"
#include "pos/output/pos_paper_amount.h"
#include "pos/output/pos_paper_text.h"
#include "pos/output/thermal_printer_service.h"

#include <QPointer>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// Bounds the recursion of parseRows. The outermost reply is level 0, so levels 0 to 8 are parsed
// and level 9 is refused.
constexpr int maxNesting = 8;

// The failure's text as the page shows it: a leading "Exception:" and the blanks after it dropped.
QString failureText(std::exception_ptr error)
{
    static const QRegularExpression prefix(u"^Exception:\\s*"_s);
    return VelmoraErrorText::forDisplay(error).remove(prefix);
}

// A row is flat: each direct child gives one value under its local name, so a namespace prefix
// plays no part when a column is looked up.
PosReportRow rowOf(const PosXmlTree &tree, int element)
{
    PosReportRow row;
    for (int child : tree.elements().at(element).children)
        row.values.set(tree.elements().at(child).localName, tree.boundedTextContent(child).trimmed());
    return row;
}

QList<PosReportRow> rowsOfElementsNamed(const PosXmlTree &tree, const QString &name)
{
    QList<PosReportRow> rows;
    const auto &elements = tree.elements();
    for (int i = 0; i < elements.size(); ++i) {
        // An element without children has no columns. Skipping it lets a reply with nothing but an
        // empty Table count as "no rows", so that the next reading gets its turn.
        if (elements.at(i).localName == name && !elements.at(i).children.isEmpty())
            rows.append(rowOf(tree, i));
    }
    return rows;
}

QList<PosReportRow> rowsUnderMessages(const PosXmlTree &tree)
{
    QList<PosReportRow> rows;
    const auto &elements = tree.elements();
    for (const auto &element : elements) {
        if (element.localName != u"Message"_s)
            continue;
        for (int child : element.children) {
            if (!elements.at(child).children.isEmpty())
                rows.append(rowOf(tree, child));
        }
    }
    return rows;
}

// Elements whose children are two or more leaves, one of them a total or a document.
QList<PosReportRow> leafRows(const PosXmlTree &tree)
{
    QList<PosReportRow> rows;
    const auto &elements = tree.elements();
    for (int i = 0; i < elements.size(); ++i) {
        const auto &children = elements.at(i).children;
        if (children.size() < 2)
            continue;
        bool leaves = true;
        bool named = false;
        for (int child : children) {
            // A child with children of its own rules the parent out, which keeps wrappers around
            // rows from being taken for rows. Names are compared in lower case, so Valor_Total and
            // TOTAL both count.
            leaves = leaves && elements.at(child).children.isEmpty();
            const QString lower = elements.at(child).localName.toLower();
            named = named || lower.contains(u"total"_s) || lower.contains(u"documento"_s);
        }
        if (leaves && named)
            rows.append(rowOf(tree, i));
    }
    return rows;
}

QList<PosReportRow> parseRows(const QString &reply, int level)
{
    if (level > maxNesting)
        throw PosFormatException(u"Resposta SOAP demasiado aninhada."_s);
    const PosXmlTree tree = PosXmlTree::parse(reply);
    // The readings go from named elements to ever looser shapes, and the first that finds rows
    // wins; their results are not mixed. The order matters, because leafRows can also match
    // elements that the named readings are meant to take.
    for (const auto &reading : {std::function([](const PosXmlTree &t) { return rowsOfElementsNamed(t, u"Empresa"_s); }),
                                std::function([](const PosXmlTree &t) { return rowsOfElementsNamed(t, u"Table"_s); }),
                                std::function(rowsUnderMessages), std::function(leafRows)}) {
        QList<PosReportRow> rows = reading(tree);
        if (!rows.isEmpty())
            return rows;
    }
    // A server may also send the report as one escaped document inside its result.
    const auto &elements = tree.elements();
    for (int i = 1; i < elements.size(); ++i) {
        // Only a leaf can hold an escaped document as its text. Each candidate goes through all
        // the readings again one level deeper, and the first that yields rows ends the search.
        if (elements.at(i).children.isEmpty() && PosXmlTree::looksLikeXml(tree.textView(i))) {
            QList<PosReportRow> rows = parseRows(tree.textContent(i).trimmed(), level + 1);
            if (!rows.isEmpty())
                return rows;
        }
    }
    return {};
}

// Short codes must equal the whole token, while longer words may stand anywhere in it. Were "MB"
// searched for as a part, a token such as NUMBER would read as a debit card.
bool matches(const QString &token, const QStringList &equals, const QStringList &contains)
{
    if (equals.contains(token))
        return true;
    for (const QString &part : contains) {
        if (token.contains(part))
            return true;
    }
    return false;
}

// One wording rule: a token found in equals, or holding a part from contains, is shown as the text
// under key. The key points to a string literal, which lives as long as the program, so nothing
// has to own it.
struct TokenRule
{
    QStringList equals;
    QStringList contains;
    const char16_t *key;
};

// Rules are tried in order and the first match wins. Without a match, or when no letter or digit
// is left to compare, the server's own words come back with extra blanks removed.
QString localized(const QString &text, const PosText &texts, const QList<TokenRule> &rules)
{
    const QString cleaned = PosReportModel::_clean(text);
    // A type or a payment is named in a few words: a value longer than a line names neither,
    // and reading all of one the server made megabytes long would hold the page.
    const QString token = PosReportModel::_normalizeReportToken(cleaned.left(VlOutsideText::lineCharacters));
    if (token.isEmpty())
        return cleaned;
    for (const TokenRule &rule : rules) {
        if (matches(token, rule.equals, rule.contains))
            return texts.ui(QString::fromUtf16(rule.key));
    }
    return cleaned;
}

// Tried in order, so a row that has both a description and a bare code shows the description. This
// list and paymentKeys serve the printed table; _columnsFor has shorter ones of its own, so a new
// server name may have to go into both places.
const QStringList documentKeys{u"Descricao_Tipo_Documento"_s,
                               u"Descricao_Documento"_s,
                               u"Descrição_Tipo_Documento"_s,
                               u"Descricao"_s,
                               u"Descrição"_s,
                               u"Tipo_Documento"_s,
                               u"TipoDocumento"_s,
                               u"Documento"_s};
const QStringList paymentKeys{u"Descricao_Tipo_Pagamento"_s,
                              u"Descricao_Pagamento"_s,
                              u"Descrição_Tipo_Pagamento"_s,
                              u"Descrição_Pagamento"_s,
                              u"TP"_s,
                              u"Tipo_Pagamento"_s,
                              u"TipoPagamento"_s,
                              u"Payment_Type"_s};
const QStringList totalKeys{u"Total"_s, u"Valor_Total"_s};

} // namespace

PosReportModel::PosReportModel(GlobalData data, QObject *parent) : QObject(parent), _data(std::move(data)) {}

// The definitions are built at each call, so the title follows the texts in use at that moment. An
// id that matches none falls back to the first report, which relies on the list not being empty.
PosReportDefinition PosReportModel::currentDefinition() const
{
    const QList<PosReportDefinition> reports = _localizedReports(PosText::of());
    for (const PosReportDefinition &report : reports) {
        if (report.id == _reportId)
            return report;
    }
    return reports.constFirst();
}

// A choice made during a load is dropped, not queued; otherwise a late reply could put one
// report's rows under another's id. The returned task is let go: a QCoro coroutine starts at once
// and runs on without it, and its outcome arrives through changed.
void PosReportModel::_select(const QString &id)
{
    if (_loading)
        return;
    (void)_loadReport(id);
}

// The id is taken by value because the coroutine outlives the call, and a reference could dangle
// after the co_await. While the load runs, _reportId already names the new report but _rows still
// holds the old one's rows; success replaces them and failure clears them.
QCoro::Task<> PosReportModel::_loadReport(QString id)
{
    QPointer<PosReportModel> self(this);
    _reportId = id;
    _loading = true;
    _error.reset();
    Q_EMIT changed();
    try {
        auto reading = PosService::vavAzeReport(_data, id);
        const std::optional<QString> reply = co_await std::move(reading);
        if (!self)
            co_return;
        // A blank reply is a failure and goes to the catch below. A reply that parses but holds no
        // rows is not: it leaves an empty report without an error.
        if (!reply || reply->trimmed().isEmpty())
            throw PosException(VlShownText(PosText::of().ui(u"posReportNoResponse"_s, {{u"id"_s, id}})));
        QList<PosReportRow> rows = _parseRows(*reply);
        _rows = std::move(rows);
        _loading = false;
        Q_EMIT changed();
    } catch (...) {
        if (!self)
            co_return;
        _error = failureText(std::current_exception());
        _rows.clear();
        _loading = false;
        Q_EMIT changed();
    }
}

QCoro::Task<> PosReportModel::_printCurrentReport()
{
    // A second call while a print is running returns at once, so a double press does not print the
    // report twice.
    if (_printing)
        co_return;
    QPointer<PosReportModel> self(this);
    _printing = true;
    Q_EMIT changed();
    try {
        // The printer lives in the coroutine's frame, so it stays alive across both waits even if
        // the model is destroyed meanwhile.
        ThermalPrinterService printer;
        auto measuring = printer.configuredTextLineWidth();
        const int width = co_await std::move(measuring);
        if (!self)
            co_return;
        // The lines are built in full before the second wait. A load that finishes during the
        // print cannot change what is on the paper.
        auto printing = printer.printTextLines(_buildPrintLines(width));
        co_await std::move(printing);
        if (self)
            Q_EMIT message(PosText::of().ui(u"reportPrintSuccess"_s));
    } catch (...) {
        if (self)
            Q_EMIT message(failureText(std::current_exception()));
    }
    if (!self)
        co_return;
    // Success and failure both arrive here, so a failed print does not leave the model stuck in
    // the printing state.
    _printing = false;
    Q_EMIT changed();
}

// Collects the model's state, the texts and the clock for the static version, which takes them all
// as arguments and so can run on given rows and a given time.
QStringList PosReportModel::_buildPrintLines(int width) const
{
    return _buildPrintLines(currentDefinition(), _rows, _data, PosText::of(), width, VlClock::current().now());
}

// The ids go to the service as they stand and also pick the columns in _columnsFor and
// _buildTablePrintLines, where "1" takes the closing default. A new report needs its branch in
// both, or it is shown as type and total only.
QList<PosReportDefinition> PosReportModel::_localizedReports(const PosText &texts)
{
    return {{u"1"_s, texts.ui(u"reportDocument"_s)},
            {u"2"_s, texts.ui(u"reportPayment"_s)},
            {u"3"_s, texts.ui(u"reportCategory"_s)},
            {u"4"_s, texts.ui(u"reportProduct"_s)}};
}

QList<_ReportColumn> PosReportModel::_columnsFor(const QString &id, const PosText &texts)
{
    using Kind = _ReportValueKind;
    const QStringList sheetDocumentKeys{u"Descricao_Tipo_Documento"_s, u"Descricao"_s, u"Descrição"_s,
                                        u"Tipo_Documento"_s, u"Documento"_s};
    const QStringList sheetPaymentKeys{u"Descricao_Tipo_Pagamento"_s, u"Descricao_Pagamento"_s, u"TP"_s,
                                       u"Tipo_Pagamento"_s,           u"TipoPagamento"_s,       u"Payment_Type"_s};
    const _ReportColumn document{texts.ui(u"documentType"_s), sheetDocumentKeys, Kind::documentType, 3};
    if (id == u"2"_s)
        return {document,
                {texts.ui(u"payment"_s), sheetPaymentKeys, Kind::paymentType, 2},
                {texts.ui(u"total"_s), totalKeys, Kind::normal, 1.3}};
    if (id == u"3"_s)
        return {{texts.ui(u"documentType"_s), sheetDocumentKeys, Kind::documentType, 2.4},
                {texts.ui(u"category"_s), {u"Categoria"_s, u"Grupo"_s, u"Familia"_s}, Kind::normal, 2.2},
                {texts.ui(u"total"_s), totalKeys, Kind::normal, 1.2}};
    if (id == u"4"_s)
        return {{texts.ui(u"quantityShort"_s), {u"Qtd"_s, u"Qtd."_s, u"Quantidade"_s}, Kind::normal, 1.1},
                {texts.ui(u"description"_s),
                 {u"Descricao_Produto"_s, u"Descricao_Artigo"_s, u"Descricao"_s, u"Descrição"_s},
                 Kind::normal,
                 2.3},
                {texts.ui(u"reference"_s), {u"Referencia"_s, u"Referência"_s}, Kind::normal, 1.7},
                {texts.ui(u"total"_s), totalKeys, Kind::normal, 1.2}};
    return {document, {texts.ui(u"total"_s), totalKeys, Kind::normal, 1.3}};
}

QList<PosReportRow> PosReportModel::_parseRows(const QString &reply)
{
    return parseRows(reply, 0);
}

// Keys are in order of preference, and each is tried by exact name and then without regard to case
// before the next one gets its turn. Blank values do not count: with Total blank and Valor_Total
// "5,00" the answer is "5,00". An empty result means that no key had a value.
QString PosReportModel::_reportValue(const PosReportRow &row, const QStringList &keys)
{
    for (const QString &key : keys) {
        if (row.values.contains(key)) {
            const QString exact = row.values.value(key).trimmed();
            if (!exact.isEmpty())
                return exact;
        }
        // This also runs when the exact name is present but blank, so a filled column that differs
        // only in case is still found.
        for (const auto &[name, value] : row.values.entries()) {
            if (name.compare(key, Qt::CaseInsensitive) == 0 && !value.trimmed().isEmpty())
                return value.trimmed();
        }
    }
    return {};
}

QString PosReportModel::_rawValueFor(const PosReportRow &row, const QStringList &keys)
{
    return _clean(_reportValue(row, keys));
}

QString PosReportModel::_cellText(const PosReportRow &row, const _ReportColumn &column, const PosText &texts)
{
    const QString value = _rawValueFor(row, column.keys);
    // Only the two type kinds are reworded. A normal value, totals included, keeps the server's
    // own figures here, whereas the printed table passes them through
    // PosPaperAmount::reportFigure.
    switch (column.kind) {
    case _ReportValueKind::documentType:
        return _localizedDocumentText(value, texts);
    case _ReportValueKind::paymentType:
        return _localizedPaymentText(value, texts);
    case _ReportValueKind::normal:
        break;
    }
    return value;
}

QString PosReportModel::_clean(const QString &text)
{
    return text.simplified();
}

// Reduces a text to the letters A to Z and digits, so that spellings meet in one form:
// "Fatura-Recibo" gives FATURARECIBO and "Numerário" gives NUMERARIO. Upper-casing comes first
// because the accent table holds capitals only. The words in the TokenRule lists must be written
// in this form, or they cannot match.
QString PosReportModel::_normalizeReportToken(const QString &text)
{
    static const QList<std::pair<QString, QChar>> accents{{u"ÁÀÂÃÄ"_s, u'A'}, {u"ÉÈÊË"_s, u'E'}, {u"ÍÌÎÏ"_s, u'I'},
                                                          {u"ÓÒÔÕÖ"_s, u'O'}, {u"ÚÙÛÜ"_s, u'U'}, {u"Ç"_s, u'C'}};
    QString token;
    for (QChar c : text.toUpper()) {
        for (const auto &[from, to] : accents) {
            if (from.contains(c))
                c = to;
        }
        if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
            token.append(c);
    }
    return token;
}

QString PosReportModel::_localizedPaymentText(const QString &text, const PosText &texts)
{
    // DEBIT and CREDIT are stems that cover several spellings: "Cartão de Débito" becomes
    // CARTAODEDEBITO and is shown as a debit card.
    static const QList<TokenRule> rules{
        {{u"NU"_s, u"NUM"_s}, {u"NUMERARIO"_s, u"DINHEIRO"_s, u"EFECTIVO"_s, u"CASH"_s}, u"cash"},
        {{u"MB"_s}, {u"MULTIBANCO"_s, u"DEBIT"_s}, u"debitCard"},
        {{u"VI"_s}, {u"VISA"_s, u"CREDIT"_s}, u"creditCard"},
        {{u"CH"_s}, {u"CHEQUE"_s}, u"cheque"}};
    return localized(text, texts, rules);
}

QString PosReportModel::_localizedDocumentText(const QString &text, const PosText &texts)
{
    // The order matters: FATURA is also part of FATURASIMPLIFICADA and FATURARECIBO, so the plain
    // invoice has to come after both. Placed first, it would claim "Fatura Simplificada" as well.
    static const QList<TokenRule> rules{
        {{u"FS"_s}, {u"FATURASIMPLIFICADA"_s, u"FACTURASIMPLIFICADA"_s}, u"simplifiedInvoiceShort"},
        {{u"NC"_s}, {u"NOTACREDITO"_s, u"CREDITNOTE"_s}, u"creditNoteShort"},
        {{u"GT"_s}, {u"GUIATRANSPORTE"_s, u"TRANSPORT"_s}, u"transportGuideShort"},
        {{u"GE"_s}, {u"GUIAENTRADA"_s, u"ENTRY"_s}, u"entryGuideShort"},
        {{u"FR"_s}, {u"FATURARECIBO"_s, u"FACTURARECIBO"_s, u"INVOICERECEIPT"_s}, u"invoiceReceiptShort"},
        {{u"FT"_s, u"FA"_s, u"FAC"_s}, {u"FATURA"_s, u"FACTURA"_s}, u"invoice"},
        {{u"VB"_s, u"VD"_s}, {u"VENDAAOBALCAO"_s, u"VENTAENMOSTRADOR"_s, u"COUNTERSALE"_s}, u"counterSale"}};
    return localized(text, texts, rules);
}

// Only a leading capital "PT" is dropped: "PT500" gives "500", and a code without it stays whole.
QString PosReportModel::_nifEmpresa(const QString &company)
{
    return company.startsWith(u"PT"_s) ? company.mid(2) : company;
}

QString PosReportModel::_stamp(const QDateTime &when)
{
    return when.toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

QStringList PosReportModel::_buildPrintLines(const PosReportDefinition &report, const QList<PosReportRow> &rows,
                                             const GlobalData &data, const PosText &texts, int width,
                                             const QDateTime &when)
{
    const QString description = data.companyDescription().trimmed();
    const QString rule(width, u'-');
    // The server's names take a few lines of the paper at most, as on every receipt; the printer
    // wraps what is longer than a line.
    const auto named = [width](const QString &text) {
        return _centerPrint(PosPaperText::cell(text, width, PosPaperText::nameLines), width);
    };
    QStringList lines{_centerPrint(report.title, width),
                      QString(),
                      named(description.isEmpty() ? data.company() : description),
                      rule,
                      named(texts.ui(u"taxId"_s) + u" : "_s + _nifEmpresa(data.company())),
                      _centerPrint(u"POS"_s, width),
                      _centerPrint(_stamp(when), width),
                      rule};
    lines << _buildTablePrintLines(report.id, rows, texts, width);
    lines << rule;
    return lines;
}

QStringList PosReportModel::_buildTablePrintLines(const QString &id, const QList<PosReportRow> &rows,
                                                  const PosText &texts, int width)
{
    // An empty report prints this one text without column headings.
    if (rows.isEmpty())
        return {texts.ui(u"noResults"_s)};
    const auto document = [&texts](const PosReportRow &row) {
        return _localizedDocumentText(_reportValue(row, documentKeys), texts);
    };
    const auto total = [](const PosReportRow &row) {
        return PosPaperAmount::reportFigure(_reportValue(row, totalKeys));
    };
    // A figure is never cut: one wider than its column takes the room it needs from the text
    // column beside it (`gives`).
    const auto line = [](QList<int> widths, const QStringList &cells, const QList<bool> &figures, qsizetype gives) {
        // The widths are a copy, so a shift holds for this line alone. With widths 18, 13 and 9
        // and a total of 11 characters, the text column gives up 2 and the widths become 18, 11
        // and 11, which keeps the sum at 40.
        for (qsizetype i = 0; i < cells.size(); ++i) {
            if (figures.at(i) && cells.at(i).size() > widths.at(i)) {
                widths[gives] -= int(cells.at(i).size()) - widths.at(i);
                widths[i] = int(cells.at(i).size());
            }
        }
        QStringList fitted;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            // Only a figure in the last column is set flush right; a quantity in the first column
            // is protected from cutting but stays on the left. The text column may have given away
            // all its room, hence the minimum of 1.
            const bool right = figures.at(i) && i + 1 == cells.size();
            fitted.append(right ? _fitLeft(cells.at(i), widths.at(i)) : _fit(cells.at(i), std::max(widths.at(i), 1)));
        }
        return fitted.join(u' ');
    };
    QStringList lines;
    if (id == u"2"_s) {
        // The base widths belong to a line of 42 characters, where the columns are 18, 13 and 9
        // with two blanks between them. A line of 32 gives 14, 10 and 6.
        const int a = _proportionalWidth(width, 18);
        const int b = _proportionalWidth(width, 13);
        const int c = _remainingWidth(width, {a, b}, 2);
        const QList<bool> figures{false, false, true};
        lines << line({a, b, c}, {texts.ui(u"documentType"_s), texts.ui(u"payment"_s), texts.ui(u"total"_s)}, figures,
                      1);
        for (const PosReportRow &row : rows)
            lines << line({a, b, c},
                          {document(row), _localizedPaymentText(_reportValue(row, paymentKeys), texts), total(row)},
                          figures, 1);
    } else if (id == u"3"_s) {
        // On 42 characters the columns are 14, 16 and 10; on 32 they are 11, 12 and 7.
        const int a = _proportionalWidth(width, 14);
        const int b = _proportionalWidth(width, 16);
        const int c = _remainingWidth(width, {a, b}, 2);
        const QList<bool> figures{false, false, true};
        lines << line({a, b, c}, {texts.ui(u"document"_s), texts.ui(u"category"_s), texts.ui(u"total"_s)}, figures, 1);
        for (const PosReportRow &row : rows)
            lines << line({a, b, c},
                          {document(row), _reportValue(row, {u"Categoria"_s, u"Grupo"_s, u"Familia"_s}), total(row)},
                          figures, 1);
    } else if (id == u"4"_s) {
        // Quantity and total are sized first and the product text takes the rest: 4, 26 and 10 on
        // 42 characters, 3, 19 and 8 on 32.
        const int q = _proportionalWidth(width, 4);
        const int t = _proportionalWidth(width, 10);
        const int d = _remainingWidth(width, {q, t}, 2);
        lines << line({q, d, t},
                      {texts.ui(u"quantityShort"_s), texts.ui(u"description"_s) + u'/' + texts.ui(u"reference"_s),
                       texts.ui(u"total"_s)},
                      {false, false, true}, 1);
        for (const PosReportRow &row : rows) {
            const QString reference = _clean(_reportValue(row, {u"Referencia"_s, u"Referência"_s}));
            const QString description = _clean(
                _reportValue(row, {u"Descricao_Produto"_s, u"Descricao_Artigo"_s, u"Descricao"_s, u"Descrição"_s}));
            // The paper has one column for both, so the reference follows the description and is
            // the first to go when the text is cut. With a blank description, _clean removes the
            // joining blank and the reference stands alone.
            const QString product = reference.isEmpty() ? description : _clean(description + u' ' + reference);
            const QString quantity =
                PosPaperAmount::reportFigure(_reportValue(row, {u"Qtd"_s, u"Qtd."_s, u"Quantidade"_s}));
            // The quantity is marked as a figure in the rows but not in the heading above: a
            // heading may be shortened to its column, a quantity may not.
            lines << line({q, d, t}, {quantity, product, total(row)}, {true, false, true}, 1);
        }
    } else {
        // With two columns there is a single gap: 31 and 10 on 42 characters. The type is now the
        // first column, so it is index 0 that gives room to a wide total.
        const int t = _proportionalWidth(width, 10);
        const int d = _remainingWidth(width, {t}, 1);
        const QList<bool> figures{false, true};
        lines << line({d, t}, {texts.ui(u"documentType"_s), texts.ui(u"total"_s)}, figures, 0);
        for (const PosReportRow &row : rows)
            lines << line({d, t}, {document(row), total(row)}, figures, 0);
    }
    return lines;
}

QString PosReportModel::_fit(const QString &text, int width)
{
    // A cell longer than its column ends in "…", so that a cut word never reads as a whole one;
    // the marks the printer cannot print are left out.
    return PosPaperText::cut(text, width).leftJustified(width, u' ');
}

// Padding on the left lines the totals up at the right edge. The line helper has already widened
// the column to the figure's length, so the cut does not shorten it.
QString PosReportModel::_fitLeft(const QString &text, int width)
{
    return PosPaperText::cut(text, width).rightJustified(width, u' ');
}

QString PosReportModel::_centerPrint(const QString &text, int width)
{
    const QString line = _clean(text);
    // A text as wide as the paper or wider goes out whole. A shorter one is padded on the left
    // only: 8 characters on a width of 42 get 17 blanks, and when the room is odd the spare blank
    // falls to the right.
    if (line.size() >= width)
        return line;
    return QString((width - line.size()) / 2, u' ') + line;
}

// Scales a width meant for 42 characters to the real line in whole numbers. Adding 42 before
// dividing by 84 rounds to the nearest: a line of 32 and a base of 18 give (1152 + 42) / 84 = 14.
// The product is taken in 64 bits so that it cannot overflow an int.
int PosReportModel::_proportionalWidth(int lineWidth, int baseWidth)
{
    // Halves away from zero: widths are never negative here.
    const int width = int((2LL * lineWidth * baseWidth + 42) / 84);
    // std::clamp needs a lower bound no greater than the upper one; the inner max keeps that true
    // for a line of fewer than 3 characters.
    return std::clamp(width, 3, std::max(3, lineWidth));
}

// Gives the last column what the others and the single blanks between them leave over. At least 3
// characters remain: on a line of 10, columns of 4 and 3 with two gaps leave 1, and the result is
// 3.
int PosReportModel::_remainingWidth(int lineWidth, const QList<int> &widths, int gaps)
{
    int rest = lineWidth - gaps;
    for (int w : widths)
        rest -= w;
    return std::clamp(rest, 3, std::max(3, lineWidth));
}
