/*
 * Pins the exact text produced for numbers, cents, exact fractions, field names, month labels and
 * dashboard titles, together with two tables of tab flags. Most tests come in pairs: the slot
 * ending in _data fills a table, and Qt Test runs the slot of the same name once per row. Number
 * formats are reached either through a language code or through symbols supplied by a hand-made
 * source, which keeps those rows independent of Qt's locale data. The configured interface
 * language outlives a single test, so several slots set it before calling functions that take no
 * language argument.
 */
#include "foundation/formats/velmora_edition.h"
#include "foundation/formats/vl_dashboard_labels.h"
#include "foundation/formats/vl_field_labels.h"
#include "foundation/formats/vl_number_format.h"
#include "foundation/formats/vl_plain_decimal.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/vl_translations.h"
#include "shipped_assets.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// A symbol source with hand-made locales: Indian grouping and Arabic-Indic digits.
class TestSymbols : public VlNumberSymbolSource
{
public:
    // Answers only the exact keys listed here. The empty result for any other key is what lets the
    // locale lookup tests move on to their next candidate.
    std::optional<VlNumberSymbols> symbols(const QString &key) const override
    {
        VlNumberSymbols s;
        s.decimalSeparator = u"."_s;
        s.groupingSeparator = u","_s;
        if (key == u"hi_IN"_s) {
            // Two group widths: the last three digits, then pairs. 1234567 becomes 12,34,567.
            s.decimalPattern = u"#,##,##0.###"_s;
            return s;
        }
        if (key == u"ar_EG"_s) {
            // The part after the semicolon is the negative form; the prefix and suffix below spell
            // out the same parentheses.
            s.decimalPattern = u"#,##0.###;(#,##0.###)"_s;
            s.decimalSeparator = u"٫"_s;
            s.groupingSeparator = u"٬"_s;
            // Unicode places these ten digits in sequence, so digit d is this code point plus d.
            s.zeroDigit = U'\u0660';
            s.negativePrefix = u"("_s;
            s.negativeSuffix = u")"_s;
            return s;
        }
        if (key == u"plain"_s) {
            // No comma in the pattern means no grouping, even though a grouping separator is still
            // set above.
            s.decimalPattern = u"0.###"_s;
            return s;
        }
        if (key == u"nb"_s || key == u"en"_s) {
            s.decimalPattern = u"#,##0.###"_s;
            return s;
        }
        return std::nullopt;
    }
};

// The key must be one that TestSymbols knows, because the optional is dereferenced unchecked. The
// symbols are returned by value, so they outlive the temporary source.
VlNumberSymbols symbolsOf(const QString &key)
{
    return *TestSymbols().symbols(key);
}

} // namespace

