/*
 * Checks how the classic point of sale repository loads its layout from a fake SOAP server and how
 * its static readers take replies apart. Loading asks POS.XML for families and articles, then
 * POS.Catalog for the pictures the first reply left blank. Failure of the first fails the load and
 * must leave the previous layout in place, while failure of the second costs no more than those
 * pictures. One server serves the whole class and is reset before each table row, so a slot has to
 * install its handlers before it loads. The readers of rows, faults, tickets and numbers are
 * called directly with text or rows.
 */
#include "fake_backoffice.h"
#include "fake_platform.h"
#include "pos_test_fixture.h"
#include "fake_pos_backoffice.h"
#include "foundation/runtime/vl_timings.h"
#include "platform/platform_registry.h"
#include "pos/core/classic_pos_repository.h"
#include "pos/core/pos_errors.h"
#include "test_helpers.h"

#include <QStandardPaths>
#include <QtTest>

using namespace Qt::StringLiterals;
using Reply = FakeSoapReply;

namespace {

// Holds the forms the layout test needs: a picture with a backslash and a blank, a blank picture,
// a web address and a file address. The second family has no code, one of its articles has none
// either, and NAO stands outside any family. The prefix of the first literal and the suffix of the
// last apply to the whole joined text.
const QString layoutXml =
    u"<Familias>"
    "<Codigo_Familia Codigo=\"BEB\" Descricao=\"Bebidas &amp; Cª\">"
    "<Produto Codigo_Produto=\"AGUA\" Descricao_Produto=\"Água\" Imagem=\"img\\a b.png\"/>"
    "<Produto Codigo_Produto=\"CAFE\" Descricao_Produto=\"Café\" Imagem=\"  \"/>"
    "<Produto Codigo_Produto=\"IMP\" Descricao_Produto=\"Imperial\" Imagem=\"http://cdn.example/x/imp.png\"/>"
    "<Produto Codigo_Produto=\"SUMO\" Descricao_Produto=\"Sumo\" Imagem=\"file:///tmp/s.png\"/>"
    "</Codigo_Familia>"
    "<Outro><Produto Codigo_Produto=\"NAO\"/></Outro>"
    "<Codigo_Familia Descricao=\"Pratos\">"
    "<Produto Codigo_Produto=\"BIFE\" Descricao_Produto=\"Bife\"/>"
    "<Produto Descricao_Produto=\"Sem código\"/>"
    "</Codigo_Familia>"
    "</Familias>"_s;

// CAFE needs this picture because its own is blank. BIFE appears twice to show which row counts,
// and AGUA has a picture of its own that must win over this one.
const QList<FakeRow> catalogueRows = {
    {{u"Referencia"_s, u"CAFE"_s}, {u"Imagem"_s, u"/fotos/cafe.png"_s}},
    {{u"Referencia"_s, u"BIFE"_s}, {u"Imagem"_s, u"old.png"_s}},
    {{u"Referencia"_s, u"BIFE"_s}, {u"Imagem"_s, u"fotos\\bife 1.jpg"_s}},
    {{u"Referencia"_s, u"AGUA"_s}, {u"Imagem"_s, u"never-used.png"_s}},
};

// Wraps the text in the given number of results. Each level escapes what the one before produced,
// so a reader has to decode once per level to reach the inner document.
QString nested(QString text, int levels)
{
    for (int i = 0; i < levels; ++i)
        text = u"<Result>"_s + Reply::escape(text) + u"</Result>"_s;
    return text;
}

// Writes fields as name=value joined by commas, and rows joined by a bar. The fields come out in
// the order of their names, not of the XML, which is how the expected texts must list them.
QString describe(const QList<PosRow> &rows)
{
    QStringList out;
    for (const auto &row : rows) {
        QStringList fields;
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            fields.append(it.key() + u'=' + it.value());
        out.append(fields.join(u','));
    }
    return out.join(u'|');
}

// Turns the outcome of a call into text, so that one column can expect success or a certain
// message. A format error gives a fixed mark because its wording is not under test. Exceptions of
// other types pass through and fail the slot.
template <typename Call> QString failureOf(Call call)
{
    try {
        call();
    } catch (const PosStateException &error) {
        return error.message();
    } catch (const PosFormatException &) {
        return u"<format>"_s;
    }
    return u"<accepted>"_s;
}

// Builds a ticket row. Without a date the field is absent instead of blank, as in a row that never
// had one.
PosRow ticket(const QString &mesa, const QString &talao, const QString &date = QString(), const QString &type = u"VM"_s)
{
    PosRow row{{u"Mesa"_s, mesa}, {u"Talao"_s, talao}, {u"Tipo_Documento"_s, type}};
    if (!date.isEmpty())
        row.insert(u"Data_Talao"_s, date);
    return row;
}

} // namespace

