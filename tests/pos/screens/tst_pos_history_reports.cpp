/*
 * Checks how history and report replies from the server become lists, texts and paper. XML built
 * here or written inline goes through the static parsers of PosHistoryModel and PosReportModel;
 * parsed history is then searched, while report rows are laid out in fixed columns for 42 or 48
 * characters. One set of sample rows serves the column checks, the comparison with stored text
 * files and the tests with hostile texts, so changing it affects all three. The translation
 * catalogue must be loaded before the first test runs.
 */
#include "fake_receipt_printer.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "pos/core/pos_errors.h"
#include "pos/output/hostile_paper.h"
#include "pos/output/receipt_case.h"
#include "pos/output/thermal_invoice_ticket.h"
#include "pos/screens/pos_history_model.h"
#include "pos/screens/pos_report_model.h"
#include "test_helpers.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// A POS.Get reply with one row element per map.
QString historyReply(const QList<QList<QPair<QString, QString>>> &rows)
{
    QString xml = u"<Talaos>"_s;
    // Values are escaped, so a name containing "&" or "<" stays text. Passing both strings to one
    // arg() call also keeps a "%1" inside a value from being replaced.
    for (const auto &row : rows) {
        xml += u"<Table>"_s;
        for (const auto &[name, value] : row)
            xml += u"<%1>%2</%1>"_s.arg(name, value.toHtmlEscaped());
        xml += u"</Table>"_s;
    }
    return xml + u"</Talaos>"_s;
}

// The cells keep the names as written, including odd capitals, because the lookup under test has
// to cope with them.
PosReportRow reportRow(const QList<QPair<QString, QString>> &values)
{
    PosReportRow row;
    for (const auto &[name, value] : values)
        row.values.set(name, value);
    return row;
}

// Only the code and the description vary between tests. The code is what the report prints as the
// tax number, the description is the company name on top.
GlobalData company(const QString &code, const QString &description)
{
    return GlobalData(code, u"S"_s, u"PT"_s, u"PT"_s, u"ana"_s, u"1"_s, description, {}, {}, u"1"_s, {}, {});
}

// The rows of each report as the golden files print them.
QList<PosReportRow> goldenRows(const QString &report)
{
    // The three rows name their document in different fields: a short code, a long description and
    // a lower-case "descricao". The last has a blank Total, so its 7,00 has to come from
    // Valor_Total.
    if (report == u"1"_s)
        return {
            reportRow({{u"Tipo_Documento"_s, u"FS"_s}, {u"Total"_s, u"1234,50"_s}}),
            reportRow({{u"Descricao_Tipo_Documento"_s, u"Documento interno de regularização de stock"_s},
                       {u"Total"_s, u"12,30"_s}}),
            reportRow({{u"descricao"_s, u"Venda a Dinheiro"_s}, {u"Total"_s, u" "_s}, {u"Valor_Total"_s, u"7,00"_s}})};
    // The payment type comes under Tipo_Pagamento or under TP, one text is longer than its column,
    // and the last total is negative.
    if (report == u"2"_s)
        return {reportRow(
                    {{u"Tipo_Documento"_s, u"FS"_s}, {u"Tipo_Pagamento"_s, u"Numerário"_s}, {u"Total"_s, u"80,10"_s}}),
                reportRow({{u"Tipo_Documento"_s, u"FT"_s}, {u"TP"_s, u"Cartão de Débito"_s}, {u"Total"_s, u"19,90"_s}}),
                reportRow({{u"Tipo_Documento"_s, u"NC"_s},
                           {u"Tipo_Pagamento"_s, u"Transferência bancária imediata"_s},
                           {u"Total"_s, u"-5,00"_s}})};
    // The second row has Familia where the first has Categoria; both belong in the middle column.
    if (report == u"3"_s)
        return {reportRow({{u"Tipo_Documento"_s, u"FS"_s}, {u"Categoria"_s, u"Cafetaria"_s}, {u"Total"_s, u"45,20"_s}}),
                reportRow({{u"Tipo_Documento"_s, u"FS"_s},
                           {u"Familia"_s, u"Pastelaria e bolos regionais"_s},
                           {u"Total"_s, u"31,00"_s}})};
    // Taken for report 4 and for ids not handled above. The last row gives its quantity under
    // another name and has a blank description beside a reference, and its 1234 fills the narrow
    // first column of 4.
    return {
        reportRow({{u"Qtd"_s, u"12"_s},
                   {u"Descricao_Produto"_s, u"Pastel de nata"_s},
                   {u"Referencia"_s, u"NATA"_s},
                   {u"Total"_s, u"15,60"_s}}),
        reportRow(
            {{u"Qtd"_s, u"3"_s}, {u"Descricao_Produto"_s, u"Sandes de fiambre e queijo"_s}, {u"Total"_s, u"8,70"_s}}),
        reportRow({{u"Quantidade"_s, u"1234"_s},
                   {u"Descricao_Produto"_s, u" "_s},
                   {u"Referencia"_s, u"CAFE"_s},
                   {u"Total"_s, u"987,60"_s}})};
}

} // namespace

