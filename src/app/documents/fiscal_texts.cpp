/*
 * Turns a Portuguese label of the fiscal view into the text shown for a language, and reads a few
 * values out of its records. fiscalText runs through several sources and stops at the first that
 * has an answer: amount labels, the shared catalogue, then the table built in here. The table is
 * only reached for languages other than Portuguese, and its rows line up by position with the list
 * of language codes. The record helpers keep no state, so the view state can call them at any
 * time.
 */
#include "documents/fiscal_texts.h"

#include "documents/finance_rows.h"
#include "foundation/localisation/document_amount_label.h"
#include "foundation/localisation/vl_translations.h"

#include <QHash>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// A code's position here is the position of its text in every row of table(), so "de" at index 4
// reads the fifth text. Inserting or moving a code shifts all rows; a new one belongs at the end.
// Portuguese has no column because the keys themselves are Portuguese.
const QStringList columns = {u"en"_s, u"es"_s, u"fr"_s, u"it"_s, u"de"_s, u"nl"_s, u"ca"_s, u"gl"_s, u"eu"_s, u"ga"_s};

// Source text -> its texts in the order of `columns` (empty: not in that column).
const QHash<QString, QStringList> &table()
{
    // Built on the first call and kept. A row may stop early: the first two hold English alone,
    // and the lookup in fiscalText treats the absent columns as empty.
    static const QHash<QString, QStringList> rows{
        {u"NFe não finalizadas"_s, {u"Unfinished e-invoices"_s}},
        {u"NC fechadas últimos 30 dias"_s, {u"Closed credit notes in the last 30 days"_s}},
        {u"A configuração fiscal deste servidor está incompleta."_s,
         {u"The fiscal configuration of this server is incomplete."_s,
          u"La configuración fiscal de este servidor está incompleta."_s,
          u"La configuration fiscale de ce serveur est incomplète."_s,
          u"La configurazione fiscale di questo server è incompleta."_s,
          u"Die steuerliche Konfiguration dieses Servers ist unvollständig."_s,
          u"De fiscale configuratie van deze server is onvolledig."_s,
          u"La configuració fiscal d’aquest servidor és incompleta."_s,
          u"A configuración fiscal deste servidor está incompleta."_s,
          u"Zerbitzari honen zerga konfigurazioa osatu gabe dago."_s,
          u"Tá cumraíocht fhioscach an fhreastalaí seo neamhiomlán."_s}},
        {u"Entidade"_s,
         {u"Entity"_s, u"Entidad"_s, u"Entité"_s, u"Entità"_s, u"Geschäftspartner"_s, u"Relatie"_s, u"Entitat"_s,
          u"Entidade"_s, u"Entitatea"_s, u"Eintiteas"_s}},
        {u"Todos"_s,
         {u"All"_s, u"Todos"_s, u"Tous"_s, u"Tutti"_s, u"Alle"_s, u"Alle"_s, u"Tots"_s, u"Todos"_s, u"Guztiak"_s,
          u"Gach cliant"_s}},
        {u"Início"_s,
         {u"Start"_s, u"Inicio"_s, u"Début"_s, u"Inizio"_s, u"Beginn"_s, u"Begin"_s, u"Inici"_s, u"Inicio"_s,
          u"Hasiera"_s, u"Tús"_s}},
        {u"Fim"_s,
         {u"End"_s, u"Fin"_s, u"Fin"_s, u"Fine"_s, u"Ende"_s, u"Einde"_s, u"Fi"_s, u"Fin"_s, u"Amaiera"_s,
          u"Deireadh"_s}},
        {u"Pesquisar"_s,
         {u"Search"_s, u"Buscar"_s, u"Rechercher"_s, u"Cerca"_s, u"Suchen"_s, u"Zoeken"_s, u"Cercar"_s, u"Buscar"_s,
          u"Bilatu"_s, u"Cuardaigh"_s}},
        {u"Imprimir"_s,
         {u"Print"_s, u"Imprimir"_s, u"Imprimer"_s, u"Stampa"_s, u"Drucken"_s, u"Afdrukken"_s, u"Imprimir"_s,
          u"Imprimir"_s, u"Inprimatu"_s, u"Priontáil"_s}},
        {u"Email"_s,
         {u"Email"_s, u"Email"_s, u"Email"_s, u"Email"_s, u"Email"_s, u"Email"_s, u"Email"_s, u"Email"_s, u"Email"_s,
          u"Email"_s}},
        {u"Documento"_s,
         {u"Document"_s, u"Documento"_s, u"Document"_s, u"Documento"_s, u"Dokument"_s, u"Document"_s, u"Document"_s,
          u"Documento"_s, u"Dokumentua"_s, u"Doiciméad"_s}},
        {u"Nome"_s,
         {u"Name"_s, u"Nombre"_s, u"Nom"_s, u"Nome"_s, u"Name"_s, u"Naam"_s, u"Nom"_s, u"Nome"_s, u"Izena"_s,
          u"Ainm"_s}},
        {u"Estado"_s,
         {u"Status"_s, u"Estado"_s, u"État"_s, u"Stato"_s, u"Status"_s, u"Status"_s, u"Estat"_s, u"Estado"_s,
          u"Egoera"_s, u"Stádas"_s}},
        {u"Data Registo"_s,
         {u"Registered"_s, u"Fecha de registro"_s, u"Date de création"_s, u"Data registrazione"_s, u"Erfasst am"_s,
          u"Registratiedatum"_s, u"Data de registre"_s, u"Data de rexistro"_s, u"Erregistro data"_s,
          u"Dáta cláraithe"_s}},
        {u"Data Envio"_s,
         {u"Sent"_s, u"Fecha de envío"_s, u"Date d’envoi"_s, u"Data invio"_s, u"Gesendet am"_s, u"Verzenddatum"_s,
          u"Data d’enviament"_s, u"Data de envío"_s, u"Bidalketa data"_s, u"Dáta seolta"_s}},
        {u"Erro"_s,
         {u"Error"_s, u"Error"_s, u"Erreur"_s, u"Errore"_s, u"Fehler"_s, u"Fout"_s, u"Error"_s, u"Erro"_s, u"Errorea"_s,
          u"Earráid"_s}},
        {u"Sim"_s, {u"Yes"_s, u"Sí"_s, u"Oui"_s, u"Sì"_s, u"Ja"_s, u"Ja"_s, u"Sí"_s, u"Si"_s, u"Bai"_s, u"Tá"_s}},
        {u"Não"_s, {u"No"_s, u"No"_s, u"Non"_s, u"No"_s, u"Nein"_s, u"Nee"_s, u"No"_s, u"Non"_s, u"Ez"_s, u"Níl"_s}},
    };
    return rows;
}

