/*
 * Checks translation lookup, the matching of finished messages against templates, and the loading
 * of catalogue files, first with a small catalogue built here and then with the shipped assets.
 * The loaded catalogues and the configured language are static state shared by the whole process,
 * so init() sets both again before each test function and each data row. A test may therefore load
 * its own catalogue or switch language without undoing it. The POS assets are not part of that
 * reset and stay as the last successful load left them.
 */
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/pos_translation_assets.h"
#include "foundation/localisation/vl_ordered_json.h"
#include "foundation/localisation/vl_translations.h"
#include "test_helpers.h"
#include "thread_work.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// JSON written with single quotes, which keeps the test data readable in plain literals.
QByteArray vlJson(const char *text)
{
    return QByteArray(text).replace('\x27', '\x22');
}
} // namespace

namespace {
// The gaps matter as much as the entries. The pt keys are the source texts; en translates all
// nine, de only four, and pt-BR just one. Tests rely on de lacking 'Só em inglês', the results
// text and the 'Linha' template to see the step to English. Adding such an entry to de changes
// their expected values.
const QByteArray kCatalog = vlJson("{\n"
                                   "'pt': {\n"
                                   "  'Gravar': 'Gravar',\n"
                                   "  'Só em inglês': 'Só em inglês',\n"
                                   "  '{p0} de {p1} resultados': '{p0} de {p1} resultados',\n"
                                   "  'Confirma a eliminação de {p0}?': 'Confirma a eliminação de {p0}?',\n"
                                   "  'Linha {p0} de {p0} ou {p1}': 'Linha {p0} de {p0} ou {p1}',\n"
                                   "  '{p0} min': '{p0} min',\n"
                                   "  'Erro: {p0}': 'Erro: {p0}',\n"
                                   "  'Erro ao gravar {p0}: {p1}': 'Erro ao gravar {p0}: {p1}',\n"
                                   "  'Descripción': 'Descrição'\n"
                                   "},\n"
                                   "'en': {\n"
                                   "  'Gravar': 'Save',\n"
                                   "  'Só em inglês': 'English only',\n"
                                   "  '{p0} de {p1} resultados': '{p0} of {p1} results',\n"
                                   "  'Confirma a eliminação de {p0}?': 'Delete {p0}?',\n"
                                   "  'Linha {p0} de {p0} ou {p1}': 'Line {p0} twice or {p1}',\n"
                                   "  '{p0} min': '{p0} min',\n"
                                   "  'Erro: {p0}': 'Error: {p0}',\n"
                                   "  'Erro ao gravar {p0}: {p1}': 'Could not save {p0}: {p1}',\n"
                                   "  'Descripción': 'Description'\n"
                                   "},\n"
                                   "'de': {\n"
                                   "  'Gravar': 'Speichern',\n"
                                   "  'Confirma a eliminação de {p0}?': '{p0} löschen?',\n"
                                   "  '{p0} min': '{p0} Min.',\n"
                                   "  'Erro ao gravar {p0}: {p1}': '{p0} konnte nicht gespeichert werden: {p1}'\n"
                                   "},\n"
                                   "'pt-BR': { 'Gravar': 'Salvar' }\n"
                                   "}");
} // namespace

