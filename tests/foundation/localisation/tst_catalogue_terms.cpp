// One word for one thing in each language. What a user reads of a thing (the tax number, VAT,
// the point of sale, the customer form's maps) is worded one way per language across the
// workspace's catalogue and the point of sale's texts as it shows them (the catalogue first,
// then the asset and its own tables), not "Partita IVA" on one screen and "P. IVA" or "NIF" on
// the next.
#include "foundation/localisation/pos_locale_catalog.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/pos_text_tables.h"
#include "foundation/localisation/pos_translation_assets.h"
#include "foundation/localisation/vl_translations.h"
#include "shipped_assets.h"

#include <QRegularExpression>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// A text as a user of a language reads it, with its Portuguese source and where it comes from.
struct Shown
{
    QString source;
    QString text;
    QString where;
};

// Every text of one language: the catalogue's entries and every point-of-sale text.
QList<Shown> shownTexts(const QString &catalogueCode)
{
    QList<Shown> shown;
    const auto catalogue = VlTranslations::catalogs().value(catalogueCode);
    for (auto it = catalogue.cbegin(); it != catalogue.cend(); ++it)
        shown.append({it.key(), it.value(), u"catalogue"_s});
    const PosText pos = PosText::fromCode(catalogueCode);
    const PosTextLanguage &pt = PosTextTables::pt();
    for (const PosTextEntry &entry : pt.ui) {
        const QString key = QString::fromUtf16(entry.key);
        shown.append({QString::fromUtf16(entry.text), pos.ui(key), u"point of sale "_s + key});
    }
    for (const PosTextEntry &entry : pt.config) {
        const QString key = QString::fromUtf16(entry.key);
        shown.append({QString::fromUtf16(entry.text), pos.config(key), u"point of sale "_s + key});
    }
    shown.append({PosText::portugueseLogin(u"posAccessDenied"_s).value_or(QString()), pos.posAccessDenied(),
                  u"point of sale posAccessDenied"_s});
    return shown;
}

QRegularExpression rx(const QString &pattern, bool ignoreCase = false)
{
    return QRegularExpression(pattern, ignoreCase ? QRegularExpression::CaseInsensitiveOption
                                                  : QRegularExpression::NoPatternOption);
}

// The Portuguese sources that name the tax number (by its initials, as the taxpayer's number or as
// the tax identification) ("Informação adicional ao contribuinte" is
// for the taxpayer, not the number).
const QString taxNumberSources =
    uR"(\bNIF\b|\b[Cc]ontribuinte\b(?! \()(?<!ao contribuinte)|\b[Ii]dentificação fiscal\b)"_s;
const QString vatSources = uR"(\bIVA\b)"_s;
const QString posSources = uR"(\b(POS|TPV|PDV)\b(?!\.)(?<!ESC/POS))"_s;
const QString ticketSources = uR"(\btal(ão|ões|ao|oes)\b)"_s;
const QString mapsSources = uR"(^Maps$|^Mapas$|abrir o Maps)"_s;
// The customer, the supplier, the business partner (the workspace's Portuguese "entidade": a
// record of either kind, or both at once), and the document. (An e-mail address written as an
// example is no customer; a document's amount, "(documento)", is no text of its own.)
const QString customerSources = uR"(\b[Cc]lientes?\b(?!@))"_s;
const QString supplierSources = uR"(\b[Ff]ornecedor(es)?\b)"_s;
const QString partnerSources = uR"(\b[Ee]ntidades?\b|\b[Ee]ntit(y|ies)\b)"_s;
const QString documentSources = uR"(\b[Dd]ocumentos?\b(?!\))|\bDoc\.)"_s;

// The system's own texts in one language, kept as they have always been written.
const QSet<QString> keptAsWritten{u"en point of sale taxId"_s, u"en point of sale taxIdInvalid"_s,
                                  u"en point of sale taxIdNotValidated"_s};

} // namespace

