// The paper adds up after a discount: a sale discounted at the payment page, closed through the
// real close flow on the stateful fake back-office, printed on every form of paper (32-column
// receipt text, 58 and 80 mm tickets, the PDF read back with poppler), as the close shows it and
// as the sales history rebuilds it. Each reads gross - discounts = subtotal,
// subtotal + VAT = total, and its VAT rows add up to its subtotal and its VAT.
#include "close_fixture.h"
#include "fake_receipt_printer.h"

#include "pos/core/invoice/pos_history_invoice.h"
#include "pos/core/invoice/pos_invoice_amount.h"
#include "pos/output/pos_invoice_pdf.h"
#include "pos/output/pos_invoice_portugal_text_formatter.h"
#include "pos/output/thermal_invoice_ticket.h"
#include "pos/screens/pos_history_model.h"

#include <poppler-qt6.h>

#include <QRegularExpression>
#include <QtTest>
#include <algorithm>
#include <map>
#include <memory>

using namespace Qt::StringLiterals;
using namespace CloseTest;

namespace {

// The sums a paper shows, in cents; a label the paper does not show stays empty.
struct Figures
{
    std::optional<qint64> gross;
    std::optional<qint64> discounts;
    std::optional<qint64> subtotal;
    std::optional<qint64> vat;
    std::optional<qint64> total;
    QList<QPair<qint64, qint64>> vatRows; // taxable base, VAT
};

const QRegularExpression &moneyPattern()
{
    static const QRegularExpression pattern(u"-?\\d{1,3}(?:[ \\x{00A0}.]\\d{3})*,\\d\\d(?!\\d)"_s);
    return pattern;
}

qint64 centsOf(QString text)
{
    text.remove(u' ').remove(QChar(0x00A0)).remove(u'.').replace(u',', u'.');
    return qRound64(text.toDouble() * 100);
}

// Every amount on a line, left to right, with where it starts.
QList<QPair<qsizetype, qint64>> amountsOf(const QString &line)
{
    QList<QPair<qsizetype, qint64>> out;
    auto it = moneyPattern().globalMatch(line);
    while (it.hasNext()) {
        const auto match = it.next();
        out.append({match.capturedStart(), centsOf(match.captured())});
    }
    return out;
}

std::optional<qint64> lastAmount(const QString &line)
{
    const auto amounts = amountsOf(line);
    return amounts.isEmpty() ? std::nullopt : std::optional<qint64>(amounts.last().second);
}

// Reads the totals and the VAT table of a paper given as lines of text. The VAT table's columns
// are told apart by the header over them ("Incid." or "Incidência", "Taxa", "IVA"), in whatever order the form puts
// them; its rows are the lines under it that carry one amount per column.
Figures figuresOf(const QStringList &lines)
{
    Figures f;
    QList<QString> columns; // "base", "rate", "vat", in the header's order
    bool inTable = false;
    for (const QString &raw : lines) {
        const QString line = raw.simplified();
        if (line.contains(u"Incid"_s)) {
            columns.clear();
            static const QRegularExpression word(u"Incid\\S*|Taxa|IVA"_s);
            auto it = word.globalMatch(line);
            while (it.hasNext()) {
                const QString w = it.next().captured();
                columns.append(w.startsWith(u"Incid"_s) ? u"base"_s : w == u"Taxa"_s ? u"rate"_s : u"vat"_s);
            }
            inTable = true;
            continue;
        }
        const auto amounts = amountsOf(line);
        if (inTable && !columns.isEmpty() && amounts.size() == columns.size() && !line.contains(u"Total"_s) &&
            !line.startsWith(u"IVA"_s) && !line.startsWith(u"Sub"_s)) {
            f.vatRows.append(
                {amounts.at(columns.indexOf(u"base"_s)).second, amounts.at(columns.indexOf(u"vat"_s)).second});
            continue;
        }
        if (amounts.isEmpty())
            continue;
        inTable = inTable && !f.vatRows.isEmpty() ? false : inTable;
        if (line.startsWith(u"Total bruto"_s))
            f.gross = lastAmount(line);
        else if (line.startsWith(u"Descontos"_s))
            f.discounts = lastAmount(line);
        else if (line.startsWith(u"Sub Total"_s) || line.startsWith(u"Subtotal"_s))
            f.subtotal = lastAmount(line);
        else if ((line.startsWith(u"IVA"_s) || line.startsWith(u"Impostos"_s)) && !line.contains(u'%') &&
                 amounts.size() == 1)
            f.vat = lastAmount(line);
        else if (line.startsWith(u"TOTAL"_s) && !f.total)
            f.total = lastAmount(line);
    }
    return f;
}

// The words of a PDF page as lines: words whose boxes share a baseline, left to right.
QStringList pdfLines(const QByteArray &pdf)
{
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(pdf);
    if (!document || document->numPages() < 1)
        return {};
    QStringList out;
    for (int i = 0; i < document->numPages(); ++i) {
        const std::unique_ptr<Poppler::Page> page = document->page(i);
        std::map<qint64, QList<std::pair<double, QString>>> rows; // by baseline in tenths of a point
        for (const auto &box : page->textList()) {
            const QRectF r = box->boundingBox();
            rows[qRound64(r.bottom() * 10)].append({r.left(), box->text()});
        }
        // Words a tenth of a point apart in height still stand on one line.
        QList<QList<std::pair<double, QString>>> merged;
        qint64 last = -1000;
        for (auto &[y, words] : rows) {
            if (!merged.isEmpty() && y - last <= 15)
                merged.last().append(words);
            else
                merged.append(words);
            last = y;
        }
        for (auto &words : merged) {
            std::sort(words.begin(), words.end());
            QStringList texts;
            for (const auto &w : words)
                texts.append(w.second);
            out.append(texts.join(u' '));
        }
    }
    return out;
}

// The items of an invoice (line amounts with VAT) net of their VAT rates, each line to the cent
// (halves away from zero), as the back-office rounds them.
qint64 netOfItems(const PosInvoice &invoice)
{
    qint64 sum = 0;
    for (const PosInvoiceItem &item : invoice.items) {
        const mpq_class net = PosInvoiceAmount::read(item.total) * 100 / (100 + PosInvoiceAmount::read(item.vatRate));
        sum += PosInvoiceAmount::cents(net).get_si();
    }
    return sum;
}

QString shown(const std::optional<qint64> &cents)
{
    return cents ? QString::number(double(*cents) / 100, 'f', 2) : u"(none)"_s;
}

} // namespace

