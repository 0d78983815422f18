/*
 * Checks how a typed code, a QLocale or an access language finds its entry in the locale
 * catalogue, which other codes are derived from it, and how the controller and the document
 * languages use them. The larger checks are tables: a slot ending in _data fills the rows and the
 * slot of the same name runs once for each. Catalogue calls take their input as an argument, while
 * the controller keeps one choice for the whole process. That choice is therefore reset before
 * every test, and the device locale is fixed once at the start.
 */
#include "foundation/localisation/pos_document_language.h"
#include "foundation/localisation/pos_locale_catalog.h"
#include "foundation/localisation/pos_locale_controller.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestPosLocaleCatalog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Sends QStandardPaths to its test locations, so that nothing stored through it reaches
        // the user's own settings.
        QStandardPaths::setTestModeEnabled(true);
        // Fixes the device to Portuguese of Portugal, so the results do not depend on the machine
        // that runs the tests.
        PosLocaleController::overrideDeviceLocale(QLocale(QLocale::Portuguese, QLocale::Portugal));
    }

    // Qt Test calls this before each test function and each data row. It drops a configured code
    // left by an earlier test, which could otherwise make the first change counted in
    // controllerNotifiesOnlyOnChange no change at all.
    void init() { PosLocaleController::followDevice(); }

    void listShape()
    {
        // The two sizes differ by 11: those entries can be resolved but are not offered as
        // visible. A new visible locale changes both numbers, a hidden one only the first.
        QCOMPARE(PosLocaleCatalog::options().size(), 71);
        QCOMPARE(PosLocaleCatalog::visibleOptions().size(), 60);
        QCOMPARE(PosLocaleCatalog::options().first()->code, u"az"_s);
        QCOMPARE(PosLocaleCatalog::options().last()->code, u"yi"_s);
        QVERIFY(PosLocaleCatalog::tryResolve(u"ar"_s)->rightToLeft);
        QVERIFY(PosLocaleCatalog::tryResolve(u"yi"_s)->rightToLeft);
        // The locale key is not just the code with an underscore: es-419 has es_MX, which is why
        // the code es-MX finds es-419 in the rows below.
        QCOMPARE(PosLocaleCatalog::tryResolve(u"es-419"_s)->localeKey(), u"es_MX"_s);
        QCOMPARE(PosLocaleCatalog::tryResolve(u"zh-Hans"_s)->localeKey(), u"zh_Hans"_s);
        QCOMPARE(PosLocaleCatalog::tryResolve(u"no"_s)->localeKey(), u"no"_s);
    }

    void resolve_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("resolved"); // empty = nothing
        // Case, the separator and outer blanks do not matter, but the result carries the
        // catalogue's own spelling.
        QTest::newRow("PT_pt") << u"PT_pt"_s << u"pt-PT"_s;
        QTest::newRow("blanks") << u"  pt-pt "_s << u"pt-PT"_s;
        QTest::newRow("bare pt") << u"pt"_s << u"pt"_s;
        QTest::newRow("PT") << u"PT"_s << u"pt"_s;
        QTest::newRow("pt_br") << u"pt_br"_s << u"pt-BR"_s;
        // An excluded code still resolves, to English of the United Kingdom; an unknown one such
        // as xx-YY gives nothing.
        QTest::newRow("se-NO excluded") << u"se-NO"_s << u"en-GB"_s;
        QTest::newRow("se") << u"se"_s << u"en-GB"_s;
        QTest::newRow("es-latam") << u"es-latam"_s << u"es-419"_s;
        QTest::newRow("es-la") << u"es-la"_s << u"es-419"_s;
        QTest::newRow("es-MX by locale key") << u"es-MX"_s << u"es-419"_s;
        // Latin American Spanish reads es-419; Spain's and a Spanish outside the Americas read es.
        QTest::newRow("es-AR") << u"es-AR"_s << u"es-419"_s;
        QTest::newRow("es_co") << u"es_co"_s << u"es-419"_s;
        QTest::newRow("es-US") << u"es-US"_s << u"es-419"_s;
        QTest::newRow("es-419") << u"es-419"_s << u"es-419"_s;
        QTest::newRow("es-ES") << u"es-ES"_s << u"es-ES"_s;
        // As a code this finds nothing, while the QLocale of the same country falls back to es in
        // resolveLocale_data.
        QTest::newRow("es-GQ") << u"es-GQ"_s << QString();
        // From here to nl-nk the codes are irregular spellings, each mapped to one entry. They do
        // not follow from the language part: es-ga gives Galician, not Spanish.
        QTest::newRow("en-uk") << u"en-uk"_s << u"en-GB"_s;
        QTest::newRow("de-au") << u"de-au"_s << u"de-AT"_s;
        QTest::newRow("ei-ie") << u"ei-ie"_s << u"ga-IE"_s;
        QTest::newRow("es-ga") << u"es-ga"_s << u"gl-ES"_s;
        QTest::newRow("es-ca") << u"es-ca"_s << u"ca-ES"_s;
        QTest::newRow("nl-nk") << u"nl-nk"_s << u"nl-NL"_s;
        QTest::newRow("zh_hant") << u"zh_hant"_s << u"zh-Hant"_s;
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("blank") << u"   "_s << QString();
        QTest::newRow("xx-YY") << u"xx-YY"_s << QString();
        // A country alone is no language code here, though uiCodeForAccessLanguage does accept BR.
        QTest::newRow("BR alone") << u"BR"_s << QString();
    }
    void resolve()
    {
        QFETCH(QString, code);
        QFETCH(QString, resolved);
        const PosLocaleDefinition *d = PosLocaleCatalog::tryResolve(code);
        // A null result is read as an empty string, so the rows can state "nothing" as QString().
        QCOMPARE(d ? d->code : QString(), resolved);
        // resolve gives an entry for any of these inputs: where tryResolve finds none, as for
        // xx-YY, it answers pt-PT.
        QCOMPARE(PosLocaleCatalog::resolve(code).code, resolved.isEmpty() ? u"pt-PT"_s : resolved);
    }

    void resolveLocale_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("resolved");
        QTest::newRow("zh-Hant-TW") << QLocale(QLocale::Chinese, QLocale::TraditionalHanScript, QLocale::Taiwan)
                                    << u"zh-Hant"_s;
        // No entry for the country, so the bare language answers: de for Luxembourg, and likewise
        // pt for Angola.
        QTest::newRow("de-LU") << QLocale(QLocale::German, QLocale::Luxembourg) << u"de"_s;
        QTest::newRow("pt-AO") << QLocale(QLocale::Portuguese, QLocale::Angola) << u"pt"_s;
        QTest::newRow("pt-PT") << QLocale(QLocale::Portuguese, QLocale::Portugal) << u"pt-PT"_s;
        // Bokmål ends at the pt-PT default even though the catalogue has an entry "no"; the two
        // are not joined.
        QTest::newRow("nb-NO") << QLocale(QLocale::NorwegianBokmal, QLocale::Norway) << u"pt-PT"_s;
        QTest::newRow("he-IL") << QLocale(QLocale::Hebrew, QLocale::Israel) << u"pt-PT"_s;
        QTest::newRow("ar-EG") << QLocale(QLocale::Arabic, QLocale::Egypt) << u"ar"_s;
        QTest::newRow("es-AR") << QLocale(QLocale::Spanish, QLocale::Argentina) << u"es-419"_s;
        QTest::newRow("es-419") << QLocale(QLocale::Spanish, QLocale::LatinAmerica) << u"es-419"_s;
        QTest::newRow("es-GQ") << QLocale(QLocale::Spanish, QLocale::EquatorialGuinea) << u"es"_s;
    }
    void resolveLocale()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, resolved);
        QCOMPARE(PosLocaleCatalog::resolveLocale(locale).code, resolved);
    }

    void derivedCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("translation");
        QTest::addColumn<QString>("visible");
        QTest::addColumn<QString>("lookup");
        QTest::newRow("pt") << u"pt"_s << u"pt"_s << u"pt-PT"_s << u"PT"_s;
        QTest::newRow("empty") << QString() << u"pt"_s << u"pt-PT"_s << u"PT"_s;
        QTest::newRow("es-latam") << u"es-latam"_s << u"es-419"_s << u"es-419"_s << u"ES"_s;
        // One code, three results: the translation drops the country (de), the visible code keeps
        // it (de-AT), and the lookup gives a short capital code (DE).
        QTest::newRow("de-AT") << u"de-AT"_s << u"de"_s << u"de-AT"_s << u"DE"_s;
        QTest::newRow("en") << u"en"_s << u"en"_s << u"en-GB"_s << u"GB"_s;
        // Dutch, Irish, Japanese and Chinese have no lookup code of their own in these rows and
        // share GB.
        QTest::newRow("nl-BE") << u"nl-BE"_s << u"nl"_s << u"nl-BE"_s << u"GB"_s;
        QTest::newRow("ga-IE") << u"ga-IE"_s << u"ga"_s << u"ga-IE"_s << u"GB"_s;
        QTest::newRow("ja") << u"ja"_s << u"ja"_s << u"ja"_s << u"GB"_s;
        QTest::newRow("gl-ES") << u"gl-ES"_s << u"gl"_s << u"gl-ES"_s << u"ES"_s;
        QTest::newRow("pt-BR") << u"pt_BR"_s << u"pt-BR"_s << u"pt-BR"_s << u"BR"_s;
        QTest::newRow("zh-Hant") << u"zh-Hant"_s << u"zh-Hant"_s << u"zh-Hant"_s << u"GB"_s;
        QTest::newRow("unknown") << u"qq"_s << u"pt"_s << u"pt-PT"_s << u"PT"_s;
        QTest::newRow("es_419 lookup") << u"es_419"_s << u"es-419"_s << u"es-419"_s << u"ES"_s;
        QTest::newRow("es-CL") << u"es-CL"_s << u"es-419"_s << u"es-419"_s << u"ES"_s;
        // The code does not resolve, so translation and visible code are the defaults, as for qq.
        // The lookup still answers ES where qq gets PT, so it does not depend on the code
        // resolving.
        QTest::newRow("ESEK lookup") << u"ES-EK"_s << u"pt"_s << u"pt-PT"_s << u"ES"_s;
    }
    void derivedCodes()
    {
        QFETCH(QString, code);
        QFETCH(QString, translation);
        QFETCH(QString, visible);
        QFETCH(QString, lookup);
        QCOMPARE(PosLocaleCatalog::translationCode(code), translation);
        QCOMPARE(PosLocaleCatalog::normalizeVisibleConfiguredCode(code), visible);
        QCOMPARE(PosLocaleCatalog::normalizeLookupLanguageCode(code), lookup);
    }

    void accessLanguage_data()
    {
        QTest::addColumn<QString>("access");
        QTest::addColumn<QString>("ui");
        QTest::newRow("ESEK") << u"ESEK"_s << u"eu-ES"_s;
        QTest::newRow("esg lower") << u" esg "_s << u"gl-ES"_s;
        QTest::newRow("ESC") << u"ESC"_s << u"ca-ES"_s;
        // Not every access language starting with PT is Portuguese: PTM reads English, while AO
        // reads pt-PT.
        QTest::newRow("PTM") << u"PTM"_s << u"en-GB"_s;
        QTest::newRow("AO") << u"AO"_s << u"pt-PT"_s;
        QTest::newRow("BR") << u"BR"_s << u"pt-BR"_s;
        QTest::newRow("US") << u"US"_s << u"en-US"_s;
        QTest::newRow("nl") << u"nl"_s << u"nl"_s;
        // The fallback here is en-GB, for an empty value too, unlike the pt-PT that resolve falls
        // back to.
        QTest::newRow("xx-YY") << u"xx-YY"_s << u"en-GB"_s;
        QTest::newRow("fr_CA") << u"fr_CA"_s << u"fr"_s;
        QTest::newRow("empty") << QString() << u"en-GB"_s;
    }
    void accessLanguage()
    {
        QFETCH(QString, access);
        QFETCH(QString, ui);
        QCOMPARE(PosLocaleCatalog::uiCodeForAccessLanguage(access), ui);
    }

    void controllerNotifiesOnlyOnChange()
    {
        // Both spies must exist before the first change, since a spy counts only signals sent
        // after it was made.
        QSignalSpy current(&PosLocaleController::instance(), &PosLocaleController::currentChanged);
        QSignalSpy configured(&PosLocaleController::instance(), &PosLocaleController::configuredCodeChanged);
        PosLocaleController::useConfiguredCode(u"fr-FR"_s);
        QCOMPARE(current.size(), 1);
        QCOMPARE(configured.size(), 1);
        QCOMPARE(PosLocaleController::configuredCode(), std::optional<QString>(u"fr-FR"_s));
        // Another spelling of the code already in use resolves to the same entry, so neither
        // signal is sent again.
        PosLocaleController::useConfiguredCode(u"fr_fr"_s);
        QCOMPARE(current.size(), 1);
        QCOMPARE(configured.size(), 1);
        PosLocaleController::useConfiguredCode(u"fr-BE"_s);
        QCOMPARE(current.size(), 2);
        QCOMPARE(configured.size(), 2);
        PosLocaleController::useConfiguredCode(u"nonsense"_s);
        // The controller keeps the resolved code, not the text it was given: nonsense is stored as
        // pt-PT.
        QCOMPARE(PosLocaleController::configuredCode(), std::optional<QString>(u"pt-PT"_s));
        PosLocaleController::followDevice();
        QVERIFY(!PosLocaleController::current());
        QVERIFY(!PosLocaleController::configuredCode());
        // The four changes are fr-FR, fr-BE, pt-PT and the return to the device. The last one
        // counts although the device is Portuguese of Portugal too, because current() goes from an
        // entry to none.
        QCOMPARE(current.size(), 4);
    }

    void toolkitLocaleFallsBack()
    {
        // No Qt translations ship with this build: only English labels are the toolkit's own.
        QCOMPARE(PosLocaleCatalog::toolkitLocale(u"en-US"_s), QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY(PosLocaleCatalog::supportedLocales().contains(QLocale(QLocale::English, QLocale::UnitedKingdom)));
        // Qt translates itself into no Luxembourgish at all, so its labels stay English.
        QCOMPARE(PosLocaleCatalog::toolkitLocale(u"lb"_s), QLocale(QLocale::English));
    }

    void documentLanguages()
    {
        using namespace PosDocumentLanguages;
        QCOMPARE(values().size(), 20);
        QVERIFY(!localeKey(PosDocumentLanguage::none));
        QVERIFY(!emailLanguageCode(PosDocumentLanguage::none));
        // With no document language the caller's own code is used, with its outer blanks removed.
        QCOMPARE(resolveEmailLanguageCode(PosDocumentLanguage::none, u" BR "_s), u"BR"_s);
        QCOMPARE(localeKey(PosDocumentLanguage::frBe), std::optional<QString>(u"fr_BE"_s));
        QCOMPARE(localeKey(PosDocumentLanguage::deAt), std::optional<QString>(u"de_AT"_s));
        // Galician, Catalan and Basque documents share Spain's e-mail code; the e-mail side does
        // not tell them apart from Spanish.
        for (auto l : {PosDocumentLanguage::glEs, PosDocumentLanguage::caEs, PosDocumentLanguage::euEs,
                       PosDocumentLanguage::esEs})
            QCOMPARE(emailLanguageCode(l), std::optional<QString>(u"ES"_s));
        // Dutch and Irish go out under GB, as both kinds of English do.
        for (auto l : {PosDocumentLanguage::nlNl, PosDocumentLanguage::nlBe, PosDocumentLanguage::gaIe,
                       PosDocumentLanguage::enUs, PosDocumentLanguage::enGb})
            QCOMPARE(emailLanguageCode(l), std::optional<QString>(u"GB"_s));
        QCOMPARE(emailLanguageCode(PosDocumentLanguage::ptBr), std::optional<QString>(u"BR"_s));
        QCOMPARE(emailLanguageCode(PosDocumentLanguage::ptPt), std::optional<QString>(u"PT"_s));
        // The e-mail code drops the country that the locale key keeps: Swiss German gives DE,
        // while Austrian German above has the key de_AT. Only Portuguese is split, into BR and PT.
        QCOMPARE(emailLanguageCode(PosDocumentLanguage::deCh), std::optional<QString>(u"DE"_s));
        QCOMPARE(toString(PosDocumentLanguage::itCh), u"PosDocumentLanguage.itCh"_s);
    }
};

QTEST_GUILESS_MAIN(TestPosLocaleCatalog)
#include "tst_pos_locale_catalog.moc"
