/*
 * Turns an exception or raw message into a short text for the user in the interface language. The
 * forDisplay overloads work out which kind of error they hold and, like localize, pass its
 * message, code and origin to rules(), a chain in which the first matching rule answers. Known
 * codes and catalogue entries come early, guesses from the wording come last, so the order of the
 * rules matters. Answers come from the translation catalogue, the built-in tables here or PosText,
 * and bounded() limits the length of what is shown.
 */
#include "foundation/localisation/velmora_error_text.h"

#include "foundation/formats/vl_natural_order.h"
#include "foundation/formats/vl_outside_text.h"
#include "foundation/localisation/pos_locale_catalog.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/service/velmora_exception.h"
#include "foundation/service/vl_shown_text.h"

#include <QHash>
#include <QRegularExpression>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

using LanguageTable = QHash<QString, QString>;

// Used in two ways: entitySearchHint() shows the row of the interface language, and rules()
// compares a message with every row to recognise the hint in whatever language it was raised.
// Rewording a row therefore also changes which messages are recognised. The "pt" row must stay
// equal to the catalogue source in entitySearchHint().
const LanguageTable &tableA()
{
    static const LanguageTable t{
        {u"pt"_s, u"Digite pelo menos 3 caracteres"_s},     {u"en"_s, u"Enter at least 3 characters"_s},
        {u"es"_s, u"Escriba al menos 3 caracteres"_s},      {u"ca"_s, u"Escriviu almenys 3 caràcters"_s},
        {u"gl"_s, u"Escriba polo menos 3 caracteres"_s},    {u"eu"_s, u"Idatzi gutxienez 3 karaktere"_s},
        {u"fr"_s, u"Saisissez au moins 3 caractères"_s},    {u"it"_s, u"Inserisci almeno 3 caratteri"_s},
        {u"de"_s, u"Geben Sie mindestens 3 Zeichen ein"_s}, {u"ga"_s, u"Cuir isteach 3 charachtar ar a laghad"_s},
        {u"nl"_s, u"Voer minimaal 3 tekens in"_s},
    };
    return t;
}

// Also read both ways by rules(): every row identifies a message, one row answers it. The "pt" row
// doubles as the catalogue key, so editing it detaches the text from its translations.
const LanguageTable &tableB()
{
    static const LanguageTable t{
        {u"pt"_s,
         u"Não é possível finalizar: já existe um documento fechado com data posterior na mesma série. Corrija a data do documento."_s},
        {u"en"_s,
         u"Cannot finalize: a closed document with a later date already exists in the same series. Correct the document date."_s},
        {u"es"_s,
         u"No se puede finalizar: ya existe un documento cerrado con fecha posterior en la misma serie. Corrija la fecha del documento."_s},
        {u"ca"_s,
         u"No es pot finalitzar: ja existeix un document tancat amb una data posterior a la mateixa sèrie. Corregiu la data del document."_s},
        {u"gl"_s,
         u"Non se pode finalizar: xa existe un documento pechado cunha data posterior na mesma serie. Corrixa a data do documento."_s},
        {u"eu"_s,
         u"Ezin da amaitu: serie berean geroagoko data duen dokumentu itxi bat dago. Zuzendu dokumentuaren data."_s},
        {u"fr"_s,
         u"Impossible de finaliser : un document clôturé avec une date ultérieure existe déjà dans la même série. Corrigez la date du document."_s},
        {u"it"_s,
         u"Impossibile finalizzare: nella stessa serie esiste già un documento chiuso con una data successiva. Correggere la data del documento."_s},
        {u"de"_s,
         u"Abschluss nicht möglich: In derselben Serie besteht bereits ein abgeschlossenes Dokument mit einem späteren Datum. Korrigieren Sie das Dokumentdatum."_s},
        {u"ga"_s,
         u"Ní féidir é a chríochnú: tá doiciméad dúnta le dáta níos déanaí sa tsraith chéanna cheana féin. Ceartaigh dáta an doiciméid."_s},
        {u"nl"_s,
         u"Afronden is niet mogelijk: er bestaat al een afgesloten document met een latere datum in dezelfde reeks. Corrigeer de documentdatum."_s},
    };
    return t;
}