QString fromCatalogue(const QString &text, const QString &languageCode)
{
    return VlTranslations::translate(text, {.languageCode = languageCode, .values = {}});
}

} // namespace

// For "Entidade" in "de-AT", when the catalogue has no entry, the code is cut to "de", its index
// is 4 and the answer is "Geschäftspartner". A text that no source knows comes back unchanged, so
// the caller gets the Portuguese wording rather than an empty label.
QString fiscalText(const QString &text, const QString &languageCode)
{
    static const QStringList amounts = {u"Sem IVA"_s,  u"IVA"_s,   u"Imposto"_s,
                                        u"Impostos"_s, u"Total"_s, u"Valor Doc."_s};
    // Amount labels are settled before anything else, so a catalogue entry for "Total" or "IVA" is
    // not consulted here.
    if (amounts.contains(text))
        return documentAmountLabel(text, languageCode);
    static const QHash<QString, QString> longer{
        {u"Início"_s, u"Data início"_s}, {u"Fim"_s, u"Data fim"_s}, {u"Estado"_s, u"Estado do documento"_s}};
    // The short label borrows the translation of its longer form when the catalogue has one: "Fim"
    // shows what "Data fim" translates to. Without one, the short label itself is tried next.
    if (const auto it = longer.constFind(text);
        it != longer.cend() && VlTranslations::hasTranslation(*it, languageCode))
        return fromCatalogue(*it, languageCode);
    if (VlTranslations::hasTranslation(text, languageCode))
        return fromCatalogue(text, languageCode);
    // Keeps the part before a hyphen or underscore in lower case: "pt-BR" and "pt_PT" both give
    // "pt". A code without either passes through whole.
    const QString language = languageCode.section(u'-', 0, 0).section(u'_', 0, 0).toLower();
    // This has to come before the table, which has no "pt" column and would answer a Portuguese
    // user in English.
    if (language == u"pt"_s)
        return text;
    const auto row = table().constFind(text);
    if (row == table().cend())
        return text;
    // Gives an empty text both for a language outside the list (index -1) and for a row too short
    // to reach the column, so the two cases fall back alike.
    const auto column = [&row](const QString &code) {
        const qsizetype i = columns.indexOf(code);
        return i >= 0 && i < row->size() ? row->at(i) : QString();
    };
    // "NFe não finalizadas" in French looks for index 2 in a row of one text, gets nothing and
    // goes on to the English one.
    if (const QString own = column(language); !own.isEmpty())
        return own;
    if (const QString english = column(u"en"_s); !english.isEmpty())
        return english;
    return text;
}

QString fiscalDocument(const VelmoraRow &row)
{
    return row.value(u"Documento"_s).trimmed();
}

bool fiscalFlag(const QString &value)
{
    return FinanceRows::flag(value);
}

// The first key that is present decides, even when its value is empty or false: a row with Email
// "0" and Column1 "1" counts as not mailed. A row with none of the three keys counts as not mailed
// too.
bool fiscalMailed(const VelmoraRow &row)
{
    for (const QString &key : {u"Email"_s, u"Column1"_s, u"Column26"_s})
        if (row.contains(key))
            return fiscalFlag(row.value(key));
    return false;
}
