// The demo back-office as scripts/run --demo starts it (its own process, over TLS): one set of
// records behind every screen. The customer pickers know each customer under the code and name
// of the customer list; a document created and finalised through the server's writes shows in
// the document search of its day, in the Documento list, on the dashboard and on its report page
// with the same amounts as its read; a customer's contact methods are its own, each with its
// description; the point of sale's documents, of the morning and new, are numbered one way.
#include "foundation/service/velmora_exception.h"
#include "foundation/service/velmora_service.h"
#include "pos/core/global_data.h"
#include "pos/core/pos_service.h"
#include "pos/core/pos_soap_rows.h"
#include "test_helpers.h"

#include <QDate>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QtTest>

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
        const QString units = amount.section(u'.', 0, 0);
        const QString decimals = QString(amount.section(u'.', 1, 1) + u"00"_s).left(2);
        return units.toLongLong() * 100 + decimals.toLongLong();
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

    // A customer's contact methods are its own, each described.
    void contactMethodsAreEachCustomersOwn()
    {
        QStringList numbers;
        for (const QString &customer : {u"C0300"_s, u"4"_s}) {
            const VelmoraRows contacts = execute(u"Entity.Contact.Query"_s, customer);
            QVERIFY(!contacts.isEmpty());
            const VelmoraRows methods = vlRun(_service.query(
                _session, u"Entity.ContactMethod.Query"_s, customer + u'|' + contacts.first().value(u"Contacto"_s)));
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
