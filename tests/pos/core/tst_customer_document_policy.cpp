// Whether a point-of-sale document may be issued for the chosen customer and VAT number.
#include "pos/core/customer_document_policy.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestCustomerDocumentPolicy : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void canIssue_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("allowed");
        // The type matches in lower case, and the spaces and the PT prefix are dropped first,
        // which leaves 999999990, a generic number.
        QTest::newRow("generic number with spaces") << u"ft"_s << u"PT 999 999 990"_s << false;
        QTest::newRow("generic 999999999") << u"FR"_s << u"999999999"_s << false;
        QTest::newRow("generic eight digits") << u"NC"_s << u"99999990"_s << false;
        QTest::newRow("generic elevens") << u"FT"_s << u"11111111111"_s << false;
        // Without its punctuation this is 999999990 again.
        QTest::newRow("punctuation stripped") << u"FT"_s << u"999.999-990/"_s << false;
        QTest::newRow("blank number") << u"FT"_s << u"  "_s << false;
        QTest::newRow("any real number") << u"FT"_s << u"123456789"_s << true;
        // Neither the spaces around the type nor the country prefix of the number stands in the
        // way.
        QTest::newRow("check digits not judged here") << u" ft "_s << u"PT 123 456 780"_s << true;
        // The number may be missing because GT is outside the set that requiresTaxId names.
        QTest::newRow("type without number rule") << u"GT"_s << QString() << true;
        // The same generic number is refused for FT, but TK has no number rule.
        QTest::newRow("ticket type") << u"TK"_s << u"999999990"_s << true;
    }
    void canIssue()
    {
        QFETCH(QString, type);
        QFETCH(QString, number);
        QFETCH(bool, allowed);
        QCOMPARE(CustomerDocumentPolicy::canIssue(type, number), allowed);
    }

    void typeSets()
    {
        // Lower case and a leading space are used on purpose: the type is normalised before the
        // lookup.
        for (const QString &type : {u"RC"_s, u"tc"_s, u" DB"_s, u"NC"_s})
            QVERIFY2(CustomerDocumentPolicy::requiresCustomer(type), qPrintable(type));
        // FT, FR and FAC need a tax number, as the next loop shows, but no customer, so the two
        // sets must stay separate.
        for (const QString &type : {u"FT"_s, u"FR"_s, u"FAC"_s, u"GT"_s})
            QVERIFY2(!CustomerDocumentPolicy::requiresCustomer(type), qPrintable(type));
        for (const QString &type :
             {u"FAC"_s, u"FT"_s, u"FR"_s, u"RC"_s, u"TC"_s, u"FACREC"_s, u"NC"_s, u"DB"_s, u"nd"_s})
            QVERIFY2(CustomerDocumentPolicy::requiresTaxId(type), qPrintable(type));
        // A null type belongs to neither rule and must not be treated as a match.
        for (const QString &type : {u"GT"_s, u"TK"_s, QString()})
            QVERIFY2(!CustomerDocumentPolicy::requiresTaxId(type), qPrintable(type));
    }

    void hasCustomer_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("customer");
        // A positive number like the accepted ones, yet this code stands for a sale without a
        // known customer.
        QTest::newRow("final consumer") << u"99999990"_s << false;
        QTest::newRow("zero") << u"0"_s << false;
        QTest::newRow("negative") << u"-5"_s << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("not a number") << u"abc"_s << false;
        QTest::newRow("seven") << u"7"_s << true;
        // The spaces are ignored and 12 is read as a positive code.
        QTest::newRow("spaces around") << u" 12 "_s << true;
    }
    void hasCustomer()
    {
        QFETCH(QString, code);
        QFETCH(bool, customer);
        QCOMPARE(CustomerDocumentPolicy::hasCustomer(code), customer);
    }
};

QTEST_GUILESS_MAIN(TestCustomerDocumentPolicy)
#include "tst_customer_document_policy.moc"
