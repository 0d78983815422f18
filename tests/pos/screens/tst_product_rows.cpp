/*
 * Runs parseProdutosFromXml over hand-built replies and checks the ProdutoPos list or the
 * exception that comes back. The helpers wrap product rows in a SOAP envelope, and each data
 * function feeds its texts to the test method of the same name. Successful parses are compared as
 * whole lists, so row order and count matter as well as the fields. Failures are checked by
 * message or by exception type.
 */
#include "pos/core/pos_errors.h"
#include "pos/screens/product_rows.h"

#include <QtTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(QList<ProdutoPos>)

namespace {

// A product search reply as the server sends it: the rows escaped inside the Mob result.
QString reply(const QString &rows)
{
    // Only the inner Produtos document is escaped, so the parser sees it as text of MobResult and
    // has to parse that text again to reach the rows.
    return u"<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><MobResponse "
           "xmlns=\"http://velmora.example/backoffice/\"><MobResult>"_s +
           QString(u"<Produtos>"_s + rows + u"</Produtos>"_s).toHtmlEscaped() +
           u"</MobResult></MobResponse></soap:Body></soap:Envelope>"_s;
}

QString row(const QString &fields)
{
    return u"<Table>"_s + fields + u"</Table>"_s;
}

} // namespace

class TestProductRows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void products_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<ProdutoPos>>("expected");

        // Blanks around values are trimmed and the price stays text with its comma; a row without
        // a price gives an empty one.
        QTest::newRow("fields, order and untaken fields")
            << reply(row(u"<Referencia> CAFE </Referencia><Descricao>Café</Descricao><Preco_Venda> 0,80 "
                         "</Preco_Venda><Unidade>UN</Unidade><Stock>4</Stock>"_s) +
                     row(u"<Referencia>AGUA</Referencia><Descricao>Água 0,5</Descricao>"_s))
            << QList<ProdutoPos>{{u"CAFE"_s, u"Café"_s, u"0,80"_s}, {u"AGUA"_s, u"Água 0,5"_s, QString()}};
        QTest::newRow("underscore becomes a space, no description")
            << reply(row(u"<Referencia>PAO_DE_LO</Referencia>"_s))
            << QList<ProdutoPos>{{u"PAO DE LO"_s, QString(), QString()}};
        // Trimming follows the underscore replacement: "B_" becomes "B " and then "B", while "_ _"
        // ends up empty. The price of 1 does not keep the first row.
        QTest::newRow("rows of only underscores and blanks are skipped")
            << reply(row(u"<Referencia>_ _</Referencia><Descricao>__</Descricao><Preco_Venda>1</Preco_Venda>"_s) +
                     row(u"<Referencia></Referencia>"_s) + row(u"<Referencia>B_</Referencia>"_s))
            << QList<ProdutoPos>{{u"B"_s, QString(), QString()}};
        QTest::newRow("no rows") << reply(QString()) << QList<ProdutoPos>{};
        QTest::newRow("plain rows without escaping")
            << u"<Produtos><Table><Referencia>X</Referencia><Descricao>Y_Z</Descricao></Table></Produtos>"_s
            << QList<ProdutoPos>{{u"X"_s, u"Y Z"_s, QString()}};
    }
    void products()
    {
        QFETCH(QString, text);
        QFETCH(QList<ProdutoPos>, expected);
        QCOMPARE(parseProdutosFromXml(text), expected);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QString fault = u"<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                              "<soap:Fault><faultcode>soap:Server</faultcode><faultstring>%1</faultstring>"
                              "</soap:Fault></soap:Body></soap:Envelope>"_s;
        QTest::newRow("fault") << fault.arg(u"boom"_s) << u"O servidor devolveu um erro SOAP."_s;
        QTest::newRow("expired session fault")
            << fault.arg(u"POS_SESSION_EXPIRED"_s) << u"Sessão terminada. Volte a entrar no POS."_s;
        // Each of the nine passes escapes all earlier layers again, so "<" becomes "&lt;", then
        // "&amp;lt;", and the parser must unwrap one MobResult at a time.
        QString deep = u"<Table><Referencia>A</Referencia></Table>"_s;
        for (int i = 0; i < 9; ++i)
            deep = u"<R><MobResult>"_s + deep.toHtmlEscaped() + u"</MobResult></R>"_s;
        QTest::newRow("nested too deeply") << deep << u"Resposta SOAP demasiado aninhada."_s;
    }
    void failures()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        try {
            parseProdutosFromXml(text);
            // Reached only when the parser returns normally; an exception not derived from
            // PosException would pass the catch below.
            QFAIL("no error raised");
        } catch (const PosException &error) {
            QCOMPARE(error.message(), message);
        }
    }

    void unreadableReplyRaises()
    {
        // Referencia is never closed, so the text is not well-formed XML.
        QVERIFY_THROWS_EXCEPTION(PosFormatException, parseProdutosFromXml(u"<Table><Referencia>A</Table>"_s));
    }
};

QTEST_GUILESS_MAIN(TestProductRows)
#include "tst_product_rows.moc"
