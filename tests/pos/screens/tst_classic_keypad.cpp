/*
 * Feeds key texts to a ClassicKeypad and checks the text each field ends with and how often the
 * changed signal fires. The table in keys_data() drives keys(), where each row selects one field,
 * presses its keys in order and compares the text and the signal count. A press that is refused
 * must leave the text alone and send no signal, so the count is as much a part of the contract as
 * the text. The remaining tests cover the decimal formatter, the moves between fields, and
 * clearing.
 */
#include "pos/screens/classic_keypad.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestClassicKeypad : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void keys_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("notifications");
        // Fields travel through the table as int, and keys() casts them back to ClassicField.
        const int q = int(ClassicField::quantity), v = int(ClassicField::value), d = int(ClassicField::discount),
                  r = int(ClassicField::reference);
        QTest::newRow("quantity drops a lone zero") << q << QStringList{u"0"_s, u"5"_s} << u"5"_s << 2;
        QTest::newRow("comma on empty quantity") << q << QStringList{u","_s, u"5"_s} << u"0,5"_s << 2;
        QTest::newRow("price with two decimals") << v << QStringList{u"1"_s, u"2"_s, u","_s, u"5"_s, u"0"_s}
                                                 << u"12,50"_s << 5;
        // Six presses but five signals: the 7 would be a third decimal, so it changes nothing and
        // stays silent.
        QTest::newRow("third decimal refused") << v << QStringList{u"1"_s, u"2"_s, u","_s, u"5"_s, u"0"_s, u"7"_s}
                                               << u"12,50"_s << 5;
        QTest::newRow("price keeps leading zero") << v << QStringList{u"0"_s, u"5"_s} << u"05"_s << 2;
        QTest::newRow("second comma ignored") << q << QStringList{u"1"_s, u","_s, u","_s} << u"1,"_s << 2;
        QTest::newRow("comma on reference ignored") << r << QStringList{u"1"_s, u","_s} << u"1"_s << 1;
        QTest::newRow("nine characters at most")
            << q << QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s, u"9"_s, u"1"_s}
            << u"123456789"_s << 9;
        // The comma counts towards the nine characters: seven digits, the comma and the 8 fill the
        // field, and the final 9 is refused.
        QTest::newRow("nine with comma")
            << q << QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u","_s, u"8"_s, u"9"_s}
            << u"1234567,8"_s << 9;
        // The third 9 would make 999, above 100, so the text stays at 99 after two signals.
        QTest::newRow("discount over 100 refused") << d << QStringList{u"9"_s, u"9"_s, u"9"_s} << u"99"_s << 2;
        // "100," is still 100 and is accepted as the fourth change. The 5 would make 100,5 and is
        // refused.
        QTest::newRow("discount 100 then decimal refused")
            << d << QStringList{u"1"_s, u"0"_s, u"0"_s, u","_s, u"5"_s} << u"100,"_s << 4;
        QTest::newRow("backspace on empty notifies") << q << QStringList{u"backspace"_s} << QString() << 1;
        QTest::newRow("C empties") << v << QStringList{u"4"_s, u"C"_s} << QString() << 2;
        QTest::newRow("unknown keys ignored") << q << QStringList{u"x"_s, u"12"_s, u"*"_s} << QString() << 0;
    }
    void keys()
    {
        QFETCH(int, field);
        QFETCH(QStringList, keys);
        QFETCH(QString, expected);
        QFETCH(int, notifications);
        ClassicKeypad keypad;
        // The field is selected before the spy is attached, so the count holds signals from the
        // presses alone.
        keypad.select(ClassicField(field));
        QSignalSpy spy(&keypad, &ClassicKeypad::changed);
        for (const auto &k : keys)
            keypad.press(k);
        QCOMPARE(keypad.value(ClassicField(field)), expected);
        QCOMPARE(spy.count(), notifications);
    }

    void formatDecimal()
    {
        QCOMPARE(ClassicKeypad::_formatDecimal(u"5,"_s), u"5,"_s);
        // A leading comma gains a zero and the decimals are cut to two: ",123" becomes "0,12".
        QCOMPARE(ClassicKeypad::_formatDecimal(u",123"_s), u"0,12"_s);
        QCOMPARE(ClassicKeypad::_formatDecimal(u"7"_s), u"7"_s);
    }

    void multiplyAndCycle()
    {
        ClassicKeypad keypad;
        // The first call starts from an empty quantity, fills it with 1 and moves on to value.
        QCOMPARE(keypad.multiplyTarget(), ClassicField::value);
        QCOMPARE(keypad.value(ClassicField::quantity), u"1"_s);
        // Back to the field chosen last (quantity by default).
        QCOMPARE(keypad.multiplyTarget(), ClassicField::quantity);
        keypad.select(ClassicField::value);
        QCOMPARE(keypad.multiplyTarget(), ClassicField::value);

        keypad.select(ClassicField::discount);
        QCOMPARE(keypad.selectNextForMesaZero(), ClassicField::quantity);
        keypad.select(ClassicField::reference);
        // From discount or reference the cycle enters at quantity, and the next call goes from
        // quantity to value.
        QCOMPARE(keypad.selectNextForMesaZero(), ClassicField::quantity);
        QCOMPARE(keypad.selectNextForMesaZero(), ClassicField::value);
        QCOMPARE(keypad.chosen(), ClassicField::value);
    }

    void referenceAndClear()
    {
        ClassicKeypad keypad;
        keypad.setReference(u"AB-12 x"_s);
        QCOMPARE(keypad.value(ClassicField::reference), u"AB-12 x"_s);
        keypad.select(ClassicField::value);
        keypad.press(u"3"_s);
        QSignalSpy spy(&keypad, &ClassicKeypad::changed);
        keypad.clear();
        // Two filled fields are emptied with a single signal, and the current field is kept.
        QCOMPARE(spy.count(), 1);
        QVERIFY(keypad.value(ClassicField::reference).isEmpty());
        QVERIFY(keypad.value(ClassicField::value).isEmpty());
        QCOMPARE(keypad.current(), ClassicField::value);
    }
};

QTEST_GUILESS_MAIN(TestClassicKeypad)
#include "tst_classic_keypad.moc"