const LanguageTable &tableC()
{
    static const LanguageTable t{
        {u"pt"_s, u"Os dados indicados não são válidos. Verifique e tente novamente."_s},
        {u"en"_s, u"The entered information is invalid. Check it and try again."_s},
        {u"es"_s, u"Los datos indicados no son válidos. Revise e inténtelo de nuevo."_s},
        {u"ca"_s, u"Les dades indicades no són vàlides. Reviseu-les i torneu-ho a provar."_s},
        {u"gl"_s, u"Os datos indicados non son válidos. Revise e ténteo de novo."_s},
        {u"eu"_s, u"Adierazitako datuak ez dira baliozkoak. Egiaztatu eta saiatu berriro."_s},
        {u"fr"_s, u"Les données saisies sont invalides. Vérifiez-les et réessayez."_s},
        {u"it"_s, u"I dati inseriti non sono validi. Controllali e riprova."_s},
        {u"de"_s, u"Die eingegebenen Daten sind ungültig. Bitte prüfen und erneut versuchen."_s},
        {u"ga"_s, u"Níl na sonraí a cuireadh isteach bailí. Seiceáil iad agus bain triail eile as."_s},
        {u"nl"_s, u"De ingevoerde gegevens zijn ongeldig. Controleer ze en probeer het opnieuw."_s},
    };
    return t;
}

const LanguageTable &tableD()
{
    static const LanguageTable t{
        {u"pt"_s, u"A sessão terminou. Volte a entrar."_s},
        {u"en"_s, u"The session has ended. Please sign in again."_s},
        {u"es"_s, u"La sesión ha terminado. Vuelva a iniciar sesión."_s},
        {u"ca"_s, u"La sessió ha acabat. Torneu a iniciar la sessió."_s},
        {u"gl"_s, u"A sesión rematou. Volva iniciar sesión."_s},
        {u"eu"_s, u"Saioa amaitu da. Hasi saioa berriro."_s},
        {u"fr"_s, u"La session a expiré. Veuillez vous reconnecter."_s},
        {u"it"_s, u"La sessione è terminata. Accedi di nuovo."_s},
        {u"de"_s, u"Die Sitzung ist abgelaufen. Bitte melden Sie sich erneut an."_s},
        {u"ga"_s, u"Tá deireadh leis an seisiún. Logáil isteach arís."_s},
        {u"nl"_s, u"De sessie is verlopen. Meld u opnieuw aan."_s},
    };
    return t;
}

const LanguageTable &tableE()
{
    static const LanguageTable t{
        {u"pt"_s, u"Sessão terminada"_s},     {u"en"_s, u"Session ended"_s},      {u"es"_s, u"Sesión terminada"_s},
        {u"ca"_s, u"Sessió acabada"_s},       {u"gl"_s, u"Sesión rematada"_s},    {u"eu"_s, u"Saioa amaitu da"_s},
        {u"fr"_s, u"Session terminée"_s},     {u"it"_s, u"Sessione terminata"_s}, {u"de"_s, u"Sitzung beendet"_s},
        {u"ga"_s, u"Seisiún críochnaithe"_s}, {u"nl"_s, u"Sessie beëindigd"_s},
    };
    return t;
}

