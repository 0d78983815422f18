/*
 * Checks how VelmoraErrorText turns a message, its code and its origin, or a thrown exception,
 * into the text a user sees in the interface language. Most tests are tables: a _data function
 * fills the rows, and its partner sets the language through PosLocaleController and compares the
 * result. Catalogue and language are process-wide, so init resets both before each run, and a test
 * that needs catalogue entries loads its own small JSON. The last tables cover texts that are
 * already in the user's language and the limits on the length and shape of a server's words.
 */
#include "foundation/formats/vl_outside_text.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/pos_translation_assets.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/service/velmora_exception.h"
#include "foundation/service/vl_shown_text.h"

#include <QtTest>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
// A failure that says which form its text has, as the point of sale's errors do.
class FormedFailure : public std::exception, public VlTextForm
{
public:
    // The text is kept as UTF-8 because what() hands out bytes; forDisplay has to read them back
    // as UTF-8 for the accented texts to compare equal.
    FormedFailure(const QString &text, bool shown) : _what(text.toUtf8()), _shown(shown) {}
    const char *what() const noexcept override { return _what.constData(); }
    bool textIsShown() const override { return _shown; }

private:
    // Holds the bytes what() points to, so that pointer is valid as long as the exception object
    // lives.
    QByteArray _what;
    bool _shown;
};

// JSON written with single quotes, which keeps the test data readable in plain literals.
QByteArray vlJson(const char *text)
{
    // Replaces every single quote, so {'pt': ...} becomes {"pt": ...}. A text in the test data
    // therefore cannot contain an apostrophe: it would end the JSON string early.
    return QByteArray(text).replace('\x27', '\x22');
}
} // namespace

