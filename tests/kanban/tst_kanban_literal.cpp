// The relaxed-notation reader of kanban boards: values, failures with their position, the
// nesting limit, hostile texts, and the join of several Payload rows into one board.
#include "kanban/kanban_literal.h"
#include "kanban/kanban_records.h"
#include "kanban/kanban_service.h"
#include "thread_work.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// A compact text of a read value, to compare whole structures in one column.
QString shape(const QVariant &v)
{
    // An object is asked for ahead of the switch below, since its type id comes from registration
    // and is no QMetaType constant to switch on.
    if (v.userType() == qMetaTypeId<KanbanObject>()) {
        QStringList parts;
        // The object gets a name so that it outlives the loop, whether entries() hands out a copy
        // or a reference into it.
        const auto object = v.value<KanbanObject>();
        // Members are written in the order entries() gives them, so a comparison of shapes checks
        // member order as well as values.
        for (const auto &[key, value] : object.entries())
            parts.append(key + u':' + shape(value));
        return u'{' + parts.join(u',') + u'}';
    }
    if (v.typeId() == QMetaType::QVariantList) {
        QStringList parts;
        for (const QVariant &e : v.toList())
            parts.append(shape(e));
        return u'[' + parts.join(u',') + u']';
    }
    // The prefix keeps apart values that read the same as text: the number 1 gives "i:1", the
    // string '1' gives "s:1".
    switch (v.typeId()) {
    case QMetaType::QString:
        return u"s:"_s + v.toString();
    case QMetaType::LongLong:
        return u"i:"_s + v.toString();
    case QMetaType::Double:
        return u"d:"_s + kanbanTextForm(v);
    case QMetaType::Bool:
        return u"b:"_s + kanbanTextForm(v);
    // A read null is a value of its own. An invalid QVariant would fall to "?" and fail the
    // comparison.
    case QMetaType::Nullptr:
        return u"null"_s;
    default:
        return u"?"_s;
    }
}

// One row per text with Payload as its only column, in the order given; the join of rows depends
// on that order.
VelmoraRows payloads(const QStringList &texts)
{
    VelmoraRows rows;
    for (const QString &t : texts)
        rows.append(VelmoraRow{{u"Payload"_s, t}});
    return rows;
}

} // namespace