// Table F: key -> language -> text.
const QHash<QString, LanguageTable> &tableF()
{
    // The outer keys are those documentDeleteText() accepts, and "notConfirmed" must stay because
    // unknown keys are answered with it. Each "pt" text is also the source looked up in the
    // catalogue, and each "en" text serves languages without a row.
    static const QHash<QString, LanguageTable> t{
        {u"hasLines"_s,
         {{u"pt"_s, u"Não é possível eliminar: o documento tem linhas."_s},
          {u"en"_s, u"Cannot delete: the document has lines."_s},
          {u"es"_s, u"No se puede eliminar: el documento tiene líneas."_s},
          {u"ca"_s, u"No es pot eliminar: el document té línies."_s},
          {u"gl"_s, u"Non se pode eliminar: o documento ten liñas."_s},
          {u"eu"_s, u"Ezin da ezabatu: dokumentuak lerroak ditu."_s},
          {u"fr"_s, u"Suppression impossible : le document contient des lignes."_s},
          {u"it"_s, u"Impossibile eliminare: il documento contiene righe."_s},
          {u"de"_s, u"Löschen nicht möglich: Das Dokument enthält Positionen."_s},
          {u"ga"_s, u"Ní féidir é a scriosadh: tá línte sa doiciméad."_s},
          {u"nl"_s, u"Verwijderen is niet mogelijk: het document bevat regels."_s}}},
        {u"notFound"_s,
         {{u"pt"_s, u"O documento já não existe. Atualize a lista."_s},
          {u"en"_s, u"The document no longer exists. Refresh the list."_s},
          {u"es"_s, u"El documento ya no existe. Actualice la lista."_s},
          {u"ca"_s, u"El document ja no existeix. Actualitzeu la llista."_s},
          {u"gl"_s, u"O documento xa non existe. Actualice a lista."_s},
          {u"eu"_s, u"Dokumentua ez dago. Eguneratu zerrenda."_s},
          {u"fr"_s, u"Le document n'existe plus. Actualisez la liste."_s},
          {u"it"_s, u"Il documento non esiste più. Aggiornare l'elenco."_s},
          {u"de"_s, u"Das Dokument existiert nicht mehr. Aktualisieren Sie die Liste."_s},
          {u"ga"_s, u"Níl an doiciméad ann a thuilleadh. Athnuaigh an liosta."_s},
          {u"nl"_s, u"Het document bestaat niet meer. Vernieuw de lijst."_s}}},
        {u"closed"_s,
         {{u"pt"_s, u"Não é possível eliminar um documento fechado ou anulado."_s},
          {u"en"_s, u"A closed or cancelled document cannot be deleted."_s},
          {u"es"_s, u"No se puede eliminar un documento cerrado o anulado."_s},
          {u"ca"_s, u"No es pot eliminar un document tancat o anul·lat."_s},
          {u"gl"_s, u"Non se pode eliminar un documento pechado ou anulado."_s},
          {u"eu"_s, u"Ezin da dokumentu itxi edo baliogabetu bat ezabatu."_s},
          {u"fr"_s, u"Impossible de supprimer un document clôturé ou annulé."_s},
          {u"it"_s, u"Non è possibile eliminare un documento chiuso o annullato."_s},
          {u"de"_s, u"Ein abgeschlossenes oder storniertes Dokument kann nicht gelöscht werden."_s},
          {u"ga"_s, u"Ní féidir doiciméad dúnta nó cealaithe a scriosadh."_s},
          {u"nl"_s, u"Een afgesloten of geannuleerd document kan niet worden verwijderd."_s}}},
        {u"changed"_s,
         {{u"pt"_s, u"O documento foi alterado. Atualize a lista antes de eliminar."_s},
          {u"en"_s, u"The document has changed. Refresh the list before deleting."_s},
          {u"es"_s, u"El documento ha cambiado. Actualice la lista antes de eliminar."_s},
          {u"ca"_s, u"El document ha canviat. Actualitzeu la llista abans d'eliminar-lo."_s},
          {u"gl"_s, u"O documento cambiou. Actualice a lista antes de eliminar."_s},
          {u"eu"_s, u"Dokumentua aldatu da. Eguneratu zerrenda ezabatu aurretik."_s},
          {u"fr"_s, u"Le document a été modifié. Actualisez la liste avant de le supprimer."_s},
          {u"it"_s, u"Il documento è stato modificato. Aggiornare l'elenco prima di eliminarlo."_s},
          {u"de"_s, u"Das Dokument wurde geändert. Aktualisieren Sie die Liste vor dem Löschen."_s},
          {u"ga"_s, u"Athraíodh an doiciméad. Athnuaigh an liosta sula scriosann tú é."_s},
          {u"nl"_s, u"Het document is gewijzigd. Vernieuw de lijst voordat u het verwijdert."_s}}},
        {u"notConfirmed"_s,
         {{u"pt"_s, u"O servidor não confirmou a eliminação do documento."_s},
          {u"en"_s, u"The server did not confirm the document deletion."_s},
          {u"es"_s, u"El servidor no confirmó la eliminación del documento."_s},
          {u"ca"_s, u"El servidor no ha confirmat l'eliminació del document."_s},
          {u"gl"_s, u"O servidor non confirmou a eliminación do documento."_s},
          {u"eu"_s, u"Zerbitzariak ez du dokumentuaren ezabaketa baieztatu."_s},
          {u"fr"_s, u"Le serveur n'a pas confirmé la suppression du document."_s},
          {u"it"_s, u"Il server non ha confermato l'eliminazione del documento."_s},
          {u"de"_s, u"Der Server hat das Löschen des Dokuments nicht bestätigt."_s},
          {u"ga"_s, u"Níor dheimhnigh an freastalaí scriosadh an doiciméid."_s},
          {u"nl"_s, u"De server heeft de verwijdering van het document niet bevestigd."_s}}},
        {u"invalid"_s,
         {{u"pt"_s, u"Selecione um documento válido."_s},
          {u"en"_s, u"Select a valid document."_s},
          {u"es"_s, u"Seleccione un documento válido."_s},
          {u"ca"_s, u"Seleccioneu un document vàlid."_s},
          {u"gl"_s, u"Seleccione un documento válido."_s},
          {u"eu"_s, u"Hautatu baliozko dokumentu bat."_s},
          {u"fr"_s, u"Sélectionnez un document valide."_s},
          {u"it"_s, u"Selezionare un documento valido."_s},
          {u"de"_s, u"Wählen Sie ein gültiges Dokument."_s},
          {u"ga"_s, u"Roghnaigh doiciméad bailí."_s},
          {u"nl"_s, u"Selecteer een geldig document."_s}}},
    };
    return t;
}