class TestClassicPosRepository : public QObject
{
    Q_OBJECT
    FakeBackoffice _server;
    // Assigned anew by init before each table row, and kept as a member so that it outlives init.
    FakePlatform _platform{};

    // The session text holds characters that XML must escape, and the picture address has a plain
    // http scheme, a port, a path and a query, so one default session puts both the escaping and
    // the address rules to the test.
    GlobalData session(const QString &imagePath = u"http://img.example:8443/base/?x=1"_s) const
    {
        return GlobalData(u"EMP"_s, u"S<1>&2"_s, u"PT"_s, u"PT"_s, u"ana"_s, u"1"_s, u"Empresa"_s, imagePath, QString(),
                          u"1"_s, QString(), _server.baseUrl());
    }

    // The layout travels as escaped text inside the reply, so loading it also exercises the search
    // through nested documents.
    void serveLayout()
    {
        _server.setHandler(u"POS.XML"_s, [](const FakeSoapRequest &) { return Reply::xml(Reply::escape(layoutXml)); });
        _server.setHandler(u"POS.Catalog"_s,
                           [](const FakeSoapRequest &) { return Reply::rows(catalogueRows, u"Table"_s); });
    }

private Q_SLOTS:
    // A failure here makes Qt Test skip the remaining slots, so a server that cannot start is
    // reported once, with its reason.
    void initTestCase()
    {
        QVERIFY2(PosTestFixture::start(_server), qPrintable(_server.errorString()));
    }

    // Runs before each table row. The request count in the loading test relies on starting from an
    // empty record.
    void init()
    {
        _platform = PosTestFixture::reset(_server);
    }

