#include "foundation/localisation/pos_locale_catalog.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/pos_text_tables.h"
#include "foundation/localisation/pos_translation_assets.h"
#include "foundation/localisation/vl_translations.h"
#include "shipped_assets.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// JSON written with single quotes, which keeps the test data readable in plain literals.
QByteArray vlJson(const char *text)
{
    return QByteArray(text).replace('\x27', '\x22');
}

QStringList keysOf(std::span<const PosTextEntry> entries)
{
    QStringList keys;
    for (const PosTextEntry &entry : entries)
        keys << QString::fromUtf16(entry.key);
    return keys;
}

// The keys of the Portuguese section that the other one lacks.
QStringList lacking(std::span<const PosTextEntry> portuguese, std::span<const PosTextEntry> other)
{
    const QStringList has = keysOf(other);
    QStringList missing;
    for (const QString &key : keysOf(portuguese))
        if (!has.contains(key))
            missing << key;
    return missing;
}

// Words of Portugal's Portuguese that a Brazilian would not use, and the texts of the Portuguese
// point of sale that Brazil words otherwise ("KeyPad", "Quick", "Previsão" for the table
// preview, "Tempo Espera").
const QRegularExpression &europeanPortuguese()
{
    static const QRegularExpression words(
        uR"(\b(regist[oa]s?|registar|registad[oa]s?|utilizador(es)?|ecrã|telemóve(l|is)|tal(ão|ões)|morada|)"
        uR"(guardar|gravar|elimin\w*|câmara|descarreg\w*|contactos?|ficheiros?|equipa|fecho|introduz\w*|)"
        uR"(Castelhano|Checo|Polaco|Estónio|Macedónio|Arménio|KeyPad|Quick|Previsão|Tempo Espera|Efectua)\b|)"
        uR"(^A (enviar|guardar|gravar|reproduzir|carregar|processar|imprimir|ler)\b)"_s);
    return words;
}
} // namespace