// The configured interface code, else the device locale's tag.
QString interfaceCode()
{
    // A configured code made only of spaces counts as none, so the device locale decides.
    const std::optional<QString> configured = PosLocaleController::configuredCode();
    if (configured && !configured->trimmed().isEmpty())
        return *configured;
    return PosLocaleCatalog::languageTag(PosLocaleController::deviceLocale());
}

// Built anew on each call, so a language changed while the program runs applies to the next
// message.
PosText posText()
{
    return PosText::fromCode(interfaceCode());
}

QString tableLanguage()
{
    // Rows are keyed by base language: "es-419" and "es" both read the "es" row.
    return VelmoraErrorText::languageCode().section(u'-', 0, 0);
}

// Gives nothing when the language has no row, leaving the last resort to the caller: English for
// most tables, the general server error for the ended session.
std::optional<QString> byLanguage(const LanguageTable &table)
{
    const auto it = table.constFind(tableLanguage());
    if (it == table.constEnd())
        return std::nullopt;
    return *it;
}

// The message folded as the lists fold texts: lower case, accents dropped.
QString normalized(const QString &message)
{
    return VlNaturalOrder::fold(message);
}

// Expects text already folded by normalized(), since the patterns have no accents or capitals. The
// space after each verb makes it a whole word: "indique a serie" matches, "indiquei" does not.
// "invalido" and "invalida" match anywhere, while the English "invalid value" does not match.
bool looksLikeValidation(const QString &n)
{
    static const QStringList starts{u"indique "_s, u"escolha "_s,   u"selecione "_s,
                                    u"digite "_s,  u"verifique "_s, u"corrija "_s};
    for (const QString &s : starts) {
        if (n.startsWith(s))
            return true;
    }
    return n.contains("invalido"_L1) || n.contains("invalida"_L1);
}

// Also expects folded text. One listed word anywhere is enough, as in "o ficheiro esta vazio". The
// three short words are tested only at the start, because "sem " would also be found inside
// "fizessem ".
bool looksPortuguese(const QString &n)
{
    static const QStringList words{u"nao foi possivel"_s, u"nao permite"_s, u"servidor"_s, u"nao "_s,
                                   u"sessao"_s,           u"entidade"_s,    u"morada"_s,   u"documento"_s,
                                   u"ficheiro"_s,         u"pagamento"_s};
    for (const QString &w : words) {
        if (n.contains(w))
            return true;
    }
    return n.startsWith("erro "_L1) || n.startsWith("falha "_L1) || n.startsWith("sem "_L1);
}

