/*
 * Checks the words a printed invoice shows in Portuguese and in a second language, chosen by a
 * locale key or by a PosDocumentLanguage. Most slots are fed by a _data table, where an empty key
 * is turned into std::nullopt and so stands for no second language. Labels, totals and payment
 * statuses join both words with a slash, while the document title is replaced by the second
 * language's own. The expected words come from the translation catalogues, so initTestCase has to
 * load them before the first table row runs.
 */
#include "pos/core/invoice/pos_invoice_labels.h"
#include "shipped_assets.h"

#include <QtTest>

using namespace Qt::StringLiterals;

using Getter = QString (PosInvoiceLabels::*)() const;
// Lets a table column carry a member function pointer, so that a row picks the getter and one slot
// can check many labels.
Q_DECLARE_METATYPE(Getter)

class TestPosInvoiceLabels : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once, before the first slot. Test mode keeps QStandardPaths away from the user's real
    // folders.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // Pins the default locale so that the results do not depend on the regional settings of
        // the machine running the test.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal));
        // The paper's second language reads the catalogue's words of its labels' meanings.
        vlLoadShippedTranslations();
    }

    // The rows cover three outcomes: two different words are joined, equal words are printed once,
    // and a language without words leaves the Portuguese alone.
    void getters_data()
    {
        QTest::addColumn<QString>("localeKey"); // empty: no second language
        QTest::addColumn<Getter>("getter");
        QTest::addColumn<QString>("text");

        // Getter(...) gives the streamed value exactly the column's type, which Qt Test compares
        // when the row is filled.
        QTest::newRow("de date") << u"de_DE"_s << Getter(&PosInvoiceLabels::date) << u"Data / Datum"_s;
        // The currency is repeated in both halves, so each half can be read on its own.
        QTest::newRow("de total") << u"de_DE"_s << Getter(&PosInvoiceLabels::total) << u"TOTAL EUR / GESAMT EUR"_s;
        QTest::newRow("de vat") << u"de_DE"_s << Getter(&PosInvoiceLabels::vat) << u"IVA / MwSt."_s;
        QTest::newRow("de change") << u"de_DE"_s << Getter(&PosInvoiceLabels::change) << u"Troco / Rückgeld"_s;
        QTest::newRow("fr taxable") << u"fr_FR"_s << Getter(&PosInvoiceLabels::taxable) << u"Incidência / Base HT"_s;
        QTest::newRow("fr subtotal") << u"fr_FR"_s << Getter(&PosInvoiceLabels::subtotal) << u"Subtotal / Total HT"_s;
        // Spanish has the same word here. Joining Subtotal with Subtotal gives Subtotal, not the
        // word twice.
        QTest::newRow("es subtotal prints once") << u"es_ES"_s << Getter(&PosInvoiceLabels::subtotal) << u"Subtotal"_s;
        QTest::newRow("gl date prints once") << u"gl_ES"_s << Getter(&PosInvoiceLabels::date) << u"Data"_s;
        // The Portuguese text already holds a slash, so a printed label cannot be split at its
        // slashes to get the two languages back.
        QTest::newRow("es items") << u"es_ES"_s << Getter(&PosInvoiceLabels::itemsSection)
                                  << u"ARTIGOS / SERVIÇOS / ARTÍCULOS / SERVICIOS"_s;
        QTest::newRow("pt prints once") << u"pt_PT"_s << Getter(&PosInvoiceLabels::paidAmount) << u"Valor pago"_s;
        QTest::newRow("eu paid") << u"eu_ES"_s << Getter(&PosInvoiceLabels::paidAmount)
                                 << u"Valor pago / Ordaindutako zenbatekoa"_s;
        QTest::newRow("ga customer") << u"ga_IE"_s << Getter(&PosInvoiceLabels::customerSection)
                                     << u"CLIENTE / CUSTAIMÉIR"_s;
        // A region still finds the words of its language: fr_BE, en_US and de_AT are expected to
        // print French, English and German instead of falling back to Portuguese.
        QTest::newRow("fr_BE reads fr_FR")
            << u"fr_BE"_s << Getter(&PosInvoiceLabels::paymentMethod) << u"Forma / Mode de paiement"_s;
        QTest::newRow("en_US reads en_GB")
            << u"en_US"_s << Getter(&PosInvoiceLabels::paymentStatus) << u"Estado / Status"_s;
        QTest::newRow("de_AT reads de_DE")
            << u"de_AT"_s << Getter(&PosInvoiceLabels::taxSummarySection) << u"RESUMO DE IMPOSTOS / STEUERÜBERSICHT"_s;
        // An unknown language is no error for a label: ja_JP prints Taxa without a separator.
        QTest::newRow("unknown language reads pt") << u"ja_JP"_s << Getter(&PosInvoiceLabels::rate) << u"Taxa"_s;
        QTest::newRow("none date") << u""_s << Getter(&PosInvoiceLabels::date) << u"Data"_s;
        QTest::newRow("none total") << u""_s << Getter(&PosInvoiceLabels::total) << u"TOTAL EUR"_s;
        QTest::newRow("none section") << u""_s << Getter(&PosInvoiceLabels::paymentSection) << u"PAGAMENTO"_s;
    }

    void getters()
    {
        QFETCH(QString, localeKey);
        QFETCH(Getter, getter);
        QFETCH(QString, text);
        const auto labels =
            PosInvoiceLabels::forLocaleKey(localeKey.isEmpty() ? std::nullopt : std::optional<QString>(localeKey));
        // The inner parentheses are needed because a call binds tighter than the member pointer
        // operator.
        QCOMPARE((labels.*getter)(), text);
    }

    // The document languages as the invoice preview offers them.
    void documentLanguages_data()
    {
        QTest::addColumn<PosDocumentLanguage>("language");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("status");
        // Without a second language the title is empty, while the total and the status keep their
        // Portuguese words.
        QTest::newRow("none") << PosDocumentLanguage::none << u"TOTAL EUR"_s << u""_s << u"Pagamento parcial"_s;
        QTest::newRow("deDe") << PosDocumentLanguage::deDe << u"TOTAL EUR / GESAMT EUR"_s << u"Coupon"_s
                              << u"Pagamento parcial / Teilweise bezahlt"_s;
        // Joining is decided label by label: the Spanish total equals the Portuguese one and
        // prints once, yet the status of the same object prints both.
        QTest::newRow("esEs") << PosDocumentLanguage::esEs << u"TOTAL EUR"_s << u"Venta"_s
                              << u"Pagamento parcial / Pago parcial"_s;
        QTest::newRow("ptBr") << PosDocumentLanguage::ptBr << u"TOTAL EUR"_s << u"Fatura Simplificada"_s
                              << u"Pagamento parcial"_s;
        // French adds TTC to its total, which makes the halves differ although both begin with
        // TOTAL.
        QTest::newRow("frBe") << PosDocumentLanguage::frBe << u"TOTAL EUR / TOTAL TTC"_s << u"Coupon"_s
                              << u"Pagamento parcial / Paiement partiel"_s;
        QTest::newRow("gaIe") << PosDocumentLanguage::gaIe << u"TOTAL EUR / IOMLÁN EUR"_s
                              << u"Simplified Invoice - Coupon"_s << u"Pagamento parcial / Íoctha go páirteach"_s;
        QTest::newRow("itCh") << PosDocumentLanguage::itCh << u"TOTAL EUR / TOTALE EUR"_s
                              << u"Fattura d'acconto Semplificata"_s << u"Pagamento parcial / Pagamento parziale"_s;
    }

    // Builds the labels from the enumerator instead of a locale key, so this constructor is held
    // to the same words as forLocaleKey.
    void documentLanguages()
    {
        QFETCH(PosDocumentLanguage, language);
        const PosInvoiceLabels labels(language);
        QTEST(labels.total(), "total");
        QTEST(labels.documentTitle(u"FATURA SIMPLIFICADA"_s), "title");
        QTEST(labels.paymentStatusValue(u"Pagamento parcial"_s), "status");
        // Having a second title depends on a language being chosen, not on its words differing:
        // ptBr counts too.
        QCOMPARE(labels.hasSecondDocumentTitle(), language != PosDocumentLanguage::none);
    }

    // invoice() returns the second language's word alone, not a joined pair, and std::nullopt when
    // there is none.
    void invoiceLookup()
    {
        const auto none = PosInvoiceLabels::forLocaleKey(std::nullopt);
        // The key is known to other languages, but with no second language there is nothing to
        // look it up in.
        QCOMPARE(none.invoice(u"invoiceQty"_s), std::nullopt);
        const auto italian = PosInvoiceLabels::forLocaleKey(u"it_CH"_s);
        QCOMPARE(italian.invoice(u"invoiceQty"_s), std::optional<QString>(u"Qtà"_s));
        QCOMPARE(italian.invoice(u"invoiceLaw"_s), std::optional<QString>(u"Legge"_s));
        QCOMPARE(italian.invoice(u"noSuchKey"_s), std::nullopt);
        QCOMPARE(PosInvoiceLabels::forLocaleKey(u"pt_BR"_s).invoice(u"invoiceQty"_s),
                 std::optional<QString>(u"Qtd."_s));
    }

    // The joining rule by itself. A missing or blank second word leaves the first alone, and the
    // comparison ignores case and outer blanks. A differing word is trimmed before it is joined,
    // so " Date " gives Data / Date.
    void dual()
    {
        QCOMPARE(PosInvoiceLabels::dual(u"Data"_s, std::nullopt), u"Data"_s);
        QCOMPARE(PosInvoiceLabels::dual(u"Data"_s, u"   "_s), u"Data"_s);
        QCOMPARE(PosInvoiceLabels::dual(u"Data"_s, u" DATA "_s), u"Data"_s);
        QCOMPARE(PosInvoiceLabels::dual(u"Data"_s, u" Date "_s), u"Data / Date"_s);
    }

    // The thermal total leaves out the currency: German gives TOTAL / GESAMT, where total() gives
    // TOTAL EUR / GESAMT EUR.
    void thermalTotal_data()
    {
        QTest::addColumn<QString>("localeKey");
        QTest::addColumn<QString>("text");
        QTest::newRow("de") << u"de_DE"_s << u"TOTAL / GESAMT"_s;
        // TTC belongs to the French wording and must survive when the currency is left out.
        QTest::newRow("fr keeps TTC") << u"fr_FR"_s << u"TOTAL / TOTAL TTC"_s;
        QTest::newRow("es alone") << u"es_ES"_s << u"TOTAL"_s;
        QTest::newRow("eu") << u"eu_ES"_s << u"TOTAL / GUZTIRA"_s;
        QTest::newRow("none") << u""_s << u"TOTAL"_s;
    }

    void thermalTotal()
    {
        QFETCH(QString, localeKey);
        QFETCH(QString, text);
        const auto labels =
            PosInvoiceLabels::forLocaleKey(localeKey.isEmpty() ? std::nullopt : std::optional<QString>(localeKey));
        QCOMPARE(labels.thermalTotal(), text);
        // Spanish prints TOTAL once and still has a second title, so the two answers must not be
        // derived from each other.
        QCOMPARE(labels.hasSecondDocumentTitle(), !localeKey.isEmpty());
    }

    void paymentStatusValue_data()
    {
        QTest::addColumn<QString>("localeKey");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("de full") << u"de_DE"_s << u"Totalmente pago"_s << u"Totalmente pago / Vollständig bezahlt"_s;
        // The status is recognised whatever its case and outer blanks, but is printed as it came.
        // Its trailing blank and the separator's own leave two blanks before the slash.
        QTest::newRow("fr partial, spaced")
            << u"fr_FR"_s << u" pagamento PARCIAL "_s << u" pagamento PARCIAL  / Paiement partiel"_s;
        QTest::newRow("pt prints once") << u"pt_PT"_s << u"Totalmente pago"_s << u"Totalmente pago"_s;
        // A language whose catalogue lacks the word prints Portuguese alone, as its labels do.
        QTest::newRow("unknown language reads pt") << u"ja_JP"_s << u"Pagamento parcial"_s << u"Pagamento parcial"_s;
        // A status outside the known ones has no translation and passes through, even with German
        // chosen.
        QTest::newRow("other status unchanged") << u"de_DE"_s << u"Pendente"_s << u"Pendente"_s;
        QTest::newRow("none unchanged") << u""_s << u"Totalmente pago"_s << u"Totalmente pago"_s;
    }

    void paymentStatusValue()
    {
        QFETCH(QString, localeKey);
        QFETCH(QString, status);
        QFETCH(QString, text);
        const auto labels =
            PosInvoiceLabels::forLocaleKey(localeKey.isEmpty() ? std::nullopt : std::optional<QString>(localeKey));
        QCOMPARE(labels.paymentStatusValue(status), text);
    }

    // The title is a replacement, not a pair: the Portuguese title given in does not appear beside
    // the new one.
    void documentTitle_data()
    {
        QTest::addColumn<QString>("localeKey");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        // Brazilian Portuguese changes no more than the capitals, which still counts as its own
        // title.
        QTest::newRow("pt_BR") << u"pt_BR"_s << u"FATURA SIMPLIFICADA"_s << u"Fatura Simplificada"_s;
        QTest::newRow("es") << u"es_ES"_s << u" fatura simplificada "_s << u"Venta"_s;
        QTest::newRow("ca") << u"ca_ES"_s << u"FATURA SIMPLIFICADA"_s << u"Factura simplificada"_s;
        QTest::newRow("eu") << u"eu_ES"_s << u"FATURA SIMPLIFICADA"_s << u"Faktura sinplifikatua"_s;
        QTest::newRow("ga") << u"ga_IE"_s << u"FATURA SIMPLIFICADA"_s << u"Simplified Invoice - Coupon"_s;
        QTest::newRow("en_US") << u"en_US"_s << u"FATURA SIMPLIFICADA"_s << u"Simplified Invoice - Coupon"_s;
        QTest::newRow("nl_BE") << u"nl_BE"_s << u"FATURA SIMPLIFICADA"_s << u"Coupon"_s;
        QTest::newRow("it_CH") << u"it_CH"_s << u"FATURA SIMPLIFICADA"_s << u"Fattura d'acconto Semplificata"_s;
        // Titles other than the simplified invoice come back as given.
        QTest::newRow("other title") << u"de_DE"_s << u"TALAO DE ENTREGA"_s << u"TALAO DE ENTREGA"_s;
        // With no second language even the known title gives an empty text, not the Portuguese one
        // back.
        QTest::newRow("none") << u""_s << u"FATURA SIMPLIFICADA"_s << u""_s;
    }

    void documentTitle()
    {
        QFETCH(QString, localeKey);
        QFETCH(QString, title);
        QFETCH(QString, text);
        const auto labels =
            PosInvoiceLabels::forLocaleKey(localeKey.isEmpty() ? std::nullopt : std::optional<QString>(localeKey));
        QCOMPARE(labels.documentTitle(title), text);
    }
};

// Runs on QCoreApplication, so no display is needed. The moc output is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestPosInvoiceLabels)
#include "tst_pos_invoice_labels.moc"