class TestVlTranslations : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // Pins the device language, so rows that follow the device give pt-PT on any machine.
        PosLocaleController::overrideDeviceLocale(QLocale(QLocale::Portuguese, QLocale::Portugal));
    }
    // Qt Test also calls this between the rows of one data table, so a language configured by one
    // row does not reach the next.
    void init()
    {
        PosLocaleController::followDevice();
        VlTranslations::loadFromJson(kCatalog);
    }
    // Empties the static catalogues while the application object still exists.
    void cleanupTestCase()
    {
        VlTranslations::clear();
        PosTranslationAssets::clear();
    }

    void fallbackChain_data()
    {
        QTest::addColumn<QString>("configured"); // empty = follow the device (pt-PT)
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("de own entry") << u"de-DE"_s << u"Gravar"_s << u"Speichern"_s;
        QTest::newRow("de-AT shares de") << u"de-AT"_s << u"Gravar"_s << u"Speichern"_s;
        // The German catalogue has no such text, so English is tried before the source text
        // itself.
        QTest::newRow("de falls to en") << u"de-DE"_s << u"Só em inglês"_s << u"English only"_s;
        // The device language is pt-PT, and pt maps this text to itself. That entry ends the
        // search, so the different English text is not shown.
        QTest::newRow("pt lacks, en has") << QString() << u"Só em inglês"_s << u"Só em inglês"_s;
        QTest::newRow("unknown text") << u"de-DE"_s << u"Texto novo"_s << u"Texto novo"_s;
        // A language without a catalogue goes to English, not to the Portuguese source text.
        QTest::newRow("ja without catalogue uses en") << u"ja"_s << u"Gravar"_s << u"Save"_s;
        // The full code is tried before the bare language: pt alone would give 'Gravar'.
        QTest::newRow("pt-BR whole code") << u"pt-BR"_s << u"Gravar"_s << u"Salvar"_s;
        // This key is itself Spanish, so the Portuguese interface needs a real entry; falling
        // through to the source text would show 'Descripción'.
        QTest::newRow("description mended") << u"pt-PT"_s << u"Descripción"_s << u"Descrição"_s;
    }
    void fallbackChain()
    {
        QFETCH(QString, configured);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        if (!configured.isEmpty())
            PosLocaleController::useConfiguredCode(configured);
        QCOMPARE(vlTr(text), expected);
    }

    // Why pt entries that merely repeat their key are needed: a text missing from pt is looked up
    // in English next, so it would appear in English in a Portuguese interface. Only when English
    // lacks it too does the source text come back.
    void portugueseInterfaceShowsEnglishWhenPtLacksIt()
    {
        VlTranslations::loadFromJson(vlJson("{'pt': {'Gravar': 'Gravar'}, 'en': {'Novo texto': 'New text'}}"));
        QCOMPARE(vlTr(u"Novo texto"_s), u"New text"_s);
    }

    // With nothing loaded, vlTr() returns the source text and still fills its placeholders, while
    // contains() and translateMessage() report that they found nothing.
    void noCatalogues()
    {
        VlTranslations::clear();
        QCOMPARE(vlTr(u"Gravar"_s), u"Gravar"_s);
        QCOMPARE(vlTr(u"{p0} de {p1}"_s, {.languageCode = std::nullopt, .values = {{u"p0"_s, 1}, {u"p1"_s, 2}}}),
                 u"1 de 2"_s);
        QVERIFY(!VlTranslations::contains(u"Gravar"_s));
        QVERIFY(!VlTranslations::translateMessage(u"Gravar"_s));
    }

    // Codes may be country codes, in either case, with surrounding spaces or with an underscore.
    // An empty code differs from std::nullopt: it selects English, whereas std::nullopt leaves the
    // choice to the interface language.
    void explicitLanguageCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty is en-GB") << QString() << u"Save"_s;
        QTest::newRow("BR is pt-BR") << u"BR"_s << u"Salvar"_s;
        QTest::newRow("gb") << u" gb "_s << u"Save"_s;
        QTest::newRow("PT") << u"PT"_s << u"Gravar"_s;
        // An unknown code gives English, not the configured language.
        QTest::newRow("unresolvable") << u"xx"_s << u"Save"_s;
        QTest::newRow("de_CH") << u"de_CH"_s << u"Speichern"_s;
    }
    void explicitLanguageCode()
    {
        QFETCH(QString, code);
        QFETCH(QString, expected);
        // German is configured so that an ignored code shows up: none of the first five rows
        // expects 'Speichern'.
        PosLocaleController::useConfiguredCode(u"de-DE"_s);
        QCOMPARE(vlTr(u"Gravar"_s, {.languageCode = code, .values = {}}), expected);
    }

    void placeholders_data()
    {
        QTest::addColumn<VlValues>("values");
        QTest::addColumn<QString>("expected");
        // A placeholder without a supplied value stays in the text as written.
        QTest::newRow("p0 only") << VlValues{{u"p0"_s, 5}} << u"5 of {p1} results"_s;
        // A null value counts as supplied and becomes empty text, hence the leading space in the
        // result.
        QTest::newRow("null value") << VlValues{{u"p0"_s, QVariant()}, {u"p1"_s, 9}} << u" of 9 results"_s;
        // Filling takes a single pass. The '{p1}' that arrives as the value of p0 must remain,
        // even though p1 has a value of its own; replacing one name after the other would give 'x
        // of x results'.
        QTest::newRow("value holding a placeholder is not rescanned")
            << VlValues{{u"p0"_s, u"{p1}"_s}, {u"p1"_s, u"x"_s}} << u"{p1} of x results"_s;
    }
    void placeholders()
    {
        QFETCH(VlValues, values);
        QFETCH(QString, expected);
        QCOMPARE(vlTr(u"{p0} de {p1} resultados"_s, {.languageCode = u"en"_s, .values = values}), expected);
    }

    // A placeholder name must start with a letter. '{1x}' stays although a value for 1x is passed,
    // while '{a1}' is replaced.
    void digitLedNameIsNoPlaceholder()
    {
        QCOMPARE(vlTr(u"Valor {1x} e {a1}"_s, {.languageCode = std::nullopt, .values = {{u"1x"_s, 1}, {u"a1"_s, 2}}}),
                 u"Valor {1x} e 2"_s);
    }

    // contains() asks about source texts, so a German translation such as 'Speichern' is not
    // found. hasTranslation() looks only at the catalogue the code leads to: de-AT reaches de, but
    // the fallback to English does not count, which is why 'Só em inglês' is false for de and
    // 'Gravar' is false for fr.
    void containsAndHasTranslation()
    {
        QVERIFY(VlTranslations::contains(u"Gravar"_s));
        QVERIFY(!VlTranslations::contains(u"Speichern"_s));
        QVERIFY(VlTranslations::hasTranslation(u"Gravar"_s, u"de-AT"_s));
        QVERIFY(!VlTranslations::hasTranslation(u"Só em inglês"_s, u"de"_s));
        QVERIFY(!VlTranslations::hasTranslation(u"Gravar"_s, u"se-NO"_s));
        QVERIFY(!VlTranslations::hasTranslation(u"Gravar"_s, u"fr"_s));
    }

    // Covers texts that arrive already filled in. A message equal to a key is translated directly;
    // otherwise it is matched against the templates, and the parts found at the placeholders are
    // put into the translation. All rows ask for German, so a template that de lacks comes out in
    // English.
    void translateMessage_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("allowShort");
        QTest::addColumn<QString>("expected"); // "<none>" = nothing
        QTest::newRow("plain key keeps placeholders")
            << u"{p0} de {p1} resultados"_s << false << u"{p0} of {p1} results"_s;
        // p0 takes 'Cliente 7', which the German template '{p0} löschen?' puts at the front.
        QTest::newRow("template with value")
            << u"Confirma a eliminação de Cliente 7?"_s << false << u"Cliente 7 löschen?"_s;
        QTest::newRow("two placeholders") << u"Erro ao gravar artigo: disco cheio"_s << false
                                          << u"artigo konnte nicht gespeichert werden: disco cheio"_s;
        // Both places of p0 hold 3, so the template matches. Its fixed letters are added up over
        // the pieces: Linha, de and ou make 9, which passes the limit of 8 although no single
        // piece reaches it.
        QTest::newRow("repeated placeholder equal") << u"Linha 3 de 3 ou x"_s << false << u"Line 3 twice or x"_s;
        // p0 would have to be 3 and 4 at once, so the template is rejected.
        QTest::newRow("repeated placeholder differs") << u"Linha 3 de 4 ou x"_s << false << u"<none>"_s;
        // '{p0} min' has only three fixed letters. Without the limit, such a template would claim
        // many unrelated messages that end the same way.
        QTest::newRow("short template ignored") << u"15 min"_s << false << u"<none>"_s;
        QTest::newRow("short template allowed") << u"15 min"_s << true << u"15 Min."_s;
        QTest::newRow("short literal below 8 letters") << u"Erro: falhou"_s << false << u"<none>"_s;
        QTest::newRow("no match") << u"Outra coisa"_s << false << u"<none>"_s;
        QTest::newRow("case-sensitive") << u"confirma a eliminação de X?"_s << false << u"<none>"_s;
        // A value may span lines, so the matching of a placeholder must not stop at a newline.
        QTest::newRow("newline in value") << u"Confirma a eliminação de a\nb?"_s << false << u"a\nb löschen?"_s;
    }
    void translateMessage()
    {
        QFETCH(QString, message);
        QFETCH(bool, allowShort);
        QFETCH(QString, expected);
        const auto result = VlTranslations::translateMessage(message, u"de-DE"_s, allowShort);
        // An absent result is turned into a marker text, which lets one QString column describe
        // both outcomes.
        QCOMPARE(result.value_or(u"<none>"_s), expected);
    }

    // Two templates fit the same message, and the order of the pt entries decides between them.
    // Only pt is reordered between the two loads; en keeps its order, which shows that it has no
    // influence. Storing the keys sorted would break this.
    void firstTemplateInFileOrderWins()
    {
        // The longer template comes first in pt, so p0 is just 'x'.
        VlTranslations::loadFromJson(
            vlJson("{\n"
                   "'pt': {'Zebras listadas {p0} final': 'Zebras listadas {p0} final', 'Zebras listadas {p0}': 'Zebras "
                   "listadas {p0}'},\n"
                   "'en': {'Zebras listadas {p0} final': 'first {p0}', 'Zebras listadas {p0}': 'second {p0}'}}"));
        QCOMPARE(VlTranslations::translateMessage(u"Zebras listadas x final"_s, u"en"_s),
                 std::optional<QString>(u"first x"_s));
        // Now the open-ended template comes first, so p0 takes the whole rest, 'x final'.
        VlTranslations::loadFromJson(
            vlJson("{\n"
                   "'pt': {'Zebras listadas {p0}': 'Zebras listadas {p0}', 'Zebras listadas {p0} final': 'Zebras "
                   "listadas {p0} final'},\n"
                   "'en': {'Zebras listadas {p0} final': 'first {p0}', 'Zebras listadas {p0}': 'second {p0}'}}"));
        QCOMPARE(VlTranslations::translateMessage(u"Zebras listadas x final"_s, u"en"_s),
                 std::optional<QString>(u"second x final"_s));
    }

    void longMessageDoesNotBacktrackForAges()
    {
        // Many templates with several lazy groups against a long text that almost matches.
        QByteArray json = "{\"pt\": {";
        for (int i = 0; i < 200; ++i)
            json += "\"Falha " + QByteArray::number(i) + " em {a} com {b} e {c} ou {d} fim\": \"x\",";
        // The closing entry has no comma after it, which the loop could not provide without
        // leaving the JSON invalid.
        json += "\"Fim\": \"Fim\"}}";
        // Only pt is loaded, and its templates translate to a bare 'x'. The last check asks for
        // English and still gets the filled source template: without an entry in the language or
        // in English, the text itself is used, not the pt translation.
        VlTranslations::loadFromJson(json);
        // Each separator of the template occurs 3000 times, but the closing 'fim' does not occur
        // at all. A matcher that retries every combination of separator positions would multiply
        // those counts with one another before giving up.
        const QString message = u"Falha 1 em "_s + QString(u" com  e  ou "_s).repeated(3000);
        VlThreadWork work;
        QVERIFY(!VlTranslations::translateMessage(message, u"en"_s));
        QVERIFY2(2000 > work.ms(), qPrintable(QString::number(work.ms())));
        // A short message of the same template still matches.
        QCOMPARE(VlTranslations::translateMessage(u"Falha 7 em a com b e c ou d fim"_s, u"en"_s),
                 std::optional<QString>(u"Falha 7 em a com b e c ou d fim"_s));
    }

    void damagedCatalogueKeepsPreviousOne_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("not json") << QByteArray("{\"pt\": {\"Gravar\": ");
        // Every leaf of a catalogue must be a string; numbers and nulls are refused, unlike in the
        // POS asset.
        QTest::newRow("number leaf") << QByteArray(vlJson("{'pt': {'Gravar': 3}}"));
        QTest::newRow("null leaf") << QByteArray(vlJson("{'pt': {'Gravar': null}}"));
        QTest::newRow("array catalogue") << QByteArray(vlJson("{'pt': ['Gravar']}"));
        QTest::newRow("top-level array") << QByteArray(vlJson("[]"));
        // The object before the extra character is complete, so a reader that stops at its closing
        // brace would miss this fault.
        QTest::newRow("trailing text") << QByteArray(vlJson("{'pt': {}} x"));
        // Languages are decoded when first shown, yet a fault in any of them fails the load.
        QTest::newRow("number leaf in a later language")
            << QByteArray(vlJson("{'pt': {'Gravar': 'Gravar'}, 'de': {'Gravar': 3}}"));
        // The file contains \q, which is not a JSON escape.
        QTest::newRow("bad escape in a later language")
            << QByteArray(vlJson("{'pt': {'Gravar': 'Gravar'}, 'fr': {'Gravar': 'Enregistrer \\q'}}"));
        // The C++ literal puts a raw tab inside the string, where JSON allows only the escaped
        // form.
        QTest::newRow("control character in a later language")
            << QByteArray("{\"pt\": {\"Gravar\": \"Gravar\"}, \"fr\": {\"Gravar\": \"a\tb\"}}");
    }
    // init() has just loaded kCatalog. Each damaged file must make load() throw without replacing
    // any of it, so a new catalogue may take over only once it has been checked to the end.
    void damagedCatalogueKeepsPreviousOne()
    {
        QFETCH(QByteArray, json);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"vl_translations.json"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(json);
        // Closing flushes the buffered bytes, so load() reads the complete content.
        file.close();
        QVERIFY_THROWS_EXCEPTION(VlAssetError, vlRun(VlTranslations::load(path)));
        QCOMPARE(vlTr(u"Gravar"_s, {.languageCode = u"de"_s, .values = {}}), u"Speichern"_s);
    }

    // A file that cannot be opened raises the same exception as a damaged one and likewise leaves
    // the current catalogue in place.
    void missingAssetFails()
    {
        QVERIFY_THROWS_EXCEPTION(VlAssetError, vlRun(VlTranslations::load(u"/nonexistent/vl.json"_s)));
        QVERIFY(VlTranslations::contains(u"Gravar"_s));
    }

    void escapesAndOrderAreRead()
    {
        // Two kinds of escape meet here. With a doubled backslash the escape reaches the JSON
        // reader; with a single one the compiler has already made it an é. So the en value mixes a
        // plain é with an escaped slash, tab and ç.
        VlTranslations::loadFromJson(
            vlJson("{'pt': {'b \\u0022x\\u0022 \u00e9': '1', 'a\\n': '2'}, 'en': {'a\\n': '\u00e9 \\/\\t\\u00e7 z'}}"));
        // The order is that of the document, 'b' before 'a', with the escapes decoded.
        QCOMPARE(VlTranslations::sourceOrder(), (QStringList{u"b \"x\" é"_s, u"a\n"_s}));
        QCOMPARE(vlTr(u"a\n"_s, {.languageCode = u"en"_s, .values = {}}), u"é /\tç z"_s);
        QVERIFY(VlTranslations::contains(u"b \"x\" é"_s));
        // Accents count in a lookup: e does not find é.
        QVERIFY(!VlTranslations::contains(u"b \"x\" e"_s));
    }

    // Texts are found in place, escaped or not, accented or not; a repeated text keeps its last
    // translation and its first position.
    void lookupsInPlace()
    {
        // 'Sim' occurs twice in both languages. In en, 'Yes?' is replaced by the later 'Yes'.
        VlTranslations::loadFromJson(vlJson("{'pt': {'Configuração': 'Configuração', 'Sim': 'Sim', 'Dois\\nlados': 'x',"
                                            " 'Sim': 'Sim'}, 'en': {'Configuração': 'Settings', 'Sim': 'Yes?',"
                                            " 'Dois\\nlados': 'Two\\nsides', 'Sim': 'Yes'}}"));
        const VlTrOptions en{.languageCode = u"en"_s, .values = {}};
        QCOMPARE(vlTr(u"Configuração"_s, en), u"Settings"_s);
        QCOMPARE(vlTr(u"Sim"_s, en), u"Yes"_s);
        QCOMPARE(vlTr(u"Dois\nlados"_s, en), u"Two\nsides"_s);
        // Not a prefix, not a longer text, not another case.
        QCOMPARE(vlTr(u"Configura"_s, en), u"Configura"_s);
        QCOMPARE(vlTr(u"Configuraçãos"_s, en), u"Configuraçãos"_s);
        QCOMPARE(vlTr(u"sim"_s, en), u"sim"_s);
        // 'Sim' stays second, where it first appeared, although its last entry follows
        // 'Dois\nlados'.
        QCOMPARE(VlTranslations::sourceOrder(), (QStringList{u"Configuração"_s, u"Sim"_s, u"Dois\nlados"_s}));
        QCOMPARE(VlTranslations::catalogs().value(u"en"_s).value(u"Sim"_s), u"Yes"_s);
        // Four entries are written for en, but the repeated one counts once.
        QCOMPARE(VlTranslations::catalogs().value(u"en"_s).size(), 3);
    }

    // The load takes the text catalogue, the POS texts by section and the language names together.
    // The steps build on one another: the two failing loads at the end are judged by whether the
    // first load's texts are still there.
    void posAssetsLoadAndFallback()
    {
        QTemporaryDir dir;
        // The file object ends with each call, which closes and flushes the file before anything
        // loads it.
        auto write = [&](const QString &name, const QByteArray &content) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        };
        write(u"vl.json"_s, kCatalog);
        // Here a leaf may be a number or null. A number is read as its text, '6', and null as an
        // empty text that still counts as found.
        write(u"pos.json"_s, vlJson("{'pt': {'ui': {'a': 'pt a', 'n': 6, 'z': null}}, 'pt-BR': {'ui': {'b': 'br b'}},\n"
                                    "                               'en': {'ui': {'a': 'en a'}}}"));
        write(u"names.json"_s, vlJson("{'en': {'gl-ES': 'Galician (Spain)'}, 'pt': {'gl-ES': 'Galego (Espanha)'}}"));
        vlRun(PosTranslationAssets::load(dir.filePath(u"vl.json"_s), dir.filePath(u"pos.json"_s),
                                         dir.filePath(u"names.json"_s)));
        QCOMPARE(PosTranslationAssets::text(u"pt-BR"_s, u"ui"_s, u"b"_s), std::optional<QString>(u"br b"_s));
        // pt-BR has a 'ui' section but no 'a' in it, so the fallback to pt works for each key, not
        // for whole sections.
        QCOMPARE(PosTranslationAssets::text(u"pt-BR"_s, u"ui"_s, u"a"_s), std::optional<QString>(u"pt a"_s));
        QCOMPARE(PosTranslationAssets::text(u"pt"_s, u"ui"_s, u"n"_s), std::optional<QString>(u"6"_s));
        QCOMPARE(PosTranslationAssets::text(u"pt"_s, u"ui"_s, u"z"_s), std::optional<QString>(QString()));
        QVERIFY(!PosTranslationAssets::text(u"pt"_s, u"config"_s, u"a"_s));
        // The names are stored under gl-ES only; es-ga and gl_es are both brought to that form
        // first. The display language falls back as well: pt-BR uses the pt names, and ja, which
        // has none, the English ones.
        QCOMPARE(PosTranslationAssets::languageName(u"pt-BR"_s, u"es-ga"_s),
                 std::optional<QString>(u"Galego (Espanha)"_s));
        QCOMPARE(PosTranslationAssets::languageName(u"ja"_s, u"gl_es"_s),
                 std::optional<QString>(u"Galician (Spain)"_s));

        // A damaged POS asset leaves what was loaded before.
        write(u"bad.json"_s, vlJson("{'pt': ['x']}"));
        QVERIFY_THROWS_EXCEPTION(
            VlAssetError, vlRun(PosTranslationAssets::load(dir.filePath(u"vl.json"_s), dir.filePath(u"bad.json"_s),
                                                           dir.filePath(u"names.json"_s))));
        QCOMPARE(PosTranslationAssets::text(u"pt"_s, u"ui"_s, u"a"_s), std::optional<QString>(u"pt a"_s));
        // A damaged catalogue stops before the POS assets are read.
        write(u"badvl.json"_s, "nope");
        // This file is valid and would change 'a', so finding 'pt a' afterwards shows that nothing
        // of it was taken over.
        write(u"pos2.json"_s, vlJson("{'pt': {'ui': {'a': 'changed'}}}"));
        QVERIFY_THROWS_EXCEPTION(
            VlAssetError, vlRun(PosTranslationAssets::load(dir.filePath(u"badvl.json"_s), dir.filePath(u"pos2.json"_s),
                                                           dir.filePath(u"names.json"_s))));
        QCOMPARE(PosTranslationAssets::text(u"pt"_s, u"ui"_s, u"a"_s), std::optional<QString>(u"pt a"_s));
    }

    void shippedAssetsLoad()
    {
        // Without arguments the shipped files are loaded. They stay loaded only until init() runs
        // for the next test.
        vlRun(PosTranslationAssets::load());
        QVERIFY(VlTranslations::contains(u"Descripción"_s));
        QCOMPARE(vlTr(u"Descripción"_s, {.languageCode = u"pt-PT"_s, .values = {}}), u"Descrição"_s);
        // Every catalogue language resolves to its own catalogue code.
        for (const QString &code : VlTranslations::catalogs().keys())
            QCOMPARE(VlTranslations::code(code), code);
    }

    void shippedCatalogueIndexMatchesTheCatalogue()
    {
        // The index made when the library was built finds what reading the whole file finds.
        QFile asset(VlTranslations::assetPath);
        QVERIFY(asset.open(QIODevice::ReadOnly));
        const QByteArray json = asset.readAll();
        const VlOrderedJson::ShippedIndex shipped = VlOrderedJson::shippedIndex();
        // The spans are byte positions, so they fit only the exact file they were computed from. A
        // difference in size shows at once that the index and the asset do not belong together.
        QCOMPARE(shipped.size, json.size());
        const QList<VlOrderedJson::Span> scanned = VlOrderedJson::index(json);
        // The counts must agree before the loop reads both lists by the same position.
        QCOMPARE(shipped.spans.size(), scanned.size());
        for (qsizetype i = 0; i < scanned.size(); ++i) {
            QCOMPARE(shipped.spans.at(i).code, scanned.at(i).code);
            QCOMPARE(shipped.spans.at(i).begin, scanned.at(i).begin);
            QCOMPARE(shipped.spans.at(i).end, scanned.at(i).end);
        }

        // Loaded through the index, every language holds the same texts as read from the file.
        vlRun(VlTranslations::load());
        // Copied before the next load, which replaces the shared catalogues this result is
        // compared with.
        const auto indexed = VlTranslations::catalogs();
        VlTranslations::loadFromJson(json);
        QCOMPARE(indexed, VlTranslations::catalogs());
        // The source order is that of the pt keys, so both have the same length.
        QCOMPARE(VlTranslations::sourceOrder().size(), indexed.value(u"pt"_s).size());
    }
};

QTEST_GUILESS_MAIN(TestVlTranslations)
#include "tst_vl_translations.moc"