// Declared here because the forDisplay overloads use them before their definitions. The later
// unnamed namespace is the same one, so these are the same functions.
QStringView head(const QString &message);
QString bounded(const QString &shown);
QString rules(QStringView rawMessage, const QString &code, bool fromServer);

} // namespace

QString VelmoraErrorText::languageCode()
{
    // Lower case gives one form to compare: "pt-BR" becomes "pt-br", which the "pt" prefix test in
    // rules() accepts.
    return PosLocaleCatalog::translationCode(interfaceCode()).toLower();
}

// The second pass drops code and origin, so server words kept by the first are judged again by
// their wording. With an English interface and no catalogue entry, the server's "Documento
// bloqueado" leaves the first pass unchanged, then matches "documento" in the second and becomes
// the general server error. In Portuguese both passes keep it.
QString VelmoraErrorText::forDisplay(const VelmoraException &error)
{
    // The exception's own text form is its message through the rules, then read as a message.
    return bounded(rules(rules(head(error.text()), error.code(), error.fromServer()), {}, false));
}

// The order of the type tests matters: a text already fit to show must skip the rules, and a
// VelmoraException caught as std::exception must reach its own overload, or its code and origin
// would be lost.
QString VelmoraErrorText::forDisplay(const std::exception &error)
{
    // A text already in the user's language is shown as it is; the rules below are for sources.
    if (const auto *form = dynamic_cast<const VlTextForm *>(&error); form && form->textIsShown()) {
        const QString shown = QString::fromUtf8(error.what()).trimmed();
        return shown.isEmpty() ? posText().serverError() : bounded(shown);
    }
    if (const auto *velmora = dynamic_cast<const VelmoraException *>(&error))
        return forDisplay(*velmora);
    const QString message = QString::fromUtf8(error.what());
    // An invalid argument carries no code, so it is given the one that leads to the "data not
    // valid" text. In a French interface an unrecognised message thus ends in that text; in
    // Portuguese the message itself is shown.
    if (dynamic_cast<const std::invalid_argument *>(&error))
        return localize(message, u"INVALID_REQUEST"_s);
    return localize(message);
}

// Rethrowing is the way to reach the object behind the pointer, and catching by reference keeps
// its real type for the casts in the overload above. A null pointer, or something thrown that is
// not a std::exception, ends in the general server error.
QString VelmoraErrorText::forDisplay(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return forDisplay(e);
    } catch (...) {
    }
    return posText().serverError();
}

QString VelmoraErrorText::entitySearchHint()
{
    // The catalogue is used only if it holds this source; otherwise the table answers, and English
    // if the language has no row. The other fixed texts below follow the same order.
    static const QString source = vlTrNoop(u"Digite pelo menos 3 caracteres"_s);
    if (VlTranslations::contains(source))
        return vlTr(source);
    return byLanguage(tableA()).value_or(tableA().value(u"en"_s));
}

QString VelmoraErrorText::sessionTitle()
{
    static const QString source = vlTrNoop(u"Sessão terminada"_s);
    if (VlTranslations::contains(source))
        return vlTr(source);
    return byLanguage(tableE()).value_or(u"Session ended"_s);
}

QString VelmoraErrorText::sessionEndedText()
{
    static const QString source = vlTrNoop(u"A sessão terminou. Volte a entrar."_s);
    if (VlTranslations::contains(source))
        return vlTr(source);
    if (auto text = byLanguage(tableD()))
        return *text;
    return posText().serverError();
}

