/*
 * Looks up the stock panel's display texts by their Portuguese source text, which is also the key
 * in each table here. catalogAccountLanguage gives a language code that fits the second argument
 * of catalogAccountText, which asks the translation catalogue first and these tables after it. The
 * tables are local statics, built on first use and only read afterwards, so the lookups share no
 * changing state. A text found nowhere comes back as it was passed, so the panel shows Portuguese
 * rather than an empty label.
 */
#include "catalogue/catalog_account_texts.h"

#include "foundation/localisation/pos_locale_catalog.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/vl_translations.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

using Table = QHash<QString, QString>;

// Keys must match the panel's source texts character for character, accents and punctuation
// included: "Regs/pág.:" is found, "Regs/pág." is not. A key that differs raises no error; the
// lookup just ends with the Portuguese text.
const Table &english()
{
    static const Table table{
        {vlTrNoop(u"Referência"_s), u"Reference"_s},
        {vlTrNoop(u"Movimento"_s), u"Movement"_s},
        {vlTrNoop(u"Conta corrente"_s), u"Current account"_s},
        {vlTrNoop(u"Todos"_s), u"All"_s},
        {vlTrNoop(u"Abertos"_s), u"Open"_s},
        {vlTrNoop(u"Final mês"_s), u"Month end"_s},
        {vlTrNoop(u"Todos os movimentos"_s), u"All movements"_s},
        {vlTrNoop(u"Movimentos abertos"_s), u"Open movements"_s},
        {vlTrNoop(u"Data início (AAAA-MM-DD)"_s), u"Start date (YYYY-MM-DD)"_s},
        {vlTrNoop(u"Data fim (AAAA-MM-DD)"_s), u"End date (YYYY-MM-DD)"_s},
        {vlTrNoop(u"Pesquisar"_s), u"Search"_s},
        {vlTrNoop(u"Escolher data"_s), u"Choose date"_s},
        {vlTrNoop(u"Sem movimentos"_s), u"No movements"_s},
        {vlTrNoop(u"Regs/pág.:"_s), u"Rows/page:"_s},
        {vlTrNoop(u"Anterior"_s), u"Previous"_s},
        {vlTrNoop(u"Próximo"_s), u"Next"_s},
        {vlTrNoop(u"Referência não indicada."_s), u"Enter a reference."_s},
        {vlTrNoop(u"Indique uma data válida (aaaa-mm-dd)."_s), u"Enter a valid date (yyyy-mm-dd)."_s},
        {vlTrNoop(u"Tipo"_s), u"Type"_s},
        {vlTrNoop(u"Data"_s), u"Date"_s},
        {vlTrNoop(u"Utilizador"_s), u"User"_s},
        {vlTrNoop(u"Processado"_s), u"Processed"_s},
        {vlTrNoop(u"Eliminado"_s), u"Deleted"_s},
        {vlTrNoop(u"Processo"_s), u"Process"_s},
        {vlTrNoop(u"Data movimento"_s), u"Movement date"_s},
        {vlTrNoop(u"Descrição"_s), u"Description"_s},
        {vlTrNoop(u"Saída"_s), u"Output"_s},
        {vlTrNoop(u"Entrada"_s), u"Input"_s},
        {vlTrNoop(u"Entidade"_s), u"Entity"_s},
        {vlTrNoop(u"Preço Un."_s), u"Unit price"_s},
        {vlTrNoop(u"Saída/Cx"_s), u"Output/box"_s},
        {vlTrNoop(u"Entrada/Cx"_s), u"Input/box"_s},
        {vlTrNoop(u"Saída/Br"_s), u"Output/bar"_s},
        {vlTrNoop(u"Entrada/Br"_s), u"Input/bar"_s},
        {vlTrNoop(u"Estado"_s), u"Status"_s},
        {vlTrNoop(u"Ano"_s), u"Year"_s},
        {vlTrNoop(u"Mês"_s), u"Month"_s},
        {vlTrNoop(u"Existências"_s), u"Stock"_s},
        {vlTrNoop(u"Activo"_s), u"Active"_s},
        {vlTrNoop(u"Série"_s), u"Series"_s},
        {vlTrNoop(u"Obs."_s), u"Notes"_s},
        {vlTrNoop(u"Unidade"_s), u"Unit"_s},
        {vlTrNoop(u"Quantidade"_s), u"Quantity"_s},
        {vlTrNoop(u"Diferença"_s), u"Difference"_s},
        {vlTrNoop(u"Armazém"_s), u"Warehouse"_s},
        {vlTrNoop(u"Preço última compra"_s), u"Last purchase price"_s},
        {vlTrNoop(u"Servico"_s), u"Service"_s},
        {vlTrNoop(u"Dia"_s), u"Day"_s},
    };
    return table;
}

