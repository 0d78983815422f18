// The demo back-office as scripts/run --demo starts it (its own process, over TLS): one set of
// records behind every screen. The customer pickers know each customer under the code and name
// of the customer list; a document created and finalised through the server's writes shows in
// the document search of its day, in the Documento list, on the dashboard and on its report page
// with the same amounts as its read; each customer's debts, current account, documents and
// overdue amount agree with each other and the dashboard with them all, before and after an
// invoice and a receipt; a customer's main address is its system address row; a customer's
// contact methods are its own, each with its description; the point of sale's documents, of the
// morning and new, are numbered one way.
#include "foundation/service/velmora_exception.h"
#include "foundation/service/velmora_service.h"
#include "kanban/kanban_service.h"
#include "pos/core/global_data.h"
#include "pos/core/pos_service.h"
#include "pos/core/pos_soap_rows.h"
#include "test_helpers.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

using namespace Qt::StringLiterals;

class TestDemoRecords : public QObject
{
    Q_OBJECT

    QTemporaryDir _work;
    QProcess _server;
    QString _address;
    VelmoraService _service;
    VelmoraSession _session;

    VelmoraRows execute(const QString &action, const QString &query, const VelmoraFields &fields = {})
    {
        try {
            return vlRun(
                _service.execute(_session, action, VelmoraExecuteOptions().withQuery(query).withFields(fields)));
        } catch (const VelmoraException &error) {
            qWarning("%s: %s", qPrintable(action), qPrintable(error.text()));
            throw;
        }
    }

    // The dashboard's figure of an indicator.
    QString indicator(const QString &code)
    {
        for (const VelmoraRow &row : execute(u"Home.Read"_s, QString()))
            if (row.value(u"Codigo"_s) == code)
                return row.value(u"Valor"_s);
        return QString();
    }

    static qint64 cents(const QString &amount)
    {
        const bool negative = amount.trimmed().startsWith(u'-');
        const QString digits = negative ? amount.trimmed().mid(1) : amount.trimmed();
        const QString units = digits.section(u'.', 0, 0);
        const QString decimals = QString(digits.section(u'.', 1, 1) + u"00"_s).left(2);
        const qint64 value = units.toLongLong() * 100 + decimals.toLongLong();
        return negative ? -value : value;
    }

    static VelmoraFields fieldsOf(const QList<QPair<QString, QString>> &entries)
    {
        VelmoraFields fields;
        for (const auto &[key, value] : entries)
            fields.insert(key, value);
        return fields;
    }

    static QString day(int daysBeforeToday)
    {
        return QDate::currentDate().addDays(-daysBeforeToday).toString(u"yyyy-MM-dd"_s);
    }

    VelmoraRows openItems(const QString &customer, const QString &view, const QString &from, const QString &to)
    {
        return execute(u"DebtReceipt.Query"_s, QString(),
                       fieldsOf({{u"Entidade"_s, customer},
                                 {u"Morada"_s, u"%"_s},
                                 {u"Moeda"_s, u"EUR"_s},
                                 {u"Ver"_s, view},
                                 {u"Data_Inicio"_s, from},
                                 {u"Data_Fim"_s, to}}));
    }

    VelmoraRows movements(const QString &customer, const QString &from)
    {
        return execute(u"CurrentAccount.Query"_s, customer,
                       fieldsOf({{u"Entidade"_s, customer},
                                 {u"Data_Inicio"_s, from},
                                 {u"Data_Fim"_s, day(0)},
                                 {u"Moeda"_s, u"EUR"_s},
                                 {u"Morada"_s, u"%"_s}}));
    }

    // Every document of a customer (of every customer for "%") that the search finds, all pages.
    VelmoraRows searchAll(const QString &customer)
    {
        VelmoraRows rows;
        for (int page = 0;; ++page) {
            const VelmoraRows found = vlRun(_service.execute(
                _session, u"Document.Search"_s,
                VelmoraExecuteOptions().withPage(page).withFields(fieldsOf({{u"Inicio"_s, u"1753-01-01"_s},
                                                                            {u"Fim"_s, day(0)},
                                                                            {u"Entidade"_s, customer},
                                                                            {u"Tipo_Documento"_s, u"%"_s},
                                                                            {u"Numero_Documento"_s, u"%"_s},
                                                                            {u"Moeda"_s, u"EUR"_s}}))));
            rows += found;
            if (found.isEmpty() || rows.size() >= found.first().value(u"Total"_s).toInt())
                return rows;
        }
    }