    void loadsFamiliesProductsAndPictures()
    {
        serveLayout();
        ClassicPosRepository repository(session());
        QVERIFY(repository.categories().isEmpty());
        vlRun(repository.loadLayout());

        // The escaped ampersand is decoded in the name. The family without a code is expected
        // under the code 1, which its articles must carry as well.
        const QList<ClassicCategory> expectedCategories{{u"BEB"_s, u"Bebidas & Cª"_s}, {u"1"_s, u"Pratos"_s}};
        QCOMPARE(repository.categories(), expectedCategories);
        const auto drinks = repository.articles(u"BEB"_s);
        QCOMPARE(drinks.size(), 4);
        // img\a b.png becomes /img/a%20b.png at the root of the picture host. The base's path and
        // query are dropped, http turns into https and port 8443 stays.
        QCOMPARE(drinks[0],
                 (ClassicArticle{u"AGUA"_s, u"Água"_s, u"BEB"_s, u"https://img.example:8443/img/a%20b.png"_s}));
        // A blank picture attribute takes the catalogue's picture.
        QCOMPARE(drinks[1].imageUri.value_or(u"<none>"_s), u"https://img.example:8443/fotos/cafe.png"_s);
        // A full web address keeps its own host and gets no more than the secure scheme.
        QCOMPARE(drinks[2].imageUri.value_or(u"<none>"_s), u"https://cdn.example/x/imp.png"_s);
        // A file address is refused, and the catalogue has no row for SUMO to fall back on.
        QVERIFY(!drinks[3].imageUri);
        const auto dishes = repository.articles(u"1"_s);
        QCOMPARE(dishes.size(), 2);
        // The later catalogue row of a reference wins.
        QCOMPARE(dishes[0],
                 (ClassicArticle{u"BIFE"_s, u"Bife"_s, u"1"_s, u"https://img.example:8443/fotos/bife%201.jpg"_s}));
        // An article without a code is kept with an empty one. It has no picture and no code to
        // look one up by.
        QCOMPARE(dishes[1], (ClassicArticle{QString(), u"Sem código"_s, u"1"_s, std::nullopt}));
        // NAO sits under another element, so neither an article nor a family comes of it.
        QVERIFY(repository.articles(u"NAO"_s).isEmpty());

        const auto requests = _server.requests();
        // One load costs exactly two calls, the layout first.
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].action(), u"POS.XML"_s);
        QCOMPARE(requests[0].job.value(u"Version"_s), u"1.0"_s);
        QVERIFY(!requests[0].job.contains(u"Query"_s));
        QVERIFY(requests[0].fields.isEmpty());
        QCOMPARE(requests[0].job.value(u"Session"_s), u"S<1>&2"_s);
        // Looks at the raw bytes, because the decoded value above cannot show how the text was
        // escaped on the wire.
        QVERIFY(requests[0].rawBody.contains("<Session>S&lt;1>&amp;2</Session>"));
        QCOMPARE(requests[1].action(), u"POS.Catalog"_s);
        // The empty category is sent as a field with no value, not left out.
        QCOMPARE(requests[1].fields, (QList<QPair<QString, QString>>{{u"Category"_s, QString()}}));
        // Each request carries an identifier of its own, even within one load.
        QVERIFY(requests[0].job.value(u"ComId"_s) != requests[1].job.value(u"ComId"_s));
    }

    // Loads from the fake that builds its layout out of a list of products, so the reader is also
    // held to that shape and not just to the fixed text above.
    void layoutOfTheStatefulPointOfSale()
    {
        FakePosBackoffice pos;
        pos.addProduct({u"CAPU"_s, u"Capuccino"_s, 180, 23, QString(), u"CAF"_s, u"Cafetaria"_s, u"fotos/café.png"_s});
        // The quotation marks must survive being written into XML and read back.
        pos.addProduct(
            {u"BIFE"_s, u"Bife \"à casa\""_s, 1250, 13, QString(), u"PRA"_s, u"Pratos"_s, u"p\\bife.png"_s, true});
        pos.addProduct({u"GALAO"_s, u"Galão"_s, 140, 23, QString(), u"CAF"_s, u"Cafetaria"_s, QString()});
        pos.install(_server);
        ClassicPosRepository repository(session(u"https://img.example"_s));
        vlRun(repository.loadLayout());
        // The seeded articles come first, in the general family.
        const QList<ClassicCategory> categories{
            {u"GERAL"_s, u"Geral"_s}, {u"CAF"_s, u"Cafetaria"_s}, {u"PRA"_s, u"Pratos"_s}};
        QCOMPARE(repository.categories(), categories);
        const auto coffee = repository.articles(u"CAF"_s);
        QCOMPARE(coffee.size(), 2);
        // The accented letter is percent-encoded as its two UTF-8 bytes, C3 and A9.
        QCOMPARE(coffee[0].imageUri.value_or(u"<none>"_s), u"https://img.example/fotos/caf%C3%A9.png"_s);
        QVERIFY(!coffee[1].imageUri);
        const auto dishes = repository.articles(u"PRA"_s);
        // value(0) gives an empty article when the list is empty, so the comparison fails instead
        // of the program stopping.
        QCOMPARE(dishes.value(0).description, u"Bife \"à casa\""_s);
        QCOMPARE(dishes.value(0).imageUri.value_or(u"<none>"_s), u"https://img.example/p/bife.png"_s);
    }

    void failingCatalogueOnlyCostsFallbackPictures_data()
    {
        QTest::addColumn<int>("failure");
        QTest::newRow("fault") << 0;
        QTest::newRow("no reply") << 1;
        QTest::newRow("not XML") << 2;
    }
    void failingCatalogueOnlyCostsFallbackPictures()
    {
        QFETCH(int, failure);
        serveLayout();
        // The layout handler stays as it was, so the catalogue alone fails: by a SOAP fault, by an
        // answer that gets lost or by a body that is not XML.
        _server.setHandler(u"POS.Catalog"_s, [failure](const FakeSoapRequest &) {
            if (failure == 0)
                return Reply::fault(u"catalogue offline"_s);
            if (failure == 1)
                return Reply::withMode(Reply::Mode::LoseAfterCommit);
            return Reply::withMode(Reply::Mode::NotXml200);
        });
        ClassicPosRepository repository(session());
        vlRun(repository.loadLayout());
        QCOMPARE(repository.categories().size(), 2);
        // CAFE had a blank picture of its own and is left without one, though the article itself
        // is still there.
        QVERIFY(!repository.articles(u"BEB"_s).value(1).imageUri);
        // A picture named in the layout does not depend on the catalogue and must come out as in a
        // full load.
        QCOMPARE(repository.articles(u"BEB"_s).value(0).imageUri.value_or(u"<none>"_s),
                 u"https://img.example:8443/img/a%20b.png"_s);
    }

    void failedLoadKeepsThePreviousLayout_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("expected");
        // A lost reply and a blank one give the same message, since neither brings anything to
        // read.
        QTest::newRow("reply lost") << 0 << u"Sem resposta do servidor SOAP."_s;
        QTest::newRow("blank reply") << 1 << u"Sem resposta do servidor SOAP."_s;
        QTest::newRow("fault") << 2 << u"Erro SOAP ao ler o XML do POS."_s;
        QTest::newRow("no families") << 3 << u"O Vuvo_Dud não devolveu Familias de S_POS_XML."_s;
        // A body that is not XML ends in a format error, not in a message of the state errors
        // above.
        QTest::newRow("not XML") << 4 << u"<format>"_s;
    }
    void failedLoadKeepsThePreviousLayout()
    {
        QFETCH(int, failure);
        QFETCH(QString, expected);
        serveLayout();
        ClassicPosRepository repository(session());
        vlRun(repository.loadLayout());
        // Copies taken after the good load, to compare with what the failed one leaves behind.
        const auto categories = repository.categories();
        const auto drinks = repository.articles(u"BEB"_s);

        // Replaces the handler between the two loads, so that the same repository first succeeds
        // and then fails.
        _server.setHandler(u"POS.XML"_s, [failure](const FakeSoapRequest &) {
            switch (failure) {
            case 0:
                return Reply::withMode(Reply::Mode::LoseAfterCommit);
            case 1:
                return Reply::raw(200, "text/xml", "  ");
            case 2:
                return Reply::fault(u"boom"_s);
            case 3:
                // Well-formed XML without Familias is a failure too. Taking it for an empty layout
                // would wipe out the articles already loaded.
                return Reply::xml(u"<Rows><Row>1</Row></Rows>"_s);
            default:
                return Reply::withMode(Reply::Mode::NotXml200);
            }
        });
        QCOMPARE(failureOf([&] { vlRun(repository.loadLayout()); }), expected);
        // Both the families and the articles have to be the old ones, so a load may replace them
        // only once the new layout has been read.
        QCOMPARE(repository.categories(), categories);
        QCOMPARE(repository.articles(u"BEB"_s), drinks);
    }

    // Covers how deep the layout is looked for. -1 stands for a search that failed, which is not
    // the same as a layout with no families.
    void layoutSearchDepth_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("families");
        QTest::newRow("plain") << layoutXml << 2;
        QTest::newRow("whole reply escaped") << Reply::escape(layoutXml) << 2;
        // Six wrappings are still opened and the seventh is not, so a change to the limit breaks
        // one of these two rows.
        QTest::newRow("six levels") << nested(layoutXml, 6) << 2;
        QTest::newRow("seven levels") << nested(layoutXml, 7) << -1;
        // The cut after 30 characters falls inside the attribute name Codigo, so neither part can
        // be parsed alone. They have to be joined in order first.
        QTest::newRow("XML_ parts") << u"<R><XML_A>"_s + Reply::escape(layoutXml.left(30)) + u"</XML_A><XML_B>"_s +
                                           Reply::escape(layoutXml.mid(30)) + u"</XML_B></R>"_s
                                    << 2;
        // An empty Familias is accepted as a layout with none, unlike a reply where the element is
        // missing.
        QTest::newRow("empty Familias") << u"<R><Familias/></R>"_s << 0;
        // The first Familias is taken even though it is empty and a full one follows.
        QTest::newRow("first Familias counts") << u"<R><Familias/>"_s + layoutXml + u"</R>"_s << 0;
    }
    void layoutSearchDepth()
    {
        QFETCH(QString, reply);
        QFETCH(int, families);
        // Keeps -1 when the call throws, because the assignment is then not reached.
        int found = -1;
        const QString failure = failureOf([&] { found = int(ClassicPosRepository::parseLayout(reply).size()); });
        QCOMPARE(found, families);
        if (families < 0)
            QCOMPARE(failure, u"O Vuvo_Dud não devolveu Familias de S_POS_XML."_s);
    }

    void rowsOfReplies_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("expected");
        // The blanks around 5 are there to be trimmed: each reading of this table is expected to
        // give Mesa=5.
        const QString table = u"<Table><Mesa> 5 </Mesa><Talao>12</Talao></Table>"_s;
        // Table and Empresa each give a row, in document order. The Row element beside them gives
        // none.
        QTest::newRow("table and empresa rows")
            << u"<R>"_s + table + u"<Empresa><Nome>A</Nome></Empresa><Row><Mesa>9</Mesa></Row></R>"_s
            << u"Mesa=5,Talao=12|Nome=A"_s;
        QTest::newRow("escaped in a result")
            << u"<MobResult>"_s + Reply::escape(table) + u"</MobResult>"_s << u"Mesa=5,Talao=12"_s;
        // Here the outer Table merely wraps another document, so the row comes from the inner one
        // and XML_1 does not turn up as a field.
        QTest::newRow("XML_ wrapper is not a row")
            << u"<R><Table><XML_1>"_s + Reply::escape(table) + u"</XML_1></Table></R>"_s << u"Mesa=5,Talao=12"_s;
        // A field with elements of its own gives their texts joined: x and blank y become x y,
        // with the inner blank kept.
        QTest::newRow("child with children gives its text")
            << u"<Table><Mesa>3</Mesa><Nota><a>x</a><b> y</b></Nota></Table>"_s << u"Mesa=3,Nota=x y"_s;
        // The decoded value begins with a markup character but is no document, so it must stay a
        // value and not be opened like a nested result.
        QTest::newRow("value beginning like markup")
            << u"<Table><Mesa>1</Mesa><Descricao>&lt;Promo&gt; Café</Descricao></Table>"_s
            << u"Descricao=<Promo> Café,Mesa=1"_s;
        // The one child has children and no leaf stands beside it, so there is nothing to make a
        // row of.
        QTest::newRow("table without leaf children") << u"<Table><A><B>1</B></A></Table>"_s << QString();
        // Rows are followed through five wrappings. One more gives an empty list without an error,
        // whereas the layout search goes one level deeper and throws when it finds nothing.
        QTest::newRow("five levels") << nested(table, 5) << u"Mesa=5,Talao=12"_s;
        QTest::newRow("six levels are dropped") << nested(table, 6) << QString();
        // A fault must not pass for an empty list of rows.
        QTest::newRow("fault") << u"<R><Fault/></R>"_s << u"O servidor SOAP devolveu um erro."_s;
    }
    void rowsOfReplies()
    {
        QFETCH(QString, reply);
        QFETCH(QString, expected);
        QString rows;
        const QString failure = failureOf([&] { rows = describe(ClassicPosRepository::rows(reply)); });
        // One column holds either the rows or the failure text, whichever the call ended with.
        QCOMPARE(failure == u"<accepted>"_s ? rows : failure, expected);
    }

    void faultCheckOfChanges_data()
    {
        QTest::addColumn<std::optional<QString>>("reply");
        QTest::addColumn<QString>("expected");
        // With no answer it is unknown whether the change was stored, so the message asks for a
        // refresh before trying again. Repeating blindly could store it twice.
        const QString unconfirmed = u"Sem confirmação do Vuvo_Dud. Atualize o talão antes de repetir."_s;
        // The values are wrapped because the column's type is the optional itself. An absent reply
        // and a blank one are expected to end alike.
        QTest::newRow("no reply") << std::optional<QString>() << unconfirmed;
        QTest::newRow("blank") << std::optional<QString>(u" \n"_s) << unconfirmed;
        // The fault is found by its name without the namespace prefix, and below the root.
        QTest::newRow("fault") << std::optional<QString>(u"<E><soap:Fault xmlns:soap=\"urn:s\"/></E>"_s)
                               << u"O Vuvo_Dud devolveu um erro. O servidor recusou a gravação sem dizer porquê."_s;
        // The server's words when it gave any, else that it gave none.
        QTest::newRow("status erro")
            << std::optional<QString>(u"<R><Status> erro </Status></R>"_s)
            << u"O Vuvo_Dud recusou a operação. O servidor recusou a gravação sem dizer porquê."_s;
        // The server's own words replace the general sentence. They stand beside the status, one
        // level below the root.
        QTest::newRow("status Fail, its message beside it")
            << std::optional<QString>(u"<R><X><Status>Fail</Status><Mensagem>Mesa fechada</Mensagem></X></R>"_s)
            << u"O Vuvo_Dud recusou a operação. Mesa fechada"_s;
        QTest::newRow("status OK") << std::optional<QString>(u"<R><Status>OK</Status></R>"_s) << u"<accepted>"_s;
        QTest::newRow("no status") << std::optional<QString>(u"<R><Linha>1</Linha></R>"_s) << u"<accepted>"_s;
        // Read as every write's reply is read: the escaped document too.
        QTest::newRow("escaped error")
            << std::optional<QString>(u"<R>&lt;Status&gt;ERROR&lt;/Status&gt;</R>"_s)
            << u"O Vuvo_Dud recusou a operação. O servidor recusou a gravação sem dizer porquê."_s;
        // The error fields are judged by their value: 0 and Não say that there was no error, so
        // their mere presence is not a failure.
        QTest::newRow("negative error flag") << std::optional<QString>(u"<R><Erro>0</Erro><Error>Não</Error></R>"_s)
                                             << u"<accepted>"_s;
        // A description may contain the word Erro. Searching the whole reply for failure words
        // would refuse a change that was stored.
        QTest::newRow("a stored text made of failure words")
            << std::optional<QString>(u"<R><Descricao>Erro: nenhum</Descricao><Status>OK</Status></R>"_s)
            << u"<accepted>"_s;
        // Text that is not XML ends in a format error, not in the unconfirmed message of a blank
        // reply.
        QTest::newRow("not XML") << std::optional<QString>(u"oops"_s) << u"<format>"_s;
    }
    void faultCheckOfChanges()
    {
        QFETCH(std::optional<QString>, reply);
        QFETCH(QString, expected);
        QCOMPARE(failureOf([&] { ClassicPosRepository::requireNoFault(reply); }), expected);
    }

    void openTicketOfATable_data()
    {
        QTest::addColumn<QList<PosRow>>("rows");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("expected");
        // Tables are compared as numbers, so the leading zero makes no difference.
        QTest::newRow("5 and 05 are one table") << QList<PosRow>{ticket(u"05"_s, u"10"_s)} << u"5"_s << u"10"_s;
        // Dates with a blank or a T before the time are both read. 10:30 on the 14th beats 09:00
        // that day and the late hour of the 13th, so ticket 11 is taken.
        QTest::newRow("newest date wins") << QList<PosRow>{ticket(u"5"_s, u"10"_s, u"2026-12-14 09:00:00"_s),
                                                           ticket(u"5"_s, u"11"_s, u"2026-12-14T10:30:00"_s),
                                                           ticket(u"5"_s, u"12"_s, u"2026-12-13 23:59:59"_s)}
                                          << u"5"_s << u"11"_s;
        // A missing or unreadable date ranks below any real one, even one from 1999.
        QTest::newRow("undated loses") << QList<PosRow>{ticket(u"5"_s, u"10"_s),
                                                        ticket(u"5"_s, u"11"_s, u"1999-01-01 00:00:00"_s),
                                                        ticket(u"5"_s, u"12"_s, u"not a date"_s)}
                                       << u"5"_s << u"11"_s;
        // This ticket and the next two are dated, while the open one they compete with is not.
        // They would win by date if they were not ruled out first.
        PosRow cancelled = ticket(u"5"_s, u"20"_s, u"2026-12-14 12:00:00"_s);
        cancelled.insert(u"Anulado"_s, u" 1 "_s);
        PosRow closed = ticket(u"5"_s, u"21"_s, u"2026-12-14 12:00:00"_s);
        closed.insert(u"Fechado"_s, u"1"_s);
        PosRow finished = ticket(u"5"_s, u"22"_s, u"2026-12-14 12:00:00"_s);
        finished.insert(u"Estado"_s, u"f"_s);
        QTest::newRow("cancelled, closed and finished are not open")
            << QList<PosRow>{cancelled, closed, finished, ticket(u"5"_s, u"9"_s)} << u"5"_s << u"9"_s;
        // Ticket 10 has another type. The type of ticket 11 matches despite its blanks and lower
        // case.
        QTest::newRow("other document type")
            << QList<PosRow>{ticket(u"5"_s, u"10"_s, {}, u"FT"_s), ticket(u"5"_s, u"11"_s, {}, u" vm "_s)} << u"5"_s
            << u"11"_s;
        // A row without a ticket number cannot be worked on and counts as no open ticket.
        QTest::newRow("no ticket number") << QList<PosRow>{ticket(u"5"_s, QString())} << u"5"_s << u"<none>"_s;
        // 15 contains a 5 but is another table, so matching part of the text would be wrong.
        QTest::newRow("other table") << QList<PosRow>{ticket(u"15"_s, u"10"_s)} << u"5"_s << u"<none>"_s;
    }
    void openTicketOfATable()
    {
        QFETCH(QList<PosRow>, rows);
        QFETCH(QString, table);
        QFETCH(QString, expected);
        // Asks with a lower-case type while most rows carry VM, so each match here also depends on
        // case being ignored.
        const auto found = ClassicPosRepository::openTicket(rows, table, u"vm"_s);
        QCOMPARE(found ? found->value(u"Talao"_s) : u"<none>"_s, expected);
    }

    // Lists the tables a ticket may be joined with, ordered by number: 3 comes before 12, although
    // as text 12 would come first. The rows for x, -1 and the other document type are left out,
    // and ticket 30 stands for table 3 because its row comes before that of 31.
    void joinCandidates()
    {
        const QList<PosRow> rows{ticket(u"12"_s, u"120"_s),
                                 ticket(u"3"_s, u"30"_s),
                                 ticket(u"03"_s, u"31"_s),
                                 ticket(u"2"_s, u"20"_s),
                                 ticket(u"x"_s, u"99"_s),
                                 ticket(u"-1"_s, u"98"_s),
                                 ticket(u"7"_s, u"70"_s, {}, u"FT"_s)};
        const auto candidates = ClassicPosRepository::joinTableCandidates(rows, u"VM"_s, u"20"_s);
        QStringList tickets;
        for (const auto &row : candidates)
            tickets.append(row.value(u"Talao"_s));
        // Table 2 holds the current ticket; 3 and 03 are one table, listed once.
        QCOMPARE(tickets, (QStringList{u"30"_s, u"120"_s}));
    }

    void pictureAddresses_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("imagePath");
        QTest::addColumn<QString>("expected");
        const QString base = u"https://img.example"_s;
        QTest::newRow("backslash and space") << u"img\\a b.png"_s << base << u"https://img.example/img/a%20b.png"_s;
        // The picture is placed at the root of the host, so /base/ does not appear. The port is
        // kept because it is part of where the host answers.
        QTest::newRow("base path, query and fragment dropped")
            << u"/img/a.png"_s << u"http://img.example:8080/base/?q=1#f"_s << u"https://img.example:8080/img/a.png"_s;
        // The server of a Windows share becomes the host, and the share name is dropped like any
        // other base path.
        QTest::newRow("windows share as base") << u"a.png"_s << u"\\\\server\\share"_s << u"https://server/a.png"_s;
        // By the usual rules for addresses two leading slashes name another host. Here they are
        // folded into the path, so the picture still comes from the base's host.
        QTest::newRow("network path stays on the picture host")
            << u"//evil.example/a.png"_s << base << u"https://img.example/evil.example/a.png"_s;
        QTest::newRow("relative with query") << u"a.png?v=1"_s << base << u"https://img.example/a.png?v=1"_s;
        // A full address needs no base. The outer blank is trimmed and the inner one encoded.
        QTest::newRow("http upgraded") << u" http://cdn.example/p q.png "_s << QString()
                                       << u"https://cdn.example/p%20q.png"_s;
        // The scheme is recognised in capitals and written in lower case, and the query and the
        // fragment stay.
        QTest::newRow("https kept with query and fragment")
            << u"HTTPS://cdn.example/a.png?v=2#x"_s << QString() << u"https://cdn.example/a.png?v=2#x"_s;
        // A user name and password in the address must not be carried into the result.
        QTest::newRow("user information dropped")
            << u"http://u:p@cdn.example/a.png"_s << QString() << u"https://cdn.example/a.png"_s;
        QTest::newRow("file scheme") << u"file:///tmp/a.png"_s << base << u"<none>"_s;
        QTest::newRow("ftp scheme") << u"ftp://cdn.example/a.png"_s << base << u"<none>"_s;
        // A drive letter with its colon looks like a scheme and gives no picture, as the file and
        // ftp schemes do.
        QTest::newRow("drive letter") << u"C:\\fotos\\a.png"_s << base << u"<none>"_s;
        QTest::newRow("empty") << u"  "_s << base << u"<none>"_s;
        QTest::newRow("dot") << u"."_s << base << u"<none>"_s;
        // Without a scheme or leading slashes the base names no host, so a relative picture has
        // nowhere to come from.
        QTest::newRow("base without host") << u"a.png"_s << u"img.example/fotos"_s << u"<none>"_s;
        QTest::newRow("no base") << u"a.png"_s << QString() << u"<none>"_s;
    }
    void pictureAddresses()
    {
        QFETCH(QString, path);
        QFETCH(QString, imagePath);
        QFETCH(QString, expected);
        // No layout is loaded here: the address is worked out from the session and the path alone.
        const ClassicPosRepository repository(session(imagePath));
        QCOMPARE(repository.imageUri(path).value_or(u"<none>"_s), expected);
    }

    void serverNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        // Blanks are dropped, also between the digits, and the comma becomes the decimal mark.
        QTest::newRow("spaces and comma") << u" 1 234,50 "_s << 1234.5;
        // A point and a comma together are not read as grouping here. The text counts as
        // unreadable and gives 0, not 1234,5.
        QTest::newRow("point and comma") << u"1.234,50"_s << 0.0;
        QTest::newRow("point") << u"12.5"_s << 12.5;
        QTest::newRow("negative") << u"-3,25"_s << -3.25;
        QTest::newRow("empty") << QString() << 0.0;
        QTest::newRow("word") << u"abc"_s << 0.0;
        QTest::newRow("infinity") << u"inf"_s << 0.0;
    }
    void serverNumbers()
    {
        QFETCH(QString, text);
        QFETCH(double, expected);
        // QCOMPARE allows doubles a small relative difference, which leaves no room at zero: the
        // unreadable texts have to give exactly 0.
        QCOMPARE(ClassicPosRepository::number(text), expected);
    }
};

// No window is needed, so the test runs on QCoreApplication, whose event loop is enough for the
// exchange with the server.
QTEST_GUILESS_MAIN(TestClassicPosRepository)
#include "tst_classic_pos_repository.moc"