// Each slot with a "_data" partner runs once per row of that table, and QFETCH takes the row's
// columns by name. A slot without a partner runs once. No test leaves state for another, so they
// can be run singly.
class TestKanbanLiteral : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void reads_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // A point or an exponent makes a double even when the value is whole: -3e2 reads as -300.0
        // and "1." as 1.0, while a plain 1 stays an integer.
        QTest::newRow("scalars") << u"[1, 2.5, -3e2, 1., true, null, 'x']"_s
                                 << u"[i:1,d:2.5,d:-300.0,d:1.0,b:true,null,s:x]"_s;
        QTest::newRow("trailing commas") << u"[{id:1,},]"_s << u"[{id:i:1}]"_s;
        QTest::newRow("bare and quoted keys")
            << u"{ $a_1 : 'v', \"b c\": 2, 'd': [] }"_s << u"{$a_1:s:v,b c:i:2,d:[]}"_s;
        // The later value wins but the member does not move: a is 3 at the end and still stands
        // before b.
        QTest::newRow("repeated key keeps first place") << u"{a:1,b:2,a:3}"_s << u"{a:i:3,b:i:2}"_s;
        QTest::newRow("escaped quote in single-quoted key") << u"{'it\\'s':1}"_s << u"{it's:i:1}"_s;
        QTest::newRow("unicode escape") << u"'\\u0041\\q\\/\\\\'"_s << u"s:Aq/\\"_s;
        QTest::newRow("other quote and line break stand") << u"'say \"hi\"\nnow'"_s << u"s:say \"hi\"\nnow"_s;
        QTest::newRow("control escapes") << u"\"\\n\\r\\t\\b\\f\""_s << u"s:\n\r\t\b\f"_s;
        // The number is ten times 2^63, past the range of a 64-bit integer, so it becomes a double
        // and is written with the shortest digits that identify it.
        QTest::newRow("integer overflow is a double") << u"92233720368547758080"_s << u"d:92233720368547760000.0"_s;
        QTest::newRow("control characters are whitespace") << u"\x01[\t1\x1f]\r\n"_s << u"[i:1]"_s;
        // Forty levels are the deepest that pass, and only because the innermost list is empty.
        // The explicit QString gives the column its exact type even where + yields a string
        // builder.
        QTest::newRow("40 nested empty lists")
            << QString(u"["_s.repeated(40) + u"]"_s.repeated(40)) << QString(u"["_s.repeated(40) + u"]"_s.repeated(40));
    }
    void reads()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(shape(KanbanLiteral::parse(text)), expected);
    }

    // Offsets count from 0 and name the character at which reading could not go on; where the text
    // ends too soon, the offset is its length.
    void fails_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("offset");
        QTest::newRow("leading plus") << u"[+1]"_s << 1;
        QTest::newRow("leading point") << u"[.5]"_s << 1;
        // The 0 is read as a whole number, so the failure falls on the x at 2, where a comma or
        // bracket was due.
        QTest::newRow("hex") << u"[0x10]"_s << 2;
        QTest::newRow("capital True") << u"[True]"_s << 1;
        QTest::newRow("missing comma") << u"[1 2]"_s << 3;
        QTest::newRow("text after value") << u"{a:1} x"_s << 6;
        QTest::newRow("missing colon") << u"{a 1}"_s << 3;
        QTest::newRow("hyphen in bare key") << u"{my-key:1}"_s << 3;
        QTest::newRow("empty element") << u"[1,,2]"_s << 3;
        QTest::newRow("comma after bracket") << u"[,1]"_s << 1;
        QTest::newRow("unterminated string") << u"'abc"_s << 4;
        QTest::newRow("backslash at end") << u"'a\\"_s << 3;
        QTest::newRow("short unicode escape") << u"'\\u00'"_s << 5;
        QTest::newRow("bad unicode digit") << u"'\\u00g1'"_s << 5;
        QTest::newRow("empty text") << u""_s << 0;
        QTest::newRow("only blanks") << u"  "_s << 2;
        QTest::newRow("word glued to letters") << u"[truex]"_s << 5;
        // The failure stands at the e itself, not at the bracket after it where a digit was due.
        QTest::newRow("exponent without digits") << u"[1e]"_s << 2;
        QTest::newRow("comment") << u"[1 // x\n]"_s << 3;
        QTest::newRow("infinity word") << u"[Infinity]"_s << 1;
        QTest::newRow("unclosed object") << u"{a:1"_s << 4;
        QTest::newRow("unclosed list") << u"[1,"_s << 3;
        // A scalar counts as a level too: the brackets fill 0 to 39 and the 1 at 40 would be level
        // 41.
        QTest::newRow("scalar inside 40 lists") << QString(u"["_s.repeated(40) + u"1"_s + u"]"_s.repeated(40)) << 40;
        QTest::newRow("41 nested lists") << QString(u"["_s.repeated(41) + u"]"_s.repeated(41)) << 40;
        // Each level takes the three characters "{a:", so the 41st brace stands at 40 * 3 = 120.
        QTest::newRow("41 nested objects") << QString(u"{a:"_s.repeated(41) + u"1"_s + u"}"_s.repeated(41)) << 120;
    }
    void fails()
    {
        QFETCH(QString, text);
        QFETCH(int, offset);
        try {
            KanbanLiteral::parse(text);
            // Without this a text that is wrongly accepted would run past the catch and pass the
            // test.
            QFAIL("no failure");
        } catch (const KanbanFormatError &e) {
            QCOMPARE(e.message(), u"Dados Kanban inválidos"_s);
            QCOMPARE(e.source(), text);
            QCOMPARE(int(e.offset()), offset);
        }
    }

    // Hostile server texts end quickly with the format error, whatever their size.
    void hostileTexts_data()
    {
        QTest::addColumn<QString>("text");
        // The nesting limit ends this at the 41st bracket, so the rest of the million need not be
        // read.
        QTest::newRow("a million open brackets") << u"["_s.repeated(1000000);
        QTest::newRow("a million open braces") << u"{a:"_s.repeated(300000);
        QTest::newRow("deep mixed nesting") << u"[{a:["_s.repeated(200000);
        QTest::newRow("unterminated long string") << QString(u"'"_s + u"x"_s.repeated(2000000));
        // After the first quote each further one follows a backslash and is escaped, so the string
        // never closes and the text ends on a lone backslash.
        QTest::newRow("escapes to the end") << u"'\\"_s.repeated(500000);
        // The same key is replaced 200000 times before the # fails, so the cost of a repeated key
        // counts here.
        QTest::newRow("many keys then garbage") << QString(u"{"_s + u"k:1,"_s.repeated(200000) + u"#"_s);
        QTest::newRow("nul characters") << QString(QChar(0)).repeated(1000) + u"["_s;
        QTest::newRow("lone surrogate escape unterminated") << u"'\\ud800"_s;
    }
    void hostileTexts()
    {
        QFETCH(QString, text);
        VlThreadWork work;
        QVERIFY_THROWS_EXCEPTION(KanbanFormatError, KanbanLiteral::parse(text));
        // The bound is wide: it catches work that grows much faster than the text, not a slow
        // machine.
        QVERIFY2(work.ms() < 5000, qPrintable(QString::number(work.ms())));
    }

    // No "<" here has a closing ">". Searching to the end of the text from each of the 400000
    // would take about 80 thousand million steps, so this holds kanbanText to far less.
    void plainTextOfManyOpenings()
    {
        const QString text = u"a"_s + u"<"_s.repeated(400000) + u" b"_s;
        VlThreadWork work;
        QCOMPARE(kanbanText(text), text);
        QVERIFY2(work.ms() < 2000, qPrintable(QString::number(work.ms())));
        // Closed tags go and their content stays, while an opening that is never closed is kept as
        // text.
        QCOMPARE(kanbanText(u"x<i>y</i> <z"_s), u"xy <z"_s);
    }

    // Comparing each new key with all earlier ones would take about 5 thousand million comparisons
    // for 100000 keys. The bound fails if key lookup falls back to that.
    void manyDistinctKeysStayLinear()
    {
        QString text = u"{"_s;
        for (int i = 0; i < 100000; ++i)
            text += u"k"_s + QString::number(i) + u":"_s + QString::number(i) + u',';
        // The loop leaves a comma at the end, so this adds a second k5: the size stays 100000, the
        // value becomes 'last' and the place stays index 5.
        text += u"k5:'last'}"_s;
        VlThreadWork work;
        const auto object = KanbanLiteral::parse(text).value<KanbanObject>();
        QVERIFY2(work.ms() < 5000, qPrintable(QString::number(work.ms())));
        QCOMPARE(object.size(), 100000);
        QCOMPARE(object.value(u"k5").toString(), u"last"_s);
        QCOMPARE(object.entries().at(5).first, u"k5"_s);
    }

    void joinsRows_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("ids");
        // Rows are joined with commas, and brackets are put around them when the first does not
        // open a list: this becomes [{id:'a'},{id:'b'}].
        QTest::newRow("two objects enclosed")
            << QStringList{u"{id:'a'}"_s, u"{id:'b'}"_s} << QStringList{u"a"_s, u"b"_s};
        // The first row opens the list itself, so only the comma is added. Numeric ids come out as
        // text.
        QTest::newRow("list split over rows") << QStringList{u"[{id:1}"_s, u"{id:2}]"_s} << QStringList{u"1"_s, u"2"_s};
        // A blank row has to go before the join, or it would leave a comma straight after the
        // bracket, which the reader refuses.
        QTest::newRow("blank rows skipped") << QStringList{u"  "_s, u"{id:'x'}"_s, u""_s} << QStringList{u"x"_s};
        QTest::newRow("no payload") << QStringList{} << QStringList{};
        QTest::newRow("non-objects skipped") << QStringList{u"[1,{id:'k'},'s']"_s} << QStringList{u"k"_s};
    }
    void joinsRows()
    {
        QFETCH(QStringList, rows);
        QFETCH(QStringList, ids);
        QStringList got;
        for (const KanbanBoard &b : KanbanService::boardsFromRows(payloads(rows)))
            got.append(b.id());
        QCOMPARE(got, ids);
    }

    void joinFailures()
    {
        // A complete first list followed by another row is not enclosed again.
        QVERIFY_THROWS_EXCEPTION(KanbanFormatError,
                                 KanbanService::boardsFromRows(payloads({u"[{a:1}]"_s, u"{b:2}"_s})));
        try {
            KanbanService::boardsFromRows(payloads({u"{id:1}"_s, u"{id:2} x"_s}));
            QFAIL("no failure");
        } catch (const KanbanFormatError &e) {
            // The error carries the joined text, brackets included, and its offset counts in that
            // text and not in the row: the x is at 15 there.
            QCOMPARE(e.source(), u"[{id:1},{id:2} x]"_s);
            QCOMPARE(int(e.offset()), 15);
        }
    }

    void records_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("kanbanText") << u"'<b>Hello</b>&nbsp;&amp;&nbsp;bye '"_s << u"Hello & bye"_s;
        // The text is encoded twice and decoded down to <b>. That it survives shows that tags are
        // removed before the decoding is done; the other order would lose it.
        QTest::newRow("encoded markup survives") << u"'&amp;lt;b&amp;gt;'"_s << u"<b>"_s;
        QTest::newRow("unclosed tag kept") << u"'a < b'"_s << u"a < b"_s;
        QTest::newRow("null") << u"null"_s << u""_s;
        // A double keeps its ".0" as text, so 5.0 and 5 remain distinct.
        QTest::newRow("whole double") << u"5.0"_s << u"5.0"_s;
        QTest::newRow("integer") << u"42"_s << u"42"_s;
    }
    void records()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(kanbanText(KanbanLiteral::parse(text)), expected);
    }

    void cardAndColumnProperties()
    {
        // The first board mixes numbers and texts in dragTo and ends its items with a bare 3; the
        // second has texts where lists belong.
        const auto boards = KanbanService::boardsFromRows(payloads(
            {u"{id:7,title:'<i>A</i>',max:5,dragTo:[8,'9'],item:[{id:'c1',title:'T',progress:'150',Wait:'YES'},"
             "{id:'c2',label:'L',progress:-5,Canceled:'yes'},{id:'c3',progress:'abc'},3]}"_s,
             u"{id:8,item:'not a list',dragTo:'x'}"_s}));
        QCOMPARE(boards.size(), 2);
        QCOMPARE(boards[0].title(), u"A"_s);
        // The payload names no colour, so this is the default.
        QCOMPARE(boards[0].color(), u"Navy"_s);
        QCOMPARE(boards[0].capacity(), u"5"_s);
        QCOMPARE(boards[0].destinations(), (QStringList{u"8"_s, u"9"_s}));
        const auto cards = boards[0].cards();
        // The bare 3 is no object and yields no card.
        QCOMPARE(cards.size(), 3);
        QCOMPARE(cards[0].columnId, u"7"_s);
        QCOMPARE(cards[0].label(), u"T"_s);
        // Progress is held between 0 and 100: '150' gives 100, -5 gives 0, and 'abc', which is no
        // number, gives 0 as well.
        QCOMPARE(cards[0].progress(), 100.0);
        QVERIFY(cards[0].locked() && !cards[0].canceled());
        QCOMPARE(cards[1].label(), u"L"_s);
        QCOMPARE(cards[1].progress(), 0.0);
        // This card has no Wait, so being canceled is enough to lock it. The flags are read
        // without regard to case, 'YES' and 'yes' alike.
        QVERIFY(cards[1].locked() && cards[1].canceled());
        QCOMPARE(cards[2].progress(), 0.0);
        // A text in place of the list gives an empty result and no error, so one odd column does
        // not cost the whole board.
        QVERIFY(boards[1].cards().isEmpty());
        QVERIFY(boards[1].destinations().isEmpty());
    }

    void fieldProperties()
    {
        const VelmoraRows rows = {
            VelmoraRow{
                {u"Payload"_s, u"{\"bind\":\"a\",\"type\":\"Numeric\",\"ReadOnly\":\"True\",\"required\":\"1\"}"_s},
                {u"Descricao"_s, u"Valor"_s},
                {u"Stamp"_s, u"9"_s}},
            VelmoraRow{{u"Payload"_s,
                        u"{\"bind\":\"b\",\"label\":\"own\",\"readonly\":\"1\",\"required\":\"TRUE\","
                        "\"options\":[{\"value\":1},{\"value\":\"x\",\"Name\":\"X\"},{},\"s\"],\"object\":\"true\"}"_s},
                       {u"Descricao"_s, u"  "_s}},
            VelmoraRow{{u"Nothing"_s, u"1"_s}},
            VelmoraRow{{u"Payload"_s, u"{\"bind\":3,\"value\":2.5}"_s}},
        };
        const auto fields = KanbanService::fieldsFromRows(rows);
        // Four rows give three fields, since a row without a Payload is skipped.
        QCOMPARE(fields.size(), 3);
        QCOMPARE(fields[0].type(), u"numeric"_s);
        QCOMPARE(fields[0].label(), u"Valor"_s);
        // "1" does not count as true for required, though it does for readonly in the next field;
        // the two flags follow different rules.
        QVERIFY(fields[0].readOnly() && !fields[0].required());
        QCOMPARE(fields[0].stamp, u"9"_s);
        // A blank Descricao does not count as a label, so the payload's own is used.
        QCOMPARE(fields[1].label(), u"own"_s);
        QVERIFY(fields[1].readOnly() && fields[1].required() && fields[1].object());
        // The empty object still gives an option, with an empty value and the default name, while
        // the bare "s" is dropped.
        QCOMPARE(fields[1].options(),
                 (QList<KanbanOption>{{u"1"_s, u"Sem descrição"_s}, {u"x"_s, u"X"_s}, {u""_s, u"Sem descrição"_s}}));
        QCOMPARE(fields[2].type(), u"text"_s);
        QCOMPARE(fields[2].id(), u"3"_s);
        QCOMPARE(fields[2].value(), u"2.5"_s);
        // A payload that is present must be an object. A list, a broken text and a plain string
        // each raise the error instead of being skipped.
        for (const QString &bad : {u"[1]"_s, u"{bad"_s, u"'x'"_s})
            QVERIFY_THROWS_EXCEPTION(VlFormatException,
                                     KanbanService::fieldsFromRows({VelmoraRow{{u"Payload"_s, bad}}}));
    }

    void changedFieldsDocument()
    {
        const auto fields = KanbanService::fieldsFromRows({
            VelmoraRow{{u"Payload"_s, u"{\"bind\":\"same\",\"value\":\"v\"}"_s}, {u"Stamp"_s, u"1"_s}},
            VelmoraRow{{u"Payload"_s, u"{\"bind\":\"ro\",\"readonly\":\"true\"}"_s}, {u"Stamp"_s, u"2"_s}},
            VelmoraRow{{u"Payload"_s, u"{\"bind\":\"obj\",\"object\":\"true\"}"_s}, {u"Stamp"_s, u"3"_s}},
            VelmoraRow{{u"Payload"_s, u"{\"bind\":\"missing\"}"_s}, {u"Stamp"_s, u"4"_s}},
            VelmoraRow{{u"Payload"_s, u"{\"bind\":\"e\\\"d\",\"value\":\"old\"}"_s}, {u"Stamp"_s, u"5<"_s}},
        });
        QMap<QString, QString> values{{u"same"_s, u"v"_s}, {u"ro"_s, u"x"_s}, {u"obj"_s, u"y"_s}};
        // Nothing is sent yet: "same" is equal to its old value, "ro" is read-only, "obj" is an
        // object, and the other two have no entry in the map.
        QCOMPARE(KanbanService::changedFields(fields, values), u"<fields></fields>"_s);
        values.insert(u"e\"d"_s, u"a<b&'c'"_s);
        // Values are compared and sent untrimmed, so one leading space already makes a change.
        values.insert(u"same"_s, u" v"_s);
        // The order is that of the fields, not of the map, which would put e"d first. Id, stamp
        // and value are all escaped, quotes and apostrophes included.
        QCOMPARE(KanbanService::changedFields(fields, values),
                 u"<fields><field id=\"same\" stamp=\"1\"> v</field>"
                 "<field id=\"e&quot;d\" stamp=\"5&lt;\">a&lt;b&amp;&apos;c&apos;</field></fields>"_s);
    }

    void newIdShape()
    {
        // The form of a random (version 4) UUID in lower case and without braces: the third group
        // starts with 4, the fourth with 8, 9, a or b.
        static const QRegularExpression shape(
            u"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"_s);
        QSet<QString> seen;
        for (int i = 0; i < 2000; ++i) {
            const QString id = KanbanService::newId();
            QVERIFY2(shape.match(id).hasMatch(), qPrintable(id));
            seen.insert(id);
        }
        // A set drops duplicates, so a single repeated id would make it smaller than 2000.
        QCOMPARE(seen.size(), 2000);
    }
};

// Runs with a core application only, so no display is needed. The moc file is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestKanbanLiteral)
#include "tst_kanban_literal.moc"