class TestPosHistoryReports : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Static and shared by the whole run. The one test that changes it puts it back itself, as
        // this runs only once.
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
        // The shipped catalogue, as the program prints with it.
        vlRun(VlTranslations::load());
    }

    void parseHistory_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("expected"); // ticket|type|series|number|date|total per entry

        // The order of the pairs matters below, where the date is changed by its position.
        const QList<QPair<QString, QString>> a{
            {u"Talao"_s, u"101"_s},           {u"Tipo_Documento"_s, u"FS"_s},     {u"Serie"_s, u"A"_s},
            {u"Numero_Documento"_s, u"12"_s}, {u"Data_Talao"_s, u"2026-12-14"_s}, {u"Valor_Total"_s, u"3,00"_s}};
        auto otherDate = a;
        // Position 4 is Data_Talao. The copy differs in nothing else, so the date alone decides
        // whether it counts as a duplicate.
        otherDate[4].second = u"2026-12-15"_s;
        // Three rows become two: the identical second row is dropped, while the same ticket on
        // another day is a document of its own.
        QTest::newRow("duplicate dropped, other date kept")
            << historyReply({a, a, otherDate})
            << QStringList{u"101|FS|A|12|2026-12-14|3,00"_s, u"101|FS|A|12|2026-12-15|3,00"_s};
        // A series and a date don't identify a document, and the blank type counts as missing, so
        // the row is skipped. The complete row after it must still be read.
        QTest::newRow("series and date alone skipped")
            << historyReply(
                   {{{u"Tipo_Documento"_s, u" "_s}, {u"Serie"_s, u"A"_s}, {u"Data_Talao"_s, u"2026-12-14"_s}}, a})
            << QStringList{u"101|FS|A|12|2026-12-14|3,00"_s};
        // Field names are matched without regard to case or to hyphen against underscore. Fields
        // that are missing stay empty and don't drop the row.
        QTest::newRow("type field in other spellings")
            << historyReply({{{u"Talao"_s, u"7"_s}, {u"tipo-documento"_s, u"FT"_s}},
                             {{u"Talao"_s, u"8"_s}, {u"TIPO_DOCUMENTO"_s, u"FR"_s}}})
            << QStringList{u"7|FT||||"_s, u"8|FR||||"_s};
        // A blank value counts as absent, so the next field name is tried. The total stays the
        // text the server sent, with its point.
        QTest::newRow("blank Talao takes Documento")
            << historyReply({{{u"Talao"_s, u" "_s}, {u"Documento"_s, u"345"_s}, {u"Total"_s, u"9.99"_s}}})
            << QStringList{u"345|||||9.99"_s};
    }

    void parseHistory()
    {
        QFETCH(QString, reply);
        QFETCH(QStringList, expected);
        QStringList actual;
        // Joining six fields gives five bars, so "7|FT||||" is a ticket and a type followed by
        // four empty fields. A value that landed in the wrong field would show.
        for (const PosHistoryDocument &d : PosHistoryModel::_parseHistory(reply))
            actual << QStringList{d.documentId, d.documentType, d.series, d.documentNumber, d.documentDate, d.total}
                          .join(u'|');
        QCOMPARE(actual, expected);
    }

    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("found");
        // Hyphen and slash count as the same, so a number can be typed either way. Ticket 3, whose
        // number is just 12, must not turn up.
        QTest::newRow("slash finds hyphen") << u"12/2024"_s << QStringList{u"1"_s};
        QTest::newRow("comma finds point") << u"12,50"_s << QStringList{u"2"_s};
        // The query is trimmed, then matched against series and number together, although the
        // document holds them in two separate fields.
        QTest::newRow("series and number") << u" A/12 "_s << QStringList{u"3"_s};
        // A query of blanks is no query, so the whole list comes back in its order.
        QTest::newRow("spaces show all") << u"   "_s << QStringList{u"1"_s, u"2"_s, u"3"_s};
        QTest::newRow("customer, any case") << u"PADARIA"_s << QStringList{u"2"_s};
        QTest::newRow("nothing") << u"zzz"_s << QStringList{};
    }

    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, found);
        // The documents go through the parser first, so the filter works on the same kind of
        // objects as it does on a real reply.
        const QString reply =
            historyReply({{{u"Talao"_s, u"1"_s}, {u"Numero_Documento"_s, u"12-2024"_s}, {u"Valor_Total"_s, u"1.00"_s}},
                          {{u"Talao"_s, u"2"_s}, {u"Valor_Total"_s, u"12.50"_s}, {u"Nome"_s, u"Padaria Lusitana"_s}},
                          {{u"Talao"_s, u"3"_s},
                           {u"Serie"_s, u"A"_s},
                           {u"Numero_Documento"_s, u"12"_s},
                           {u"Valor_Total"_s, u"2"_s}}});
        QStringList actual;
        for (const PosHistoryDocument &d : PosHistoryModel::_filter(PosHistoryModel::_parseHistory(reply), query))
            actual << d.documentId;
        QCOMPARE(actual, found);
    }

    void parseReportRows_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("expected"); // first column values
        // The parser tries one kind of row after another. When Empresa elements exist, the Table
        // beside them isn't added to the result.
        QTest::newRow("Empresa wins over Table")
            << u"<r><Table><Total>1</Total><X>t</X></Table><Empresa><Total>2</Total><X>e</X></Empresa></r>"_s
            << QStringList{u"Total=2;X=e"_s};
        // An element without children makes no row, so an empty <Table/> doesn't become a blank
        // line in the report.
        QTest::newRow("Table rows") << u"<r><Table><Total>1</Total></Table><Table/></r>"_s << QStringList{u"Total=1"_s};
        QTest::newRow("under Message") << u"<r><Message><Linha><A>1</A></Linha><Vazio/></Message></r>"_s
                                       << QStringList{u"A=1"_s};
        // The last resort takes elements of unknown name, but only with the right fields: <Um> has
        // a Total and no Documento, so it isn't a row.
        QTest::newRow("leaf rows with Documento and Total")
            << u"<r><Linha><Documento>FS</Documento><Total>3</Total></Linha><Um><Total>9</Total></Um></r>"_s
            << QStringList{u"Documento=FS;Total=3"_s};
        // Two fields of the same name in one row don't make two cells. The later value wins, and
        // its blanks are trimmed.
        QTest::newRow("later element replaces")
            << u"<r><Empresa><Total>1</Total><Total> 2 </Total></Empresa></r>"_s << QStringList{u"Total=2"_s};
        // The result can arrive as XML escaped inside another element. It has to be unpacked and
        // read again before rows can be found.
        QTest::newRow("escaped inside the result")
            << u"<r><MobResult>&lt;Empresa&gt;&lt;Total&gt;5&lt;/Total&gt;&lt;/Empresa&gt;</MobResult></r>"_s
            << QStringList{u"Total=5"_s};
        // A readable reply without rows is an empty report and not an error, unlike the broken XML
        // checked at the end of the test.
        QTest::newRow("none") << u"<r><Nada/></r>"_s << QStringList{};
    }

    void parseReportRows()
    {
        QFETCH(QString, reply);
        QFETCH(QStringList, expected);
        QStringList actual;
        for (const PosReportRow &row : PosReportModel::_parseRows(reply)) {
            QStringList cells;
            // Cells come back in the order in which they were set, and the expected strings rely
            // on that order.
            for (const auto &[name, value] : row.values.entries())
                cells << name + u'=' + value;
            actual << cells.join(u';');
        }
        QCOMPARE(actual, expected);
        // The closing tags don't match, so the reply can't be read. It has to raise an error,
        // because an empty list would look like a day without sales.
        QVERIFY_THROWS_EXCEPTION(PosFormatException, PosReportModel::_parseRows(u"<r><a></r>"_s));
    }

    void localizedTexts_data()
    {
        QTest::addColumn<bool>("payment");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("key"); // empty: stays as cleaned
        QTest::newRow("Numerário") << true << u"Numerário"_s << u"cash"_s;
        QTest::newRow("NU") << true << u"NU"_s << u"cash"_s;
        // The doubled blank is on purpose: the text is cleaned before it is looked up.
        QTest::newRow("Cartão de Débito") << true << u"Cartão  de Débito"_s << u"debitCard"_s;
        QTest::newRow("VISA") << true << u"Visa"_s << u"creditCard"_s;
        QTest::newRow("Transferência") << true << u" Transferência "_s << QString();
        // Must not stop at the "Fatura" it begins with, which stands further down as a plain
        // invoice.
        QTest::newRow("Fatura-Recibo") << false << u"Fatura-Recibo"_s << u"invoiceReceiptShort"_s;
        QTest::newRow("FS") << false << u"FS"_s << u"simplifiedInvoiceShort"_s;
        QTest::newRow("Fatura simplificada") << false << u"Fatura Simplificada"_s << u"simplifiedInvoiceShort"_s;
        QTest::newRow("Fatura") << false << u"Fatura"_s << u"invoice"_s;
        QTest::newRow("Nota crédito") << false << u"Nota Crédito"_s << u"creditNoteShort"_s;
        QTest::newRow("VD") << false << u"VD"_s << u"counterSale"_s;
        QTest::newRow("symbols only") << false << u" -- "_s << QString();
    }

    void localizedTexts()
    {
        QFETCH(bool, payment);
        QFETCH(QString, value);
        QFETCH(QString, key);
        // English shows whether a text was really translated: with Portuguese, many inputs would
        // look the same before and after.
        const PosText texts = PosText::fromCode(u"en"_s);
        const QString shown = payment ? PosReportModel::_localizedPaymentText(value, texts)
                                      : PosReportModel::_localizedDocumentText(value, texts);
        // Without a key the text is shown as it came, with only its blanks tidied: " Transferência
        // " becomes "Transferência".
        QCOMPARE(shown, key.isEmpty() ? value.simplified() : texts.ui(key));
    }

    void valueLookup()
    {
        const PosReportRow row = reportRow(
            {{u"descricao"_s, u" Venda   a Dinheiro "_s}, {u"Total"_s, u"  "_s}, {u"VALOR_TOTAL"_s, u"7,00"_s}});
        // The names are tried in the order given. The first is absent, and the second matches
        // "descricao" in spite of the capital; runs of blanks inside the value shrink to one.
        QCOMPARE(PosReportModel::_rawValueFor(row, {u"Descricao_Tipo_Documento"_s, u"Descricao"_s}),
                 u"Venda a Dinheiro"_s);
        // A blank Total doesn't count as an answer. The search goes on to the next name, otherwise
        // the report would show an empty amount.
        QCOMPARE(PosReportModel::_reportValue(row, {u"Total"_s, u"Valor_Total"_s}), u"7,00"_s);
        QCOMPARE(PosReportModel::_reportValue(row, {u"Categoria"_s}), QString());
        // The country in front is removed from a full number, while "pt123" and "123PT" come back
        // as they are.
        QCOMPARE(PosReportModel::_nifEmpresa(u"PT123456789"_s), u"123456789"_s);
        QCOMPARE(PosReportModel::_nifEmpresa(u"pt123"_s), u"pt123"_s);
        QCOMPARE(PosReportModel::_nifEmpresa(u"123PT"_s), u"123PT"_s);
    }

    void widths_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<int>>("columns");
        // Columns are separated by one blank, so the widths and the gaps add up to the line: 31 +
        // 1 + 10 = 42. With three columns there are two gaps, as in 18 + 13 + 9 + 2 = 42.
        QTest::newRow("1 at 42") << u"1"_s << 42 << QList<int>{31, 10};
        QTest::newRow("1 at 48") << u"1"_s << 48 << QList<int>{36, 11};
        QTest::newRow("2 at 42") << u"2"_s << 42 << QList<int>{18, 13, 9};
        QTest::newRow("2 at 48") << u"2"_s << 48 << QList<int>{21, 15, 10};
        QTest::newRow("3 at 42") << u"3"_s << 42 << QList<int>{14, 16, 10};
        QTest::newRow("3 at 48") << u"3"_s << 48 << QList<int>{16, 18, 12};
        QTest::newRow("4 at 42") << u"4"_s << 42 << QList<int>{4, 26, 10};
        QTest::newRow("4 at 48") << u"4"_s << 48 << QList<int>{5, 30, 11};
    }

    // Every table line is exactly the width, split into the columns of the table above.
    void widths()
    {
        QFETCH(QString, report);
        QFETCH(int, width);
        QFETCH(QList<int>, columns);
        const QStringList lines =
            PosReportModel::_buildTablePrintLines(report, goldenRows(report), PosText::fromCode(u"pt"_s), width);
        // One line for each row plus the heading, so a long cell is cut and doesn't continue on a
        // second line.
        QCOMPARE(lines.size(), goldenRows(report).size() + 1);
        for (const QString &line : lines) {
            // Has to come before the loop below, which reads single characters and relies on the
            // line being long enough.
            QCOMPARE(line.size(), width);
            int at = 0;
            // Walks over the gaps and stops before the last column, which has none after it. For
            // report 2 at 42 the blanks are at 18 and at 18 + 1 + 13 = 32, leaving 9 places for
            // the total.
            for (int c = 0; c + 1 < columns.size(); ++c) {
                at += columns.at(c);
                QCOMPARE(line.at(at), u' ');
                ++at;
            }
        }
    }

    void printLayout_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<int>("width");
        // "empty" isn't a report of its own: the test turns it into report 1 without rows, to fix
        // what is printed when there is nothing to list.
        for (const QString &report : {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"empty"_s})
            for (int width : {42, 48})
                QTest::addRow("%s-%d", qPrintable(report), width) << report << width;
    }

    // The printed report against tests/data/reports/<report>-<width>.txt (VELMORA_UPDATE_GOLDEN=1 rewrites).
    void printLayout()
    {
        QFETCH(QString, report);
        QFETCH(int, width);
        const PosText texts = PosText::fromCode(u"pt"_s);
        const bool empty = report == u"empty"_s;
        const QString id = empty ? u"1"_s : report;
        // The ids count from 1 and the list from 0.
        const PosReportDefinition definition = PosReportModel::_localizedReports(texts).at(id.toInt() - 1);
        // A 50-character company name, and a tax number written with its country.
        const GlobalData data = company(u"PT123456789"_s, u" Padaria e Pastelaria Central da Sé do Porto, Lda.ª "_s);
        // A fixed moment, so the files stay comparable from run to run. The single digits in
        // 9:05:07 also show how hours, minutes and seconds are padded.
        const QDateTime when(QDate(2026, 12, 14), QTime(9, 5, 7));
        const QStringList lines = PosReportModel::_buildPrintLines(
            definition, empty ? QList<PosReportRow>{} : goldenRows(report), data, texts, width, when);
        // The name is trimmed but kept whole in one entry, although its 50 characters exceed both
        // widths. Folding it is left to the step that puts the lines on paper.
        QCOMPARE(lines.at(2), u"Padaria e Pastelaria Central da Sé do Porto, Lda.ª"_s);
        QVERIFY(lines.at(4).endsWith(u" : 123456789"_s));
        // Compared as UTF-8 bytes with a line break after the last line too, so the stored files
        // need that final line break.
        const QByteArray text = lines.join(u'\n').toUtf8() + '\n';
        const QString golden = ReceiptCase::dataPath(u"reports/%1-%2.txt"_s.arg(report).arg(width));
        QVERIFY(ReceiptCase::matchesGolden(golden, text, text, ReceiptCase::readFile(golden)));
    }

    // Whatever the server writes in the company's name or a cell, the printed report stays a
    // report: a name takes two lines of paper at most, a cell its column, "…" where cut; no mark
    // the printer cannot print reaches it. A figure is never cut, and one that does not read as an
    // amount stops the print with a text that says why.
    void printedReportStaysShort_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<int>("width");
        for (const QString &report : {u"1"_s, u"2"_s, u"3"_s, u"4"_s})
            for (int width : {42, 48})
                QTest::addRow("%s-%d", qPrintable(report), width) << report << width;
    }
    void printedReportStaysShort()
    {
        QFETCH(QString, report);
        QFETCH(int, width);
        const PosText texts = PosText::fromCode(u"pt"_s);
        const PosReportDefinition definition = PosReportModel::_localizedReports(texts).at(report.toInt() - 1);
        const QDateTime when(QDate(2026, 12, 14), QTime(9, 5, 7));
        // The report as the receipt printer puts it on paper, in lines.
        const PrinterPaperSize paper = width == 48 ? PrinterPaperSize::mm80 : PrinterPaperSize::mm58;
        // Returns how many lines the report takes on paper, together with the lines themselves. A
        // count of -1 means that a control or formatting character got through, which the caller's
        // check for zero or more then reports.
        const auto printed = [&](const GlobalData &data, const QList<PosReportRow> &rows) {
            const QStringList lines = PosReportModel::_buildPrintLines(definition, rows, data, texts, width, when);
            for (const QString &line : lines)
                for (const QChar c : line)
                    if (c.category() == QChar::Other_Format || c.category() == QChar::Other_Control)
                        return std::pair{qsizetype(-1), lines};
            // Line breaks are counted in the rendered text and not in the list, because a long
            // line may be folded only on paper.
            const QString text = FakeReceiptPrinter::renderText(ThermalInvoiceTicket::buildText(lines, paper),
                                                                paper == PrinterPaperSize::mm80 ? 576 : 384);
            return std::pair{text.count(u'\n'), lines};
        };
        const GlobalData plain = company(u"PT123456789"_s, u"Padaria Central"_s);
        // The yardstick for the comparisons below: the same rows with a short company name that
        // needs no folding.
        const qsizetype clean = printed(plain, goldenRows(report)).first;
        const QStringList cellKeys{u"Tipo_Documento"_s, u"Tipo_Pagamento"_s,    u"TP"_s,        u"Categoria"_s,
                                   u"Familia"_s,        u"Descricao_Produto"_s, u"Referencia"_s};
        for (const HostilePaper::Text &hostile : HostilePaper::texts()) {
            // First the hostile text goes only into the company name. The name may take two lines
            // where the short one takes one, hence the allowance of one more.
            const auto [count, lines] = printed(company(u"PT123456789"_s, hostile.text), goldenRows(report));
            // The failure message shows the report itself, cut to 2000 characters so that a very
            // long text doesn't flood the log.
            const QString where = hostile.name + u", company:\n"_s + lines.join(u'\n').left(2000);
            QVERIFY2(count >= 0 && count <= clean + 1, qPrintable(where));
            QVERIFY2(lines.at(2).contains(u'…'), qPrintable(where));
            QList<PosReportRow> rows = goldenRows(report);
            // Replaces only fields that a row already has, so each row keeps its shape and its
            // figures while its texts turn hostile.
            for (PosReportRow &row : rows)
                for (const QString &key : cellKeys)
                    if (row.values.contains(key))
                        row.values.set(key, hostile.text);
            const auto [cellCount, cellLines] = printed(plain, rows);
            const QString cells = hostile.name + u", cells:\n"_s + cellLines.join(u'\n').left(2000);
            // No allowance here: cells are cut to their column, so the number of lines must not
            // change at all.
            QVERIFY2(cellCount == clean, qPrintable(cells));
            QVERIFY2(cellLines.join(u'\n').contains(u'…'), qPrintable(cells));
        }
        // A total wider than its column is printed whole; the text beside it gives way.
        QList<PosReportRow> rows = goldenRows(report);
        // Sixteen characters, more than the last column has in these reports, which is 9 to 12.
        // The line must still end with the full figure and keep its exact width, so the text
        // columns have to shrink.
        rows[0].values.set(u"Total"_s, u"-123456789012,34"_s);
        const QStringList wide = PosReportModel::_buildTablePrintLines(report, rows, texts, width);
        QVERIFY2(wide.at(1).size() == width && wide.at(1).endsWith(u" -123456789012,34"_s), qPrintable(wide.at(1)));
        // A figure that does not read as one refuses the print, the same at every width.
        const QStringList figureKeys = report == u"4"_s ? QStringList{u"Total"_s, u"Qtd"_s} : QStringList{u"Total"_s};
        for (const QString &key : figureKeys) {
            for (const QString &amount : HostilePaper::unreadableAmounts()) {
                // Starts from fresh rows each time, so just one figure is unreadable and the
                // refusal can only come from that one.
                rows = goldenRows(report);
                rows[0].values.set(key, amount);
                // Stays empty when nothing is thrown, so a report that prints without complaint
                // fails the check below.
                QString refusal;
                try {
                    PosReportModel::_buildPrintLines(definition, rows, plain, texts, width, when);
                } catch (const PosException &error) {
                    refusal = VelmoraErrorText::forDisplay(error);
                }
                QVERIFY2(refusal.startsWith(u"O relatório traz «"_s),
                         qPrintable(key + u" "_s + amount.left(40) + u": "_s + refusal));
            }
        }
        // In the cashier's language.
        rows = goldenRows(report);
        // A right-to-left mark inside the number is invisible on a screen. The message shows the
        // replacement character in its place, so the reader can see where the figure is broken.
        rows[0].values.set(u"Total"_s, u"12\u200F345,67"_s);
        PosLocaleController::useConfiguredCode(u"de-DE"_s);
        // The checks below leave the function as soon as one fails. The guard restores Portuguese
        // on that path too, so later tests don't run in German.
        const auto portuguese = qScopeGuard([] { PosLocaleController::useConfiguredCode(u"pt-PT"_s); });
        try {
            // The report's own texts are still Portuguese here, so the German message shows that
            // an error follows the configured language and not the language of the report.
            PosReportModel::_buildPrintLines(definition, rows, plain, texts, width, when);
            QFAIL("printed");
        } catch (const PosException &error) {
            const QString shown = VelmoraErrorText::forDisplay(error);
            QVERIFY2(shown.startsWith(u"Der Bericht enthält „12\uFFFD345,67“"_s), qPrintable(shown));
        }
    }

    void centring()
    {
        // Trimmed first, then padded only on the left: (42 - 3) / 2 gives 19 blanks with the half
        // dropped. Nothing is added on the right, so the line ends with the text.
        QCOMPARE(PosReportModel::_centerPrint(u"  POS  "_s, 42), QString(19, u' ') + u"POS"_s);
        QCOMPARE(PosReportModel::_centerPrint(u"ab"_s, 5), u" ab"_s);
        // A text wider than the line comes back uncut and without blanks in front.
        QCOMPARE(PosReportModel::_centerPrint(QString(50, u'x'), 42), QString(50, u'x'));
        // The ellipsis takes one of the three places, so the result still fits its column.
        QCOMPARE(PosReportModel::_fit(u"abcdef"_s, 3), u"ab…"_s);
        QCOMPARE(PosReportModel::_fitLeft(u"1,5"_s, 6), u"   1,5"_s);
        QCOMPARE(PosReportModel::_proportionalWidth(2, 10), 3);
        // The two widths alone add up to 50, more than the 42 there are. The result is 3 and not a
        // negative number, so a column keeps room for some text.
        QCOMPARE(PosReportModel::_remainingWidth(42, {40, 10}, 2), 3);
    }
};

QTEST_MAIN(TestPosHistoryReports)
#include "tst_pos_history_reports.moc"