class TestVlFormats : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the other slots. Test mode points QStandardPaths away from the user's real
    // folders, and the fixed default locale keeps results from following the machine's own.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale(u"pt_PT"_s));
    }

    void formatNumberByLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("expected");
        QTest::newRow("pt") << u"pt-PT"_s << 1234567.891 << 2 << u"1\u00a0234\u00a0567,89"_s;
        // A four-digit whole part is grouped too.
        QTest::newRow("pt negative") << u"pt-PT"_s << -1234.5 << 2 << u"-1\u00a0234,50"_s;
        QTest::newRow("en") << u"en-GB"_s << 1234567.891 << 2 << u"1,234,567.89"_s;
        QTest::newRow("en three decimals") << u"en-GB"_s << 0.5 << 3 << u"0.500"_s;
        QTest::newRow("de") << u"de-DE"_s << 1234567.891 << 2 << u"1.234.567,89"_s;
        QTest::newRow("fr") << u"fr-FR"_s << 1234567.891 << 2 << u"1\u202f234\u202f567,89"_s;
        QTest::newRow("es-419") << u"es-419"_s << 1234567.891 << 2 << u"1,234,567.89"_s;
        // The sign is judged after rounding: -0.001 at two decimals is zero, so no minus remains.
        QTest::newRow("rounds to zero without sign") << u"en-GB"_s << -0.001 << 2 << u"0.00"_s;
        // Rounding carries into a fourth digit, so grouping has to work on the rounded 1000, not
        // on 999.
        QTest::newRow("no decimals") << u"de-DE"_s << 999.5 << 0 << u"1.000"_s;
    }
    void formatNumberByLanguage()
    {
        QFETCH(QString, language);
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, expected);
        QCOMPARE(vlFormatNumber(value, decimals, language), expected);
    }

    void formatCentsWithPattern_data()
    {
        QTest::addColumn<QString>("locale");
        // Held as text because one row exceeds any 64-bit integer; the test turns it into an
        // mpz_class.
        QTest::addColumn<QString>("cents");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << u"en"_s << u"0"_s << u"0.00"_s;
        // Fewer than three digits need zero padding: 5 cents gives a whole part of 0 and a
        // fraction of 05.
        QTest::newRow("five cents") << u"en"_s << u"5"_s << u"0.05"_s;
        QTest::newRow("negative grouped") << u"en"_s << u"-123456789"_s << u"-1,234,567.89"_s;
        QTest::newRow("beyond 64 bits") << u"en"_s << u"123456789012345678901234"_s
                                        << u"1,234,567,890,123,456,789,012.34"_s;
        QTest::newRow("indian grouping") << u"hi_IN"_s << u"123456789"_s << u"12,34,567.89"_s;
        QTest::newRow("indian short") << u"hi_IN"_s << u"99999"_s << u"999.99"_s;
        QTest::newRow("ungrouped pattern") << u"plain"_s << u"123456789"_s << u"1234567.89"_s;
        QTest::newRow("own digits and signs") << u"ar_EG"_s << u"-123456"_s << u"(١٬٢٣٤٫٥٦)"_s;
    }
    void formatCentsWithPattern()
    {
        QFETCH(QString, locale);
        QFETCH(QString, cents);
        QFETCH(QString, expected);
        QCOMPARE(vlFormatCentsWith(mpz_class(cents.toStdString()), symbolsOf(locale)), expected);
    }

    void injectedSourceDrivesInterfaceFormats()
    {
        TestSymbols source;
        VlNumberSymbolSource::install(&source);
        // Unknown keys fall back to the language and then to "en".
        QCOMPARE(vlNumberLocaleFor(u"hi_IN"_s, u"hi"_s, source), u"hi_IN"_s);
        QCOMPARE(vlNumberLocaleFor(u"xx_YY"_s, u"xx"_s, source), u"en"_s);
        // Neither no_NO nor no is known to the source, yet the result is nb rather than the final
        // fallback en.
        QCOMPARE(vlNumberLocaleFor(u"no_NO"_s, u"no"_s, source), u"nb"_s);
        QCOMPARE(vlFormatNumberWith(1234567.5, 2, symbolsOf(u"hi_IN"_s)), u"12,34,567.50"_s);
        VlNumberSymbolSource::install(nullptr);
    }

    // Exact quantities: halves go away from zero, a value that rounds to zero has no sign.
    void formatDecimalIsExact()
    {
        // The calls below name no language, so both formatters take the configured one.
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
        // 10005/10000 is 1.0005, an exact tie at three decimals. Away from zero gives 1.001, where
        // rounding to even would give 1.000.
        QCOMPARE(vlFormatDecimal(mpq_class(10005, 10000), 3), vlFormatNumber(1.001, 3));
        QCOMPARE(vlFormatDecimal(mpq_class(10005, 10000), 3), vlFormatDecimal(mpq_class(1001, 1000), 3));
        QCOMPARE(vlFormatDecimal(mpq_class(-10005, 10000), 3), vlFormatDecimal(mpq_class(-1001, 1000), 3));
        // -0.0004 rounds to zero at three decimals and must read the same as a plain zero.
        QCOMPARE(vlFormatDecimal(mpq_class(-4, 10000), 3), vlFormatDecimal(mpq_class(0), 3));
        QCOMPARE(vlFormatDecimal(mpq_class(7, 2), 0), vlFormatDecimal(mpq_class(4), 0));
    }

    void qtSourceKnowsLocales()
    {
        const VlQtNumberSymbolSource source;
        QVERIFY(!source.symbols(u"xx"_s));
        QVERIFY(source.symbols(u"pt_PT"_s));
        QCOMPARE(vlNumberLocaleFor(u"pt_PT"_s, u"pt"_s, source), u"pt_PT"_s);
        // Comma and point are placeholders in a pattern, so German shows the same pattern as
        // English; the real separators are separate fields.
        QCOMPARE(source.symbols(u"de"_s)->decimalPattern, u"#,##0.###"_s);
    }

    void fieldLabels_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("address");
        QTest::addColumn<QString>("expected");
        QTest::newRow("table") << u"Codigo_Postal"_s << false << u"Código postal"_s;
        // A name missing from the table is still made readable by turning its underscore into a
        // space.
        QTest::newRow("outside table") << u"Data_Entrega"_s << false << u"Data Entrega"_s;
        QTest::newRow("case matters") << u"estado"_s << false << u"estado"_s;
        // The address lookup prefers its own wording; the next row shows it falling back to the
        // entity table.
        QTest::newRow("address table first") << u"Codigo"_s << true << u"Código da morada (EDI)"_s;
        QTest::newRow("address falls to entity") << u"Pais"_s << true << u"País"_s;
        QTest::newRow("entity has no address names") << u"X"_s << false << u"X"_s;
    }
    void fieldLabels()
    {
        QFETCH(QString, name);
        QFETCH(bool, address);
        QFETCH(QString, expected);
        const VlTrOptions pt{u"pt-PT"_s, {}};
        QCOMPARE(address ? vlAddressFieldLabel(name) : vlEntityFieldLabel(name), vlTr(expected, pt));
    }

    // The address editor's agent picker is labelled in the interface language, as the seller's.
    void addressLabelsInTheInterfaceLanguage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        QTest::newRow("agent fr") << u"Comissionista"_s << u"fr-FR"_s << u"Agent"_s;
        QTest::newRow("agent es") << u"Comissionista"_s << u"es-ES"_s << u"Comisionista"_s;
        QTest::newRow("agent pt-BR") << u"Comissionista"_s << u"pt-BR"_s << u"Representante"_s;
        QTest::newRow("agent's share fr") << u"Comissionista_Percentagem"_s << u"fr-FR"_s
                                          << u"Commission de l'agent (%)"_s;
        QTest::newRow("seller fr") << u"Vendedor"_s << u"fr-FR"_s << u"Vendeur"_s;
    }
    void addressLabelsInTheInterfaceLanguage()
    {
        QFETCH(QString, name);
        QFETCH(QString, code);
        QFETCH(QString, expected);
        // Nothing reads this local, but the returned object stays alive through the label lookup
        // below.
        const auto shipped = vlShippedCatalogueIn(code);
        QCOMPARE(vlAddressFieldLabel(name), expected);
    }

    void monthLabels_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bare year") << u"2024"_s << u"2024"_s;
        QTest::newRow("word without year") << u"março"_s << u"março"_s;
        QTest::newRow("full name any case") << u"2024 JANEIRO."_s << u"2024 janeiro"_s;
        QTest::newRow("english") << u" 2023 december "_s << u"2023 dezembro"_s;
        QTest::newRow("MAR") << u"2024 MAR"_s << u"2024 março"_s;
        QTest::newRow("dez") << u"2024 dez"_s << u"2024 dezembro"_s;
        QTest::newRow("dec") << u"2024 dec"_s << u"2024 dezembro"_s;
        // Three letters are enough to recognise a month, two are not, so the label comes back
        // unchanged.
        QTest::newRow("two letters") << u"2024 ma"_s << u"2024 ma"_s;
        QTest::newRow("unknown") << u"2024 foo"_s << u"2024 foo"_s;
    }
    void monthLabels()
    {
        QFETCH(QString, label);
        QFETCH(QString, expected);
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
        const QString year = expected.section(u' ', 0, 0);
        const QString month = expected.section(u' ', 1);
        // Rows expected to come back unchanged are compared as they stand. Otherwise the month
        // goes through vlTr: "2024 MAR" expects "2024", a space and the translation of "março".
        const bool translated = expected != label && !month.isEmpty();
        QCOMPARE(vlDashboardMonthLabel(label), translated ? year + u' ' + vlTr(month) : expected);
    }

    // The shortest digits that read back as the same number, never in exponent form.
    void plainDecimals_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("withPoint");
        QTest::addColumn<QString>("text");
        QTest::newRow("tiny") << 0.00005 << false << u"0.00005"_s;
        QTest::newRow("tiny negative") << -0.0000123 << true << u"-0.0000123"_s;
        QTest::newRow("whole") << 12.0 << false << u"12"_s;
        QTest::newRow("whole with a point") << 12.0 << true << u"12.0"_s;
        // The sum is not the double nearest 0.3, so it takes 17 significant digits to read back as
        // itself.
        QTest::newRow("shortest digits") << 0.1 + 0.2 << false << u"0.30000000000000004"_s;
        QTest::newRow("huge") << 1e21 << true << u"1000000000000000000000.0"_s;
        QTest::newRow("38.5") << 38.5 << true << u"38.5"_s;
    }
    void plainDecimals()
    {
        QFETCH(double, value);
        QFETCH(bool, withPoint);
        QFETCH(QString, text);
        QCOMPARE(vlPlainDecimal(value, withPoint), text);
        QCOMPARE(text.toDouble(), value);
    }

    void dashboardTitles()
    {
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
        QCOMPARE(vlDashboardTitle({{u"Codigo"_s, u"VendasTPV"_s}}), vlTr(u"Vendas TPV fechadas"_s));
        // A known Codigo decides the title; otherwise Descricao is used, and with neither the
        // title is empty.
        QCOMPARE(vlDashboardTitle({{u"Codigo"_s, u"Outro"_s}, {u"Descricao"_s, u"Texto"_s}}), u"Texto"_s);
        QCOMPARE(vlDashboardTitle({{u"Codigo"_s, u"Outro"_s}}), QString());
    }

    void tabFlags()
    {
        // The position in each list is the tab index. The lists must stay equally long, since the
        // loop is bounded by this one; they differ only at index 5.
        const QList<bool> catalog{true, true, true, false, false, false, false, false, true};
        const QList<bool> entity{true, true, true, false, false, true, false, false, true};
        for (int i = 0; i < catalog.size(); ++i) {
            QCOMPARE(VelmoraEdition::catalogTabAvailable(i), catalog.at(i));
            QCOMPARE(VelmoraEntityLayout::entityTabAvailable(i), entity.at(i));
        }
    }
};

// Starts a QCoreApplication without a GUI, so these tests need no display.
QTEST_GUILESS_MAIN(TestVlFormats)
#include "tst_vl_formats.moc"