// Error texts are checked without catalogues first (built-in tables and the POS login texts),
// then with a catalogue that holds the Portuguese texts.
class TestVelmoraErrorText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Test mode sends QStandardPaths to separate locations, which keeps the user's own files
        // out of the run.
        QStandardPaths::setTestModeEnabled(true);
        // Fixes the device language, so that results do not depend on the machine the tests run
        // on.
        PosLocaleController::overrideDeviceLocale(QLocale(QLocale::Portuguese, QLocale::Portugal));
    }
    // Qt Test calls init before each test function and before each data row, so a catalogue or
    // language set by one run does not reach the next.
    void init()
    {
        VlTranslations::clear();
        PosTranslationAssets::clear();
        PosLocaleController::followDevice();
    }

    void localizeWithoutCatalogue_data()
    {
        // The columns message, code and fromServer are the arguments of localize in their order;
        // language is configured beforehand.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("fromServer");
        QTest::addColumn<QString>("expected");

        // Used both with its code and without it, so the rows can show that the words alone are
        // enough to recognise an ended session.
        const QString sessionPt = u"A sessão terminou. Volte a entrar."_s;
        const QString loginPt = u"Acesso inválido ou sem sessão. Verifique o utilizador e a palavra-passe."_s;
        // Portuguese: the service's own texts stand (step 11 before the code rules).
        QTest::newRow("pt login") << u"pt-PT"_s << loginPt << u"LOGIN_INVALID"_s << false << loginPt;
        QTest::newRow("pt session") << u"pt-PT"_s << sessionPt << u"SESSION_INVALID"_s << false << sessionPt;
        // A message of blanks counts as empty and gives the general server error.
        QTest::newRow("pt empty") << u"pt-PT"_s << u"  "_s << QString() << false
                                  << u"Erro ao processar resposta do servidor"_s;
        // A single word joined by underscores is taken for a code even with lower-case letters in
        // it, and a code is not shown to the user.
        QTest::newRow("pt bare code") << u"pt-PT"_s << u"Erro_Algo_Falhou"_s << QString() << false
                                      << u"Erro ao processar resposta do servidor"_s;
        // In Portuguese the text wins over its TIMEOUT code; the English row with the same text
        // and code gets the connection text instead.
        QTest::newRow("pt timeout text") << u"pt-PT"_s << u"O servidor demorou a responder."_s << u"TIMEOUT"_s
                                         << false << u"O servidor demorou a responder."_s;
        // English
        QTest::newRow("en login") << u"en-GB"_s << loginPt << u"LOGIN_INVALID"_s << false
                                  << u"Incorrect ID or PIN"_s;
        // There is no code in this row: the "Exception: " prefix is passed over and the session
        // text behind it is recognised by its words.
        QTest::newRow("en session by words") << u"en-GB"_s << u"Exception: "_s + sessionPt << QString() << false
                                             << u"The session has ended. Please sign in again."_s;
        QTest::newRow("en connection") << u"en-US"_s << u"Não foi possível contactar o servidor."_s
                                       << u"CONNECTION"_s << false << u"Could not connect to the server"_s;
        // TIMEOUT leads to the same text as CONNECTION.
        QTest::newRow("en timeout") << u"en-GB"_s << u"O servidor demorou a responder."_s << u"TIMEOUT"_s
                                    << false << u"Could not connect to the server"_s;
        QTest::newRow("en action unknown") << u"en-GB"_s << u"Ação desconhecida"_s << u"ACTION_UNKNOWN"_s << false
                                           << u"Error processing server response"_s;
        // INVALID_REQUEST has a text of its own, while ACTION_UNKNOWN above and SOME_CODE below
        // end in the general server error.
        QTest::newRow("en invalid request") << u"en-GB"_s << u"Pedido Velmora inválido."_s
                                            << u"INVALID_REQUEST"_s << false
                                            << u"The entered information is invalid. Check it and try again."_s;
        QTest::newRow("en other code") << u"en-GB"_s << u"Qualquer coisa"_s << u"SOME_CODE"_s << false
                                       << u"Error processing server response"_s;
        // With neither a code nor the server flag, a message that reads as Portuguese is replaced
        // for an English user. The next row shows that other text, such as "Disk quota exceeded",
        // passes unchanged.
        QTest::newRow("en looks Portuguese") << u"en-GB"_s << u"Falha ao gravar o documento"_s << QString() << false
                                             << u"Error processing server response"_s;
        QTest::newRow("en plain foreign text") << u"en-GB"_s << u"Disk quota exceeded"_s << QString() << false
                                               << u"Disk quota exceeded"_s;
        // The same words as in "en looks Portuguese", but marked as coming from the server, so
        // they are shown as they are even though the user reads English.
        QTest::newRow("en server text passes") << u"en-GB"_s << u"Falha ao gravar o documento"_s
                                               << u"SERVICE_ERROR"_s << true << u"Falha ao gravar o documento"_s;
        // The server flag does not let a bare code through: SOME_CODE_1 still becomes the general
        // error.
        QTest::newRow("en bare code from server") << u"en-GB"_s << u"SOME_CODE_1"_s << QString() << true
                                                  << u"Error processing server response"_s;
        // The counterpart to the row above: a blank and lower-case letters make this a text, not a
        // code.
        QTest::newRow("en lower-case after first") << u"en-GB"_s << u"Erro ao"_s << QString() << true
                                                   << u"Erro ao"_s;
        // Capitals alone do not make a code. The blank between the two words is enough to have the
        // text shown.
        QTest::newRow("en code with blank") << u"en-GB"_s << u"ABC DEF"_s << QString() << false << u"ABC DEF"_s;
        // Each part between semicolons says the same known phrase, so the message as a whole is
        // replaced. With no catalogue loaded the result is Portuguese, even for en-GB.
        QTest::newRow("en due docs") << u"en-GB"_s << u"See Due documents; See Due documents"_s << QString()
                                     << false << u"Documentos vencidos"_s;
        // One differing part is enough to leave the message unchanged.
        QTest::newRow("en due docs mixed") << u"en-GB"_s << u"See Due documents;Other"_s << QString() << false
                                           << u"See Due documents;Other"_s;
        // The phrase is found inside a longer message, and the words around it are dropped. The
        // key in the next row is likewise found between "x" and "y".
        QTest::newRow("en later date") << u"en-GB"_s << u"Plz see Document Date"_s << QString() << false
                                       << u"Cannot finalize: a closed document with a later date already exists in the same series. Correct the document date."_s;
        QTest::newRow("en delete key") << u"en-GB"_s << u"x DOCUMENT_DELETE_CLOSED y"_s << QString() << false
                                       << u"A closed or cancelled document cannot be deleted."_s;
        // Recognised as a known key, but without a catalogue its text is Portuguese, as for the
        // due documents.
        QTest::newRow("en protected address") << u"en-GB"_s << u"SYSTEM_ADDRESS_PROTECTED"_s << QString() << false
                                              << u"Uma morada de sistema não pode ser eliminada."_s;
        // A hint that arrives in Spanish is recognised too and shown in the configured language.
        QTest::newRow("en search minimum") << u"en-GB"_s << u"Escriba al menos 3 caracteres"_s << QString()
                                           << false << u"Enter at least 3 characters"_s;
        // French, Spanish (Latin America), Japanese
        QTest::newRow("fr session") << u"fr-FR"_s << sessionPt << u"SESSION_INVALID"_s << false
                                    << u"La session a expiré. Veuillez vous reconnecter."_s;
        // Two rules in one row: fr-BE uses the French texts, and "INDIQUE" in capitals is still
        // recognised as a request to correct the input.
        QTest::newRow("fr validation") << u"fr-BE"_s << u"INDIQUE o NIF."_s << QString() << false
                                       << u"Les données saisies sont invalides. Vérifiez-les et réessayez."_s;
        QTest::newRow("fr login") << u"fr-FR"_s << loginPt << QString() << false << u"ID ou PIN incorrect"_s;
        // The wording that gives the validation text in French gives the general server error in
        // es-419.
        QTest::newRow("es-419 validation") << u"es-419"_s << u"Indique o NIF."_s << QString() << false
                                           << u"Error al procesar la respuesta del servidor"_s;
        QTest::newRow("es-419 session") << u"es-419"_s << sessionPt << u"SESSION_INVALID"_s << false
                                        << u"La sesión ha terminado. Vuelva a iniciar sesión."_s;
        // The message "x" says nothing, so the CONNECTION code alone decides.
        QTest::newRow("es-419 connection") << u"es-419"_s << u"x"_s << u"CONNECTION"_s << false
                                           << u"No se pudo conectar con el servidor"_s;
        // Without a catalogue Japanese falls back to the general error in Portuguese, even though
        // the code names an ended session. catalogueTakesPrecedence shows the same code with a
        // Japanese entry loaded.
        QTest::newRow("ja session") << u"ja"_s << sessionPt << u"SESSION_INVALID"_s << false
                                    << u"Erro ao processar resposta do servidor"_s;
        // This known key falls back to English for Japanese, unlike the Portuguese fallback in the
        // row above.
        QTest::newRow("ja later date") << u"ja"_s << u"Erro_Alterar_Documento_Existe_Documento_Data_Superior"_s
                                       << QString() << false
                                       << u"Cannot finalize: a closed document with a later date already exists in the same series. Correct the document date."_s;
        QTest::newRow("de session prefix") << u"de-DE"_s << u"Exception: "_s + sessionPt << QString() << false
                                           << u"Die Sitzung ist abgelaufen. Bitte melden Sie sich erneut an."_s;
    }
    void localizeWithoutCatalogue()
    {
        QFETCH(QString, language);
        QFETCH(QString, message);
        QFETCH(QString, code);
        QFETCH(bool, fromServer);
        QFETCH(QString, expected);
        // The language has to be set before localize is called, because localize does not take it
        // as an argument.
        PosLocaleController::useConfiguredCode(language);
        QCOMPARE(VelmoraErrorText::localize(message, code, fromServer), expected);
    }

    void catalogueTakesPrecedence()
    {
        // Entries are keyed by the Portuguese text, which 'pt' maps to itself. {p0} stands for a
        // part that varies, and 'ja' holds just the session text.
        VlTranslations::loadFromJson(vlJson("{\n"
"'pt': {'A sessão terminou. Volte a entrar.': 'A sessão terminou. Volte a entrar.',\n"
"       'Sessão terminada': 'Sessão terminada',\n"
"       'Não foi possível gravar {p0}.': 'Não foi possível gravar {p0}.',\n"
"       'O documento já não existe. Atualize a lista.': 'O documento já não existe. Atualize a lista.',\n"
"       'Digite pelo menos 3 caracteres': 'Digite pelo menos 3 caracteres'},\n"
"'de': {'A sessão terminou. Volte a entrar.': 'Sitzung vorbei (Katalog).',\n"
"       'Sessão terminada': 'Sitzung beendet (Katalog)',\n"
"       'Não foi possível gravar {p0}.': '{p0} konnte nicht gespeichert werden.',\n"
"       'O documento já não existe. Atualize a lista.': 'Dokument weg (Katalog).',\n"
"       'Digite pelo menos 3 caracteres': 'Mindestens 3 Zeichen (Katalog)'},\n"
"'ja': {'A sessão terminou. Volte a entrar.': 'セッションが終了しました。もう一度サインインしてください。'}}"));
        PosLocaleController::useConfiguredCode(u"de-DE"_s);
        // The prefix is removed before the lookup, and the catalogue's wording wins over the
        // built-in German text that the table above expects.
        QCOMPARE(VelmoraErrorText::localize(u"Exception: A sessão terminou. Volte a entrar."_s),
                 u"Sitzung vorbei (Katalog)."_s);
        // The message fits the entry with {p0} = "o artigo 12", and that part is carried over
        // untranslated into "{p0} konnte nicht gespeichert werden.".
        QCOMPARE(VelmoraErrorText::localize(u"Não foi possível gravar o artigo 12."_s, u"SERVICE_ERROR"_s, true),
                 u"o artigo 12 konnte nicht gespeichert werden."_s);
        QCOMPARE(VelmoraErrorText::sessionTitle(), u"Sitzung beendet (Katalog)"_s);
        QCOMPARE(VelmoraErrorText::entitySearchHint(), u"Mindestens 3 Zeichen (Katalog)"_s);
        // The key leads first to its Portuguese text, "O documento já não existe. Atualize a
        // lista.", and that text is then looked up in the German entries.
        QCOMPARE(VelmoraErrorText::localize(u"DOCUMENT_DELETE_NOT_FOUND"_s), u"Dokument weg (Katalog)."_s);
        PosLocaleController::useConfiguredCode(u"ja"_s);
        // The code alone picks the session text, since "x" matches nothing. With an entry for ja
        // the result is Japanese instead of the Portuguese fallback.
        QCOMPARE(VelmoraErrorText::localize(u"x"_s, u"SESSION_INVALID"_s),
                 u"セッションが終了しました。もう一度サインインしてください。"_s);
        QCOMPARE(VelmoraErrorText::sessionEndedText(),
                 u"セッションが終了しました。もう一度サインインしてください。"_s);
    }

    // A system text raised in Portuguese deep in the POS is shown in the interface language.
    void systemTextsFromTheCatalogue()
    {
        VlTranslations::loadFromJson(vlJson("{\n"
"'pt': {'Nota de crédito requer cliente associado.': 'Nota de crédito requer cliente associado.'},\n"
"'es': {'Nota de crédito requer cliente associado.': 'La nota de crédito requiere un cliente asociado.'}}"));
        PosLocaleController::useConfiguredCode(u"es-ES"_s);
        // The exception carries only its text, no code, so the lookup goes by the Portuguese
        // words; es-ES finds the entries stored under 'es'.
        QCOMPARE(VelmoraErrorText::forDisplay(std::make_exception_ptr(
                     std::runtime_error("Nota de crédito requer cliente associado."))),
                 u"La nota de crédito requiere un cliente asociado."_s);
    }

    void fixedTexts_data()
    {
        // The columns title, hint and deleteInvalid belong to sessionTitle, entitySearchHint and
        // documentDeleteText(u"invalid"), read without a catalogue.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("deleteInvalid");
        QTest::newRow("pt") << u"pt-PT"_s << u"Sessão terminada"_s << u"Digite pelo menos 3 caracteres"_s
                            << u"Selecione um documento válido."_s;
        QTest::newRow("en") << u"en-GB"_s << u"Session ended"_s << u"Enter at least 3 characters"_s
                            << u"Select a valid document."_s;
        // A regional code such as fr-CH gets the texts of its language.
        QTest::newRow("fr") << u"fr-CH"_s << u"Session terminée"_s << u"Saisissez au moins 3 caractères"_s
                            << u"Sélectionnez un document valide."_s;
        QTest::newRow("es-419") << u"es-419"_s << u"Sesión terminada"_s << u"Escriba al menos 3 caracteres"_s
                                << u"Seleccione un documento válido."_s;
        // For these three fixed texts Japanese falls back to English, where the general server
        // error falls back to Portuguese.
        QTest::newRow("ja") << u"ja"_s << u"Session ended"_s << u"Enter at least 3 characters"_s
                            << u"Select a valid document."_s;
    }
    void fixedTexts()
    {
        QFETCH(QString, language);
        QFETCH(QString, title);
        QFETCH(QString, hint);
        QFETCH(QString, deleteInvalid);
        PosLocaleController::useConfiguredCode(language);
        QCOMPARE(VelmoraErrorText::sessionTitle(), title);
        QCOMPARE(VelmoraErrorText::entitySearchHint(), hint);
        QCOMPARE(VelmoraErrorText::documentDeleteText(u"invalid"_s), deleteInvalid);
        // An unknown key gives the same text as "notConfirmed". Comparing the two calls keeps the
        // wording itself out of this test.
        QCOMPARE(VelmoraErrorText::documentDeleteText(u"unknownKey"_s),
                 VelmoraErrorText::documentDeleteText(u"notConfirmed"_s));
    }

    void followsDeviceWhenNothingConfigured()
    {
        // init has already dropped any configured code, so the device locale decides.
        PosLocaleController::overrideDeviceLocale(QLocale(QLocale::German, QLocale::Austria));
        QCOMPARE(VelmoraErrorText::languageCode(), u"de"_s);
        QCOMPARE(VelmoraErrorText::sessionTitle(), u"Sitzung beendet"_s);
        PosLocaleController::overrideDeviceLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
        // German from Austria is reduced to "de", but Brazilian Portuguese keeps its region, so it
        // stays apart from the Portuguese of Portugal.
        QCOMPARE(VelmoraErrorText::languageCode(), u"pt-br"_s);
        // Puts back the locale that initTestCase set, because init does not set it again for the
        // tests that follow.
        PosLocaleController::overrideDeviceLocale(QLocale(QLocale::Portuguese, QLocale::Portugal));
    }

    // A text already in the user's language is shown as it is, whatever it holds; the same text
    // as a source goes through the rules, which take it for something else.
    void shownTextsPassAsTheyAre_data()
    {
        // asSource is what the same text becomes when its exception says it is not yet in the
        // user's language.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("asSource");
        const QString serverError = u"Error processing server response"_s;
        QTest::newRow("names a server field")
            << u"en-GB"_s << u"Empresa.Tipo_Documento is not configured."_s << serverError;
        QTest::newRow("reads like a reply")
            << u"es-ES"_s << u"Sin respuesta del servidor."_s << u"Error al procesar la respuesta del servidor"_s;
        QTest::newRow("reads like a check") << u"it-IT"_s << u"Indique un numero valido."_s
                                            << u"I dati inseriti non sono validi. Controllali e riprova."_s;
        // One word in capitals with an underscore has the shape of a bare code, so as a source it
        // is replaced by the general error.
        QTest::newRow("looks like a code")
            << u"de-DE"_s << u"KASSE_GESPERRT"_s << u"Fehler beim Verarbeiten der Serverantwort"_s;
    }
    void shownTextsPassAsTheyAre()
    {
        QFETCH(QString, language);
        QFETCH(QString, text);
        QFETCH(QString, asSource);
        PosLocaleController::useConfiguredCode(language);
        // Blanks around a shown text are trimmed; the words themselves stay untouched.
        QCOMPARE(VelmoraErrorText::forDisplay(FormedFailure(u"  "_s + text + u" "_s, true)), text);
        // The route through an exception_ptr must find the text form as well, not just the route
        // that takes the exception directly.
        QCOMPARE(VelmoraErrorText::forDisplay(std::make_exception_ptr(FormedFailure(text, true))), text);
        QCOMPARE(VelmoraErrorText::forDisplay(FormedFailure(text, false)), asSource);
        // A shown text of blanks has nothing to show, so it ends in the same text as an empty
        // source message.
        QCOMPARE(VelmoraErrorText::forDisplay(FormedFailure(u" "_s, true)),
                 VelmoraErrorText::forDisplay(FormedFailure(QString(), false)));
    }

    // Wherever a server's words enter a message (a fault's text, an unknown message in English, a
    // point of sale's text that carries the reply), they are held to a glance: a short block,
    // "…" where cut, no run a label cannot wrap; a message at the cap is shown whole.
    void serverWordsAreHeld_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("words");
        QTest::addColumn<bool>("cut");
        // Eight characters repeated 256 * 1024 times make 2,097,152 characters.
        const QString many = u"palavra "_s.repeated(256 * 1024);
        const qsizetype cap = VlOutsideText::messageLength;
        QTest::newRow("2 MB of words, pt") << u"pt-PT"_s << many << true;
        QTest::newRow("2 MB of words, en") << u"en-GB"_s << QString(u"Failed: "_s + many) << true;
        // 133,120 letters with no blank test both limits at once: the total length and the longest
        // run without a place to wrap.
        QTest::newRow("128 KB without a break") << u"pt-PT"_s << u"abcdefghij"_s.repeated(13 * 1024) << true;
        // Short lines, but 5000 of them, so the limit on lines matters as well as the length.
        QTest::newRow("lines without end") << u"pt-PT"_s << u"linha\n"_s.repeated(5000) << true;
        // The length is 3 * (cap / 3) + 1 in whole numbers: a cap of 400 would give 133 * 3 + 1 =
        // 400. A cap divisible by 3 would give one character too many for this row. The closing
        // "x" keeps trimming from shortening the text.
        QTest::newRow("as long as the cap") << u"pt-PT"_s << QString(u"ab "_s.repeated(cap / 3) + u"x"_s) << false;
        // The path is one long stretch without blanks; it may gain places to wrap but must not
        // lose a character.
        QTest::newRow("a file's path")
            << u"pt-PT"_s << u"Não foi possível gravar /home/ana/Documentos/Velmora/Faturas/2026/FS-2026A-1234.pdf."_s
            << false;
    }
    void serverWordsAreHeld()
    {
        QFETCH(QString, language);
        QFETCH(QString, words);
        QFETCH(bool, cut);
        PosLocaleController::useConfiguredCode(language);
        // The same words go in by each route: as a server message, as a VelmoraException by
        // reference and by pointer, as a text already in the user's language, and as a plain
        // standard exception. All are held to the same limits.
        const QStringList shown{
            VelmoraErrorText::localize(words, u"SERVICE_ERROR"_s, true),
            VelmoraErrorText::forDisplay(VelmoraException(words, u"SERVICE_ERROR"_s, true)),
            VelmoraErrorText::forDisplay(std::make_exception_ptr(VelmoraException(words, u"SERVICE_ERROR"_s, true))),
            VelmoraErrorText::forDisplay(FormedFailure(words, true)),
            VelmoraErrorText::forDisplay(std::runtime_error(words.toStdString())),
        };
        for (const QString &text : shown) {
            QString read = text;
            // U+200B is the zero-width space, an invisible place to wrap. It is taken out before
            // measuring, so it does not count towards the length.
            read.remove(QChar(0x200B));
            // The extra one leaves room for the "…" added after a cut.
            QVERIFY2(read.size() <= VlOutsideText::messageLength + 1, qPrintable(QString::number(read.size())));
            // A text of n lines has n - 1 line breaks, so the count has to stay below the limit.
            QVERIFY(text.count(u'\n') < VlOutsideText::messageLines);
            QCOMPARE(text.endsWith(VlOutsideText::ellipsis), cut);
            qsizetype run = 0;
            // Measures the longest stretch without a wrap point. It reads text rather than read,
            // because the zero-width spaces are what end a run.
            for (const QChar c : text) {
                run = c.isSpace() || c == QChar(0x200B) ? 0 : run + 1;
                QVERIFY2(run <= VlOutsideText::messageRun + 1, "a run no label can wrap"); // "…" after a cut
            }
            // An uncut message must come back whole: apart from the added wrap points and the
            // outer blanks it equals the input.
            if (!cut)
                QCOMPARE(read, words.trimmed());
        }
    }

    void forDisplay()
    {
        PosLocaleController::useConfiguredCode(u"en-GB"_s);
        // Standard exceptions have neither code nor server flag, so their words decide: "Indique"
        // leads to the validation text, while "Disk full" is shown as it is.
        QCOMPARE(VelmoraErrorText::forDisplay(std::invalid_argument("Indique o NIF")),
                 u"The entered information is invalid. Check it and try again."_s);
        QCOMPARE(VelmoraErrorText::forDisplay(std::runtime_error("Disk full")), u"Disk full"_s);
        // Anything can be thrown in C++. An int has no text to read, so the general error is
        // shown.
        QCOMPARE(VelmoraErrorText::forDisplay(std::make_exception_ptr(42)), u"Error processing server response"_s);
    }
};

// Runs with a QCoreApplication only; unlike the toolkit label tests, these need no widgets or
// display.
QTEST_GUILESS_MAIN(TestVelmoraErrorText)
#include "tst_velmora_error_text.moc"
