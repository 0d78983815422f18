/*
 * Builds quote PDFs from stored reports and altered copies of them, then reads the bytes back the
 * way a recipient would: page size and count, text and pixels through poppler, the QR code through
 * ZXing. input() joins a report with drawings, an amount formatter and fonts, buildQuotePdf turns
 * that into bytes, and read() or failureOf() takes the result apart. Amounts are formatted in
 * Portuguese whatever language is set; the refusal texts are the part checked in several
 * languages, and that test sets the language back at its end.
 */
#include "fake_backoffice_hostile.h"
#include "foundation/formats/vl_number_format.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/service/vl_format_exception.h"
#include "hang_guard.h"
#include "quotes/quote_fiscal.h"
#include "quotes/quote_pdf.h"
#include "test_helpers.h"
#include "thread_work.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <ZXing/ReadBarcode.h>
#include <poppler-qt6.h>

using namespace Qt::StringLiterals;

namespace {
// Expected on each page and not just the first, so the tests with several pages look for it page
// by page.
const QString notInvoice = u"Este documento não serve de fatura"_s;

// A report that cannot be opened ends the whole run, since no test could say anything useful
// without it. Content that is not a JSON object gives an empty object.
QJsonObject reportFile(const QString &name)
{
    QFile file(QStringLiteral(VELMORA_TEST_DATA_DIR) + u"/quotes/"_s + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing test report");
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Gives empty bytes for a path that cannot be read, without failing here. For a font that leads to
// the builder's own font failure, which failures() provokes by clearing the medium one.
QByteArray resource(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A frame with one dividing line. The extra markup comes last and so is painted over the rest,
// which lets localImageIgnored notice an image that gets through. The xlink namespace is declared
// so that extra markup may use xlink:href and stay well formed.
QString drawing(const QString &extra = {})
{
    return u"<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
           "viewBox=\"0 0 120 100\"><rect x=\"5\" y=\"5\" width=\"110\" height=\"90\" fill=\"none\" "
           "stroke=\"#17384D\" stroke-width=\"4\"/><line x1=\"60\" y1=\"5\" x2=\"60\" y2=\"95\" stroke=\"#167C80\" "
           "stroke-width=\"3\"/>"_s +
           extra + u"</svg>"_s;
}

QuotePdfInput input(QJsonObject report, QStringList drawings = {})
{
    QuotePdfInput in;
    in.quoteReport = std::move(report);
    in.drawings = std::move(drawings);
    // The value becomes an exact fraction before it is rounded to two decimals, so binary floating
    // point plays no part: "100.00" gives 100,00. Where quoteNumber finds no value the result is
    // 0,00.
    in.formatAmount = [](const QJsonValue &value) {
        return vlFormatDecimal(quoteNumber(quoteValueText(value).trimmed()).value_or(mpq_class(0)), 2, u"pt"_s);
    };
    // Hands texts back unchanged, so the tests look for the source texts whichever language is
    // loaded.
    in.translateText = [](const QString &text) { return text; };
    in.regularFont = resource(u":/assets/Roboto-Regular.ttf"_s);
    in.mediumFont = resource(u":/assets/Roboto-Medium.ttf"_s);
    return in;
}

// Null when poppler cannot open the bytes. The hints matter to the pages that are rendered, for
// the QR code and the pixel comparison, and not to the text that is read.
std::unique_ptr<Poppler::Document> read(const QByteArray &pdf)
{
    auto document = Poppler::Document::loadFromData(pdf);
    if (document) {
        document->setRenderHint(Poppler::Document::Antialiasing);
        document->setRenderHint(Poppler::Document::TextAntialiasing);
    }
    return document;
}

QString pageText(Poppler::Document &document, int page)
{
    // The empty rectangle asks for the text of the whole page. simplified() folds line breaks and
    // runs of spaces into one space, so an expected text is found even where the layout wrapped
    // it. A page that does not exist gives an empty text.
    std::unique_ptr<Poppler::Page> one(document.page(page));
    return one ? one->text(QRectF()).simplified() : QString();
}

std::optional<QString> decodedQr(Poppler::Document &document, int page)
{
    std::unique_ptr<Poppler::Page> one(document.page(page));
    // At 300 dots per inch the modules of a small printed code are several pixels wide. ZXing's
    // Lum format takes one grey byte per pixel, hence the conversion.
    const QImage picture = one->renderToImage(300, 300).convertToFormat(QImage::Format_Grayscale8);
    // The view copies nothing, so picture must live until the read is over. The row length is
    // passed because QImage pads rows to four bytes: a row 2481 pixels wide takes 2484 bytes, and
    // without the length each row would be read a little further off.
    const ZXing::ImageView view(picture.constBits(), picture.width(), picture.height(), ZXing::ImageFormat::Lum,
                                int(picture.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    // No value means no readable code on the page, which is what the draft has to give.
    if (!result.isValid())
        return std::nullopt;
    return QString::fromStdWString(result.text());
}

// An empty result means the PDF was built. A build that neither throws nor gives bytes is reported
// as "no bytes", so it cannot pass for a success, and an exception of another type goes on to the
// test.
QString failureOf(const QuotePdfInput &in)
{
    try {
        const QByteArray bytes = vlRun(buildQuotePdf(in));
        return bytes.isEmpty() ? u"no bytes"_s : QString();
    } catch (const VlFormatException &error) {
        return error.message();
    }
}

// Takes the report by value, so the caller's stays as it was. Only the lines are replaced: totals,
// taxes and QR code remain those of the report, and the builder accepts lines that do not add up
// to them.
QJsonObject withLines(QJsonObject report, int count, const QString &description = u"Janela de correr"_s)
{
    QJsonArray lines;
    for (int i = 0; i < count; ++i)
        lines.append(QJsonObject{{u"Descricao"_s, description},
                                 {u"Quantidade"_s, u"1"_s},
                                 {u"Preco"_s, u"100.00"_s},
                                 {u"Valor_Total"_s, u"100.00"_s},
                                 {u"Largura"_s, u"1000"_s},
                                 {u"Altura"_s, u"1200"_s}});
    report.insert(u"Linhas"_s, lines);
    return report;
}
} // namespace

// The A4 quote read back with poppler: header, footer, blocks, taxes, totals and the QR code.
class TestQuotePdf : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void closedQuote()
    {
        const QJsonObject report = reportFile(u"closed_report.json"_s);
        const QByteArray pdf = vlRun(buildQuotePdf(input(report, {drawing(), drawing()})));
        auto document = read(pdf);
        QVERIFY(document);
        QCOMPARE(document->numPages(), 1);
        std::unique_ptr<Poppler::Page> page(document->page(0));
        // A4 in points of 1/72 inch: 210 mm / 25.4 × 72 is 595.28, and 297 mm gives 841.89.
        QVERIFY(qAbs(page->pageSizeF().width() - 595.28) < 0.01);
        QVERIFY(qAbs(page->pageSizeF().height() - 841.89) < 0.01);
        const QString text = pageText(*document, 0);
        for (const QString &expected :
             {u"ORÇAMENTO"_s, u"ORC 2026/1036"_s, u"ATCUD:JFR7KX2M-1036"_s, u"508123450 · Rua da Ribeira 14"_s,
              u"Maria do Carmo Ferreira"_s, u"DESTINO / OBRA"_s, u"Apartamento na Rua do Bocage"_s, u"01"_s,
              u"1200 × 1300 mm"_s, u"900 × 2100 mm"_s, u"412,50 EUR"_s, u"689,90 EUR"_s, u"23,00%"_s, u"1 514,90 EUR"_s,
              u"VALOR SEM IVA"_s, u"1 863,33 EUR"_s, notInvoice,
              u"Xk3P-Processado por programa certificado n.º 2456/AT"_s}) {
            QVERIFY2(text.contains(expected) || text.contains(QString(expected).replace(u' ', u'\u00a0')),
                     qPrintable(expected + u" not in: "_s + text));
        }
        // The spaces are taken out first, so the page number is found whether or not it is set
        // with gaps around the slash.
        QVERIFY(QString(text).remove(u' ').contains(u"1/1"_s));
        // The header line equal to the company name, once its markup is gone, is not repeated.
        QCOMPARE(text.count(u"Caixilharia do Sado, Lda"_s), 1);
        QVERIFY(!text.contains(u"Sem imagem"_s));
        QVERIFY(!text.contains(u"Rascunho"_s));
        // The whole decoded text must equal the report's field, so a code that is readable but
        // altered fails too.
        QCOMPARE(decodedQr(*document, 0), std::optional<QString>(report.value(u"QrCode"_s).toString()));
    }

    // A draft: cancelled mark, no fiscal marks, a skipped entry, missing drawings and dimensions.
    void draftQuote()
    {
        // Just one drawing is passed and it is a good one, so "Sem imagem" has to come from a line
        // that has none.
        const QByteArray pdf = vlRun(buildQuotePdf(input(reportFile(u"draft_report.json"_s), {drawing()})));
        auto document = read(pdf);
        QVERIFY(document);
        const QString text = pageText(*document, 0);
        for (const QString &expected : {u"ANULADO"_s, u"ORC 2026/1038"_s, u"Rascunho"_s, u"02 Janela de batente"_s,
                                        u"Sem imagem"_s, u"1400 × 1200 mm"_s, u"0,00 EUR"_s, notInvoice})
            QVERIFY2(text.contains(expected), qPrintable(expected + u" not in: "_s + text));
        // "800 ×" is searched without a second number, so it catches half a size as well as a
        // whole one.
        for (const QString &absent : {u"ATCUD"_s, u"800 ×"_s, u"VALOR SEM IVA"_s, u"DESTINO"_s, u"Processado"_s})
            QVERIFY2(!text.contains(absent), qPrintable(absent + u" in: "_s + text));
        QCOMPARE(decodedQr(*document, 0), std::nullopt);
    }

    void threePages()
    {
        // Six lines with no drawings; client, taxes and totals stay those of the closed report.
        const QByteArray pdf = vlRun(buildQuotePdf(input(withLines(reportFile(u"closed_report.json"_s), 6))));
        auto document = read(pdf);
        QVERIFY(document);
        QCOMPARE(document->numPages(), 3);
        for (int page = 0; page < 3; ++page) {
            const QString text = pageText(*document, page);
            QVERIFY2(text.contains(u"Caixilharia do Sado, Lda"_s) && text.contains(u"ORC 2026/1036"_s),
                     qPrintable(text));
            QVERIFY2(text.contains(notInvoice), qPrintable(text));
            // With the spaces gone the number has to be the very end of the page's text, as in
            // "2/3" on the second page.
            QVERIFY2(QString(text).remove(u' ').endsWith(QString::number(page + 1) + u"/3"_s), qPrintable(text));
        }
        // The six blocks, none split or lost.
        QString all;
        for (int page = 0; page < 3; ++page)
            all += pageText(*document, page) + u' ';
        for (int line = 1; line <= 6; ++line)
            QVERIFY2(all.contains(u"%1 Janela de correr"_s.arg(line, 2, 10, QChar(u'0'))), qPrintable(all));
    }

    // A block taller than a page is scaled into one page: the build ends and nothing is lost.
    void oversizedBlock()
    {
        // Thirty characters repeated 900 times make a description of 27000 characters, given to
        // both lines.
        const QString longText = QString(u"Caixilho com perfil reforçado "_s).repeated(900);
        // The run gets a limit of 60 seconds, so a layout that never finds room for the block
        // fails here and does not hang the tests.
        const QByteArray pdf =
            vlRun(buildQuotePdf(input(withLines(reportFile(u"closed_report.json"_s), 2, longText))), 60000);
        auto document = read(pdf);
        QVERIFY(document);
        // The client row, each block scaled onto a page of its own, the taxes and totals.
        QCOMPARE(document->numPages(), 4);
        for (int page = 0; page < document->numPages(); ++page)
            QVERIFY(pageText(*document, page).contains(notInvoice));
    }

    // A hostile description of megabytes is read up to a bound, "…" where cut: the quote keeps
    // its few pages, and it is laid out and written away from the window, which goes on
    // answering. Measured in processor time (the interface thread's and the whole program's), so
    // a busy machine neither fails it nor hides a build held on the interface thread.
    void megabytesOfDescription()
    {
        const QString megabytes = FakeHostile::kind(u"words"_s)->text;
        // The run's first PDF adds the faces to the font database, once, on the interface thread.
        vlRun(buildQuotePdf(input(reportFile(u"closed_report.json"_s))));
        // Made before the clocks are read, so the cost of preparing the report is not counted.
        QuotePdfInput hostile = input(withLines(reportFile(u"closed_report.json"_s), 1, megabytes));
        // One clock counts the work of this thread, the other that of the whole program. The
        // differences are taken around the build alone.
        const qint64 interfaceBefore = VlThreadWork::nowMs();
        const qint64 programBefore = VlThreadWork::programNowMs();
        const QByteArray pdf = vlRun(buildQuotePdf(std::move(hostile)), 60000);
        const qint64 interfaceMs = VlThreadWork::nowMs() - interfaceBefore;
        const qint64 programMs = VlThreadWork::programNowMs() - programBefore;
        // This thread may do less than a fifth of the work: of 1000 ms in all, 199 pass and 200 do
        // not. A build held on this thread would bring the two figures close together and fail.
        QVERIFY2(programMs > 0 && interfaceMs * 5 < programMs,
                 qPrintable(u"the window worked %1 ms of the %2 ms the PDF took"_s.arg(interfaceMs).arg(programMs)));
        // Five seconds of processor time, stretched by the factor for sanitizer builds.
        QVERIFY2(programMs < 5000 * vlSanitizerSlowdown, qPrintable(QString::number(programMs)));
        auto document = read(pdf);
        QVERIFY(document);
        QVERIFY2(document->numPages() <= 3, qPrintable(QString::number(document->numPages())));
        QString all;
        for (int page = 0; page < document->numPages(); ++page)
            all += pageText(*document, page);
        // Both are needed: the words show that the description was not dropped altogether, the
        // mark that it was cut.
        QVERIFY(all.contains(u"palavra palavra"_s));
        QVERIFY(all.contains(u"…"_s));
    }

    // An image element naming a local file is dropped before Qt Svg could read it.
    void localImageIgnored()
    {
        // The folder is removed when this object goes, so the picture exists throughout both
        // builds and would be found if the markup were followed.
        QTemporaryDir folder;
        QImage red(40, 40, QImage::Format_RGB32);
        red.fill(Qt::red);
        const QString png = folder.filePath(u"red.png"_s);
        QVERIFY(red.save(png));
        const QString url = QUrl::fromLocalFile(png).toString();
        // Two ways to the file: an image as large as the drawing's view box, reached by
        // xlink:href, and a use element with a plain href to a fragment.
        const QString image = u"<image x=\"0\" y=\"0\" width=\"120\" height=\"100\" xlink:href=\""_s + url +
                              u"\"/><use href=\""_s + url + u"#x\"/>"_s;
        const QJsonObject report = reportFile(u"closed_report.json"_s);
        auto plain = read(vlRun(buildQuotePdf(input(report, {drawing()}))));
        auto withImage = read(vlRun(buildQuotePdf(input(report, {drawing(image)}))));
        std::unique_ptr<Poppler::Page> a(plain->page(0));
        std::unique_ptr<Poppler::Page> b(withImage->page(0));
        // The two pages differ in nothing but the extra elements, so equal pixels mean that
        // neither drew anything. A red picture let through would cover the drawing.
        QCOMPARE(b->renderToImage(72, 72), a->renderToImage(72, 72));
    }

    // A drawing over 512 KiB is not read, and markup that is not XML is no drawing.
    void drawingsNotRendered()
    {
        // The padding is 513 × 1024 = 525312 characters, over the limit of 524288. It sits in a
        // desc element, which draws nothing, so size is the one thing that changes.
        QString huge = drawing(u"<desc>"_s + QString(513 * 1024, u'x') + u"</desc>"_s);
        const QByteArray pdf =
            vlRun(buildQuotePdf(input(reportFile(u"closed_report.json"_s), {huge, u"<svg><rect"_s})));
        auto document = read(pdf);
        QVERIFY(document);
        QCOMPARE(pageText(*document, 0).count(u"Sem imagem"_s), 2);
        // With the padding removed the same drawing is accepted, which shows that its size, and
        // not its markup, was the reason.
        huge.remove(u"<desc>"_s + QString(513 * 1024, u'x') + u"</desc>"_s);
        auto small = read(vlRun(buildQuotePdf(input(reportFile(u"closed_report.json"_s), {huge, huge}))));
        QCOMPARE(pageText(*small, 0).count(u"Sem imagem"_s), 0);
    }

    // An amount the server wrote that does not read as a number refuses the PDF with a text that
    // says why, in the user's language: it is never printed as 0,00.
    void unreadableAmountRefusesThePdf_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("amount");
        // A name with a dot means a member of the first row of that list; a name without one is a
        // field of the report itself.
        const QStringList fields{u"Linhas.Preco"_s,        u"Linhas.Valor_Total"_s, u"Impostos.Taxa"_s,
                                 u"Impostos.Incidencia"_s, u"Impostos.Valor"_s,     u"Valor_Impostos"_s,
                                 u"Valor_Total"_s};
        // Seven fields with four amounts each make 28 rows: a right-to-left mark in front, a stray
        // sign inside, a decimal comma, and a number written as a word.
        for (const QString &field : fields)
            for (const QString &amount : {u"\u200F825.00"_s, u"8?25.00"_s, u"825,00"_s, u"oitocentos"_s})
                QTest::addRow("%s %s", qPrintable(field), qPrintable(amount)) << field << amount;
    }
    void unreadableAmountRefusesThePdf()
    {
        QFETCH(QString, field);
        QFETCH(QString, amount);
        QJsonObject report = reportFile(u"closed_report.json"_s);
        // The unchanged report must build first, so the failure further down can come only from
        // the amount that was put in.
        QVERIFY(failureOf(input(report)).isEmpty());
        const QStringList path = field.split(u'.');
        if (path.size() == 1) {
            report.insert(field, amount);
        } else {
            // toArray and toObject give copies, so the changed row has to be put back into the
            // list and the list back into the report; otherwise the report would stay as it was.
            QJsonArray rows = report.value(path.first()).toArray();
            QJsonObject first = rows.first().toObject();
            first.insert(path.last(), amount);
            rows.replace(0, first);
            report.insert(path.first(), rows);
        }
        // One message is taken from the builder and then shown in each language, so the
        // translation happens at display and the PDF is not built again.
        const QString message = failureOf(input(report));
        vlRun(VlTranslations::load());
        for (const auto &[language, start] : {std::pair{u"pt-PT"_s, u"O documento traz «"_s},
                                              {u"en"_s, u"The document has “"_s},
                                              {u"de"_s, u"Das Dokument enthält „"_s}}) {
            PosLocaleController::useConfiguredCode(language);
            const QString shown = VelmoraErrorText::forDisplay(VlFormatException(message));
            // Looks for the last four characters of the amount, "5.00", "5,00" or "ntos", so the
            // check does not depend on how the mark or the stray sign at the front is shown.
            QVERIFY2(shown.startsWith(start) && shown.contains(amount.right(4)), qPrintable(language + u": "_s + shown));
        }
        // The configured language belongs to the process and would otherwise stay German for the
        // tests that follow.
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        QTest::newRow("QR beyond version 40") << u"qr"_s << QuotePdf::qrFailure;
        QTest::newRow("missing font") << u"font"_s << QuotePdf::fontFailure;
        QTest::newRow("lines not a list")
            << u"lines"_s << u"O relatório do orçamento não tem uma lista de linhas válida."_s;
        // The ATCUD is changed in its own field alone, so it no longer agrees with the one in the
        // QR text.
        QTest::newRow("fiscal disagreement")
            << u"atcud"_s << u"O ATCUD não corresponde ao QR Code oficial do documento."_s;
    }

    void failures()
    {
        QFETCH(QString, change);
        QFETCH(QString, message);
        QJsonObject report = reportFile(u"closed_report.json"_s);
        QuotePdfInput in = input(report, {drawing()});
        // The text repeats four characters 700 times, 2800 in all, while a version 40 code at
        // level M holds 2331 bytes.
        if (change == "qr"_L1) {
            // A unique document long enough that no QR version holds the text at level M.
            const QString unique = QString(u"ORC-"_s).repeated(700);
            in.quoteReport.insert(u"Documento_Unico"_s, unique);
            // The document number is changed in the QR text as well as in its field. If the two
            // differed, the build could stop at the disagreement and never get as far as drawing
            // the code.
            in.quoteReport.insert(u"QrCode"_s,
                                  report.value(u"QrCode"_s).toString().replace(u"G:ORC 2026/1036"_s, u"G:"_s + unique));
        } else if (change == "font"_L1) {
            // Empty bytes are what resource() gives for a font it cannot read.
            in.mediumFont.clear();
        } else if (change == "lines"_L1) {
            // A text where a list is expected.
            in.quoteReport.insert(u"Linhas"_s, u"<Linhas/>"_s);
        } else {
            in.quoteReport.insert(u"ATCUD"_s, u"JFR7KX2M-1"_s);
        }
        // The whole message is compared. A build that succeeded would give an empty text and fail
        // here too.
        QCOMPARE(failureOf(in), message);
    }
};

QTEST_MAIN(TestQuotePdf)
#include "tst_quote_pdf.moc"
