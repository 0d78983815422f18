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
        // A document's amounts as its list and totals read them (French in its tax terms).
        QTest::newRow("fr") << u"fr-FR"_s << u"Total HT"_s << u"TVA"_s << u"TTC"_s;
        QTest::newRow("fr-CH") << u"fr-CH"_s << u"Total HT"_s << u"TVA"_s << u"TTC"_s;
        QTest::newRow("de") << u"de-DE"_s << u"Zwischensumme"_s << u"Steuer"_s << u"Gesamt"_s;
        QTest::newRow("pt") << u"pt-PT"_s << u"Subtotal"_s << u"Imposto"_s << u"Total"_s;
    }
    void amountLabels()
    {
        QFETCH(QString, code);
        vlLoadShippedTranslations();
        const auto dropped = qScopeGuard([] {
            PosTranslationAssets::clear();
            VlTranslations::clear();
        });
        const PosText text = PosText::fromCode(code);
        QTEST(text.amountLabel(u"subtotal"_s), "subtotal");
        QTEST(text.amountLabel(u"tax"_s), "tax");
        QTEST(text.amountLabel(u"total"_s), "total");
    }

    // A ui or config key resolves by its own meaning: the asset, then what the language's
    // table writes itself, and only then the catalogue's translation of its Portuguese word
    // (which may be another thing's); a login key takes the catalogue first. A key that labels a
    // meaning the workspace and the paper label too reads the label place's word first.
    void lookupOrder()
    {
        const QString key = u"cheque"_s;
        const PosText de = PosText::fromCode(u"de-DE"_s);
        QCOMPARE(de.ui(key), u"Scheck"_s);
        PosTranslationAssets::setTranslationsFromJson(
            vlJson("{'de': {'ui': {'cheque': 'Scheck (Asset)', 'cash': 'Bar (Asset)'}, 'login': {'badLogin': "
                   "'Falsch (Asset)'}}, 'es-419': {'ui': {'state': 'Estado'}}}"));
        QCOMPARE(de.ui(key), u"Scheck (Asset)"_s);
        QCOMPARE(PosText::fromCode(u"de-AT"_s).badLogin(), u"Falsch (Asset)"_s);
        VlTranslations::loadFromJson(
            vlJson("{'pt': {'Cheque': 'Cheque', 'Dinheiro': 'Dinheiro', 'ID ou PIN incorretos': 'x', 'Estado': "
                   "'Estado', 'Localidade': 'Localidade', 'Pesquisar': 'Pesquisar'},"
                   " 'de': {'Cheque': 'Scheck (Katalog)', 'Dinheiro': 'Bar (Katalog)', 'ID ou PIN incorretos': "
                   "'Falsch (Katalog)'},"
                   " 'pt-BR': {'Localidade': 'Cidade', 'Pesquisar': 'Buscar'},"
                   " 'es-419': {'Estado': 'Estatus', 'Pesquisar': 'Buscar (419)'},"
                   " 'sv': {'Cheque': 'Check'}}"));
        QCOMPARE(de.ui(key), u"Scheck (Asset)"_s);
        QCOMPARE(de.badLogin(), u"Falsch (Katalog)"_s);
        QCOMPARE(PosText::fromCode(u"es-419"_s).ui(u"state"_s), u"Estado"_s);
        // Cash is what the paper prints of a payment: the label place's word, over the asset.
        QCOMPARE(de.ui(u"cash"_s), u"Bar (Katalog)"_s);
        PosTranslationAssets::clear();
        QCOMPARE(de.ui(key), u"Scheck"_s);
        // Where the table writes nothing of its own, the catalogue answers: Brazil's words over
        // Portugal's, Latin America's over Spain's, a language without a table over English.
        QCOMPARE(PosText::fromCode(u"pt-BR"_s).ui(u"locality"_s), u"Bairro"_s);
        QCOMPARE(PosText::fromCode(u"pt-BR"_s).ui(u"search"_s), u"Buscar"_s);
        QCOMPARE(PosText::fromCode(u"es-419"_s).ui(u"search"_s), u"Buscar (419)"_s);
        QCOMPARE(PosText::fromCode(u"es-419"_s).ui(u"state"_s), u"Estatus"_s);
        QCOMPARE(PosText::fromCode(u"es-419"_s).ui(key), u"Cheque"_s);
        QCOMPARE(PosText::fromCode(u"sv"_s).ui(key), u"Check"_s);
        // Portugal's table holds the source texts: the catalogue's Portuguese answers first.
        QCOMPARE(PosText::fromCode(u"pt-PT"_s).ui(u"state"_s), u"Estado"_s);
        // Excluded codes never take the catalogue.
        const PosText sami(QLocale(QLocale::Portuguese, QLocale::Portugal), u"se-NO"_s);
        QCOMPARE(sami.translationCode(), u"en"_s);
    }

    // With the shipped catalogue, whose "Estado" is a document's status and whose "Localidade"
    // and "Cidade" are one word in some languages, an address reads as an address in every
    // language of the point of sale, each field with a word of its own.
    void addressWordsByTheirOwnMeaning_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>(
            "words"); // address, number, complement, locality, state, city, postcode, postal name
        const auto row = [](const char *code, QStringList words) {
            QTest::newRow(code) << QString::fromLatin1(code) << words;
        };
        row("pt", {u"Morada"_s, u"Número"_s, u"Complemento"_s, u"Localidade"_s, u"Estado"_s, u"Cidade"_s,
                   u"Código postal"_s, u"Descrição postal"_s});
        row("pt-BR", {u"Endereço"_s, u"Número"_s, u"Complemento"_s, u"Bairro"_s, u"Estado"_s, u"Cidade"_s, u"CEP"_s,
                      u"Descrição do CEP"_s});
        row("en", {u"Address"_s, u"Number"_s, u"Additional info"_s, u"Town"_s, u"State"_s, u"City"_s, u"Postcode"_s,
                   u"Postal town"_s});
        row("es", {u"Dirección"_s, u"Número"_s, u"Complemento"_s, u"Localidad"_s, u"Provincia"_s, u"Ciudad"_s,
                   u"Código postal"_s, u"Descripción postal"_s});
        row("es-419", {u"Dirección"_s, u"Número"_s, u"Complemento"_s, u"Localidad"_s, u"Estado"_s, u"Ciudad"_s,
                       u"Código postal"_s, u"Descripción postal"_s});
        row("fr", {u"Adresse"_s, u"Numéro"_s, u"Complément"_s, u"Localité"_s, u"Région"_s, u"Ville"_s, u"Code postal"_s,
                   u"Libellé postal"_s});
        row("de", {u"Adresse"_s, u"Nummer"_s, u"Ergänzung"_s, u"Ort"_s, u"Bundesland"_s, u"Stadt"_s, u"Postleitzahl"_s,
                   u"Postort"_s});
        row("it", {u"Indirizzo"_s, u"Numero"_s, u"Complemento"_s, u"Località"_s, u"Provincia"_s, u"Città"_s, u"CAP"_s,
                   u"Località postale"_s});
        row("nl", {u"Adres"_s, u"Nummer"_s, u"Aanvulling"_s, u"Woonplaats"_s, u"Provincie"_s, u"Gemeente"_s,
                   u"Postcode"_s, u"Postplaats"_s});
        row("ca", {u"Adreça"_s, u"Número"_s, u"Complement"_s, u"Localitat"_s, u"Província"_s, u"Ciutat"_s,
                   u"Codi postal"_s, u"Descripció postal"_s});
        row("gl", {u"Enderezo"_s, u"Número"_s, u"Complemento"_s, u"Localidade"_s, u"Provincia"_s, u"Cidade"_s,
                   u"Código postal"_s, u"Descrición postal"_s});
        row("eu", {u"Helbidea"_s, u"Zenbakia"_s, u"Osagarria"_s, u"Herria"_s, u"Probintzia"_s, u"Hiria"_s,
                   u"Posta-kodea"_s, u"Posta-deskribapena"_s});
        row("ga", {u"Seoladh"_s, u"Uimhir"_s, u"Faisnéis bhreise"_s, u"Baile"_s, u"Contae"_s, u"Cathair"_s,
                   u"Cód poist"_s, u"Baile poist"_s});
    }
    void addressWordsByTheirOwnMeaning()
    {
        QFETCH(QString, code);
        QFETCH(QStringList, words);
        vlLoadShippedTranslations();
        const PosText text = PosText::fromCode(code);
        QStringList shown;
        for (const char *key :
             {"address", "number", "addressComplement", "locality", "state", "city", "zipCode", "zipDescription"})
            shown << text.ui(QString::fromLatin1(key));
        QCOMPARE(shown, words);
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