class TestPaperSums : public CloseFixture
{
    Q_OBJECT

    // The invoice the close opens after a discount at the payment page, and the same document
    // rebuilt from the sales history.
    struct Sale
    {
        PosInvoice closed;
        PosInvoice fromHistory;
        qint64 discountedTotal = 0;
    };

    std::optional<Sale> sell(const QStringList &articles, const mpq_class &percent, const mpq_class &amount)
    {
        const QString ticket = _pos->openTicket(u"1"_s, articles);
        CloseHost host;
        std::optional<ClassicTicketUpdate> discounted;
        // The page applies the discount, then pays the new total in cash.
        host.onPayment = [&](const ClassicPaymentInputs &in) {
            discounted = vlRun(in.onDiscount(percent, amount));
            const mpz_class cents = discounted ? discounted->totalCents : mpz_class(0);
            host.answers = {request(u"FS"_s, PosInvoiceAmount::formatCents(cents).replace(u',', u'.'))};
        };
        auto controller = controllerFor(host, u"1"_s);
        press(*controller, u"Fechar"_s);
        if (!discounted || host.previews.size() != 1)
            return std::nullopt;
        Sale sale;
        sale.closed = host.previews.first();
        sale.discountedTotal = discounted->totalCents.get_si();

        PosHistoryModel history(session());
        vlRun(history._loadHistory(), 20000);
        for (const PosHistoryDocument &document : history.documents()) {
            if (document.documentId == ticket) {
                sale.fromHistory = vlRun(loadPosHistoryInvoice(session(), document), 20000);
                return sale;
            }
        }
        return std::nullopt;
    }

    // Every paper of an invoice, as lines of text, by name.
    static QList<QPair<QString, QStringList>> papersOf(const PosInvoice &invoice)
    {
        const auto ticket = [&invoice](PrinterPaperSize paper, int dots) {
            return FakeReceiptPrinter::renderText(
                       ThermalInvoiceTicket::buildInvoice(invoice, paper, PosDocumentLanguage::none), dots)
                .split(u'\n');
        };
        const auto pdf = [&invoice](PosInvoicePdfPaperSize paper) {
            return pdfLines(vlRun(PosInvoicePdf::_buildPosInvoicePdf(invoice, paper, PosDocumentLanguage::none)));
        };
        return {{u"32-column text"_s, PosInvoicePortugalTextFormatter::format(invoice, PosDocumentLanguage::none)},
                {u"58 mm ticket"_s, ticket(PrinterPaperSize::mm58, 384)},
                {u"80 mm ticket"_s, ticket(PrinterPaperSize::mm80, 576)},
                {u"58 mm PDF"_s, pdf(PosInvoicePdfPaperSize::mm58)},
                {u"80 mm PDF"_s, pdf(PosInvoicePdfPaperSize::mm80)}};
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(PosTestFixture::start(_server)); }