    // What a customer owes by each screen that shows it, in cents: its open items in "Dívida /
    // Recibo" and its current account over the screens' own 90 days (each with the balance of
    // the days before), the debts of its documents in the document search, what of its items is
    // overdue, and the overdue amount a document's header shows (-1: no invoice to read).
    struct Owed
    {
        qint64 debts = 0;
        qint64 account = 0;
        qint64 documents = 0;
        qint64 overdue = 0;
        qint64 headerOverdue = -1;
    };
    Owed owedBy(const QString &customer)
    {
        Owed owed;
        const QString today = day(0);
        for (const QString &view : {u"documentos"_s, u"duplicatas"_s, u"vendas"_s})
            for (const VelmoraRow &row : openItems(customer, view, day(90), today))
                owed.debts += cents(row.value(u"Valor_Divida"_s));
        for (const VelmoraRow &row : openItems(customer, u"documentos"_s, u"1753-01-01"_s, today))
            if (row.value(u"Data_Vencimento"_s) <= today)
                owed.overdue += cents(row.value(u"Valor_Divida"_s));
        for (const VelmoraRow &row : movements(customer, day(90)))
            owed.account += cents(row.value(u"Valor_Debito"_s)) - cents(row.value(u"Valor_Credito"_s));
        QString invoice;
        for (const VelmoraRow &row : searchAll(customer)) {
            owed.documents += cents(row.value(u"Valor_Divida"_s));
            if (row.value(u"Tipo_Documento"_s) == u"FT"_s)
                invoice = row.value(u"Documento"_s);
        }
        if (!invoice.isEmpty()) {
            const VelmoraRows context = execute(u"Document.Context.Read"_s, invoice);
            owed.headerOverdue = context.isEmpty() ? -2 : cents(context.first().value(u"Cliente_Valor_Divida"_s));
        }
        return owed;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(_work.isValid());
        const QString ca = _work.filePath(u"demo-ca.pem"_s);
        _server.start(QCoreApplication::applicationDirPath() + u"/fake-backoffice"_s,
                      {u"--port"_s, u"0"_s, u"--ca-out"_s, ca});
        QVERIFY2(_server.waitForStarted(10000), qPrintable(_server.errorString()));
        QByteArray out;
        QTRY_VERIFY_WITH_TIMEOUT((out += _server.readAllStandardOutput()).contains("listening "), 20000);
        const QByteArray line = out.mid(out.indexOf("listening ") + 10);
        _address = QString::fromUtf8(line.left(line.indexOf('\n')).trimmed());
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.addCaCertificates(QSslCertificate::fromPath(ca));
        QSslConfiguration::setDefaultConfiguration(conf);
        _service.setUri(QUrl(_address));
        _session = vlRun(_service.login());
    }

    void cleanupTestCase()
    {
        _server.terminate();
        if (!_server.waitForFinished(5000))
            _server.kill();
    }