class TestCatalogueTerms : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        vlLoadShippedTranslations();
    }

    // Per thing and language: which Portuguese sources name it, the one word every translation
    // of them uses, and the other words for it that none may use.
    void oneWordForOneThing_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("sources");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("others");
        QTest::addColumn<bool>("pointOfSaleOnly");
        const auto row = [](const char *thing, const QString &language, const QString &sources, const QString &word,
                            const QString &others, bool pointOfSaleOnly = false) {
            QTest::addRow("%s, %s", thing, qPrintable(language))
                << language << sources << word << others << pointOfSaleOnly;
        };
        const QString tax = taxNumberSources;
        row("tax number", u"en"_s, tax, u"[Tt]ax number"_s, uR"(VAT [Nn]|[Tt]ax ID|\bNIF\b|[Tt]axpayer)"_s);
        row("tax number", u"pt-BR"_s, tax, u"CPF/CNPJ"_s, uR"(\bNIF\b|[Cc]ontribuinte)"_s);
        row("tax number", u"es"_s, tax, u"NIF"_s, u"[Cc]ontribuyente"_s);
        row("tax number", u"es-419"_s, tax, u"ID fiscal"_s, uR"(\bNIF\b|[Cc]ontribuyente)"_s);
        row("tax number", u"fr"_s, tax, u"[Nn]° de TVA"_s, uR"(fiscal|[Nn]° TVA|\bNIF\b|[Cc]ontribuable)"_s);
        row("tax number", u"de"_s, tax, u"Steuernummer"_s, uR"(USt-IdNr|\bNIF\b|Steuerpflichtig)"_s);
        row("tax number", u"it"_s, tax, u"[Pp]artita IVA"_s, uR"(\bNIF\b|P\. ?IVA|VAT|[Cc]ontribuente)"_s);
        row("tax number", u"nl"_s, tax, u"[Bb]tw-nummer"_s, uR"(\bNIF\b|[Bb]tw-nr|[Bb]elastingplichtige)"_s);
        row("tax number", u"ca"_s, tax, u"NIF"_s, u"[Cc]ontribuent"_s);
        row("tax number", u"gl"_s, tax, u"NIF"_s, u"[Cc]ontribu[ií]nte"_s);
        row("tax number", u"eu"_s, tax, u"IFZ"_s, uR"(\bNIF\b|[Zz]ergadun)"_s);
        row("tax number", u"ga"_s, tax, u"[Uu]imhir chánach|[Uu]imhreach cánach"_s, uR"(\bNIF\b|CBL|[Cc]áiníocóir)"_s);
        const QString vat = vatSources;
        row("VAT", u"en"_s, vat, u"VAT"_s, uR"(\bIVA\b)"_s);
        row("VAT", u"fr"_s, vat, u"TVA|\\bHT\\b"_s, uR"(\bIVA\b)"_s); // "sans TVA" is "HT"
        row("VAT", u"de"_s, vat, u"MwSt"_s, uR"(\bIVA\b)"_s);
        row("VAT", u"nl"_s, vat, u"[Bb]tw"_s, uR"(\bIVA\b)"_s);
        row("VAT", u"gl"_s, vat, u"\\bIVE\\b"_s, uR"(\bIVA\b)"_s);
        row("VAT", u"eu"_s, vat, u"\\bBEZ"_s, uR"(\bIVA)"_s);
        row("VAT", u"ga"_s, vat, u"\\bCBL\\b"_s, uR"(\bIVA\b)"_s);
        const QString pos = posSources;
        row("point of sale", u"en"_s, pos, u"\\bPOS\\b"_s, uR"(\b(PDV|TPV)\b)"_s);
        row("point of sale", u"pt-BR"_s, pos, u"\\bPDV\\b"_s, uR"(\b(POS|TPV)\b)"_s);
        row("point of sale", u"es"_s, pos, u"\\bTPV\\b"_s, uR"(\b(POS|PDV)\b)"_s);
        row("point of sale", u"es-419"_s, pos, u"\\bPOS\\b"_s, uR"(\b(TPV|PDV)\b)"_s);
        row("point of sale", u"fr"_s, pos, u"[Cc]aisse"_s, uR"(\b(POS|PDV|TPV)\b|point de vente)"_s);
        row("point of sale", u"de"_s, pos, u"Kasse"_s, uR"(\b(POS|PDV|TPV)\b)"_s);
        row("point of sale", u"it"_s, pos, u"\\bPOS\\b"_s, uR"(\b(PDV|TPV)\b)"_s);
        row("point of sale", u"nl"_s, pos, u"[Kk]assa"_s, uR"(\b(POS|PDV|TPV)\b)"_s);
        row("point of sale", u"ca"_s, pos, u"\\bTPV\\b"_s, uR"(\b(POS|PDV)\b)"_s);
        row("point of sale", u"gl"_s, pos, u"\\bTPV\\b"_s, uR"(\b(POS|PDV)\b)"_s);
        row("point of sale", u"eu"_s, pos, u"\\bTPV"_s, uR"(\b(POS|PDV)\b)"_s);
        row("point of sale", u"ga"_s, pos, u"[Dd]íolphointe"_s, uR"(\b(POS|PDV|TPV)\b)"_s);
        const QString ticket = ticketSources;
        row("ticket", u"en"_s, ticket, u"\\b[Tt]ickets?\\b"_s, uR"(\b[Rr]eceipts?\b)"_s);
        row("ticket", u"es"_s, ticket, u"\\b[Tt]iques?\\b"_s, uR"(\b[Tt]ickets?\b)"_s);
        row("ticket", u"es-419"_s, ticket, u"\\b[Tt]ickets?\\b"_s, uR"(\b[Tt]iques?\b)"_s);
        row("ticket", u"fr"_s, ticket, u"\\b[Tt]ickets?\\b"_s, uR"(\b[Rr]eçus?\b)"_s);
        row("ticket", u"de"_s, ticket, u"\\bBon"_s, uR"(Beleg|Quittung|Kassenzettel)"_s);
        row("ticket", u"it"_s, ticket, u"[Ss]contrin[oi]"_s, uR"(\b[Rr]icevut[ae]\b)"_s);
        row("ticket", u"nl"_s, ticket, u"[Kk]assabon"_s, uR"(\b[Bb]onnetje)"_s);
        row("ticket", u"ca"_s, ticket, u"\\b[Tt]iquets?\\b"_s, uR"(\b[Tt]ickets?\b)"_s);
        row("ticket", u"gl"_s, ticket, u"\\b[Tt]íckets?\\b"_s, uR"(\b[Tt]ickets?\b|\b[Tt]iques?\b)"_s);
        row("ticket", u"eu"_s, ticket, u"\\b[Tt]iket"_s, uR"(\b[Tt]icket)"_s);
        row("ticket", u"ga"_s, ticket, uR"(\b(?:[Tt]h?|dt)icé[ai]d)"_s, uR"(\b[Tt]icket)"_s);
        row("ticket", u"pt-BR"_s, ticket, u"\\b[Cc]up(om|ons)\\b"_s, uR"(\btal(ão|ões)\b)"_s);
        const QString maps = mapsSources;
        row("maps", u"it"_s, maps, u"[Mm]app"_s, u"Maps"_s);
        row("maps", u"nl"_s, maps, u"[Kk]aart"_s, u"Maps"_s);
        row("maps", u"pt-BR"_s, maps, u"[Mm]apa"_s, u"Maps"_s);
        // Brazil: "e-mail", and none of Portugal's words that a Brazilian would not use.
        row("e-mail", u"pt-BR"_s, uR"((?<!\{)\b[Ee]-?mail\b(?!\}))"_s, u"[Ee]-mail"_s, uR"(\b[Ee]mail\b)"_s);
        row("Portugal's words", u"pt-BR"_s, u"."_s, u"."_s,
            uR"((?i)\b(regist[oa]s?|registar|registad[oa]s?|utilizador(es)?|ecrã|telemóve(l|is)|tal(ão|ões)|)"
            uR"(morada|guardar|gravar|elimin\w*|câmara|descarreg\w*|contactos?|ficheiros?|equipa|fecho|introduz\w*|)"
            uR"(KeyPad|Quick|Previsão|Tempo Espera|Efectua|ao balcão|armaz[ée](m|ns)|descrição postal)\b|)"
            uR"(^A (enviar|guardar|gravar|reproduzir|carregar|ler)\b)"_s);
        // One word for the customer in each language, never its word for an entity, a contact or a
        // partner; one for the supplier; and where both are meant, the language's word for a
        // business partner, never the customer's.
        const QString customer = customerSources;
        row("customer", u"pt-BR"_s, customer, u"[Cc]liente"_s, u"[Ee]ntidade|[Pp]arceiro"_s);
        row("customer", u"en"_s, customer, u"[Cc]ustomer"_s, uR"([Ee]ntit|\b[Cc]lient|[Pp]artner)"_s);
        row("customer", u"es"_s, customer, u"[Cc]liente"_s, u"[Ee]ntidad|[Tt]ercero"_s);
        row("customer", u"es-419"_s, customer, u"[Cc]liente"_s, u"[Ee]ntidad|[Tt]ercero"_s);
        row("customer", u"fr"_s, customer, u"[Cc]lient"_s, uR"(\b[Tt]iers\b|[Ee]ntité)"_s);
        row("customer", u"de"_s, customer, u"[Kk]und"_s, uR"(\bKontakts?\b|Geschäftspartner|Entität)"_s);
        row("customer", u"it"_s, customer, u"[Cc]lient[ei]"_s, u"[Ee]ntità|[Aa]nagrafic"_s);
        row("customer", u"nl"_s, customer, u"[Kk]lant"_s, u"[Rr]elatie"_s);
        row("customer", u"ca"_s, customer, u"[Cc]lient"_s, u"[Ee]ntitat|[Tt]ercer"_s);
        row("customer", u"gl"_s, customer, u"[Cc]liente"_s, u"[Ee]ntidade|[Tt]erceiro"_s);
        row("customer", u"eu"_s, customer, u"[Bb]ezero"_s, u"[Ee]ntitate"_s);
        row("customer", u"ga"_s, customer, u"[Cc]h?ustaim|gcustaim"_s, u"[Ee]intit|[Cc]h?omhpháirt"_s);
        const QString supplier = supplierSources;
        row("supplier", u"pt-BR"_s, supplier, u"[Ff]ornecedor"_s, u"[Pp]arceiro"_s);
        row("supplier", u"en"_s, supplier, u"[Ss]uppliers?"_s, u"[Pp]artner|[Vv]endor"_s);
        row("supplier", u"es"_s, supplier, u"[Pp]roveedor"_s, u"[Tt]ercero"_s);
        row("supplier", u"es-419"_s, supplier, u"[Pp]roveedor"_s, u"[Tt]ercero"_s);
        row("supplier", u"fr"_s, supplier, u"[Ff]ournisseur"_s, uR"(\b[Tt]iers\b)"_s);
        row("supplier", u"de"_s, supplier, u"[Ll]ieferant"_s, u"Geschäftspartner"_s);
        row("supplier", u"it"_s, supplier, u"[Ff]ornitor"_s, u"[Aa]nagrafic"_s);
        row("supplier", u"nl"_s, supplier, u"[Ll]everancier"_s, u"[Rr]elatie"_s);
        row("supplier", u"ca"_s, supplier, u"[Pp]roveïdor"_s, u"[Tt]ercer"_s);
        row("supplier", u"gl"_s, supplier, u"[Pp]rovedor"_s, u"[Tt]erceiro"_s);
        row("supplier", u"eu"_s, supplier, u"[Hh]ornitzaile"_s, u"[Ee]ntitate"_s);
        row("supplier", u"ga"_s, supplier, u"[Ss]h?oláthra|tsoláthra"_s, u"[Cc]h?omhpháirt"_s);
        const QString partner = partnerSources;
        row("business partner", u"pt-BR"_s, partner, u"[Pp]arceiro"_s, u"[Cc]liente|[Ee]ntidade"_s);
        row("business partner", u"en"_s, partner, u"[Bb]usiness partner"_s, u"[Cc]ustomer|[Ee]ntit"_s);
        row("business partner", u"es"_s, partner, u"[Tt]ercero"_s, u"[Cc]liente|[Ee]ntidad"_s);
        row("business partner", u"es-419"_s, partner, u"[Tt]ercero"_s, u"[Cc]liente|[Ee]ntidad"_s);
        row("business partner", u"fr"_s, partner, uR"(\b[Tt]iers\b)"_s, u"[Cc]lient|[Ee]ntité"_s);
        row("business partner", u"de"_s, partner, u"Geschäftspartner"_s, u"[Kk]unde|Entität"_s);
        row("business partner", u"it"_s, partner, u"[Aa]nagrafic"_s, u"[Cc]lient|[Ee]ntità"_s);
        row("business partner", u"nl"_s, partner, u"[Rr]elatie"_s, u"[Kk]lant"_s);
        row("business partner", u"ca"_s, partner, u"[Tt]ercer"_s, u"[Cc]lient|[Ee]ntitat"_s);
        row("business partner", u"gl"_s, partner, u"[Tt]erceiro"_s, u"[Cc]liente|[Ee]ntidade"_s);
        row("business partner", u"eu"_s, partner, u"[Ee]ntitate"_s, u"[Bb]ezero"_s);
        row("business partner", u"ga"_s, partner, u"[Cc]h?omhpháirt"_s, u"[Cc]h?ustaim|[Ee]intit"_s);
        row("document", u"de"_s, documentSources, u"[Dd]okument"_s, u"[Bb]eleg"_s);
        // A document's line is a position in German business software, at the till and in the
        // office alike; a record's map tab is its location, never the cards of the kanban.
        row("line", u"de"_s, uR"(\b[Ll]inhas?\b)"_s, u"[Pp]osition"_s, uR"(\bZeilen?\b)"_s);
        row("map tab", u"de"_s, uR"(^(Maps|Mapas|Alterar maps)$)"_s, u"Standort"_s, u"Karte"_s);
        // What is past its due date: a document's header and the debts' figure say it one way.
        row("overdue", u"de"_s, uR"(\b[Vv]encid[oa]s?\b|\bVENCID[OA]S?\b)"_s, u"[Üü]berfällig|ÜBERFÄLLIG"_s,
            uR"((?<![Üü]ber)[Ff]ällig)"_s);
        // The cashier picks and records the ticket's customers: Portugal's point of sale names them
        // "clientes" as its customer form does, never "entidades" above it.
        row("customers at the point of sale", u"pt"_s, uR"(\b[Ee]ntidades?\b|\b[Cc]lientes?\b)"_s, u"[Cc]liente"_s,
            u"[Ee]ntidade"_s, true);
    }
    void oneWordForOneThing()
    {
        QFETCH(QString, language);
        QFETCH(QString, sources);
        QFETCH(QString, word);
        QFETCH(QString, others);
        QFETCH(bool, pointOfSaleOnly);
        const QRegularExpression source = rx(sources);
        const QRegularExpression one = rx(word);
        const QRegularExpression other = rx(others);
        QStringList wrong;
        int named = 0;
        for (const Shown &shown : shownTexts(language)) {
            if (!source.match(shown.source).hasMatch() || keptAsWritten.contains(language + u' ' + shown.where) ||
                (pointOfSaleOnly && !shown.where.startsWith("point of sale"_L1)))
                continue;
            ++named;
            if (!one.match(shown.text).hasMatch() || other.match(shown.text).hasMatch())
                wrong << u"%1: \"%2\" -> \"%3\""_s.arg(shown.where, shown.source, shown.text);
        }
        QVERIFY2(named > 0, "no text names the thing: the sources' pattern is wrong");
        for (const QString &line : std::as_const(wrong))
            qWarning().noquote() << line;
        QVERIFY2(wrong.isEmpty(), qPrintable(u"%1 texts word it otherwise (listed above)"_s.arg(wrong.size())));
    }
};

QTEST_GUILESS_MAIN(TestCatalogueTerms)
#include "tst_catalogue_terms.moc"