// The two field messages, the only texts the other languages of the table hold.
Table messages(const QString &reference, const QString &date)
{
    // Both keys repeat keys of english() exactly. When one is reworded there, it has to be
    // reworded here too, or the languages of others() fall back to the English message.
    return {{u"Referência não indicada."_s, reference}, {u"Indique uma data válida (aaaa-mm-dd)."_s, date}};
}

// Keyed by the bare language in lower case, because catalogAccountText shortens and lowers the
// code before it looks here. An entry under "DE" or "pt-br" would not be found.
const QHash<QString, Table> &others()
{
    static const QHash<QString, Table> tables{
        {u"de"_s, messages(u"Referenz eingeben."_s, u"Geben Sie ein gültiges Datum ein (jjjj-mm-tt)."_s)},
        {u"es"_s, messages(u"Indique una referencia."_s, u"Indique una fecha válida (aaaa-mm-dd)."_s)},
        {u"fr"_s, messages(u"Indiquez une référence."_s, u"Indiquez une date valide (aaaa-mm-jj)."_s)},
        {u"it"_s, messages(u"Indicare un riferimento."_s, u"Inserire una data valida (aaaa-mm-gg)."_s)},
        {u"nl"_s, messages(u"Voer een referentie in."_s, u"Voer een geldige datum in (jjjj-mm-dd)."_s)},
        {u"ca"_s, messages(u"Indiqueu una referència."_s, u"Indiqueu una data vàlida (aaaa-mm-dd)."_s)},
        {u"gl"_s, messages(u"Indique unha referencia."_s, u"Indique unha data válida (aaaa-mm-dd)."_s)},
        {u"eu"_s, messages(u"Adierazi erreferentzia bat."_s, u"Idatzi baliozko data bat (uuuu-hh-ee)."_s)},
        {u"ga"_s, messages(u"Iontráil tagairt."_s, u"Iontráil dáta bailí (bbbb-mm-ll)."_s)},
    };
    return tables;
}

} // namespace

QString catalogAccountLanguage()
{
    // An empty configured code counts as none, so both cases go on to the locale.
    if (const auto configured = PosLocaleController::configuredCode(); configured && !configured->isEmpty())
        return *configured;
    // The tag separates its parts with hyphens, which the cut in catalogAccountText relies on.
    return PosLocaleController::effectiveLocale().bcp47Name();
}

QString catalogAccountText(const QString &text, const QString &languageCode)
{
    // Asked with the code as passed, before it is shortened, so an entry of the catalogue wins
    // over the tables below.
    if (VlTranslations::hasTranslation(text, languageCode))
        return vlTr(text, {.languageCode = languageCode, .values = {}});
    // Keeps what stands before the first hyphen, so a translation code of "pt-BR" becomes "pt".
    const QString language = PosLocaleCatalog::translationCode(languageCode).section(u'-', 0, 0).toLower();
    // Has to come before the English table, which would turn "Data" into "Date" for a Portuguese
    // user.
    if (language == u"pt"_s)
        return text;
    // A language's table may lack the text: for "de" and "Tipo" the German table is found but has
    // no such entry, so the lookup goes on to the English "Type".
    if (const auto own = others().constFind(language); own != others().cend())
        if (const auto found = own->constFind(text); found != own->cend())
            return *found;
    return english().value(text, text);
}