    void init()
    {
        setUpClose(std::chrono::milliseconds(5000));
        _pos->setProducts({
            {u"CAFE"_s, u"Café"_s, 80, 13, QString()},
            {u"GALAO"_s, u"Galão"_s, 140, 13, QString()},
            {u"CAPPUCCINO"_s, u"Cappuccino"_s, 220, 13, QString()},
            {u"TOSTA"_s, u"Tosta mista"_s, 285, 23, QString()},
            {u"AGUA"_s, u"Água 50cl"_s, 95, 6, QString()},
        });
        _pos->install(_server);
    }
    void cleanup() { tearDownClose(); }

    // The figures the sample sale must print, where they are known by hand (-1: only the sums
    // are checked).
    void paperAddsUp_data()
    {
        QTest::addColumn<QStringList>("articles");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QList<qint64>>("expected"); // gross, discounts, subtotal, VAT, total

        const QStringList sample{u"CAFE"_s, u"GALAO"_s, u"CAPPUCCINO"_s};
        // 4,40 with VAT is 0,71 + 1,24 + 1,95 = 3,90 net; 10 % off the lines leaves
        // 0,72 + 1,26 + 1,98 = 3,96, that is 0,64 + 1,12 + 1,75 = 3,51 net and 0,45 VAT.
        QTest::newRow("10 % off") << sample << u"10"_s << u"0"_s << QList<qint64>{390, 39, 351, 45, 396};
        // 1,00 off spread over the lines: 0,62 + 1,09 + 1,69 = 3,40, that is 0,55 + 0,96 + 1,50 net.
        QTest::newRow("1,00 off") << sample << u"0"_s << u"1"_s << QList<qint64>{390, 89, 301, 39, 340};
        QTest::newRow("12,5 % off, three rates")
            << QStringList{u"CAFE"_s, u"TOSTA"_s, u"AGUA"_s, u"TOSTA"_s} << u"12.5"_s << u"0"_s << QList<qint64>{};
        QTest::newRow("0,37 off, three rates")
            << QStringList{u"GALAO"_s, u"TOSTA"_s, u"AGUA"_s} << u"0"_s << u"0.37"_s << QList<qint64>{};
        QTest::newRow("5 % and 0,50 off")
            << QStringList{u"CAPPUCCINO"_s, u"TOSTA"_s, u"CAFE"_s} << u"5"_s << u"0.5"_s << QList<qint64>{};
    }
    void paperAddsUp()
    {
        QFETCH(QStringList, articles);
        QFETCH(QString, percent);
        QFETCH(QString, amount);
        QFETCH(QList<qint64>, expected);

        const std::optional<Sale> sale =
            sell(articles, PosInvoiceAmount::read(percent), PosInvoiceAmount::read(amount));
        QVERIFY(sale);
        QCOMPARE(sale->closed.total,
                 PosInvoiceAmount::formatCents(mpz_class(static_cast<long>(sale->discountedTotal))));

        for (const auto &[source, invoice] : {std::pair{u"close"_s, sale->closed}, {u"history"_s, sale->fromHistory}}) {
            for (const auto &[paper, lines] : papersOf(invoice)) {
                const QString where = source + u", "_s + paper + u":\n"_s + lines.join(u'\n');
                const Figures f = figuresOf(lines);
                const bool pdf = paper.endsWith(u"PDF"_s);
                QVERIFY2(f.subtotal && f.vat && f.total, qPrintable(where));
                QVERIFY2(!f.vatRows.isEmpty(), qPrintable(where));
                // The PDF shows neither the gross subtotal nor the discounts; the rest shows both.
                QVERIFY2(pdf ? !f.gross && !f.discounts : f.gross && f.discounts, qPrintable(where));
                // The gross is what the lines printed above it come to before the discount, net
                // of VAT: so a discount shows as the part of that sum it took.
                if (f.gross)
                    QVERIFY2(*f.gross == netOfItems(invoice),
                             qPrintable(shown(f.gross) + u" != "_s + shown(netOfItems(invoice)) + u" in "_s + where));
                if (f.gross)
                    QVERIFY2(*f.gross - *f.discounts == *f.subtotal,
                             qPrintable(shown(f.gross) + u" - "_s + shown(f.discounts) + u" != "_s + shown(f.subtotal) +
                                        u" in "_s + where));
                QVERIFY2(*f.subtotal + *f.vat == *f.total, qPrintable(where));
                QCOMPARE(*f.total, sale->discountedTotal);
                qint64 bases = 0;
                qint64 taxes = 0;
                for (const auto &[base, tax] : f.vatRows) {
                    bases += base;
                    taxes += tax;
                }
                QVERIFY2(bases == *f.subtotal && taxes == *f.vat, qPrintable(where));
                if (!expected.isEmpty()) {
                    const QList<qint64> read{f.gross.value_or(expected.at(0)), f.discounts.value_or(expected.at(1)),
                                             *f.subtotal, *f.vat, *f.total};
                    QVERIFY2(read == expected, qPrintable(where));
                }
            }
        }
    }
};

QTEST_MAIN(TestPaperSums)
#include "tst_paper_sums.moc"
