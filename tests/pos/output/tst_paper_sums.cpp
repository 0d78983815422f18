// The paper adds up after a discount: a sale discounted at the payment page, closed through the
// real close flow on the stateful fake back-office, on every form of paper a person reads (the
// screen paper, the PDF and the copy the e-mail attaches, read back with poppler; the 32-column
// receipt text; the 58 and 80 mm tickets), as the close shows it and as the sales history
// rebuilds it. On each, a reader goes from the printed lines (quantity x price = amount) through
// the printed discount to the printed total, the VAT rows add up to the printed subtotal and VAT,
// and the payment rows to what was paid and the change.
#include "close_fixture.h"
#include "fake_receipt_printer.h"
#include "hostile_paper.h"
#include "paper_lines.h"
#include "pictures_argument.h"
#include "smtp_sink.h"

#include "pos/core/invoice/pos_history_invoice.h"
#include "pos/core/invoice/pos_invoice_amount.h"
#include "pos/output/pos_email_delivery_service.h"
#include "pos/output/pos_invoice_pdf.h"
#include "pos/output/pos_invoice_portugal_text_formatter.h"
#include "pos/output/thermal_invoice_ticket.h"
#include "pos/output/ui/pos_document_paper.h"
#include "pos/output/ui/pos_invoice_preview_screen.h"
#include "pos/screens/pos_history_model.h"

#include <poppler-qt6.h>

#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>

using namespace Qt::StringLiterals;
using namespace CloseTest;

using Typed = QList<QPair<QString, QString>>;

namespace {

constexpr auto SmtpPassword = "s3cret-Pw!";
constexpr auto picturesVariable = "VELMORA_PAPER_PICTURES";

// One line of goods as printed: quantity, unit price and amount.
struct PrintedLine
{
    mpq_class quantity;
    qint64 price = 0;
    qint64 amount = 0;
};

// What a paper prints, in cents; a figure the paper does not show stays empty.
struct Figures
{
    QList<PrintedLine> lines;
    std::optional<qint64> gross;     // "Total bruto": what the lines come to
    std::optional<qint64> discounts; // "Descontos"
    std::optional<qint64> fee;       // "Taxa servico"
    std::optional<qint64> subtotal;
    std::optional<qint64> vat;
    std::optional<qint64> total;
    QList<QPair<qint64, qint64>> vatRows; // taxable base, VAT
    QList<qint64> paymentRows;            // the amounts under the payment heading before "Valor pago"
    std::optional<qint64> paid;
    std::optional<qint64> change;
};

const QRegularExpression &moneyPattern()
{
    static const QRegularExpression pattern(u"-?\\d{1,3}(?:[ \\x{00A0}.]\\d{3})*,\\d\\d(?!\\d)"_s);
    return pattern;
}

qint64 centsOf(const QString &text)
{
    return PosInvoiceAmount::cents(text).get_si();
}

// Every amount on a line, left to right.
QList<qint64> amountsOf(const QString &line)
{
    QList<qint64> out;
    auto it = moneyPattern().globalMatch(line);
    while (it.hasNext())
        out.append(centsOf(it.next().captured()));
    return out;
}

std::optional<qint64> lastAmount(const QString &line)
{
    const auto amounts = amountsOf(line);
    return amounts.isEmpty() ? std::nullopt : std::optional<qint64>(amounts.last());
}

// Reads a paper given as lines of text. Lines of goods are "Qtd. q ... Preco p" then
// "[IVA r%] ... Valor a" on the receipts, and one row "q p r% a" on the paper and the PDF. The VAT
// table's columns are told apart by the header over them ("Incid." or "Incidência", "Taxa",
// "IVA"), in whatever order the form puts them.
Figures figuresOf(const QStringList &lines)
{
    Figures f;
    static const QRegularExpression receiptQty(u"^Qtd\\. (\\S+) .*Preco (\\S+)$"_s);
    static const QRegularExpression receiptAmount(u"^(?:IVA \\S+%)? *Valor (\\S+)$"_s);
    static const QRegularExpression paperRow(u"^([\\d.,]+) ([\\d.,]+) [\\d.,]+% ([\\d.,]+)$"_s);
    QList<QString> columns; // "base", "rate", "vat", in the header's order
    bool inTable = false;
    bool inPayment = false;
    std::optional<PrintedLine> pending;
    for (const QString &raw : lines) {
        QString line = raw.simplified();
        line.remove(u" €"_s);
        if (const auto m = receiptQty.match(line); m.hasMatch()) {
            pending = PrintedLine{PosInvoiceAmount::read(m.captured(1)), centsOf(m.captured(2)), 0};
            continue;
        }
        if (const auto m = receiptAmount.match(line); m.hasMatch() && pending) {
            pending->amount = centsOf(m.captured(1));
            f.lines.append(*pending);
            pending.reset();
            continue;
        }
        if (const auto m = paperRow.match(line); m.hasMatch() && !inTable) {
            f.lines.append({PosInvoiceAmount::read(m.captured(1)), centsOf(m.captured(2)), centsOf(m.captured(3))});
            continue;
        }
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
            f.vatRows.append({amounts.at(columns.indexOf(u"base"_s)), amounts.at(columns.indexOf(u"vat"_s))});
            continue;
        }
        if (line.startsWith(u"PAGAMENTO"_s)) {
            inPayment = true;
            continue;
        }
        if (amounts.isEmpty())
            continue;
        inTable = inTable && !f.vatRows.isEmpty() ? false : inTable;
        if (line.startsWith(u"Total bruto"_s))
            f.gross = lastAmount(line);
        else if (line.startsWith(u"Descontos"_s))
            f.discounts = lastAmount(line);
        else if (line.startsWith(u"Taxa servico"_s))
            f.fee = lastAmount(line);
        else if (line.startsWith(u"Sub Total"_s) || line.startsWith(u"Subtotal"_s))
            f.subtotal = lastAmount(line);
        else if ((line.startsWith(u"IVA"_s) || line.startsWith(u"Impostos"_s)) && !line.contains(u'%') &&
                 amounts.size() == 1)
            f.vat = lastAmount(line);
        else if (line.startsWith(u"TOTAL"_s) && !f.total)
            f.total = lastAmount(line);
        else if (inPayment && line.startsWith(u"Valor pago"_s))
            f.paid = lastAmount(line);
        else if (inPayment && line.startsWith(u"Troco"_s))
            f.change = lastAmount(line);
        else if (inPayment && !f.paid && amounts.size() == 1)
            f.paymentRows.append(amounts.first());
    }
    return f;
}