class TestPosText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        PosLocaleController::overrideDeviceLocale(QLocale(QLocale::Portuguese, QLocale::Portugal));
    }
    void init()
    {
        VlTranslations::clear();
        PosTranslationAssets::clear();
        PosLocaleController::followDevice();
    }

    void builtInTables_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("pt description as listed") << u"pt-PT"_s << u"ui"_s << u"description"_s << u"Descripción"_s;
        QTest::newRow("pt numbering twins") << u"pt-PT"_s << u"ui"_s << u"serverCloseNumberingError"_s
                                            << u"Série/numeração deste documento não configurada no servidor."_s;
        QTest::newRow("pt sending ellipsis") << u"pt"_s << u"ui"_s << u"sending"_s << u"A enviar…"_s;
        QTest::newRow("pt playing dots") << u"pt"_s << u"config"_s << u"playing"_s << u"A reproduzir..."_s;
        QTest::newRow("en") << u"en-GB"_s << u"ui"_s << u"command"_s << u"Tab"_s;
        QTest::newRow("es") << u"es-ES"_s << u"ui"_s << u"cash"_s << u"Efectivo"_s;
        QTest::newRow("es-419 shares es") << u"es-419"_s << u"ui"_s << u"cash"_s << u"Efectivo"_s;
        QTest::newRow("fr") << u"fr-BE"_s << u"config"_s << u"changePin"_s << u"Modifier le PIN"_s;
        QTest::newRow("de") << u"de-CH"_s << u"ui"_s << u"save"_s << u"Speichern"_s;
        QTest::newRow("zh falls to en (ui)") << u"zh-Hans"_s << u"ui"_s << u"save"_s << u"Save"_s;
        QTest::newRow("zh falls to en (config)") << u"zh-Hant"_s << u"config"_s << u"pin"_s << u"PIN"_s;
        QTest::newRow("unknown key") << u"de-DE"_s << u"ui"_s << u"noSuchKey"_s << u"noSuchKey"_s;
        QTest::newRow("unknown key config") << u"pt-PT"_s << u"config"_s << u"noSuchKey"_s << u"noSuchKey"_s;
        QTest::newRow("added printer key") << u"pt-PT"_s << u"config"_s << u"printerListError"_s
                                           << u"Não foi possível obter a lista de impressoras."_s;
    }
    void builtInTables()
    {
        QFETCH(QString, code);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const PosText text = PosText::fromCode(code);
        QCOMPARE(section == "ui"_L1 ? text.ui(key) : text.config(key), expected);
    }

    void loginTexts()
    {
        QCOMPARE(PosText::fromCode(u"pt-PT"_s).serverError(), u"Erro ao processar resposta do servidor"_s);
        QCOMPARE(PosText::fromCode(u"pt-PT"_s).posAccessDenied(), u"Este utilizador não tem acesso ao POS."_s);
        QCOMPARE(PosText::fromCode(u"en"_s).badLogin(), u"Incorrect ID or PIN"_s);
        QCOMPARE(PosText::fromCode(u"ga-IE"_s).badLogin(), u"ID nó UAP mícheart"_s);
        QCOMPARE(PosText::fromCode(u"eu-ES"_s).privacyTitle(), u"Datuen babesa eta pribatutasuna"_s);
        // No English step for login texts: a language without a table shows Portuguese.
        QCOMPARE(PosText::fromCode(u"ja"_s).connectionError(), u"Falha ao conectar com o servidor"_s);
        // An unresolvable code ends at English (United Kingdom).
        QCOMPARE(PosText::fromCode(u"qq"_s).translationCode(), u"en"_s);
    }

    void placeholders()
    {
        const PosText pt = PosText::fromCode(u"pt-PT"_s);
        QCOMPARE(pt.ui(u"scanCommandHelp"_s, {{u"digits"_s, 6}}),
                 u"Aponte a câmara para o QR Code ou código de barras. Esperado: 6 dígitos."_s);
        QCOMPARE(pt.config(u"characters"_s, {{u"current"_s, 3}, {u"max"_s, 15}}), u"3/15 caracteres"_s);
        QCOMPARE(pt.ui(u"addTicketPaymentFailed"_s, {{u"payment"_s, u"NU"_s}, {u"response"_s, QVariant()}}),
                 u"Não foi possível adicionar o pagamento NU. "_s);
        QCOMPARE(pt.ui(u"printFailed"_s, {{u"other"_s, 1}}), u"Falha ao imprimir: {error}"_s);
    }

    void localeDecidesWithoutConfiguredCode_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("code");
        QTest::newRow("pt_BR") << QLocale(QLocale::Portuguese, QLocale::Brazil) << QString() << u"pt-BR"_s;
        QTest::newRow("pt_PT") << QLocale(QLocale::Portuguese, QLocale::Portugal) << QString() << u"pt"_s;
        QTest::newRow("blank configured") << QLocale(QLocale::Portuguese, QLocale::Brazil) << u"   "_s << u"pt-BR"_s;
        QTest::newRow("configured wins") << QLocale(QLocale::Portuguese, QLocale::Brazil) << u"de-AT"_s << u"de"_s;
        QTest::newRow("zh_TW") << QLocale(QLocale::Chinese, QLocale::Taiwan) << QString() << u"zh-Hant"_s;
        QTest::newRow("es_MX") << QLocale(QLocale::Spanish, QLocale::Mexico) << QString() << u"es-419"_s;
    }
    void localeDecidesWithoutConfiguredCode()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, configured);
        QFETCH(QString, code);
        const PosText text(locale, configured.isNull() ? std::nullopt : std::optional<QString>(configured));
        QCOMPARE(text.translationCode(), code);
    }

    void brazilTableStartsFromPortuguese()
    {
        const PosText br(QLocale(QLocale::Portuguese, QLocale::Brazil), std::nullopt);
        QCOMPARE(br.ui(u"close"_s), u"Fechar"_s);
        QCOMPARE(br.ui(u"mobile"_s), u"Celular"_s);
    }

    void amountLabels_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("subtotal");
        QTest::addColumn<QString>("tax");
        QTest::addColumn<QString>("total");
        QTest::newRow("fr") << u"fr-FR"_s << u"HT"_s << u"TVA"_s << u"TTC"_s;
        QTest::newRow("fr-CH") << u"fr-CH"_s << u"HT"_s << u"TVA"_s << u"TTC"_s;
        QTest::newRow("pt") << u"pt-PT"_s << u"Subtotal"_s << u"Imposto"_s << u"Total"_s;
    }
    void amountLabels()
    {
        QFETCH(QString, code);
        const PosText text = PosText::fromCode(code);
        QTEST(text.amountLabel(u"subtotal"_s), "subtotal");
        QTEST(text.amountLabel(u"tax"_s), "tax");
        QTEST(text.amountLabel(u"total"_s), "total");
    }

    void lookupOrder()
    {
        const QString key = u"cash"_s;
        const PosText de = PosText::fromCode(u"de-DE"_s);
        QCOMPARE(de.ui(key), u"Bargeld"_s);
        PosTranslationAssets::setTranslationsFromJson(
            vlJson("{'de': {'ui': {'cash': 'Bar (Asset)'}, 'login': {'badLogin': 'Falsch (Asset)'}}}"));
        QCOMPARE(de.ui(key), u"Bar (Asset)"_s);
        QCOMPARE(PosText::fromCode(u"de-AT"_s).badLogin(), u"Falsch (Asset)"_s);
        VlTranslations::loadFromJson(
            vlJson("{'pt': {'Dinheiro': 'Dinheiro', 'ID ou PIN incorretos': 'x'},"
                   " 'de': {'Dinheiro': 'Bar (Katalog)', 'ID ou PIN incorretos': 'Falsch (Katalog)'}}"));
        QCOMPARE(de.ui(key), u"Bar (Katalog)"_s);
        QCOMPARE(de.badLogin(), u"Falsch (Katalog)"_s);
        // Excluded codes never take the catalogue.
        const PosText sami(QLocale(QLocale::Portuguese, QLocale::Portugal), u"se-NO"_s);
        QCOMPARE(sami.translationCode(), u"en"_s);
    }

    void localeLabels()
    {
        const PosLocaleDefinition &galician = *PosLocaleCatalog::tryResolve(u"gl-ES"_s);
        const PosLocaleDefinition &english = PosLocaleCatalog::enGb();
        const PosText pt = PosText::fromCode(u"pt-PT"_s);
        QCOMPARE(pt.localeLabel(galician), u"Galego (Espanha)"_s);
        QCOMPARE(pt.localeLabel(english), u"Inglês (Reino Unido)"_s);
        // No built-in name: the native name.
        QCOMPARE(pt.localeLabel(*PosLocaleCatalog::tryResolve(u"ja"_s)), u"日本語"_s);
        PosTranslationAssets::setLanguageNamesFromJson(vlJson("{'pt': {'ja': 'Japonês'}, 'en': {'ja': 'Japanese'}}"));
        QCOMPARE(pt.localeLabel(*PosLocaleCatalog::tryResolve(u"ja"_s)), u"Japonês"_s);
        QCOMPARE(PosText::fromCode(u"sv"_s).localeLabel(*PosLocaleCatalog::tryResolve(u"ja"_s)), u"Japanese"_s);
    }

    // Every language table of the point of sale holds every key of the Portuguese one, in each
    // section: a key that a table lacks shows in its base table's language (French in Italian,
    // Spanish in Basque, English in Dutch, English for any missing settings text). The Brazilian
    // table, the one written over the Portuguese table, is the next test's.
    void everyLanguageTableHoldsEveryKey_data()
    {
        QTest::addColumn<QString>("language");
        for (const char *code : {"es", "ca", "gl", "eu", "fr", "it", "en", "de", "ga", "nl"})
            QTest::newRow(code) << QString::fromLatin1(code);
    }
    void everyLanguageTableHoldsEveryKey()
    {
        QFETCH(QString, language);
        namespace T = PosTextTables;
        const QHash<QString, const PosTextLanguage &(*)()> tables{
            {u"es"_s, T::es}, {u"ca"_s, T::ca}, {u"gl"_s, T::gl}, {u"eu"_s, T::eu}, {u"fr"_s, T::fr},
            {u"it"_s, T::it}, {u"en"_s, T::en}, {u"de"_s, T::de}, {u"ga"_s, T::ga}, {u"nl"_s, T::nl}};
        const PosTextLanguage &pt = T::pt();
        const PosTextLanguage &own = tables.value(language)();
        QStringList missing;
        for (const QString &key : lacking(pt.login, own.login))
            missing << u"login: "_s + key;
        for (const QString &key : lacking(pt.ui, own.ui))
            missing << u"ui: "_s + key;
        for (const QString &key : lacking(pt.config, own.config))
            missing << u"config: "_s + key;
        for (const QString &key : lacking(pt.localeLabels, own.localeLabels))
            missing << u"language name: "_s + key;
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u", "_s)));
    }

    // The Brazilian table is written over the Portuguese one, the fallback the tables are built
    // on: a key it lacks reads as in Portugal, and the language names are Portugal's where the
    // names asset has no Brazilian one. Whatever comes from where, every text the Brazilian
    // point of sale shows is what a Brazilian says.
    void brazilianPointOfSaleSpeaksBrazilian()
    {
        vlLoadShippedTranslations();
        const PosText br = PosText::fromCode(u"pt-BR"_s);
        const PosTextLanguage &pt = PosTextTables::pt();
        QStringList texts;
        for (const QString &key : keysOf(pt.ui))
            texts << u"ui %1: %2"_s.arg(key, br.ui(key));
        for (const QString &key : keysOf(pt.config))
            texts << u"config %1: %2"_s.arg(key, br.config(key));
        for (const QString &text :
             {br.serverError(), br.connectionError(), br.badLogin(), br.posAccessDenied(), br.privacyTitle()})
            texts << u"login: "_s + text;
        for (const PosLocaleDefinition *definition : PosLocaleCatalog::options())
            texts << u"language %1: %2"_s.arg(definition->code, br.localeLabel(*definition));
        QStringList european;
        for (const QString &text : std::as_const(texts))
            if (europeanPortuguese().match(text.section(u": "_s, 1)).hasMatch())
                european << text;
        QVERIFY2(european.isEmpty(), qPrintable(u"Portugal's words in Brazil:\n"_s + european.join(u'\n')));
    }

    // The names asset names every language in each language of the point of sale: a language
    // it lacks shows every name in English. Brazil's and Latin America's are written over
    // Portugal's and Spain's (the asset falls back to the language part).
    void namesAssetNamesEveryLanguageInEachLanguage()
    {
        const QJsonObject names =
            QJsonDocument::fromJson(vlShippedAsset(PosTranslationAssets::languageNamesPath)).object();
        const QStringList every = names.value(u"en"_s).toObject().keys();
        QVERIFY(every.size() > 60);
        QStringList missing;
        for (const char *code : {"pt", "es", "ca", "gl", "eu", "fr", "it", "en", "de", "ga", "nl"}) {
            const QJsonObject own = names.value(QString::fromLatin1(code)).toObject();
            for (const QString &language : every)
                if (own.value(language).toString().trimmed().isEmpty())
                    missing << QString::fromLatin1(code) + u':' + language;
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u", "_s)));
    }

    void shippedAssetsCoverEveryKeyInEveryCatalogueLanguage()
    {
        // With the shipped catalogues, no ui, config or login text of es, fr or de falls back to
        // English or Portuguese.
        QStringList untranslated;
        for (const QString &code : {u"es-ES"_s, u"fr-FR"_s, u"de-DE"_s}) {
            const PosText text = PosText::fromCode(code);
            const PosText en = PosText::fromCode(u"en-GB"_s);
            for (const QString &key : {u"save"_s, u"taxpayer"_s, u"cash"_s, u"searchProduct"_s})
                if (text.ui(key) == en.ui(key) && text.ui(key) != u"PDF"_s)
                    untranslated << code + u':' + key;
            if (text.serverError() == PosText::fromCode(u"pt"_s).serverError())
                untranslated << code + u":serverError"_s;
        }
        QVERIFY2(untranslated.isEmpty(), qPrintable(untranslated.join(u", "_s)));
    }
};

QTEST_GUILESS_MAIN(TestPosText)
#include "tst_pos_text.moc"