    // Every customer a picker offers is in the customer list, under the same code and name.
    void pickersKnowTheListsCodes_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("the document list's other customer") << u"Document.OpenEntity.Query"_s;
        QTest::newRow("the document search's customer filter") << u"Document.Search.Entity.Query"_s;
        QTest::newRow("the current account") << u"CurrentAccount.Entity.Query"_s;
        QTest::newRow("debts and receipts") << u"DebtReceipt.Entity.Query"_s;
    }
    void pickersKnowTheListsCodes()
    {
        QFETCH(QString, action);
        const VelmoraRows offered = execute(action, QString());
        QVERIFY(!offered.isEmpty());
        for (const VelmoraRow &row : offered) {
            const QString code = row.value(u"Entidade"_s);
            // The customer record the list opens for that code.
            const VelmoraRows record = vlRun(_service.query(_session, u"Entity.Read"_s, code));
            QVERIFY2(!record.isEmpty(), qPrintable(code + u" is not in the customer list"_s));
            QCOMPARE(row.value(u"Nome"_s), record.first().value(u"Nome"_s));
        }
    }

    // Each customer's screens agree, and the dashboard's debt is what they all owe.
    void everyScreenAgrees()
    {
        const VelmoraRows customers = execute(u"CurrentAccount.Entity.Query"_s, QString());
        QVERIFY(customers.size() >= 4);
        QStringList debtCustomers;
        for (const VelmoraRow &row : execute(u"DebtReceipt.Entity.Query"_s, QString()))
            debtCustomers.append(row.value(u"Entidade"_s));
        qint64 total = 0;
        for (const VelmoraRow &customer : customers) {
            const QString code = customer.value(u"Entidade"_s);
            const QString name = customer.value(u"Nome"_s);
            QVERIFY2(debtCustomers.contains(code), qPrintable(name + u" is not offered by the debts"_s));
            const Owed owed = owedBy(code);
            QVERIFY2(owed.account == owed.debts,
                     qPrintable(u"%1: current account %2, debts %3"_s.arg(name).arg(owed.account).arg(owed.debts)));
            QVERIFY2(owed.documents == owed.debts,
                     qPrintable(u"%1: documents %2, debts %3"_s.arg(name).arg(owed.documents).arg(owed.debts)));
            QVERIFY2(owed.headerOverdue == -1 || owed.headerOverdue == owed.overdue,
                     qPrintable(u"%1: header %2, overdue %3"_s.arg(name).arg(owed.headerOverdue).arg(owed.overdue)));
            total += owed.debts;
        }
        // Nobody outside the pickers owes anything, and the dashboard owes what they do.
        qint64 everyone = 0;
        for (const VelmoraRow &row : searchAll(u"%"_s))
            everyone += cents(row.value(u"Valor_Divida"_s));
        QCOMPARE(everyone, total);
        QCOMPARE(cents(indicator(u"ValorAberto"_s)), total);
    }

    // A quote, a delivery note and a draft are never a movement; an invoice-receipt pays itself.
    void onlyWhatIsOwedIsAMovement()
    {
        QHash<QString, VelmoraRow> documents;
        for (const VelmoraRow &row : searchAll(u"%"_s))
            documents.insert(row.value(u"Documento"_s), row);
        for (const VelmoraRow &customer : execute(u"CurrentAccount.Entity.Query"_s, QString()))
            for (const VelmoraRow &movement : movements(customer.value(u"Entidade"_s), u"1753-01-01"_s)) {
                const VelmoraRow document = documents.value(movement.value(u"Documento"_s));
                const QString type = document.value(u"Tipo_Documento"_s);
                QVERIFY2(QStringList({u"FT"_s, u"FR"_s, u"FS"_s, u"NC"_s, u"ND"_s, u"RC"_s}).contains(type),
                         qPrintable(movement.value(u"Descricao"_s)));
                QCOMPARE(document.value(u"Fechado"_s), u"1"_s);
                if (type == u"FR"_s)
                    QCOMPARE(movement.value(u"Valor_Credito"_s), movement.value(u"Valor_Debito"_s));
            }
    }

    // An invoice made and finalised is owed on every screen; a receipt of half of it halves what
    // it owes on every screen, the dashboard's debt included, and both are documents of the day.
    void anInvoiceAndItsReceiptReachEveryScreen()
    {
        const QString customer = u"C0298"_s;
        const QString today = day(0);
        const Owed before = owedBy(customer);
        const qint64 dueBefore = cents(indicator(u"ValorAberto"_s));
        const int documentsBefore = indicator(u"DocumentosHoje"_s).toInt();
        const VelmoraRows created = execute(u"Document.Create"_s, u"0"_s,
                                            fieldsOf({{u"Tipo"_s, u"FT"_s},
                                                      {u"Serie"_s, u"A"_s},
                                                      {u"Data"_s, today},
                                                      {u"Entidade"_s, customer},
                                                      {u"Nome"_s, u"Mercearia Avenida"_s},
                                                      {u"Moeda"_s, u"EUR"_s},
                                                      {u"Tipo_Documento"_s, u"FT"_s},
                                                      {u"Data_Documento"_s, today},
                                                      {u"Total_Linhas"_s, u"1"_s},
                                                      {u"Referencia_1"_s, u"CAFE-LOTE"_s},
                                                      {u"Descricao_1"_s, u"Café em grão"_s},
                                                      {u"Quantidade_1"_s, u"10"_s},
                                                      {u"Preco_1"_s, u"18.90"_s},
                                                      {u"Desconto_1"_s, u"0"_s},
                                                      {u"IVA_1"_s, u"NOR"_s}}));
        const QString number = created.first().value(u"Documento"_s);
        // 10 × 18,90 at 23 %: 189,00 and 43,47 of VAT.
        const qint64 total = 23247;
        // A draft owes nothing yet.
        QCOMPARE(owedBy(customer).debts, before.debts);
        execute(u"Document.Close"_s, number);
        Owed after = owedBy(customer);
        QCOMPARE(after.debts, before.debts + total);
        QCOMPARE(after.account, after.debts);
        QCOMPARE(after.documents, after.debts);
        QCOMPARE(cents(indicator(u"ValorAberto"_s)), dueBefore + total);
        QStringList offered;
        for (const VelmoraRow &row : execute(u"DebtReceipt.Entity.Query"_s, QString()))
            offered.append(row.value(u"Entidade"_s));
        QVERIFY(offered.contains(customer));

        // Half of it paid by a receipt, as "Dívida / Recibo" prepares and issues it.
        const QString half = u"116.24"_s;
        execute(u"DebtReceipt.Prepare"_s, QString(),
                fieldsOf({{u"Entidade"_s, customer},
                          {u"Ver"_s, u"documentos"_s},
                          {u"Selections"_s,
                           u"<rows><row Documento=\"%1\" Sequencia=\"1\" Valor=\"%2\" Data=\"%3\"/></rows>"_s.arg(
                               number, half, today)}}));
        execute(u"DebtReceipt.Payment.Add"_s, QString(),
                fieldsOf({{u"Valor"_s, half}, {u"Tipo_Pagamento"_s, u"NU"_s}}));
        execute(u"DebtReceipt.Create"_s, QString(),
                fieldsOf({{u"Entidade"_s, customer}, {u"Tipo_Documento"_s, u"RC"_s}, {u"Serie"_s, u"A"_s}}));
        after = owedBy(customer);
        QCOMPARE(after.debts, before.debts + total - 11624);
        QCOMPARE(after.account, after.debts);
        QCOMPARE(after.documents, after.debts);
        QCOMPARE(cents(indicator(u"ValorAberto"_s)), dueBefore + total - 11624);
        QCOMPARE(indicator(u"DocumentosHoje"_s).toInt(), documentsBefore + 2);
        bool receiptListed = false;
        for (const VelmoraRow &row : searchAll(customer)) {
            if (row.value(u"Documento"_s) == number)
                QCOMPARE(row.value(u"Valor_Divida"_s), u"116.23"_s);
            receiptListed =
                receiptListed || (row.value(u"Tipo_Documento"_s) == u"RC"_s &&
                                  row.value(u"Data_Documento"_s) == today && row.value(u"Valor_Total"_s) == half);
        }
        QVERIFY(receiptListed);
    }

    // A customer's address and its main address row are one: a change on either side shows on the
    // other, so the next document, which takes the customer's first address, takes it too.
    void theMainAddressIsOne()
    {
        const QString customer = u"C0297"_s;
        const auto mainAddress = [&] {
            const VelmoraRows rows =
                execute(u"Entity.Address.Query"_s, customer, fieldsOf({{u"Entidade"_s, customer}}));
            return rows.isEmpty() ? VelmoraRow() : rows.first();
        };
        // The addresses read once before the change, as the Moradas tab does when it opens: a
        // row copied from the record then would keep the old address.
        const QString before = mainAddress().value(u"Morada"_s);
        QVERIFY(!before.isEmpty() && before != u"Rua do Souto Nova"_s);
        execute(u"Entity.Update"_s, customer, fieldsOf({{u"Morada1"_s, u"Rua do Souto Nova"_s}}));
        QCOMPARE(mainAddress().value(u"Morada"_s), u"Rua do Souto Nova"_s);
        QCOMPARE(mainAddress().value(u"Sistema"_s), u"1"_s);
        execute(u"Entity.Address.Update"_s, customer,
                fieldsOf({{u"Entidade"_s, customer},
                          {u"Codigo_Morada"_s, mainAddress().value(u"Codigo_Morada"_s)},
                          {u"Morada"_s, u"Largo do Paço"_s},
                          {u"Numero"_s, u"4"_s}}));
        const VelmoraRows record = vlRun(_service.query(_session, u"Entity.Read"_s, customer));
        QCOMPARE(record.first().value(u"Morada1"_s), u"Largo do Paço"_s);
        QCOMPARE(record.first().value(u"Numero"_s), u"4"_s);
        QCOMPARE(mainAddress().value(u"Morada"_s), u"Largo do Paço"_s);
    }

    // An invoice with two global discounts created and finalised today: the search of the day
    // lists it with its total after those discounts, the dashboard counts it, its sales and what
    // it owes, and its report page shows its amount.
    void aCreatedInvoiceShowsEverywhere()
    {
        const QString today = QDate::currentDate().toString(u"yyyy-MM-dd"_s);
        const int documentsBefore = indicator(u"DocumentosHoje"_s).toInt();
        const qint64 salesBefore = cents(indicator(u"VendasTotal"_s));
        const qint64 dueBefore = cents(indicator(u"ValorAberto"_s));

        VelmoraFields header;
        for (const auto &[key, value] : QList<QPair<QString, QString>>{{u"Tipo"_s, u"FT"_s},
                                                                       {u"Serie"_s, u"A"_s},
                                                                       {u"Data"_s, today},
                                                                       {u"Entidade"_s, u"C0300"_s},
                                                                       {u"Nome"_s, u"Padaria Lusitana, Lda"_s},
                                                                       {u"Moeda"_s, u"EUR"_s},
                                                                       {u"Tipo_Documento"_s, u"FT"_s},
                                                                       {u"Data_Documento"_s, today},
                                                                       {u"Desconto_Geral1"_s, u"10"_s},
                                                                       {u"Desconto_Geral2"_s, u"5"_s},
                                                                       {u"Total_Linhas"_s, u"2"_s},
                                                                       {u"Referencia_1"_s, u"CAFE"_s},
                                                                       {u"Descricao_1"_s, u"Café"_s},
                                                                       {u"Quantidade_1"_s, u"3"_s},
                                                                       {u"Preco_1"_s, u"0.80"_s},
                                                                       {u"Desconto_1"_s, u"0"_s},
                                                                       {u"IVA_1"_s, u"NOR"_s},
                                                                       {u"Referencia_2"_s, u"NATA"_s},
                                                                       {u"Descricao_2"_s, u"Pastel de nata"_s},
                                                                       {u"Quantidade_2"_s, u"4"_s},
                                                                       {u"Preco_2"_s, u"1.10"_s},
                                                                       {u"Desconto_2"_s, u"10"_s},
                                                                       {u"IVA_2"_s, u"INT"_s}})
            header.insert(key, value);
        const VelmoraRows created = execute(u"Document.Create"_s, u"0"_s, header);
        QCOMPARE(created.size(), 1);
        const QString number = created.first().value(u"Documento"_s);
        QVERIFY(!number.isEmpty());
        // 3 × 0,80 at 23 % and 4 × 1,10 less 10 % at 13 %: 6,36 net before the document's 10 %
        // and then 5 % (× 0,855), 5,44 net after them, 0,91 VAT, 6,35.
        const QString total = u"6.35"_s;
        execute(u"Document.Close"_s, number);

        VelmoraFields search;
        for (const auto &[key, value] : QList<QPair<QString, QString>>{{u"Inicio"_s, today},
                                                                       {u"Fim"_s, today},
                                                                       {u"Entidade"_s, u"%"_s},
                                                                       {u"Tipo_Documento"_s, u"%"_s},
                                                                       {u"Numero_Documento"_s, u"%"_s},
                                                                       {u"Moeda"_s, u"EUR"_s}})
            search.insert(key, value);
        VelmoraRow found;
        for (const VelmoraRow &row : execute(u"Document.Search"_s, QString(), search))
            if (row.value(u"Documento"_s) == number)
                found = row;
        QCOMPARE(found.value(u"Valor_Total"_s), total);
        QCOMPARE(found.value(u"Entidade"_s), u"C0300"_s);
        QCOMPARE(found.value(u"Nome_Entidade"_s), u"Padaria Lusitana, Lda"_s);
        QCOMPARE(found.value(u"Fechado"_s), u"1"_s);
        QCOMPARE(found.value(u"Valor_Divida"_s), total);

        QCOMPARE(indicator(u"DocumentosHoje"_s).toInt(), documentsBefore + 1);
        QCOMPARE(cents(indicator(u"VendasTotal"_s)), salesBefore + 635);
        QCOMPARE(cents(indicator(u"ValorAberto"_s)), dueBefore + 635);
        const VelmoraRows read = execute(u"Document.Read"_s, number);
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.first().value(u"Valor_Debito"_s), u"5.44"_s);
        QCOMPARE(read.first().value(u"Valor_Impostos"_s), u"0.91"_s);
        // The Documento list shows it with the read's amounts.
        VelmoraRow listed;
        for (const VelmoraRow &row : execute(u"Document.Query"_s, number))
            if (row.value(u"Documento"_s) == number)
                listed = row;
        QCOMPARE(listed.value(u"Valor_Impostos"_s), u"0.91"_s);
        QCOMPARE(listed.value(u"Valor_Total"_s), total);
        qint64 taxed = 0;
        for (const VelmoraRow &row : execute(u"Document.Tax.Query"_s, number))
            taxed += cents(row.value(u"Incidencia"_s));
        QCOMPARE(taxed, 544);

        // The report page of the document, as the A4 preview loads it.
        QNetworkAccessManager network;
        const QString base = _address.left(_address.lastIndexOf(u'/') + 1);
        std::unique_ptr<QNetworkReply> reply(
            network.get(QNetworkRequest(QUrl(base + u"relatorios/documento.aspx?d="_s + number))));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        const QByteArray page = reply->readAll();
        QVERIFY2(page.contains("Total: 6,35 EUR"), page.constData());
        QVERIFY(page.contains("Padaria Lusitana, Lda"));
    }

    // A sale closed at the till, in the series the payment page offers first ("A"), is numbered
    // as the morning's documents of the sales history are: one series style, numbers going on.
    void posDocumentsAreNumberedOneWay()
    {
        const GlobalData pos(_session.company(), _session.sessionId(), u"pt-PT"_s, u"PT"_s, _session.user(), u"1"_s,
                             QString(), {}, {}, u"1"_s, QString(), _address);
        const std::optional<QString> added =
            vlRun(PosService::insertPOS(pos, u"I"_s, u"9"_s, u"00"_s, 1, u"CAFE"_s, u"1.0"_s));
        QVERIFY(added && added->contains(u"OK"_s));
        QString ticket;
        for (const PosRow &row : readPosSoapRows(*added))
            ticket = row.value(u"Talao"_s, ticket);
        QVERIFY(!ticket.isEmpty());
        PosCloseRequest close;
        close.ticket = ticket;
        close.documentType = u"FS"_s;
        close.series = u"A"_s;
        close.paymentType = u"N"_s;
        close.amount = u"0"_s;
        const std::optional<QString> closed = vlRun(PosService::closePOS(pos, close), 20000);
        QVERIFY(closed && closed->contains(u"OK"_s));

        const std::optional<QString> history = vlRun(PosService::getHistoricoUltimos50(pos));
        QVERIFY(history);
        QStringList numbered;
        QSet<QString> series;
        for (const PosRow &row : readPosSoapRows(*history)) {
            numbered.append(row.value(u"Tipo_Documento"_s) + u' ' + row.value(u"Serie"_s) + u'/' +
                            row.value(u"Numero_Documento"_s));
            series.insert(row.value(u"Serie"_s));
        }
        QVERIFY2(numbered.size() >= 6, qPrintable(numbered.join(u", "_s)));
        QVERIFY2(series == QSet<QString>{u"A"_s}, qPrintable(numbered.join(u", "_s)));
    }

    // Every row of the Documento list carries the amounts its document's read answers.
    void theListAgreesWithEachRead()
    {
        const VelmoraRows listed = execute(u"Document.Query"_s, QString());
        QVERIFY(listed.size() >= 5);
        for (const VelmoraRow &row : listed) {
            const QString number = row.value(u"Documento"_s);
            const VelmoraRows read = execute(u"Document.Read"_s, number);
            QCOMPARE(read.size(), 1);
            for (const QString &amount : {u"Valor_Debito"_s, u"Valor_Impostos"_s, u"Valor_Total"_s})
                QVERIFY2(row.value(amount) == read.first().value(amount),
                         qPrintable(number + u' ' + amount + u": "_s + row.value(amount) + u" listed, "_s +
                                    read.first().value(amount) + u" read"_s));
        }
    }

    // A closed quote turned into an invoice is a document of the books: the Documento list and
    // its read show it with the quote's customer and total; finalised, it is owed in the document
    // search, the debts and the dashboard, a document of the day, and the quote reads as billed.
    void aQuoteTurnedIntoAnInvoiceIsAnInvoiceEverywhere()
    {
        const QString quote = u"1036"_s;
        const QString customer = u"14"_s;
        const Owed before = owedBy(customer);
        const qint64 dueBefore = cents(indicator(u"ValorAberto"_s));
        const int documentsBefore = indicator(u"DocumentosHoje"_s).toInt();
        const VelmoraRows report = execute(u"Quote.Report"_s, QString(), fieldsOf({{u"Documento"_s, quote}}));
        const QJsonObject reported = QJsonDocument::fromJson(report.value(0).value(u"Payload"_s).toUtf8()).object();
        const qint64 total = cents(reported.value(u"Valor_Total"_s).toString());
        QVERIFY(total > 0);
        QCOMPARE(reported.value(u"Nome"_s).toString(), u"Maria do Carmo Ferreira"_s);

        const VelmoraRows billed = execute(u"Quote.Save"_s, QString(),
                                           fieldsOf({{u"Accao"_s, u"Facturar"_s},
                                                     {u"Documento"_s, quote},
                                                     {u"Tipo_Documento"_s, u"FT"_s},
                                                     {u"ReportStamp"_s, reported.value(u"ReportStamp"_s).toString()}}));
        QCOMPARE(billed.size(), 1);
        QCOMPARE(billed.first().value(u"Confirmado"_s), u"1"_s);
        const QString number = billed.first().value(u"Documento_Criado"_s);
        // Opened as the workspace opens it: read, then listed.
        const VelmoraRows read = execute(u"Document.Read"_s, number);
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.first().value(u"Entidade"_s), customer);
        QCOMPARE(read.first().value(u"Tipo_Documento"_s), u"FT"_s);
        QCOMPARE(cents(read.first().value(u"Valor_Total"_s)), total);
        QCOMPARE(execute(u"Document.Line.Query"_s, number).size(), 3);
        bool listed = false;
        for (const VelmoraRow &row : execute(u"Document.Query"_s, number))
            listed = listed || row.value(u"Documento"_s) == number;
        QVERIFY(listed);
        // In edition it owes nothing yet; the quote is being billed.
        QCOMPARE(owedBy(customer).debts, before.debts);
        const auto quoteRow = [&] {
            for (const VelmoraRow &row :
                 execute(u"Quote.Query"_s, QString(), fieldsOf({{u"Entidade"_s, customer}, {u"Historico"_s, u"1"_s}})))
                if (row.value(u"Documento"_s) == quote)
                    return row;
            return VelmoraRow();
        };
        QCOMPARE(quoteRow().value(u"Facturado"_s), u"1"_s);
        QCOMPARE(quoteRow().value(u"Facturacao_Fechada"_s), u"0"_s);

        execute(u"Document.Close"_s, number);
        const Owed after = owedBy(customer);
        QCOMPARE(after.debts, before.debts + total);
        QCOMPARE(after.account, after.debts);
        QCOMPARE(after.documents, after.debts);
        QCOMPARE(cents(indicator(u"ValorAberto"_s)), dueBefore + total);
        QCOMPARE(indicator(u"DocumentosHoje"_s).toInt(), documentsBefore + 1);
        bool owedItem = false;
        for (const VelmoraRow &item : openItems(customer, u"documentos"_s, day(90), day(0)))
            owedItem =
                owedItem || (item.value(u"Documento"_s) == number && cents(item.value(u"Valor_Divida"_s)) == total);
        QVERIFY(owedItem);
        QCOMPARE(quoteRow().value(u"Facturacao_Fechada"_s), u"1"_s);
        // Billed once: a second invoice of the same quote is refused.
        QVERIFY_THROWS_EXCEPTION(VelmoraException, execute(u"Quote.Save"_s, QString(),
                                                           fieldsOf({{u"Accao"_s, u"Facturar"_s},
                                                                     {u"Documento"_s, quote},
                                                                     {u"Tipo_Documento"_s, u"FT"_s},
                                                                     {u"ReportStamp"_s, QString()}})));
    }

    // The quotes, the documents, the till and the dashboard know one set of customers: every
    // client the quotes offer is the customer of the list under the same code and name, and a
    // quote's report names its client as the customer's record does. The clients come by name, a
    // customer made during the demo among them.
    void quotesKnowTheListsCustomers()
    {
        execute(u"Entity.Create"_s, QString(), fieldsOf({{u"Nome"_s, u"Tasca do Zé"_s}}));
        const VelmoraRows clients = execute(u"Quote.Clients"_s, QString());
        QVERIFY(clients.size() >= 4);
        QStringList names;
        for (const VelmoraRow &client : clients)
            names.append(client.value(u"Nome"_s));
        QVERIFY(names.contains(u"Tasca do Zé"_s));
        QStringList sorted = names;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const QString &a, const QString &b) { return a.localeAwareCompare(b) < 0; });
        QCOMPARE(names, sorted);
        for (const VelmoraRow &client : clients) {
            const VelmoraRows record = vlRun(_service.query(_session, u"Entity.Read"_s, client.value(u"Entidade"_s)));
            QVERIFY2(!record.isEmpty(), qPrintable(client.value(u"Entidade"_s) + u" is not in the customer list"_s));
            QCOMPARE(client.value(u"Nome"_s), record.first().value(u"Nome"_s));
        }
        for (const QString &customer : {u"13"_s, u"14"_s, u"15"_s}) {
            const VelmoraRow record = vlRun(_service.query(_session, u"Entity.Read"_s, customer)).value(0);
            for (const VelmoraRow &quote : execute(u"Quote.Query"_s, QString(),
                                                   fieldsOf({{u"Entidade"_s, customer}, {u"Historico"_s, u"1"_s}}))) {
                const QJsonObject report =
                    QJsonDocument::fromJson(
                        execute(u"Quote.Report"_s, QString(), fieldsOf({{u"Documento"_s, quote.value(u"Documento"_s)}}))
                            .value(0)
                            .value(u"Payload"_s)
                            .toUtf8())
                        .object();
                QCOMPARE(report.value(u"Nome"_s).toString(), record.value(u"Nome"_s));
                QCOMPARE(report.value(u"Cliente_NIF"_s).toString(), u"PT"_s + record.value(u"Contribuinte"_s));
            }
        }
    }

    // Every figure the demo shows in two places is one figure: the dashboard's open kanban cards
    // are the cards of the boards outside their done columns, its open quotes of the last 30 days
    // those the quotes list, its active customers those of the customer list; a document's due
    // date is the same in the Documento list and in the document search.
    void figuresShownTwiceAgree()
    {
        KanbanService kanban(&_service, _session);
        int openCards = 0;
        for (const VelmoraRow &templ : execute(u"Kanban.Lookup"_s, QString()))
            if (templ.value(u"Kind"_s) == u"Template"_s) {
                VelmoraFields fields;
                fields.insert(u"Cards"_s, templ.value(u"Code"_s));
                fields.insert(u"User"_s, _session.user());
                fields.insert(u"Begin"_s, day(30));
                fields.insert(u"End"_s, day(0));
                fields.insert(u"Open"_s, u"1"_s);
                fields.insert(u"Agenda"_s, u"0"_s);
                for (const KanbanBoard &column : vlRun(kanban.boards(fields)))
                    openCards += int(column.cards().size());
            }
        QVERIFY(openCards > 0);
        QCOMPARE(indicator(u"KanbanAbertos"_s).toInt(), openCards);

        int openQuotes = 0;
        for (const VelmoraRow &client : execute(u"Quote.Clients"_s, QString()))
            for (const VelmoraRow &quote :
                 execute(u"Quote.Query"_s, QString(), fieldsOf({{u"Entidade"_s, client.value(u"Entidade"_s)}})))
                if (quote.value(u"Data_Documento"_s) >= day(30))
                    ++openQuotes;
        QCOMPARE(indicator(u"OrcamentosAbertos"_s).toInt(), openQuotes);

        // The customer list as it opens: the whole initial list (the demo has fewer than its 51).
        const qsizetype customers = execute(u"Entity.Initial.Read"_s, QString()).size();
        QVERIFY(customers > 4 && customers < 51);
        QCOMPARE(indicator(u"ClientesAtivos"_s).toInt(), int(customers));

        QHash<QString, QString> dueInTheSearch;
        for (const VelmoraRow &row : searchAll(u"%"_s))
            dueInTheSearch.insert(row.value(u"Documento"_s), row.value(u"Data_Vencimento"_s));
        const VelmoraRows listed = execute(u"Document.Query"_s, QString());
        QVERIFY(listed.size() >= 5);
        for (const VelmoraRow &row : listed) {
            const QString number = row.value(u"Documento"_s);
            QVERIFY2(!row.value(u"Data_Vencimento"_s).isEmpty(), qPrintable(number));
            QCOMPARE(row.value(u"Data_Vencimento"_s), dueInTheSearch.value(number));
        }
    }

    // A quote's amount and windows in the history are those of its report, the paper the invoice
    // made of it follows: its total with VAT, and the quantities of its window lines.
    void quotesListTheirReportsFigures()
    {
        int compared = 0;
        for (const VelmoraRow &client : execute(u"Quote.Clients"_s, QString()))
            for (const VelmoraRow &quote :
                 execute(u"Quote.Query"_s, QString(),
                         fieldsOf({{u"Entidade"_s, client.value(u"Entidade"_s)}, {u"Historico"_s, u"1"_s}}))) {
                const QString number = quote.value(u"Documento"_s);
                const QJsonObject report =
                    QJsonDocument::fromJson(execute(u"Quote.Report"_s, QString(), fieldsOf({{u"Documento"_s, number}}))
                                                .value(0)
                                                .value(u"Payload"_s)
                                                .toUtf8())
                        .object();
                QCOMPARE(quote.value(u"Valor_Total"_s), report.value(u"Valor_Total"_s).toString());
                qint64 windows = 0;
                for (const QJsonValue &line : report.value(u"Linhas"_s).toArray())
                    if (line[u"Referencia"_s].toString().startsWith(u"JAN-"_s))
                        windows += line[u"Quantidade"_s].toString().toLongLong();
                QVERIFY2(quote.value(u"Quantidade_Janelas"_s) == QString::number(windows),
                         qPrintable(number + u": "_s + quote.value(u"Quantidade_Janelas"_s) + u" listed, "_s +
                                    QString::number(windows) + u" in its lines"_s));
                ++compared;
            }
        QVERIFY(compared >= 10);
    }

    // The document search lists the newest first, a receipt among the documents of its day.
    void theSearchListsTheNewestFirst()
    {
        const VelmoraRows rows = searchAll(u"%"_s);
        QVERIFY(rows.size() > 20);
        bool receipts = false;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            receipts = receipts || rows.at(i).value(u"Tipo_Documento"_s) == u"RC"_s;
            if (i > 0)
                QVERIFY2(
                    rows.at(i).value(u"Data_Documento"_s) <= rows.at(i - 1).value(u"Data_Documento"_s),
                    qPrintable(rows.at(i).value(u"Documento"_s) + u" after "_s + rows.at(i - 1).value(u"Documento"_s)));
        }
        QVERIFY(receipts);
    }

    // The dashboard's chart of new customers has a bar for every month of the others, and a
    // customer made now is one more this month, as it is one more active customer.
    void aNewCustomerIsChartedThisMonth()
    {
        const auto points = [this] {
            QStringList values;
            for (const VelmoraRow &row : execute(u"Home.Read"_s, QString()))
                if (row.value(u"Codigo"_s) == u"ClientesNovosData"_s)
                    values.append(row.value(u"Valor"_s));
            return values;
        };
        const QStringList before = points();
        QCOMPARE(before.size(), 6);
        const int activeBefore = indicator(u"ClientesAtivos"_s).toInt();
        execute(u"Entity.Create"_s, QString(), fieldsOf({{u"Nome"_s, u"Pastelaria Nova Aurora"_s}}));
        const QStringList after = points();
        QCOMPARE(after.first(5), before.first(5));
        QCOMPARE(after.last().toInt(), before.last().toInt() + 1);
        QCOMPARE(indicator(u"ClientesAtivos"_s).toInt(), activeBefore + 1);
    }

    // A customer's contact methods are its own, each described.
    void contactMethodsAreEachCustomersOwn()
    {
        QStringList numbers;
        for (const QString &customer : {u"C0300"_s, u"4"_s}) {
            const VelmoraRows contacts = execute(u"Entity.Contact.Query"_s, customer);
            QVERIFY(!contacts.isEmpty());
            const VelmoraRows methods = vlRun(_service.query(_session, u"Entity.ContactMethod.Query"_s,
                                                             customer + u'|' + contacts.first().value(u"Contacto"_s)));
            QVERIFY(!methods.isEmpty());
            for (const VelmoraRow &method : methods) {
                QVERIFY(!method.value(u"Descricao"_s).trimmed().isEmpty());
                numbers.append(method.value(u"Numero"_s));
            }
        }
        numbers.removeDuplicates();
        QCOMPARE(numbers.size(), 2);
    }
};

QTEST_MAIN(TestDemoRecords)
#include "tst_demo_records.moc"