QStringList pdfLines(const QByteArray &pdf)
{
    return PaperLines::ofPdf(pdf);
}

// The screen paper as the preview draws it, painted into a PDF page so that its words can be
// read back like the PDF's.
QStringList screenPaperLines(const PosInvoice &invoice, bool narrow)
{
    PosDocumentPaper paper(invoice, narrow, PosDocumentLanguage::none);
    // Its shadow would turn the drawing into a picture; the words are the paper's own.
    paper.setGraphicsEffect(nullptr);
    const int width = 338;
    const int height = paper.heightForWidth(width);
    paper.resize(width, height);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setPageSize(QPageSize(QSizeF(width, height), QPageSize::Point));
        QPainter painter(&writer);
        paper.render(&painter);
    }
    return pdfLines(buffer.data());
}

QString shown(const std::optional<qint64> &cents)
{
    return cents ? PosInvoiceAmount::formatCents(mpz_class(static_cast<long>(*cents))) : u"(none)"_s;
}

QString headerOf(const QJsonObject &message, const QString &name)
{
    for (const QJsonValue &h : message.value(u"headers"_s).toArray())
        if (h.toArray().at(0).toString().compare(name, Qt::CaseInsensitive) == 0)
            return h.toArray().at(1).toString();
    return {};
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

    // Sells the articles with the discount; paid in cash, or split between a card (2,00) and
    // cash that overpays by 0,50 (or the cash given). Each of `typed` is an article added from the
    // till with a line discount typed on the keypad first (its percentage, as the keys are pressed).
    std::optional<Sale> sell(const QStringList &articles, const mpq_class &percent, const mpq_class &amount, bool split,
                             const QList<QPair<QString, QString>> &typed = {}, std::optional<long> cashCents = {})
    {
        const QString ticket = _pos->openTicket(u"1"_s, articles);
        CloseHost host;
        std::unique_ptr<ClassicWorkspaceController> controller = controllerFor(host, u"1"_s);
        if (!typed.isEmpty()) {
            qint64 expected = _pos->ticket(ticket)->totalCents();
            for (const auto &[article, keys] : typed) {
                ClassicKeypad keypad;
                keypad.select(ClassicField::discount);
                for (const QChar key : keys)
                    keypad.press(QString(key));
                ClassicArticle line;
                line.code = article;
                controller->_insert(line, &keypad, QString());
                if (!QTest::qWaitFor([&] { return controller->pendingMutations() == 0; }, 10000))
                    return std::nullopt;
                const FakePosLine added = _pos->ticket(ticket)->lines.constLast();
                const mpq_class off = PosInvoiceAmount::read(QString(keys).replace(u',', u'.'));
                // The percentage of the price in euros, to the cent.
                expected +=
                    added.unitCents -
                    PosInvoiceAmount::cents(mpq_class(static_cast<long>(added.unitCents)) * off / 10000).get_si();
            }
            // The line comes back at its discounted price: on the server and on the till's ticket.
            if (_pos->ticket(ticket)->totalCents() != expected ||
                !QTest::qWaitFor([&] { return controller->total() == mpz_class(static_cast<long>(expected)); },
                                 10000)) {
                qWarning() << "ticket total" << _pos->ticket(ticket)->totalCents() << "expected" << expected;
                return std::nullopt;
            }
        }
        std::optional<ClassicTicketUpdate> discounted;
        // The page applies the discount, then pays the new total.
        host.onPayment = [&](const ClassicPaymentInputs &in) {
            discounted = vlRun(in.onDiscount(percent, amount));
            const mpz_class cents = discounted ? discounted->totalCents : mpz_class(0);
            const auto point = [](const mpz_class &c) { return PosInvoiceAmount::formatCents(c).replace(u',', u'.'); };
            if (!split) {
                host.answers = {request(u"FS"_s, point(cents))};
                return;
            }
            const mpz_class cash = cashCents ? mpz_class(*cashCents) : mpz_class(cents - 200 + 50);
            ClassicPaymentRequest paid = request(u"FS"_s, point(cash + 200), u"M"_s);
            paid.paymentParts = {{u"M"_s, u"Cartao debito"_s, u"2.00"_s}, {u"N"_s, u"Dinheiro"_s, point(cash)}};
            host.answers = {paid};
        };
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

    // The PDF the preview's e-mail attaches, for the layout chosen on the preview, delivered to a
    // real SMTP server: the bytes read back are the ones the message carried.
    QByteArray mailedPdf(const PosInvoice &invoice, bool wide)
    {
        PosInvoicePreviewScreen screen(invoice, session());
        // The device settings' paper size is read first; then the cashier taps the width.
        QCoreApplication::processEvents();
        for (QPushButton *button : screen.findChildren<QPushButton *>())
            if (button->text() == (wide ? u"80mm"_s : u"58mm"_s))
                button->click();
        if ((screen.layout() == PosInvoicePreviewScreen::_PreviewLayout::mm80) != wide)
            return {};
        const QByteArray pdf = vlRun(screen._buildPdf());
        SmtpSink sink;
        if (!sink.start(SmtpSink::Tls::StartTls, _server.serverSslConfiguration(), u"pos@velmora-demo.pt"_s,
                        QString::fromLatin1(SmtpPassword))) {
            qWarning() << sink.errorString();
            return {};
        }
        FakeSmtpAccount account;
        account.port = sink.port();
        account.password = QString::fromLatin1(SmtpPassword);
        _pos->setSmtpAccount(account);
        vlRun(PosEmailDeliveryService::sendInvoice(session(), invoice, u"PT"_s, pdf, screen._pdfFileName(),
                                                   u"cliente@example.pt"_s),
              30000);
        const QList<QJsonObject> messages = sink.messages();
        if (messages.size() != 1 || headerOf(messages.first(), u"To"_s) != u"cliente@example.pt"_s)
            return {};
        for (const QJsonValue &part : messages.first().value(u"parts"_s).toArray()) {
            if (part[u"type"_s].toString() == u"application/pdf"_s &&
                part[u"sha256"_s].toString() ==
                    QString::fromLatin1(QCryptographicHash::hash(pdf, QCryptographicHash::Sha256).toHex()))
                return pdf;
        }
        return {};
    }

    // Every paper of an invoice (or those named), as lines of text, by name; the copies the e-mail
    // attaches too unless left out.
    QList<QPair<QString, QStringList>> papersOf(const PosInvoice &invoice, bool mailed = true,
                                                const QStringList &only = {})
    {
        const auto ticket = [&invoice](PrinterPaperSize paper, int dots) {
            return FakeReceiptPrinter::renderText(
                       ThermalInvoiceTicket::buildInvoice(invoice, paper, PosDocumentLanguage::none), dots)
                .split(u'\n');
        };
        const auto pdf = [&invoice](PosInvoicePdfPaperSize paper) {
            return pdfLines(vlRun(PosInvoicePdf::_buildPosInvoicePdf(invoice, paper, PosDocumentLanguage::none)));
        };
        QList<QPair<QString, std::function<QStringList()>>> makers{
            {u"screen paper 58 mm"_s, [&] { return screenPaperLines(invoice, true); }},
            {u"screen paper 80 mm"_s, [&] { return screenPaperLines(invoice, false); }},
            {u"32-column text"_s,
             [&] { return PosInvoicePortugalTextFormatter::format(invoice, PosDocumentLanguage::none); }},
            {u"58 mm ticket"_s, [&] { return ticket(PrinterPaperSize::mm58, 384); }},
            {u"80 mm ticket"_s, [&] { return ticket(PrinterPaperSize::mm80, 576); }},
            {u"58 mm PDF"_s, [&] { return pdf(PosInvoicePdfPaperSize::mm58); }},
            {u"80 mm PDF"_s, [&] { return pdf(PosInvoicePdfPaperSize::mm80); }}};
        if (mailed)
            makers += {{u"mailed 58 mm PDF"_s, [&] { return pdfLines(mailedPdf(invoice, false)); }},
                       {u"mailed 80 mm PDF"_s, [&] { return pdfLines(mailedPdf(invoice, true)); }}};
        QList<QPair<QString, QStringList>> papers;
        for (const auto &[name, make] : makers) {
            if (only.isEmpty() || only.contains(name))
                papers.append({name, make()});
        }
        return papers;
    }

    // What stops each paper of an invoice from being made: the text of its failure, or empty.
    QList<QPair<QString, QString>> refusalsOf(const PosInvoice &invoice)
    {
        const auto failure = [](const std::function<void()> &make) {
            try {
                make();
            } catch (const std::exception &error) {
                return QString::fromUtf8(error.what());
            }
            return QString();
        };
        PosDocumentPaper paper(invoice, true, PosDocumentLanguage::none);
        PosInvoicePreviewScreen screen(invoice, session());
        return {
            {u"screen paper"_s, paper.refusal()},
            {u"32-column text"_s,
             failure([&] { PosInvoicePortugalTextFormatter::format(invoice, PosDocumentLanguage::none); })},
            {u"58 mm ticket"_s, failure([&] {
                 ThermalInvoiceTicket::buildInvoice(invoice, PrinterPaperSize::mm58, PosDocumentLanguage::none);
             })},
            {u"80 mm ticket"_s, failure([&] {
                 ThermalInvoiceTicket::buildInvoice(invoice, PrinterPaperSize::mm80, PosDocumentLanguage::none);
             })},
            {u"58 mm PDF"_s, failure([&] {
                 vlRun(PosInvoicePdf::_buildPosInvoicePdf(invoice, PosInvoicePdfPaperSize::mm58,
                                                          PosDocumentLanguage::none));
             })},
            {u"80 mm PDF"_s, failure([&] {
                 vlRun(PosInvoicePdf::_buildPosInvoicePdf(invoice, PosInvoicePdfPaperSize::mm80,
                                                          PosDocumentLanguage::none));
             })},
            {u"the PDF the e-mail attaches"_s, failure([&] { vlRun(screen._buildPdf()); })},
        };
    }

    // Whether a paper adds up from its printed lines through its discount to its total, its VAT
    // rows to its subtotal and VAT, and its payment rows to what was paid: what is wrong, or empty.
    static QString howItFailsToAddUp(const QStringList &lines, qint64 total, int lineCount)
    {
        const Figures f = figuresOf(lines);
        if (!f.subtotal || !f.vat || !f.total || *f.total != total)
            return u"no subtotal, VAT or total "_s + shown(total);
        if (f.lines.size() != lineCount)
            return u"%1 lines of goods"_s.arg(f.lines.size());
        qint64 sum = 0;
        for (const PrintedLine &line : f.lines) {
            if (PosInvoiceAmount::cents(line.quantity * (mpq_class(static_cast<long>(line.price)) / 100)).get_si() !=
                line.amount)
                return u"a line that does not read quantity x price = amount"_s;
            sum += line.amount;
        }
        if (sum - f.discounts.value_or(0) + f.fee.value_or(0) != *f.total)
            return u"the lines less the discount are not the total"_s;
        qint64 bases = 0;
        qint64 taxes = 0;
        for (const auto &[base, tax] : f.vatRows) {
            bases += base;
            taxes += tax;
        }
        if (f.vatRows.isEmpty() || bases != *f.subtotal || taxes != *f.vat || *f.subtotal + *f.vat != *f.total)
            return u"the VAT rows do not come to the subtotal and VAT"_s;
        qint64 parts = 0;
        for (const qint64 part : f.paymentRows)
            parts += part;
        if (!f.paid || (!f.paymentRows.isEmpty() && parts != *f.paid) || *f.paid - f.change.value_or(0) != *f.total)
            return u"the payment does not come to the total"_s;
        return {};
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
            {u"MEIALEITE"_s, u"Meia de leite"_s, 130, 13, QString()},
        });
        _pos->install(_server);
    }
    void cleanup() { tearDownClose(); }

    // The figures the sample sale must print, where they are known by hand (empty: only the
    // sums are checked).
    void paperAddsUp_data()
    {
        QTest::addColumn<QStringList>("articles");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("split");
        QTest::addColumn<QList<qint64>>("expected"); // lines, discounts, subtotal, VAT, total
        QTest::addColumn<Typed>("typed");            // articles with a line discount typed on the keypad

        const QStringList sample{u"CAFE"_s, u"GALAO"_s, u"CAPPUCCINO"_s};
        // The lines come to 0,80 + 1,40 + 2,20 = 4,40; 10 % off each leaves 0,72 + 1,26 + 1,98 =
        // 3,96, that is 0,64 + 1,12 + 1,75 = 3,51 net and 0,45 VAT: 0,44 off.
        QTest::newRow("10 % off") << sample << u"10"_s << u"0"_s << false << QList<qint64>{440, 44, 351, 45, 396}
                                  << Typed{};
        // 1,00 off spread over the lines: 0,62 + 1,09 + 1,69 = 3,40, that is 0,55 + 0,96 + 1,50 net.
        QTest::newRow("1,00 off") << sample << u"0"_s << u"1"_s << false << QList<qint64>{440, 100, 301, 39, 340}
                                  << Typed{};
        // 0,80 + 2,85 + 0,95 + 2,85 = 7,45 at 13, 23 and 6 %; 10 % off takes 0,08 + 0,29 + 0,10 + 0,29,
        // leaving 0,72 + 2,56 + 0,85 + 2,56 = 6,69, that is 0,64 + 2,08 + 0,80 + 2,08 = 5,60 net.
        QTest::newRow("10 % off, three rates, split payment")
            << QStringList{u"CAFE"_s, u"TOSTA"_s, u"AGUA"_s, u"TOSTA"_s} << u"10"_s << u"0"_s << true
            << QList<qint64>{745, 76, 560, 109, 669} << Typed{};
        QTest::newRow("12,5 % off, three rates") << QStringList{u"CAFE"_s, u"TOSTA"_s, u"AGUA"_s, u"TOSTA"_s}
                                                 << u"12.5"_s << u"0"_s << false << QList<qint64>{} << Typed{};
        QTest::newRow("0,37 off, three rates, split payment")
            << QStringList{u"GALAO"_s, u"TOSTA"_s, u"AGUA"_s} << u"0"_s << u"0.37"_s << true << QList<qint64>{}
            << Typed{};
        // Galão with 10 % typed on the keypad: 1,40 - 0,14 = 1,26 beside 0,80 + 2,20, that is
        // 0,71 + 1,95 + 1,12 = 3,78 net; the lines print at their own price and 0,14 comes off.
        QTest::newRow("10 % typed on the keypad for one line")
            << QStringList{u"CAFE"_s, u"CAPPUCCINO"_s} << u"0"_s << u"0"_s << false
            << QList<qint64>{440, 14, 378, 48, 426} << Typed{{u"GALAO"_s, u"10"_s}};
        QTest::newRow("line discounts typed, 5 % off the sale, split payment")
            << QStringList{u"CAFE"_s, u"TOSTA"_s} << u"5"_s << u"0"_s << true << QList<qint64>{}
            << Typed{{u"GALAO"_s, u"10"_s}, {u"AGUA"_s, u"12,5"_s}};
        QTest::newRow("5 % and 0,50 off") << QStringList{u"CAPPUCCINO"_s, u"TOSTA"_s, u"CAFE"_s} << u"5"_s << u"0.5"_s
                                          << false << QList<qint64>{} << Typed{};
    }
    void paperAddsUp()
    {
        QFETCH(QStringList, articles);
        QFETCH(QString, percent);
        QFETCH(QString, amount);
        QFETCH(bool, split);
        QFETCH(QList<qint64>, expected);
        QFETCH(Typed, typed);

        const std::optional<Sale> sale =
            sell(articles, PosInvoiceAmount::read(percent), PosInvoiceAmount::read(amount), split, typed);
        QVERIFY(sale);
        QCOMPARE(sale->closed.total,
                 PosInvoiceAmount::formatCents(mpz_class(static_cast<long>(sale->discountedTotal))));

        for (const auto &[source, invoice] : {std::pair{u"close"_s, sale->closed}, {u"history"_s, sale->fromHistory}}) {
            for (const auto &[paper, lines] : papersOf(invoice)) {
                const QString where = source + u", "_s + paper + u":\n"_s + lines.join(u'\n');
                const Figures f = figuresOf(lines);
                QVERIFY2(f.subtotal && f.vat && f.total, qPrintable(where));
                QVERIFY2(!f.vatRows.isEmpty(), qPrintable(where));
                QCOMPARE(*f.total, sale->discountedTotal);

                // Each line of goods reads quantity x price = amount, and there is one per article.
                QVERIFY2(f.lines.size() == articles.size() + typed.size(), qPrintable(where));
                qint64 sum = 0;
                for (const PrintedLine &line : f.lines) {
                    QVERIFY2(PosInvoiceAmount::cents(line.quantity * (mpq_class(static_cast<long>(line.price)) / 100))
                                     .get_si() == line.amount,
                             qPrintable(where));
                    sum += line.amount;
                }
                // From the lines through the printed discount to the printed total.
                QVERIFY2(f.gross && f.discounts, qPrintable(where));
                QVERIFY2(*f.gross == sum, qPrintable(shown(f.gross) + u" != "_s + shown(sum) + u" in "_s + where));
                QVERIFY2(sum - *f.discounts + f.fee.value_or(0) == *f.total,
                         qPrintable(shown(sum) + u" - "_s + shown(f.discounts) + u" != "_s + shown(f.total) +
                                    u" in "_s + where));
                // The VAT rows to the printed subtotal and VAT, and those to the total.
                QVERIFY2(*f.subtotal + *f.vat + f.fee.value_or(0) == *f.total, qPrintable(where));
                qint64 bases = 0;
                qint64 taxes = 0;
                for (const auto &[base, tax] : f.vatRows) {
                    bases += base;
                    taxes += tax;
                }
                QVERIFY2(bases == *f.subtotal && taxes == *f.vat, qPrintable(where));
                // The payment rows to what was paid, and that less the change to the total.
                QVERIFY2(invoice.payment && f.paid, qPrintable(where));
                if (!f.paymentRows.isEmpty()) {
                    qint64 parts = 0;
                    for (const qint64 part : f.paymentRows)
                        parts += part;
                    QVERIFY2(parts == *f.paid, qPrintable(where));
                }
                QVERIFY2(*f.paid - f.change.value_or(0) == *f.total,
                         qPrintable(shown(f.paid) + u" - "_s + shown(f.change) + u" != "_s + shown(f.total) +
                                    u" in "_s + where));
                if (split) {
                    // The 0,50 handed back. The close prints the parts entered at the till;
                    QVERIFY2(f.change == 50, qPrintable(where));
                    // the history's record holds one type (the card's) for what was handed
                    // over: the reprint names no method for the whole, and no card gives change.
                    if (source == u"close"_s)
                        QVERIFY2(f.paymentRows.isEmpty() || f.paymentRows == (QList<qint64>{200, *f.total - 150}),
                                 qPrintable(where));
                    else
                        QVERIFY2(f.paymentRows.isEmpty() && !lines.join(u'\n').contains(u"Cartao"_s),
                                 qPrintable(where));
                } else {
                    QVERIFY2(!f.change, qPrintable(where));
                }
                if (!expected.isEmpty()) {
                    const QList<qint64> read{*f.gross, *f.discounts, *f.subtotal, *f.vat, *f.total};
                    QVERIFY2(read == expected, qPrintable(where));
                }
            }
        }
    }

    // Whatever the server writes in a name, a description or an address, every paper stays the
    // paper of the sale: each field takes a few lines of it, "…" where cut, no mark the printer
    // cannot print reaches a receipt, and the paper still adds up. One paper of each way of laying
    // out (the 58 mm ticket prints the 32-column text; the PDFs differ from each other in width).
    void hostileTextKeepsEveryPaperShortAndAddingUp()
    {
        const std::optional<Sale> sale = sell({u"CAFE"_s, u"TOSTA"_s, u"AGUA"_s}, 10, 0, true);
        QVERIFY(sale);
        const qint64 total = sale->discountedTotal;
        const auto papersOf = [this](const PosInvoice &invoice) {
            return this->papersOf(invoice, false,
                                  {u"screen paper 80 mm"_s, u"32-column text"_s, u"80 mm ticket"_s, u"58 mm PDF"_s});
        };
        for (const QPair<QString, QStringList> &paper : papersOf(sale->closed))
            QVERIFY2(howItFailsToAddUp(paper.second, total, 3).isEmpty(), qPrintable(paper.first));
        for (const HostilePaper::Field &field : HostilePaper::textFields()) {
            // The same paper with a short text in the field: what the hostile one is held to.
            PosInvoice plain = sale->closed;
            field.set(plain, u"Texto curto"_s);
            const QList<QPair<QString, QStringList>> clean = papersOf(plain);
            for (const HostilePaper::Text &hostile : HostilePaper::texts()) {
                PosInvoice invoice = sale->closed;
                field.set(invoice, hostile.text);
                const QList<QPair<QString, QStringList>> papers = papersOf(invoice);
                for (qsizetype i = 0; i < papers.size(); ++i) {
                    const QStringList &lines = papers.at(i).second;
                    const QString where = field.name + u", "_s + hostile.name + u", "_s + papers.at(i).first +
                                          u":\n"_s + lines.join(u'\n').left(4000);
                    // A field of a few lines, a header of eight: never pages of them.
                    QVERIFY2(lines.size() <= clean.at(i).second.size() + 16, qPrintable(where));
                    if (lines != clean.at(i).second)
                        QVERIFY2(lines.join(u'\n').contains(u'…'), qPrintable(where));
                    const QString fault = howItFailsToAddUp(lines, total, 3);
                    QVERIFY2(fault.isEmpty(), qPrintable(fault + u" in "_s + where));
                    if (!papers.at(i).first.contains(u"PDF"_s) && !papers.at(i).first.contains(u"screen"_s)) {
                        for (const QString &line : lines)
                            for (const QChar c : line)
                                QVERIFY2(c.category() != QChar::Other_Format && c.category() != QChar::Other_Control,
                                         qPrintable(where));
                    }
                }
            }
        }
    }

    // An amount the server gave that does not read as one refuses every paper of the document,
    // the one the e-mail attaches included: none prints it as 0,00 or with a stray mark.
    void unreadableAmountRefusesEveryPaper()
    {
        const std::optional<Sale> sale = sell({u"CAFE"_s, u"TOSTA"_s}, 0, 0, false);
        QVERIFY(sale);
        for (const auto &[paper, refusal] : refusalsOf(sale->closed))
            QVERIFY2(refusal.isEmpty(), qPrintable(paper + u": "_s + refusal));
        for (const HostilePaper::Field &field : HostilePaper::amountFields()) {
            for (const QString &amount : HostilePaper::unreadableAmounts()) {
                PosInvoice invoice = sale->closed;
                field.set(invoice, amount);
                for (const auto &[paper, refusal] : refusalsOf(invoice))
                    QVERIFY2(refusal.startsWith(u"O documento traz «"_s) &&
                                 refusal.contains(u"» onde devia estar um valor"_s),
                             qPrintable(field.name + u" "_s + amount.left(40) + u", "_s + paper + u": "_s + refusal));
            }
        }
    }

    // The picture of the 80 mm receipt in docs/: a sale with a line discount typed on the keypad, a
    // discount of the sale and a split payment, closed through the real close, printed with French
    // as the second language, drawn from the printer's bytes ("--pictures DIR" keeps it there).
    void receiptPicture()
    {
        const std::optional<Sale> sale =
            sell({u"CAFE"_s, u"CAPPUCCINO"_s, u"MEIALEITE"_s}, 10, 0, true, {{u"GALAO"_s, u"10"_s}}, 500);
        QVERIFY(sale);
        QCOMPARE(sale->closed.total, u"5,00"_s);
        const QByteArray job =
            ThermalInvoiceTicket::buildInvoice(sale->closed, PrinterPaperSize::mm80, PosDocumentLanguage::frFr);
        const QStringList lines = FakeReceiptPrinter::renderText(job, 576).split(u'\n');
        QVERIFY2(howItFailsToAddUp(lines, 500, 4).isEmpty(), qPrintable(lines.join(u'\n')));
        const QImage picture = FakeReceiptPrinter::renderPicture(job, 576);
        QVERIFY(picture.height() > 1000);
        if (const QString folder = qEnvironmentVariable(picturesVariable); !folder.isEmpty())
            QVERIFY(picture.save(QDir(folder).filePath(u"receipt-80mm.png"_s)));
    }

    // Without a discount no discount is printed, and the lines alone come to the total.
    void undiscountedSaleShowsNoDiscount()
    {
        const std::optional<Sale> sale = sell({u"CAFE"_s, u"TOSTA"_s}, 0, 0, false);
        QVERIFY(sale);
        for (const auto &[paper, lines] : papersOf(sale->closed)) {
            const Figures f = figuresOf(lines);
            const QString where = paper + u":\n"_s + lines.join(u'\n');
            QVERIFY2(!f.gross && !f.discounts, qPrintable(where));
            qint64 sum = 0;
            for (const PrintedLine &line : f.lines)
                sum += line.amount;
            QVERIFY2(f.lines.size() == 2 && sum == 365 && f.total == 365, qPrintable(where));
        }
    }
};

int main(int argc, char **argv)
{
    QList<char *> arguments = vlTakePicturesArgument(argc, argv, picturesVariable);
    QApplication app(argc, argv);
    TestPaperSums test;
    return QTest::qExec(&test, int(arguments.size()), arguments.data());
}
#include "tst_paper_sums.moc"