// Takes a key of table F, not a server code; rules() does that conversion. An unknown key is
// answered as "notConfirmed", which does not claim that the document was deleted or why it was
// not.
QString VelmoraErrorText::documentDeleteText(const QString &key)
{
    const auto &table = tableF();
    auto row = table.constFind(key);
    if (row == table.constEnd())
        row = table.constFind(u"notConfirmed"_s);
    QString text;
    const QString portuguese = row->value(u"pt"_s);
    if (!portuguese.isEmpty() && VlTranslations::contains(portuguese))
        text = vlTr(portuguese, {.languageCode = std::nullopt, .values = {{u"document"_s, QVariant()}}});
    else
        text = byLanguage(*row).value_or(row->value(u"en"_s));
    // No document name is known here, so a placeholder still left in a catalogue text is cut out
    // rather than shown.
    text.remove("{document}"_L1);
    return text;
}

namespace {

// What of a message the rules read: every code and fixed text they know is far shorter, and a
// text longer than this is cut by bounded() anyway.
QStringView head(const QString &message)
{
    // This is a view, not a copy: the message must outlive its use. rules() copies what it needs
    // at once.
    return QStringView(message).left(4 * VlOutsideText::messageLength);
}

// A message as it is shown: the server's words in it are outside text, held as a short block
// that wraps (a fault's text of megabytes would hold the window for seconds and grow any label
// or banner that shows it to a hundred thousand pixels), "…" where cut. The one cap every
// caller's message goes through.
QString bounded(const QString &shown)
{
    return vlOutsideBlock(shown, VlOutsideText::messageLength, VlOutsideText::messageLines, VlOutsideText::messageRun);
}

// The rules that turn a message into the text shown; what they answer may be the server's own
// words, which bounded() holds.
QString rules(QStringView rawMessage, const QString &code, bool fromServer)
{
    QString message = rawMessage.trimmed().toString();
    // At most one prefix is removed: "Bad state: No element" becomes "No element", but "Exception:
    // Bad state: x" keeps "Bad state: x".
    for (const QLatin1StringView prefix : {"Bad state: "_L1, "Exception: "_L1, "FormatException: "_L1}) {
        if (message.startsWith(prefix)) {
            message = message.mid(prefix.size());
            break;
        }
    }

    if (message.isEmpty())
        return posText().serverError();

    // Has to come before the bare code rule, which would turn this code, sent alone as the
    // message, into the general error.
    if (code == "SYSTEM_ADDRESS_PROTECTED"_L1 || message.contains("SYSTEM_ADDRESS_PROTECTED"_L1))
        return vlTr(u"Uma morada de sistema não pode ser eliminada."_s);

    if (auto translated = VlTranslations::translateMessage(message))
        return *translated;

    {
        // The same notice may be repeated, joined by semicolons: "See Due documents; See Due
        // documents" becomes one text. Every part must match after trimming; a single different
        // part leaves the whole message to the later rules.
        const QStringList parts = message.split(u';');
        bool allDue = !parts.isEmpty();
        for (const QString &part : parts) {
            if (part.trimmed() != "See Due documents"_L1) {
                allDue = false;
                break;
            }
        }
        if (allDue)
            return vlTr(u"Documentos vencidos"_s);
    }

    static const QString entitySearchServer =
        vlTrNoop(u"Existem mais de 50 entidades. A pesquisa é feita no servidor."_s);
    // There is no built-in table for this text, so without a catalogue entry the message goes on
    // through the rules below.
    if (code == "ENTITY_SEARCH_SERVER"_L1 && VlTranslations::contains(entitySearchServer))
        return vlTr(entitySearchServer);

    if (code == "ENTITY_SEARCH_MINIMUM"_L1)
        return VelmoraErrorText::entitySearchHint();
    for (const QString &text : tableA()) {
        if (message == text)
            return VelmoraErrorText::entitySearchHint();
    }

    static const std::pair<QLatin1StringView, QLatin1StringView> deleteKeys[] = {
        {"DOCUMENT_DELETE_HAS_LINES"_L1, "hasLines"_L1},
        {"DOCUMENT_DELETE_NOT_FOUND"_L1, "notFound"_L1},
        {"DOCUMENT_DELETE_CLOSED"_L1, "closed"_L1},
        {"DOCUMENT_DELETE_CHANGED"_L1, "changed"_L1},
        {"DOCUMENT_DELETE_NOT_CONFIRMED"_L1, "notConfirmed"_L1},
        {"DOCUMENT_DELETE_INVALID"_L1, "invalid"_L1}};
    // The codes are searched for inside the message, so words around them do no harm. Like the
    // later-date rule below, this must precede the bare code rule, which would also match
    // "DOCUMENT_DELETE_CLOSED".
    for (const auto &[contained, key] : deleteKeys) {
        if (message.contains(contained))
            return VelmoraErrorText::documentDeleteText(QString(key));
    }

    static const QLatin1StringView laterDate = "Erro_Alterar_Documento_Existe_Documento_Data_Superior"_L1;
    bool isLaterDate = code == laterDate || message == laterDate || message == "Plz see Document Date"_L1;
    for (const QString &text : tableB())
        isLaterDate = isLaterDate || message == text;
    if (isLaterDate) {
        const QString portuguese = tableB().value(u"pt"_s);
        if (VlTranslations::contains(portuguese))
            return vlTr(portuguese);
        return byLanguage(tableB()).value_or(tableB().value(u"en"_s));
    }

    // Matches a message that is nothing but an identifier, such as "NO_STOCK", which tells a user
    // nothing. "Sem stock" does not match because of its space and small letters. The rule applies
    // to server messages and to Portuguese too.
    static const QRegularExpression bareCode(u"^(?:Erro_[A-Za-z0-9_]+|[A-Z][A-Z0-9_]*)$"_s);
    if (bareCode.match(message).hasMatch())
        return posText().serverError();

    // The system's own Portuguese texts (raised deep in the POS core) have their translation.
    if (!fromServer && VlTranslations::contains(message))
        return vlTr(message);
    // Past this point the message was raised by the program and the interface is not Portuguese,
    // so the remaining rules may replace its words.
    if (VelmoraErrorText::languageCode().startsWith("pt"_L1) || fromServer)
        return message;

    const QString n = normalized(message);
    // Tested before validation because "acesso invalido" contains "invalido" and would otherwise
    // be reported as wrong data.
    if (code == "LOGIN_INVALID"_L1 || n.contains("acesso invalido"_L1) || n.contains("utilizador e a palavra-passe"_L1))
        return posText().badLogin();
    if (code == "SESSION_INVALID"_L1 || n.contains("sessao terminou"_L1))
        return VelmoraErrorText::sessionEndedText();
    // Also ahead of validation: "Verifique a ligação à internet" begins with a validation verb but
    // is about the connection.
    if (code == "CONNECTION"_L1 || code == "TIMEOUT"_L1 || n.contains("servidor nao respondeu"_L1) ||
        n.contains("contactar o servidor"_L1) || n.contains("ligacao a internet"_L1))
        return posText().connectionError();
    if (code == "ACTION_UNKNOWN"_L1)
        return posText().serverError();
    if (code == "INVALID_REQUEST"_L1 || looksLikeValidation(n)) {
        static const QString source = vlTrNoop(u"Os dados indicados não são válidos. Verifique e tente novamente."_s);
        if (VlTranslations::contains(source))
            return vlTr(source);
        const auto row = tableC().constFind(VelmoraErrorText::languageCode());
        if (row != tableC().constEnd())
            return *row;
        return posText().serverError();
    }
    // A specific code that no rule answered gives the general error, for example
    // ENTITY_SEARCH_SERVER without its catalogue entry. An empty code or SERVICE_ERROR says too
    // little, so the wording decides.
    if (!code.isEmpty() && code != "SERVICE_ERROR"_L1)
        return posText().serverError();
    if (looksPortuguese(n))
        return posText().serverError();
    // What is left shows no sign of being Portuguese, as with "Printer offline", and is returned
    // in its original form, not the folded one.
    return message;
}

} // namespace

// Makes a single pass, unlike the VelmoraException overload, so a server message that no earlier
// rule replaces keeps its own words in any interface language when fromServer is true.
QString VelmoraErrorText::localize(const QString &message, const QString &code, bool fromServer)
{
    return bounded(rules(head(message), code, fromServer));
}
