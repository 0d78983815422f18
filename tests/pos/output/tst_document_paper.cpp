// The invoice as a document: its text rules, its sections (golden text per receipt case),
// the PDF read back with poppler (page, text, QR code decoded with zxing-cpp) and the paper.
#include "fake_receipt_printer.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "paper_lines.h"
#include "pos/core/invoice/pos_invoice_amount.h"
#include "pos/core/invoice/pos_invoice_labels.h"
#include "pos/core/pos_errors.h"
#include "pos/output/pos_document_sections.h"
#include "pos/output/pos_document_text.h"
#include "pos/output/pos_invoice_pdf.h"
#include "pos/output/pos_invoice_portugal_text_formatter.h"
#include "pos/output/thermal_invoice_ticket.h"
#include "pos/output/ui/pos_document_paper.h"
#include "receipt_case.h"
#include "shipped_assets.h"
#include "test_helpers.h"

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>
#include <poppler-qt6.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>
#include <memory>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(PosInvoicePdfPaperSize)
Q_DECLARE_METATYPE(PosDocumentLanguage)

namespace {

using T = PosDocumentText;

struct ReadBack
{
    std::unique_ptr<Poppler::Document> document;
    std::unique_ptr<Poppler::Page> page;
    QString text;
};

ReadBack readBack(const QByteArray &pdf)
{
    ReadBack r;
    r.document = Poppler::Document::loadFromData(pdf);
    if (!r.document || r.document->numPages() != 1)
        return r;
    r.page = r.document->page(0);
    // Lines wrapped on the narrow roll read as one.
    r.text = r.page->text(QRectF()).simplified();
    return r;
}

QByteArray pdfOf(const PosInvoice &invoice, PosInvoicePdfPaperSize paper,
                 PosDocumentLanguage language = PosDocumentLanguage::none)
{
    return vlRun(PosInvoicePdf::_buildPosInvoicePdf(invoice, paper, language));
}

// The text of the QR code on the page rendered at 300 dpi, or nothing.
std::optional<QString> decodedQr(Poppler::Page *page)
{
    const QImage picture = page->renderToImage(300, 300).convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(picture.constBits(), picture.width(), picture.height(), ZXing::ImageFormat::Lum,
                                int(picture.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid())
        return std::nullopt;
    return QString::fromStdString(result.text());
}

// The paper as the screen draws it, written into a PDF at the screen's resolution, so that its
// words and their places read back like the PDF's.
QByteArray paperAsPdf(PosDocumentPaper &paper)
{
    paper.setGraphicsEffect(nullptr); // drawn as a picture, its words would not read back
    paper.resize(paper.sizeHint());
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    const int dpi = paper.logicalDpiX();
    writer.setResolution(dpi);
    writer.setPageSize(
        QPageSize(QSizeF(paper.size()) * 72.0 / dpi, QPageSize::Point, QString(), QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    paper.render(&painter);
    painter.end();
    return buffer.data();
}

// Where a text's words stand on a page: each word a whole word of its own, in order.
std::optional<QList<QRectF>> wordsOf(Poppler::Page *page, const QString &text)
{
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    const auto boxes = page->textList();
    for (size_t first = 0; first + words.size() <= boxes.size(); ++first) {
        QList<QRectF> found;
        for (qsizetype i = 0; i < words.size() && boxes.at(first + i)->text() == words.at(i); ++i)
            found.append(boxes.at(first + i)->boundingBox());
        if (found.size() == words.size())
            return found;
    }
    return std::nullopt;
}

// A word as the paper prints it, without the punctuation around it ("(IVA)", "Statut:").
QString bareWord(const QString &token)
{
    static const QRegularExpression around(u"^[^\\p{L}\\p{N}]+|[^\\p{L}\\p{N}.]+$"_s,
                                           QRegularExpression::UseUnicodePropertiesOption);
    return QString(token).remove(around);
}

// The words a paper prints of the labels in the language (with the Portuguese beside them) and
// of the invoice's own texts.
QSet<QString> wordsOf(const PosInvoice &invoice, PosDocumentLanguage language)
{
    const PosInvoiceLabels labels(language);
    QStringList texts{labels.date(),
                      labels.customerSection(),
                      labels.itemsSection(),
                      labels.taxSummarySection(),
                      labels.price(),
                      labels.vat(),
                      labels.amount(),
                      labels.rate(),
                      labels.taxable(),
                      labels.subtotal(),
                      labels.taxes(),
                      labels.total(),
                      labels.paymentSection(),
                      labels.paymentMethod(),
                      labels.paidAmount(),
                      labels.change(),
                      labels.paymentStatus(),
                      labels.thermalTotal(),
                      labels.paymentStatusValue(u"Totalmente pago"_s),
                      labels.paymentStatusValue(u"Pagamento parcial"_s),
                      labels.documentTitle(invoice.title),
                      invoice.customer.name};
    for (const QString &key : {u"invoiceQty"_s, u"invoiceLaw"_s, u"invoiceTotalEur"_s})
        texts.append(labels.invoice(key).value_or(QString()));
    for (const PosInvoiceItem &item : invoice.items)
        texts << item.description << item.details;
    // The payment methods as the paper names them, with their translation.
    if (invoice.payment) {
        texts.append(labels.paymentMethodName(invoice.payment->method));
        for (const PosInvoicePaymentPart &part : invoice.payment->parts)
            texts.append(labels.paymentMethodName(part.methodLabel));
    }
    QSet<QString> words;
    for (const QString &text : std::as_const(texts))
        for (const QString &word : text.split(u' ', Qt::SkipEmptyParts))
            if (const QString bare = bareWord(word); !bare.isEmpty())
                words.insert(bare);
    return words;
}

// The words the lines cut: a line ending in the start of a word whose rest begins the next line
// ("Montant pay" / "é"), or a word printed only in part ("Bemessungsgr"). An abbreviation ends
// in a full stop and is not a cut.
QStringList cutWords(const QStringList &lines, const QSet<QString> &words)
{
    QStringList cuts;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringList tokens = lines.at(i).split(u' ', Qt::SkipEmptyParts);
        const QStringList next = i + 1 < lines.size() ? lines.at(i + 1).split(u' ', Qt::SkipEmptyParts) : QStringList();
        for (const QString &token : tokens) {
            const QString bare = bareWord(token);
            if (bare.isEmpty() || words.contains(bare) || bare.endsWith(u'.'))
                continue;
            if (!next.isEmpty() && words.contains(bare + bareWord(next.constFirst()))) {
                cuts.append(bare + u'|' + bareWord(next.constFirst()));
                continue;
            }
            for (const QString &word : words) {
                if (bare.size() >= 3 && word.size() > bare.size() && word.startsWith(bare)) {
                    cuts.append(bare + u'|');
                    break;
                }
            }
        }
    }
    return cuts;
}

PosInvoice withItems(PosInvoice invoice, int count)
{
    const PosInvoiceItem item = invoice.items.value(0);
    invoice.items.clear();
    for (int i = 0; i < count; ++i)
        invoice.items.append(item);
    return invoice;
}

} // namespace

class TestDocumentPaper : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(u"pt_PT"_s));
        // The paper's second language reads the catalogue's words of its labels' meanings; the
        // program speaks Portuguese.
        vlLoadShippedTranslations();
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
    }

    void textRules_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");

        QTest::newRow("money, point decimal") << u"money"_s << u"10.5"_s << u"10,50"_s;
        QTest::newRow("money, grouped with comma") << u"money"_s << u"1.234,5"_s << u"1234,50"_s;
        QTest::newRow("money, empty") << u"money"_s << u""_s << u"0,00"_s;
        QTest::newRow("money, lone point is decimal") << u"money"_s << u"1.234"_s << u"1,23"_s;
        QTest::newRow("money, blanks inside") << u"money"_s << u"1 000"_s << u"1000,00"_s;
        // What does not read as an amount is never printed as 0,00: the paper is refused.
        QTest::newRow("money, letters") << u"money"_s << u"abc"_s << u"(refused)"_s;
        QTest::newRow("money, a direction mark") << u"money"_s << u"\u200F8,30"_s << u"(refused)"_s;
        QTest::newRow("money, a mark for a blank") << u"money"_s << u"12?345,67"_s << u"(refused)"_s;
        QTest::newRow("money, a narrow no-break space") << u"money"_s << u"12\u202F345,67"_s << u"12345,67"_s;
        QTest::newRow("money, half away from zero") << u"money"_s << u"-2,345"_s << u"-2,35"_s;
        QTest::newRow("rate") << u"rate"_s << u"23"_s << u"23,00%"_s;
        QTest::newRow("rate, blank") << u"rate"_s << u"  "_s << u""_s;
        QTest::newRow("rate, with its sign") << u"rate"_s << u"23%"_s << u"23,00%"_s;
        QTest::newRow("rate, letters") << u"rate"_s << u"IVA"_s << u"(refused)"_s;
        QTest::newRow("clean, wrapped in signs") << u"clean"_s << u" ,;Sem canela; , "_s << u"Sem canela"_s;
        QTest::newRow("clean, only signs") << u"clean"_s << u" -- . ;—,"_s << u""_s;
        QTest::newRow("prefix, nine digits") << u"prefix"_s << u"123456789"_s << u"PT 123456789"_s;
        QTest::newRow("prefix, already PT") << u"prefix"_s << u"PT 123"_s << u"PT 123"_s;
        QTest::newRow("prefix, lower case pt") << u"prefix"_s << u" pt 123 "_s << u"pt 123"_s;
        QTest::newRow("prefix, foreign number keeps its country")
            << u"prefix"_s << u"ESB12345678"_s << u"ESB12345678"_s;
        QTest::newRow("atcud, bare") << u"atcud"_s << u" JJ3K-1 "_s << u"ATCUD: JJ3K-1"_s;
        QTest::newRow("atcud, already named") << u"atcud"_s << u"atcud:JJ3K-1"_s << u"atcud:JJ3K-1"_s;
        QTest::newRow("title, simplified") << u"title"_s << u"FATURA SIMPLIFICADA"_s << u"Fatura Simplificada"_s;
        QTest::newRow("title, words") << u"title"_s << u"talao  de entrega"_s << u"Talao De Entrega"_s;
        QTest::newRow("title, counter return") << u"title"_s << u"DEVOLUCAO BALCAO"_s << u"Devolucao Balcao"_s;
    }

    void textRules()
    {
        QFETCH(QString, rule);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QString actual;
        const auto refusedOr = [](const std::function<QString()> &read) {
            try {
                return read();
            } catch (const PosException &) {
                return u"(refused)"_s;
            }
        };
        if (rule == u"money")
            actual = refusedOr([&] { return T::_money(input); });
        else if (rule == u"rate")
            actual = refusedOr([&] { return T::_rate(input); });
        else if (rule == u"clean")
            actual = T::_cleanDetail(input);
        else if (rule == u"prefix")
            actual = T::_countryPrefix(input);
        else if (rule == u"atcud")
            actual = T::_atcud(input);
        else if (rule == u"title") {
            PosInvoice invoice;
            invoice.title = input;
            actual = T::_documentTitle(invoice);
        }
        QCOMPARE(actual, expected);
    }

    void pdfFileName_data()
    {
        QTest::addColumn<QString>("uniqueId");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");

        QTest::newRow("unique id wins") << u"FS A/123"_s << u"77"_s << u"FATURA"_s << u"pos_FS_A_123.pdf"_s;
        QTest::newRow("number") << u" "_s << u" 2026/9 "_s << u"FATURA"_s << u"pos_2026_9.pdf"_s;
        QTest::newRow("the invoice's own title")
            << u""_s << u""_s << u"FATURA SIMPLIFICADA"_s << u"pos_FATURA_SIMPLIFICADA.pdf"_s;
        QTest::newRow("delivery note title")
            << u""_s << u""_s << u"TALAO DE ENTREGA"_s << u"pos_TALAO_DE_ENTREGA.pdf"_s;
        QTest::newRow("signs only") << u"/ * ?"_s << u""_s << u"FATURA"_s << u"pos_documento.pdf"_s;
        QTest::newRow("accents and underscores") << u"__Fatura nº_5__"_s << u""_s << u""_s << u"pos_Fatura_n_5.pdf"_s;
    }

    void pdfFileName()
    {
        QFETCH(QString, uniqueId);
        QFETCH(QString, number);
        QFETCH(QString, title);
        QFETCH(QString, expected);
        PosInvoice invoice;
        invoice.uniqueId = uniqueId;
        if (!number.isEmpty())
            invoice.number = number;
        invoice.title = title;
        QCOMPARE(T::_pdfFileName(invoice), expected);
    }

    void documentNumberAndHeader()
    {
        PosInvoice invoice;
        invoice.number = u" 42 "_s;
        QCOMPARE(T::_documentNumber(invoice), u"42"_s);
        invoice.uniqueId = u"FS A/42"_s;
        QCOMPARE(T::_documentNumber(invoice), u"FS A/42"_s);
        QCOMPARE(T::_companyHeaderLines(invoice), QStringList{u"Empresa"_s});
        invoice.company.name = u" Loja "_s;
        invoice.company.nif = u"501234567"_s;
        QCOMPARE(T::_companyHeaderLines(invoice), invoice.company.displayHeaderLines());
    }

    // The whole layout of each receipt case as text, beside the receipt's own golden file.
    void sections_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name : {"simplified_invoice", "bilingual_en", "delivery_note", "edge_cases", "emitter_code",
                                 "credit_note", "table_preview"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void sections()
    {
        QFETCH(QString, name);
        const ReceiptCase::Case c = ReceiptCase::load(name);
        QString text = PosDocumentSections::toText(PosDocumentSections::build(c.invoice, c.language));
        // The brand line is a build setting.
        if (const QString brand = PosInvoicePortugalTextFormatter::brandLine(); !brand.isEmpty())
            text.replace(u"tiny ^ "_s + brand + u'\n', u"tiny ^ @BRAND@\n"_s);
        const QByteArray actual = text.toUtf8();
        QVERIFY(ReceiptCase::matchesGolden(
            ReceiptCase::dataPath(u"receipts/"_s + name + u".document.expected.txt"_s), actual, actual,
            ReceiptCase::readFile(ReceiptCase::dataPath(u"receipts/"_s + name + u".document.expected.txt"_s))));
    }

    // Portuguese as the second language repeats nothing.
    void portugueseSecondLanguageRepeatsNoLabel()
    {
        const PosInvoice invoice = ReceiptCase::load(u"simplified_invoice"_s).invoice;
        QCOMPARE(PosDocumentSections::toText(PosDocumentSections::build(invoice, PosDocumentLanguage::ptPt)),
                 PosDocumentSections::toText(PosDocumentSections::build(invoice, PosDocumentLanguage::none)));
    }

    void pdfPage_data()
    {
        QTest::addColumn<PosInvoicePdfPaperSize>("paper");
        QTest::addColumn<double>("width");
        QTest::newRow("58 mm") << PosInvoicePdfPaperSize::mm58 << 164.409;
        QTest::newRow("80 mm") << PosInvoicePdfPaperSize::mm80 << 226.771;
    }

    // The roll width to the hundredth, a height that follows the items, and the content
    // ending at the bottom margin: nothing cut, no blank tail.
    void pdfPage()
    {
        QFETCH(PosInvoicePdfPaperSize, paper);
        QFETCH(double, width);
        QCOMPARE(posInvoicePdfPageFormat(paper).margins, QMarginsF(0, 0, 0, 0));
        const PosInvoice invoice = ReceiptCase::load(u"simplified_invoice"_s).invoice;
        const ReadBack few = readBack(pdfOf(withItems(invoice, 2), paper));
        const ReadBack many = readBack(pdfOf(withItems(invoice, 12), paper));
        QVERIFY(few.page && many.page);
        QVERIFY2(qAbs(few.page->pageSizeF().width() - width) < 0.01,
                 qPrintable(QString::number(few.page->pageSizeF().width())));
        QVERIFY(qAbs(many.page->pageSizeF().width() - width) < 0.01);
        QVERIFY(many.page->pageSizeF().height() > few.page->pageSizeF().height() + 10 * 20);

        for (const ReadBack *r : {&few, &many}) {
            const auto boxes = r->page->textList();
            QVERIFY(!boxes.empty());
            double top = 1e9, bottom = 0, left = 1e9, right = 0;
            for (const auto &box : boxes) {
                top = std::min(top, box->boundingBox().top());
                bottom = std::max(bottom, box->boundingBox().bottom());
                left = std::min(left, box->boundingBox().left());
                right = std::max(right, box->boundingBox().right());
            }
            const double side = paper == PosInvoicePdfPaperSize::mm58 ? 10 : 14;
            const double height = r->page->pageSizeF().height();
            QVERIFY2(top >= 14 - 0.5 && top < 14 + 4, qPrintable(QString::number(top)));
            QVERIFY2(bottom <= height - 14 + 0.5 && bottom > height - 14 - 4,
                     qPrintable(u"%1 of %2"_s.arg(bottom).arg(height)));
            QVERIFY2(left >= side - 0.5 && right <= width - side + 0.5, qPrintable(u"%1 %2"_s.arg(left).arg(right)));
        }
    }

    void pdfContent_data()
    {
        QTest::addColumn<PosInvoicePdfPaperSize>("paper");
        QTest::newRow("58 mm") << PosInvoicePdfPaperSize::mm58;
        QTest::newRow("80 mm") << PosInvoicePdfPaperSize::mm80;
    }

    // What the customer keeps reads back as issued: total, ATCUD, certification, tax
    // numbers, and a QR code that decodes to the server's data byte for byte.
    void pdfContent()
    {
        QFETCH(PosInvoicePdfPaperSize, paper);
        const PosInvoice invoice = ReceiptCase::load(u"simplified_invoice"_s).invoice;
        const ReadBack r = readBack(pdfOf(invoice, paper));
        QVERIFY(r.page);
        for (const QString &expected : {u"8,30"_s, u"ATCUD: JJ3K7N2P-123"_s, u"Processado por programa"_s,
                                        u"NIF: PT 999999990"_s, u"Documento: FS 2026A/123"_s, u"Fatura Simplificada"_s,
                                        u"2026-03-05"_s, u"Obrigado pela sua visita"_s, u"RESUMO DE IMPOSTOS"_s})
            QVERIFY2(r.text.contains(expected), qPrintable(expected + u" not in:\n"_s + r.text));
        QVERIFY(!r.text.contains(u'€'));
        QCOMPARE(decodedQr(r.page.get()), invoice.qrData);
    }

    void pdfDeliveryNote()
    {
        const PosInvoice invoice = ReceiptCase::load(u"delivery_note"_s).invoice;
        const ReadBack r = readBack(pdfOf(invoice, PosInvoicePdfPaperSize::mm80));
        QVERIFY(r.page);
        QVERIFY(r.text.contains(u"Qtd.: 24,00"_s));
        for (const QString &absent : {u"RESUMO DE IMPOSTOS"_s, u"TOTAL EUR"_s, u"PAGAMENTO"_s, u"28,80"_s, u"Lei"_s})
            QVERIFY2(!r.text.contains(absent), qPrintable(absent));
    }

    // A second language adds its labels after the Portuguese ones; a long total label stays
    // on one line.
    void pdfSecondLanguage()
    {
        const PosInvoice invoice = ReceiptCase::load(u"simplified_invoice"_s).invoice;
        const PosInvoiceLabels labels(PosDocumentLanguage::enGb);
        const ReadBack r = readBack(pdfOf(invoice, PosInvoicePdfPaperSize::mm58, PosDocumentLanguage::enGb));
        QVERIFY(r.page);
        QVERIFY(labels.customerSection().contains(u" / "_s));
        for (const QString &label : {labels.customerSection(), labels.paidAmount()})
            QVERIFY2(r.text.contains(label), qPrintable(label + u" not in:\n"_s + r.text));
        const auto boxes = r.page->textList();
        const QString total = labels.total();
        const QString first = total.section(u' ', 0, 0);
        const QString last = total.section(u' ', -1);
        double firstY = -1, lastY = -1;
        for (const auto &box : boxes) {
            if (box->text() == first && firstY < 0)
                firstY = box->boundingBox().center().y();
            if (box->text() == last && firstY >= 0 && lastY < 0)
                lastY = box->boundingBox().center().y();
        }
        QVERIFY2(firstY >= 0 && qAbs(firstY - lastY) < 1, qPrintable(total));
    }

    // A label and its value share a line only when both fit whole, else the value goes under the
    // label: on the 58 mm roll a second language's payment status does not fit beside its label,
    // and every word of both reads back whole, the value below the label. The paper on screen
    // keeps the same rule.
    void labelsAreNeverCut_data()
    {
        QTest::addColumn<PosDocumentLanguage>("language");
        QTest::newRow("en") << PosDocumentLanguage::enGb;
        QTest::newRow("es") << PosDocumentLanguage::esEs;
        QTest::newRow("de") << PosDocumentLanguage::deDe;
        QTest::newRow("it") << PosDocumentLanguage::itIt;
        QTest::newRow("fr") << PosDocumentLanguage::frFr;
    }
    void labelsAreNeverCut()
    {
        QFETCH(PosDocumentLanguage, language);
        PosInvoice invoice = ReceiptCase::load(u"simplified_invoice"_s).invoice;
        QVERIFY(invoice.payment);
        invoice.payment->status = u"Pagamento parcial"_s;
        const PosInvoiceLabels labels(language);
        const QString label = labels.paymentStatus();
        const QString value = labels.paymentStatusValue(invoice.payment->status);
        QVERIFY(value.contains(u" / "_s));

        PosDocumentPaper paper(invoice, true, language);
        for (const QByteArray &pdf : {pdfOf(invoice, PosInvoicePdfPaperSize::mm58, language), paperAsPdf(paper)}) {
            const ReadBack r = readBack(pdf);
            QVERIFY(r.page);
            const auto labelWords = wordsOf(r.page.get(), label);
            const auto valueWords = wordsOf(r.page.get(), value);
            QVERIFY2(labelWords && valueWords, qPrintable(r.text));
            double labelBottom = 0;
            for (const QRectF &word : *labelWords)
                labelBottom = std::max(labelBottom, word.bottom());
            for (const QRectF &word : *valueWords) {
                QVERIFY2(word.center().y() > labelBottom, qPrintable(value));
                QVERIFY(word.right() <= r.page->pageSizeF().width());
            }
        }
    }

    // Paper wraps at word boundaries in every column of every form and width, with a second
    // language beside the Portuguese: a word is never cut in two ("Montant pay" / "é") nor
    // printed in part, and no line runs past the paper.
    void wordsStayWhole_data()
    {
        QTest::addColumn<PosDocumentLanguage>("language");
        QTest::addColumn<QString>("paper");
        const QStringList papers{u"32-column text"_s, u"58 mm ticket"_s, u"80 mm ticket"_s, u"58 mm PDF"_s,
                                 u"80 mm PDF"_s,      u"58 mm screen"_s, u"80 mm screen"_s};
        for (const auto &[name, language] : {std::pair{"fr", PosDocumentLanguage::frFr},
                                             {"it", PosDocumentLanguage::itIt},
                                             {"de", PosDocumentLanguage::deDe}})
            for (const QString &paper : papers)
                QTest::newRow(qPrintable(QString::fromLatin1(name) + u", "_s + paper)) << language << paper;
    }
    void wordsStayWhole()
    {
        QFETCH(PosDocumentLanguage, language);
        QFETCH(QString, paper);
        PosInvoice invoice = ReceiptCase::load(u"bilingual_en"_s).invoice;
        QVERIFY(invoice.payment);
        // Paid in two parts, one of them too long for its column, and not in full.
        invoice.payment->typeCode = u"X"_s;
        invoice.payment->method = u"Multiplos"_s;
        invoice.payment->paidAmount = u"8,00"_s;
        invoice.payment->status = u"Pagamento parcial"_s;
        invoice.payment->parts = {{u"M"_s, u"Cartao debito"_s, u"3,00"_s},
                                  {u"T"_s, u"Transferencia bancaria imediata SEPA"_s, u"5,00"_s}};
        invoice.items[1].details = u"Sem canela, bem tostado e servido com natas batidas à parte"_s;

        QStringList lines;
        int width = 0; // characters across, for the papers printed in characters
        const auto ticket = [&](PrinterPaperSize size, int dots) {
            return FakeReceiptPrinter::renderText(ThermalInvoiceTicket::buildInvoice(invoice, size, language), dots)
                .split(u'\n');
        };
        if (paper == u"32-column text"_s) {
            lines = PosInvoicePortugalTextFormatter::format(invoice, language);
            width = PosInvoicePortugalTextFormatter::width;
        } else if (paper == u"58 mm ticket"_s) {
            lines = ticket(PrinterPaperSize::mm58, 384);
            width = 384 / 9;
        } else if (paper == u"80 mm ticket"_s) {
            lines = ticket(PrinterPaperSize::mm80, 576);
            width = 576 / 9;
        } else if (paper.endsWith(u"PDF"_s)) {
            lines = PaperLines::ofPdf(
                pdfOf(invoice, paper.startsWith(u"58"_s) ? PosInvoicePdfPaperSize::mm58 : PosInvoicePdfPaperSize::mm80,
                      language));
        } else {
            PosDocumentPaper shown(invoice, paper.startsWith(u"58"_s), language);
            lines = PaperLines::ofPdf(paperAsPdf(shown));
        }
        QVERIFY2(lines.size() > 20, qPrintable(lines.join(u'\n')));
        const QString printed = lines.join(u'\n');
        const QSet<QString> words = wordsOf(invoice, language);
        const QStringList cuts = cutWords(lines, words);
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(u", "_s) + u" in\n"_s + printed));
        // Each word of the payment's labels in the second language is printed whole somewhere.
        const PosInvoiceLabels labels(language);
        for (const QString &label : {labels.paidAmount(), labels.paymentStatusValue(invoice.payment->status)})
            for (const QString &word : label.split(u' ', Qt::SkipEmptyParts))
                QVERIFY2(printed.contains(word), qPrintable(word + u" in\n"_s + printed));
        for (const QString &line : std::as_const(lines))
            QVERIFY2(width == 0 || line.startsWith(u"[QR "_s) || line.size() <= width, qPrintable(line));
    }

    // A document long in its own right is paged: no page taller than a PDF viewer shows (200
    // inches), each page that ends among the lines of goods carries their sum so far to the next,
    // which starts from it under the lines' heading; from the lines of every page a reader comes to
    // the total.
    void longDocumentIsPaged_data() { pdfContent_data(); }
    void longDocumentIsPaged()
    {
        QFETCH(PosInvoicePdfPaperSize, paper);
        PosInvoice invoice = withItems(ReceiptCase::load(u"simplified_invoice"_s).invoice, 900);
        // 900 x 2,80 = 2520,00.
        invoice.total = u"2520,00"_s;
        invoice.netSubtotal = u"2230,09"_s;
        invoice.taxes = u"289,91"_s;
        invoice.taxRows = {{u"13"_s, {}, u"2230,09"_s, u"289,91"_s}};
        invoice.payment.reset();
        const auto document = Poppler::Document::loadFromData(pdfOf(invoice, paper));
        QVERIFY(document && document->numPages() >= 2);
        mpq_class lines = 0;
        QString carried;
        int items = 0;
        for (int i = 0; i < document->numPages(); ++i) {
            const auto page = document->page(i);
            QVERIFY2(page->pageSizeF().height() <= 14400, qPrintable(QString::number(page->pageSizeF().height())));
            QStringList text = page->text(QRectF()).split(u'\n', Qt::SkipEmptyParts);
            for (QString &line : text)
                line = line.simplified();
            const bool last = i + 1 == document->numPages();
            if (i > 0) {
                // Carried from the page before, then the lines' heading again.
                const qsizetype from = text.indexOf(u"Transporte "_s + carried);
                QVERIFY2(from >= 0 && text.value(from + 1).startsWith(u"Qtd."_s),
                         qPrintable(text.mid(0, 4).join(u'|')));
            }
            for (const QString &line : text) {
                // An item row: quantity, price, rate and the line's total.
                const QStringList cells = line.split(u' ');
                if (cells.size() == 4 && cells.at(2).endsWith(u'%')) {
                    lines += PosInvoiceAmount::read(cells.at(3));
                    ++items;
                }
            }
            if (!last) {
                carried = PosInvoiceAmount::format(lines);
                QVERIFY2(text.contains(u"A transportar "_s + carried),
                         qPrintable(text.mid(text.size() - 3).join(u'|')));
            }
        }
        QCOMPARE(items, 900);
        QCOMPARE(PosInvoiceAmount::format(lines), u"2520,00"_s);
        // With a second language, the carried sums are labelled in both, as every label is.
        const auto french = Poppler::Document::loadFromData(pdfOf(invoice, paper, PosDocumentLanguage::frFr));
        QVERIFY(french && french->numPages() >= 2);
        const QString first = french->page(0)->text(QRectF()).simplified();
        const QString second = french->page(1)->text(QRectF()).simplified();
        QVERIFY2(first.contains(u"A transportar / À reporter "_s), qPrintable(first.right(200)));
        QVERIFY2(second.contains(u"Transporte / Report "_s), qPrintable(second.left(200)));
    }

    // A document with an amount that does not read as one is not drawn: the paper says why, in
    // the user's language, and prints no figure.
    void paperOfAnUnreadableAmountSaysWhy()
    {
        PosInvoice invoice = ReceiptCase::load(u"simplified_invoice"_s).invoice;
        invoice.items[1].total = u"3\u200F,90"_s;
        PosDocumentPaper paper(invoice, true, PosDocumentLanguage::none);
        QVERIFY(paper.blocks().isEmpty());
        QVERIFY2(paper.refusal().startsWith(u"O documento traz «"_s), qPrintable(paper.refusal()));
        const QString printed = PaperLines::ofPdf(paperAsPdf(paper)).join(u' ');
        QVERIFY2(printed.contains(u"O documento traz"_s) && !printed.contains(u"0,00"_s) &&
                     !printed.contains(u"8,30"_s),
                 qPrintable(printed));
        QVERIFY(paper.height() < 400);
    }

    // The paper holds the same sections and grows with the items; the wide paper draws its
    // text a little larger.
    void paper()
    {
        const PosInvoice invoice = ReceiptCase::load(u"simplified_invoice"_s).invoice;
        PosDocumentPaper few(withItems(invoice, 2), true, PosDocumentLanguage::none);
        PosDocumentPaper many(withItems(invoice, 12), true, PosDocumentLanguage::none);
        QCOMPARE(few.width(), 338);
        QVERIFY(many.height() > few.height() + 10 * 20);
        QCOMPARE(few.blocks(), PosDocumentSections::build(withItems(invoice, 2), PosDocumentLanguage::none));
        const int narrowHeight = few.height();
        few.setDocument(false, PosDocumentLanguage::enGb);
        QVERIFY(few.height() > narrowHeight);
        const QImage picture = few.grab().toImage();
        QCOMPARE(picture.pixelColor(few.width() / 2, 3), QColor(Qt::white));
        int dark = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x)
                dark += qGray(picture.pixel(x, y)) < 60 ? 1 : 0;
        }
        QVERIFY(dark > 1000);
    }
};

QTEST_MAIN(TestDocumentPaper)
#include "tst_document_paper.moc"
