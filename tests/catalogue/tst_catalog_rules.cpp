// The article's rules without a screen: the typed-number reader, the field and stock limits,
// the keystroke limits, what one section's save sends and when saveVlCatalog refuses or
// accepts a reply.
#include "test_helpers.h"

#include "catalogue/catalog_price_editor.h"
#include "catalogue/catalog_validation.h"
#include "catalogue/vl_catalog_save.h"
#include "foundation/service/velmora_exception.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Reads the list two by two as key, value: {"Margem", "10"} gives one field. The bound i + 1 <
// size makes an empty list give an empty map, and leaves out a last key that has no value instead
// of reading past the end.
VelmoraFields fieldsOf(const QStringList &pairs)
{
    VelmoraFields fields;
    for (qsizetype i = 0; i + 1 < pairs.size(); i += 2)
        fields.insert(pairs.at(i), pairs.at(i + 1));
    return fields;
}

// The way back from fieldsOf. Fields come out in the order the map walks them, so comparing the
// result with a list checks the order of the fields as well as their names and values, and an
// extra field fails the comparison too.
QStringList pairsOf(const VelmoraFields &fields)
{
    QStringList out;
    for (const auto &[key, value] : fields)
        out << key << value;
    return out;
}

// The one text that every row of refusals() expects, whatever the reason for the refusal.
// confirmation() looks at the exception's code only.
const QString kNotConfirmed = u"Não foi possível confirmar a operação. Atualize a lista antes de repetir."_s;

} // namespace

// Qt Test runs a test once for each row its _data twin adds, matched by name. There is no init or
// cleanup here: each test builds its own values, so a row can be run alone or moved without
// touching the others.
class TestCatalogRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The expected value is a fraction in lowest terms, so nothing is lost to rounding: "1.234,56"
    // is 123456/100, which divided by 4 on both sides gives 30864/25.
    void number_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("exact"); // numerator/denominator, empty: no number
        QTest::newRow("thousands point, decimal comma") << u"1.234,56"_s << u"30864/25"_s;
        QTest::newRow("spaces as thousands") << u" 1 000 "_s << u"1000"_s;
        QTest::newRow("decimal comma") << u"12,5"_s << u"25/2"_s;
        QTest::newRow("decimal point") << u"+7.25"_s << u"29/4"_s;
        QTest::newRow("negative") << u"-3"_s << u"-3"_s;
        // Blank text is a number, zero, and not a failure. That is why its expected text is "0"
        // and the empty text stays free to mean that nothing could be read.
        QTest::newRow("empty is zero") << u"  "_s << u"0"_s;
        // A point groups thousands only when a comma marks the decimals, as in "1.234,56". Without
        // a comma it is the decimal mark, as in "+7.25", and there can be only one.
        QTest::newRow("two points, no comma") << u"1.234.567"_s << QString();
        QTest::newRow("comma without integer part") << u",5"_s << QString();
        QTest::newRow("ends in its mark") << u"12,"_s << QString();
        QTest::newRow("letters") << u"12a"_s << QString();
        // These characters are digits to Unicode, so a reader built on a general digit test would
        // take them. Only 0 to 9 may count.
        QTest::newRow("a digit of another script") << u"١٢"_s << QString();
    }
    void number()
    {
        QFETCH(QString, text);
        QFETCH(QString, exact);
        const auto read = catalogNumber(text);
        // Checked before the value, so that text which should be refused fails here, and the guard
        // below keeps an empty result from being dereferenced.
        QCOMPARE(read.has_value(), !exact.isEmpty());
        if (read)
            QCOMPARE(QString::fromStdString(read->get_str()), exact);
    }

    // The create flag changes the outcome in one pair of rows only: a sale price of "10,505" is
    // refused on a new article and accepted on an existing one. The price range holds in both
    // cases.
    void fieldError_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("message"); // empty: none
        const QString negative = u"Este valor não pode ser negativo."_s;
        const QString twoDecimals = u"Indique no máximo duas casas decimais."_s;
        const QString noNumber = u"Indique um valor numérico válido."_s;
        QTest::newRow("stock may be negative") << u"Existencias"_s << u"-5,5"_s << false << QString();
        QTest::newRow("a stock limit may not") << u"Stock_Minimo"_s << u"-1"_s << false << negative;
        // 12,5 lies between 0 and 9999, yet it gets the range text: points must be whole, and a
        // fraction is reported with the same message. A negative value gets the negative text
        // instead, as the next row shows.
        QTest::newRow("points with a fraction") << u"Pontos"_s << u"12,5"_s << false << u"0 ≤ x ≤ 9999"_s;
        QTest::newRow("points negative") << u"Pontos"_s << u"-3"_s << false << negative;
        QTest::newRow("points above 9999") << u"Pontos"_s << u"10000"_s << false << u"0 ≤ x ≤ 9999"_s;
        QTest::newRow("new price, three decimals") << u"Preco_Venda"_s << u"10,505"_s << true << twoDecimals;
        QTest::newRow("existing price, three decimals") << u"Preco_Venda"_s << u"10,505"_s << false << QString();
        QTest::newRow("price above the range")
            << u"Preco_Venda"_s << u"1000000"_s << false << u"O preço de venda deve estar entre 0 e 999999,99."_s;
        // The limit itself is allowed. It also has exactly two decimals, so it passes the stricter
        // check of a new article.
        QTest::newRow("price at the top") << u"Preco_Venda"_s << u"999999,99"_s << true << QString();
        QTest::newRow("withholding above 50")
            << u"Retencao_Fonte"_s << u"50,01"_s << false << u"A retenção na fonte deve estar entre 0 e 50%."_s;
        QTest::newRow("entry factor above 999") << u"Factor_Entrada"_s << u"999,5"_s << false << u"0 ≤ x ≤ 999"_s;
        QTest::newRow("exit factor above 9999")
            << u"Factor_Saida"_s << u"10000"_s << false << u"O valor deve estar entre 0 e 9999."_s;
        // Not all keys treat a negative alike: here it is reported with the range text, while
        // stock limits, points and margin have a text of their own for it.
        QTest::newRow("exit box negative")
            << u"Caixa_Saida"_s << u"-1"_s << false << u"O valor deve estar entre 0 e 9999."_s;
        QTest::newRow("margin negative") << u"Margem"_s << u"-1"_s << false << negative;
        QTest::newRow("margin too high") << u"Margem"_s << u"1000"_s << false << u"A margem máxima é 999,99%."_s;
        // The value is well inside the margin's range, so only the count of decimals can cause
        // this message. Unlike the sale price, the margin is held to two decimals on an existing
        // article too.
        QTest::newRow("margin three decimals") << u"Margem"_s << u"12,345"_s << false << twoDecimals;
        QTest::newRow("discount above 90")
            << u"Desconto_Maximo"_s << u"90,5"_s << false << u"O desconto máximo é 90%."_s;
        QTest::newRow("discount at 90") << u"Desconto_Maximo"_s << u"90,00"_s << false << QString();
        // Unfinished numbers are refused here although keystroke() lets them be typed: "12," has
        // to be possible on the way to "12,5", but may not be saved.
        QTest::newRow("mark without decimals") << u"Tara"_s << u"12,"_s << false << noNumber;
        QTest::newRow("decimals without integer part") << u"Volume"_s << u",5"_s << false << noNumber;
        QTest::newRow("empty reads zero") << u"Peso_Bruto"_s << QString() << false << QString();
        QTest::newRow("text field has no rule") << u"Descricao"_s << u"abc"_s << false << QString();
    }
    void fieldError()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, create);
        QFETCH(QString, message);
        QCOMPARE(catalogFieldError(key, value, create).value_or(QString()), message);
    }

    // The rule is minimum ≤ reorder < maximum. 1 1 2 passes, since 1 ≤ 1 and 1 < 2; 1 2 2 fails on
    // 2 < 2; 2 1 5 fails on 2 ≤ 1.
    void stock_data()
    {
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<QString>("reorder");
        QTest::addColumn<QString>("maximum");
        QTest::addColumn<QString>("message");
        const QString invalid =
            u"Limites de stock inválidos: Mínimo ≤ Ponto de Encomenda < Máximo. Pode deixar os três em zero."_s;
        // Three zeros would break the rule, as 0 < 0 is false, so they are an exception of their
        // own. It goes by value, which is why "0,000" counts, and three empty texts read as zeros
        // too.
        QTest::newRow("all zero") << u"0,000"_s << u"0"_s << u"0"_s << QString();
        QTest::newRow("all empty") << QString() << QString() << QString() << QString();
        QTest::newRow("1 1 2") << u"1"_s << u"1"_s << u"2"_s << QString();
        QTest::newRow("1 2 2") << u"1"_s << u"2"_s << u"2"_s << invalid;
        QTest::newRow("2 1 5") << u"2"_s << u"1"_s << u"5"_s << invalid;
        // Text that is no number is reported as such, before the three limits are compared.
        QTest::newRow("no number") << u"x"_s << u"1"_s << u"2"_s << u"Indique um valor numérico válido."_s;
    }
    void stock()
    {
        QFETCH(QString, minimum);
        QFETCH(QString, reorder);
        QFETCH(QString, maximum);
        QFETCH(QString, message);
        // The three limits go in together because the rule spans them; catalogFieldError sees one
        // key at a time and cannot check it.
        const VelmoraFields values =
            fieldsOf({u"Stock_Minimo"_s, minimum, u"Ponto_Encomenda"_s, reorder, u"Stock_Maximo"_s, maximum});
        QCOMPARE(catalogStockError(values).value_or(QString()), message);
    }

    // The two flags after the values are create and service. The values hold several errors at
    // once, so each call shows which check speaks first and which ones the flags switch off.
    void saveError()
    {
        // A service skips the Extended numbers and the stock rule but not the sale price.
        const VelmoraFields values = fieldsOf(
            {u"Descricao"_s, u"Café"_s, u"Margem"_s, u"-1"_s, u"Stock_Minimo"_s, u"3"_s, u"Preco_Venda"_s, u"0,805"_s});
        // Two rules are broken here: the margin is -1, and a minimum of 3 stands without a reorder
        // point or maximum. The field's own error comes before the stock rule.
        QCOMPARE(catalogSaveError(values, false, false).value_or(QString()), u"Este valor não pode ser negativo."_s);
        // With the service flag the margin and stock errors no longer count, and 0,805 passes
        // because this is not a create.
        QCOMPARE(catalogSaveError(values, false, true), std::nullopt);
        // The same values as a create: now the third decimal of 0,805 is refused, for a service as
        // well.
        QCOMPARE(catalogSaveError(values, true, true).value_or(QString()), u"Indique no máximo duas casas decimais."_s);
        // Works on a copy with the margin put right, so that the stock rule is the only error left
        // to report. The start of the text is enough here, as stock() compares it whole.
        VelmoraFields stock = values;
        stock.insert(u"Margem"_s, u"10"_s);
        QVERIFY(catalogSaveError(stock, false, false).value_or(QString()).startsWith(u"Limites de stock"_s));
    }

    // These limits act while the user is still typing, so they must let through texts that are
    // only on the way to a valid number. They count digits and decimals and may be looser than the
    // check made on saving.
    void keystroke_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("new price: six digits") << u"Preco_Venda"_s << true << u"123456,78"_s << true;
        QTest::newRow("new price: a seventh digit") << u"Preco_Venda"_s << true << u"1234567"_s << false;
        QTest::newRow("new price: a third decimal") << u"Preco_Venda"_s << true << u"1,234"_s << false;
        // An existing price may have fifteen digits and four decimals, against six and two for a
        // new one, so that a longer stored value can still be edited in its field.
        QTest::newRow("existing price: fifteen and four")
            << u"Preco_Venda"_s << false << u"123456789012345.1234"_s << true;
        QTest::newRow("entry factor: a fourth digit") << u"Factor_Entrada"_s << false << u"1000"_s << false;
        QTest::newRow("entry factor: 999,5") << u"Factor_Entrada"_s << false << u"999,5"_s << false;
        QTest::newRow("entry factor: 999") << u"Factor_Entrada"_s << false << u"999"_s << true;
        QTest::newRow("exit factor: 9999") << u"Factor_Saida"_s << false << u"9999"_s << true;
        QTest::newRow("exit factor: above 9999") << u"Factor_Saida"_s << false << u"9999,5"_s << false;
        // For the tare the sign itself is refused as it is typed. Margin and points take it, and a
        // negative value there is left to catalogFieldError, which answers with a message.
        QTest::newRow("tare: no sign") << u"Tara"_s << false << u"-"_s << false;
        QTest::newRow("margin: a sign") << u"Margem"_s << false << u"-1"_s << true;
        QTest::newRow("points: a sign") << u"Pontos"_s << false << u"-"_s << true;
        QTest::newRow("points: no decimals") << u"Pontos"_s << false << u"1,5"_s << false;
        QTest::newRow("density: two digits, six decimals") << u"Densidade"_s << false << u"12.123456"_s << true;
        QTest::newRow("density: a third digit") << u"Densidade"_s << false << u"123"_s << false;
        QTest::newRow("mark without digits after") << u"Peso_Bruto"_s << false << u"12,"_s << true;
        QTest::newRow("comma first") << u"Peso_Bruto"_s << false << u",5"_s << true;
        QTest::newRow("a letter") << u"Altura"_s << false << u"1a"_s << false;
    }
    void keystroke()
    {
        QFETCH(QString, key);
        QFETCH(bool, isNew);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        const auto limits = catalogNumericSpec(key, isNew);
        // The check leaves the test when there are no limits for the key, so the dereference in
        // the next line is valid.
        QVERIFY(limits);
        // The function returns the text the field should hold: the typed one when it fits,
        // otherwise the text from before, here "7". No row types "7", so the two outcomes cannot
        // be confused.
        QCOMPARE(catalogKeystroke(key, *limits, u"7"_s, typed), accepted ? typed : u"7"_s);
        // A text key has no numeric limits at all, and callers must expect the empty result.
        QVERIFY(!catalogNumericSpec(u"Descricao"_s, false));
    }

    // Numeric keys are compared by value and the others by text. The pair "1,50" and "1.5" appears
    // under both kinds: the same for the sale price, different for the description.
    void sameValue_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("saved"); // "<absent>" for none
        QTest::addColumn<bool>("same");
        QTest::newRow("1,50 and 1.5") << u"Preco_Venda"_s << u"1,50"_s << u"1.5"_s << true;
        QTest::newRow("10 and 10,00") << u"Margem"_s << u"10"_s << u"10,00"_s << true;
        QTest::newRow("order by value") << u"Ordem"_s << u"07"_s << u"7"_s << true;
        QTest::newRow("a text key compares text") << u"Descricao"_s << u"1,50"_s << u"1.5"_s << false;
        // Although blank text reads as zero elsewhere, a cleared field is not the same as a saved
        // "0". Taking them as equal would lose the user's clearing of the field.
        QTest::newRow("cleared") << u"Preco_Venda"_s << QString() << u"0"_s << false;
        QTest::newRow("absent") << u"Preco_Venda"_s << u"1"_s << u"<absent>"_s << false;
        QTest::newRow("same text") << u"EAN"_s << u"560"_s << u"560"_s << true;
    }
    void sameValue()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, saved);
        QFETCH(bool, same);
        // A marker is needed because an empty text in the table would be a saved value that is
        // blank, which is something other than having no saved value.
        const std::optional<QString> last = saved == u"<absent>"_s ? std::nullopt : std::optional(saved);
        QCOMPARE(catalogSameValue(key, value, last), same);
    }

    // Checks which fields of the form belong in one section's save. The reference is in none of
    // the results, even on a create, because saveVlCatalog adds it itself, as confirmation()
    // shows.
    void sectionChanges()
    {
        const VelmoraFields saved =
            fieldsOf({u"Referencia"_s, u"CAFE"_s, u"Descricao"_s, u"Café"_s, u"Preco_Venda"_s, u"0.8"_s,
                      u"Fabricante"_s, u"Delta"_s, u"Margem"_s, u"10"_s, u"Observacoes"_s, u"Quente"_s});
        // "0,80" against "0.8" and "10,00" against "10" are the same by value, so neither price
        // nor margin counts as changed. The note is cleared, and Extenso has no saved value to
        // compare with.
        const VelmoraFields values = fieldsOf({u"Referencia"_s, u"CAFE"_s, u"Descricao"_s, u"Café curto"_s,
                                               u"Preco_Venda"_s, u"0,80"_s, u"Fabricante"_s, u"Nicola"_s, u"Margem"_s,
                                               u"10,00"_s, u"Observacoes"_s, QString(), u"Extenso"_s, u"1"_s});
        // A cleared field is sent with an empty value; leaving it out would keep the old note on
        // the server. The changed manufacturer is absent because it belongs to the other section.
        QCOMPARE(pairsOf(catalogSectionChanges(values, saved, u"Base"_s)),
                 (QStringList{u"Descricao"_s, u"Café curto"_s, u"Observacoes"_s, QString()}));
        QCOMPARE(pairsOf(catalogSectionChanges(values, saved, u"Extended"_s)),
                 (QStringList{u"Fabricante"_s, u"Nicola"_s}));
        // On a create the saved values are not used to leave fields out: the price goes although
        // it equals the saved one. Empty fields are dropped instead, as there is no old value to
        // clear.
        QCOMPARE(pairsOf(catalogSectionChanges(values, saved, u"Base"_s, true)),
                 (QStringList{u"Descricao"_s, u"Café curto"_s, u"Preco_Venda"_s, u"0,80"_s}));
        // Pins the size of the Extended list. Adding or removing a key changes what both sections
        // send, so this number has to be changed along with it.
        QCOMPARE(catalogExtendedKeys().size(), 40);
    }

    // Each row breaks one condition and keeps the values the others need, so that a refusal can be
    // traced to it. Stamps and codes made only of spaces count as missing.
    void refusals_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("section");
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("dataStamp");
        QTest::addColumn<QString>("extendedCode");
        QTest::addColumn<QString>("extendedStamp");
        QTest::addColumn<bool>("service");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("blank code") << u"  "_s << u"Base"_s << false << u"S1"_s << QString() << QString() << false
                                    << QStringList();
        QTest::newRow("unknown section") << u"CAFE"_s << u"Outra"_s << false << u"S1"_s << u"X"_s << u"E1"_s << false
                                         << QStringList();
        QTest::newRow("create of Extended")
            << u"CAFE"_s << u"Extended"_s << true << QString() << u"X"_s << u"E1"_s << false << QStringList();
        QTest::newRow("Base edit without stamp")
            << u"CAFE"_s << u"Base"_s << false << u" "_s << QString() << QString() << false << QStringList();
        QTest::newRow("Extended of a service")
            << u"CAFE"_s << u"Extended"_s << false << u"S1"_s << u"X"_s << u"E1"_s << true << QStringList();
        QTest::newRow("Extended without code")
            << u"CAFE"_s << u"Extended"_s << false << u"S1"_s << QString() << u"E1"_s << false << QStringList();
        QTest::newRow("Extended without stamp")
            << u"CAFE"_s << u"Extended"_s << false << u"S1"_s << u"X"_s << QString() << false << QStringList();
        // A field of the wrong section makes the whole save fail; it is not dropped silently. The
        // next row tests the same in the other direction.
        QTest::newRow("Extended field in Base") << u"CAFE"_s << u"Base"_s << false << u"S1"_s << QString() << QString()
                                                << false << QStringList{u"Fabricante"_s, u"Nicola"_s};
        QTest::newRow("Base field in Extended") << u"CAFE"_s << u"Extended"_s << false << u"S1"_s << u"X"_s << u"E1"_s
                                                << false << QStringList{u"Descricao"_s, u"Café"_s};
    }
    void refusals()
    {
        QFETCH(QString, reference);
        QFETCH(QString, section);
        QFETCH(bool, create);
        QFETCH(QString, dataStamp);
        QFETCH(QString, extendedCode);
        QFETCH(QString, extendedStamp);
        QFETCH(bool, service);
        QFETCH(QStringList, fields);
        bool sent = false;
        // Records whether the save got as far as sending. The captures live in the lambda and not
        // in the coroutine's frame, so the write object has to stay alive until the task has
        // ended.
        VlCatalogWrite write = [&sent](VelmoraFields) -> QCoro::Task<VlRows> {
            sent = true;
            co_return VlRows{};
        };
        // Filled by position, and the order is not that of the table: the reference comes after
        // the stamps. Several neighbours are plain texts, so swapping two of them would still
        // compile and test the wrong condition.
        VlCatalogSaveRequest request{fieldsOf(fields), create,    dataStamp, extendedCode,
                                     extendedStamp,    reference, section,   service};
        try {
            vlRun(saveVlCatalog(request, write));
            QFAIL("the save was accepted");
        } catch (const VelmoraException &e) {
            QCOMPARE(e.code(), u"SERVICE_ERROR"_s);
            QCOMPARE(e.message(), kNotConfirmed);
        }
        // The exception alone does not prove this, since a reply that fails confirmation raises
        // the same code after the write was sent. A refusal has to happen before anything leaves.
        QVERIFY(!sent);
    }

    // A reply confirms the save only when Saved is "1", the reference and section are the ones
    // sent and the new stamp is not blank. The refused Base rows each change one of these four.
    void confirmation_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QStringList>("reply");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("Base confirmed") << u"Base"_s << QStringList{u"Saved"_s,   u"1"_s,    u"Referencia"_s, u"CAFE"_s,
                                                                    u"Section"_s, u"Base"_s, u"Data"_s,       u"S2"_s}
                                        << true;
        QTest::newRow("another reference")
            << u"Base"_s
            << QStringList{u"Saved"_s, u"1"_s, u"Referencia"_s, u"CHA"_s, u"Section"_s, u"Base"_s, u"Data"_s, u"S2"_s}
            << false;
        QTest::newRow("another section") << u"Base"_s
                                         << QStringList{u"Saved"_s,   u"1"_s,        u"Referencia"_s, u"CAFE"_s,
                                                        u"Section"_s, u"Extended"_s, u"Data"_s,       u"S2"_s}
                                         << false;
        QTest::newRow("blank stamp") << u"Base"_s << QStringList{u"Saved"_s,   u"1"_s,    u"Referencia"_s, u"CAFE"_s,
                                                                 u"Section"_s, u"Base"_s, u"Data"_s,       u" "_s}
                                     << false;
        // The reply is right for the section and carries the stamp in Data, which is enough for
        // Base. For Extended that stamp alone does not confirm the save.
        QTest::newRow("Extended needs its own stamp")
            << u"Extended"_s << QStringList{u"Saved"_s,   u"1"_s,        u"Referencia"_s, u"CAFE"_s,
                                            u"Section"_s, u"Extended"_s, u"Data"_s,       u"S2"_s}
            << false;
        QTest::newRow("not saved") << u"Base"_s << QStringList{u"Saved"_s,   u"0"_s,    u"Referencia"_s, u"CAFE"_s,
                                                               u"Section"_s, u"Base"_s, u"Data"_s,       u"S2"_s}
                                   << false;
    }
    void confirmation()
    {
        QFETCH(QString, section);
        QFETCH(QStringList, reply);
        QFETCH(bool, confirmed);
        VelmoraFields sent;
        // Keeps the fields that were sent and answers with the row's reply. As it fills sent
        // before replying, the comparison at the end also holds for the rows whose reply is
        // refused.
        VlCatalogWrite write = [&sent, reply](VelmoraFields fields) -> QCoro::Task<VlRows> {
            sent = fields;
            co_return VlRows{fieldsOf(reply)};
        };
        const bool extended = section == u"Extended"_s;
        // The reference is given with spaces around it, while the expected fields and the replies
        // hold plain "CAFE": it is trimmed before it is sent and before it is compared.
        VlCatalogSaveRequest request{fieldsOf({extended ? u"Fabricante"_s : u"Descricao"_s, u"x"_s}),
                                     false,
                                     u"S1"_s,
                                     u"X"_s,
                                     u"E1"_s,
                                     u" CAFE "_s,
                                     section,
                                     false};
        // Stays empty when nothing is thrown, so one comparison after the try block covers both
        // outcomes. An accepted save returns the server's row as it came.
        QString code;
        try {
            QCOMPARE(vlRun(saveVlCatalog(request, write)), fieldsOf(reply));
        } catch (const VelmoraException &e) {
            code = e.code();
        }
        QCOMPARE(code, confirmed ? QString() : u"SERVICE_ERROR"_s);
        // The section's own fields come first, followed by those the save adds. Create is sent as
        // "0" for an edit, and both stamps go with either section, so a Base save also carries E1.
        QStringList expected{extended ? u"Fabricante"_s : u"Descricao"_s,
                             u"x"_s,
                             u"Referencia"_s,
                             u"CAFE"_s,
                             u"Section"_s,
                             section,
                             u"Create"_s,
                             u"0"_s,
                             u"Data"_s,
                             u"S1"_s,
                             u"Data_Extenso"_s,
                             u"E1"_s};
        // The code of the extended record is sent only with its own section, even though the
        // request holds "X" in both cases. Its place before Extenso matters, as the comparison
        // goes by order.
        if (extended)
            expected << u"Extenso_Codigo"_s << u"X"_s;
        expected << u"Extenso"_s << u"1"_s;
        QCOMPARE(pairsOf(sent), expected);
    }

    // ---------------------------------------------------------------- price rules dialog

    // A new rule opens as Q; switching the type takes that type's values and clears the rest.
    void priceTypeDefaults()
    {
        // No rule to change and no other rules in the article: the editor starts as a new one,
        // with the values of its first type.
        CatalogPriceEditorState editor(std::nullopt, {});
        QCOMPARE(editor.type(), u"Q"_s);
        QCOMPARE((QStringList{editor.text(u"Inicio"_s), editor.text(u"Fim"_s), editor.text(u"Preco_Venda"_s),
                              editor.text(u"Desconto"_s)}),
                 (QStringList{u"1"_s, u"50"_s, u"0"_s, u"0"_s}));
        // A date and a day are set first so that the switch has something to clear; without them
        // the empty results checked below would prove nothing.
        editor.setText(u"Data_Inicio"_s, u"2026-01-01"_s);
        editor.setDay(u"3"_s, true);
        editor.applyType(u"S"_s);
        QCOMPARE((QStringList{editor.text(u"Inicio"_s), editor.text(u"Fim"_s), editor.text(u"Preco_Venda"_s),
                              editor.text(u"Desconto"_s), editor.text(u"Data_Inicio"_s)}),
                 (QStringList{u"n/a"_s, u"n/a"_s, u"0"_s, u"30"_s, QString()}));
        QVERIFY(editor.days().isEmpty());
        // Compares the codes as a list, so the order of the types is fixed as well as their
        // number.
        QStringList codes;
        for (const CatalogPriceType &t : catalogPriceTypes())
            codes << t.code;
        QCOMPARE(codes, (QStringList{u"C"_s, u"Q"_s, u"B"_s, u"P"_s, u"H"_s, u"S"_s}));

        // An existing rule keeps its values; switching its type changes nothing else.
        CatalogPriceEditorState existing(
            fieldsOf({u"Tipo"_s, u"H"_s, u"Inicio"_s, u"16:00"_s, u"Dia"_s, u"5; 1,9, 3"_s}), {});
        // The stored text may mix semicolons, commas and spaces. 9 is no day of the week and is
        // dropped. The days are a set, so their order in the text does not matter.
        QCOMPARE(existing.days(), (QSet<QString>{u"1"_s, u"3"_s, u"5"_s}));
        existing.applyType(u"Q"_s);
        QCOMPARE(existing.text(u"Inicio"_s), u"16:00"_s);
    }

    // The checks in their order, and the map a valid rule closes with.
    void priceRules_data()
    {
        QTest::addColumn<QStringList>("rule");  // the rule changed; empty for a new one
        QTest::addColumn<QString>("type");      // applied to a new rule
        QTest::addColumn<QStringList>("edits"); // field, text
        QTest::addColumn<QStringList>("rows");  // Tipo, Inicio of the article's rules
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("result");
        const QStringList none;
        // Eighteen characters is the longest start accepted. One more gives the same message as a
        // start that is not filled in.
        const QString inicio18(18, u'1');
        QTest::newRow("19 characters") << none << u"C"_s << QStringList{u"Inicio"_s, QString(19, u'1')} << none
                                       << u"Indique Início e Fim."_s << none;
        QTest::newRow("18 characters") << none << u"C"_s << QStringList{u"Inicio"_s, inicio18} << none << QString()
                                       << QStringList{u"Tipo"_s,     u"C"_s,    u"Inicio"_s,      inicio18,
                                                      u"Fim"_s,      u"0"_s,    u"Preco_Venda"_s, u"0"_s,
                                                      u"Desconto"_s, u"0"_s,    u"Data_Inicio"_s, QString(),
                                                      u"Data_Fim"_s, QString(), u"Dia"_s,         QString()};
        QTest::newRow("Q not whole") << none << u"Q"_s << QStringList{u"Fim"_s, u"5.5"_s} << none
                                     << u"Início e Fim devem ser quantidades inteiras."_s << none;
        // Dates, price and discount for a happy hour, with no day among them. The rows with bad
        // hours therefore lack days too and still report the hours, which shows that the hours are
        // checked first.
        const QStringList happy{u"Data_Inicio"_s, u"2026-06-01"_s, u"Data_Fim"_s, u"2026-06-30"_s,
                                u"Preco_Venda"_s, u"2,5"_s,        u"Desconto"_s, u"10"_s};
        QTest::newRow("H 24:00") << none << u"H"_s << (QStringList{u"Inicio"_s, u"24:00"_s} + happy) << none
                                 << u"Indique horas válidas em HH:MM."_s << none;
        // The hour needs two digits: "9:30" is refused where "09:30" passes further down.
        QTest::newRow("H 9:30") << none << u"H"_s << (QStringList{u"Inicio"_s, u"9:30"_s} + happy) << none
                                << u"Indique horas válidas em HH:MM."_s << none;
        QTest::newRow("H without days") << none << u"H"_s << (QStringList{u"Inicio"_s, u"09:30"_s} + happy) << none
                                        << u"Indique pelo menos um dia da semana."_s << none;
        // The days are set as 5 and then 1 but sent as "1,5", in ascending order. The price goes
        // out with a decimal point, and the typed discount of 10 is sent as 0, since this type
        // works by price.
        QTest::newRow("H 09:30 with days")
            << none << u"H"_s << (QStringList{u"Inicio"_s, u"09:30"_s, u"day"_s, u"5"_s, u"day"_s, u"1"_s} + happy)
            << none << QString() << QStringList{u"Tipo"_s,     u"H"_s,          u"Inicio"_s,      u"09:30"_s,
                                                u"Fim"_s,      u"18:00"_s,      u"Preco_Venda"_s, u"2.5"_s,
                                                u"Desconto"_s, u"0"_s,          u"Data_Inicio"_s, u"2026-06-01"_s,
                                                u"Data_Fim"_s, u"2026-06-30"_s, u"Dia"_s,         u"1,5"_s};
        QTest::newRow("H without dates") << none << u"H"_s << QStringList{u"day"_s, u"2"_s} << none
                                         << u"Indique Data início e Data fim em AAAA-MM-DD."_s << none;
        const QString priceError = u"O preço de venda deve estar entre 0 e 999999,99."_s;
        // 1234,5 would be within the range, so it is the form that is refused: unlike
        // catalogNumber, this editor takes no thousands mark.
        QTest::newRow("price 1.234,5") << none << u"Q"_s << QStringList{u"Preco_Venda"_s, u"1.234,5"_s} << none
                                       << priceError << none;
        QTest::newRow("price three decimals")
            << none << u"Q"_s << QStringList{u"Preco_Venda"_s, u"1.505"_s} << none << priceError << none;
        QTest::newRow("price above the limit")
            << none << u"Q"_s << QStringList{u"Preco_Venda"_s, u"1000000"_s} << none << priceError << none;
        // Seventeen digits times a hundred leave a 64-bit integer: read exactly, then out of range.
        QTest::newRow("price of seventeen nines")
            << none << u"Q"_s << QStringList{u"Preco_Venda"_s, u"99999999999999999,99"_s} << none << priceError << none;
        // The same on the negative side: a hundred times this value is about -1e19, below the
        // 64-bit minimum of about -9.2e18.
        QTest::newRow("price of minus seventeen nines")
            << none << u"Q"_s << QStringList{u"Preco_Venda"_s, u"-99999999999999999"_s} << none << priceError << none;
        // Nothing is edited here, yet saving is refused: a stored price gets no exemption in this
        // dialog, whereas catalogFieldError lets an existing article keep three decimals.
        QTest::newRow("existing rule with three decimals saved unchanged")
            << QStringList{u"Tipo"_s, u"Q"_s, u"Inicio"_s, u"1"_s, u"Fim"_s, u"5"_s, u"Preco_Venda"_s, u"2.125"_s}
            << QString() << none << none << priceError << none;
        const QString discountError = u"O desconto deve estar entre 0 e 100."_s;
        QTest::newRow("discount 100.01") << none << u"Q"_s << QStringList{u"Desconto"_s, u"100.01"_s} << none
                                         << discountError << none;
        QTest::newRow("discount 101") << none << u"Q"_s << QStringList{u"Desconto"_s, u"101"_s} << none << discountError
                                      << none;
        // 100 is still a valid discount, so the check passes, but only type S keeps its discount
        // and B sends 0. The spaces around the price are removed and its comma becomes a point.
        QTest::newRow("discount 100, price 12,5 sent as 12.5 with discount 0")
            << none << u"B"_s << QStringList{u"Desconto"_s, u"100"_s, u"Preco_Venda"_s, u" 12,5 "_s} << none
            << QString()
            << QStringList{u"Tipo"_s,        u"B"_s,    u"Inicio"_s,   u"1"_s,   u"Fim"_s,         u"10"_s,
                           u"Preco_Venda"_s, u"12.5"_s, u"Desconto"_s, u"0"_s,   u"Data_Inicio"_s, QString(),
                           u"Data_Fim"_s,    QString(), u"Dia"_s,      QString()};
        // The reverse of the other types: the typed price of 9 is replaced by 0, and the discount
        // of 30 that came with the type is sent.
        QTest::newRow("S keeps its discount, price 0")
            << none << u"S"_s
            << QStringList{u"Preco_Venda"_s, u"9"_s, u"Data_Inicio"_s, u"2026-02-01"_s, u"Data_Fim"_s, u"2026-02-28"_s}
            << none << QString() << QStringList{u"Tipo"_s,     u"S"_s,          u"Inicio"_s,      u"n/a"_s,
                                                u"Fim"_s,      u"n/a"_s,        u"Preco_Venda"_s, u"0"_s,
                                                u"Desconto"_s, u"30"_s,         u"Data_Inicio"_s, u"2026-02-01"_s,
                                                u"Data_Fim"_s, u"2026-02-28"_s, u"Dia"_s,         QString()};
        // The text has the right form, but February 2024 ends on the 29th, so the date must be
        // checked against the calendar. Dates are optional for this type and are still checked
        // when given.
        QTest::newRow("no such day") << none << u"C"_s << QStringList{u"Data_Fim"_s, u"2024-02-30"_s} << none
                                     << u"As datas devem estar em AAAA-MM-DD."_s << none;
        QTest::newRow("another type") << none << u"Q"_s << none << QStringList{u"B"_s, u"1"_s}
                                      << u"Não é permitido misturar tipos de preço na mesma referência."_s << none;
        // A new Q starts at "1". The first rule listed starts at "20" and does not clash, so the
        // search has to go on to the second.
        QTest::newRow("same type and start") << none << u"Q"_s << none << QStringList{u"Q"_s, u"20"_s, u"Q"_s, u"1"_s}
                                             << u"Já existe um preço deste tipo com o mesmo início."_s << none;
        // The rule being changed is itself among the article's rules and must not count as its own
        // duplicate. The missing discount becomes "0", and Data, the stamp of the stored rule,
        // goes last; new rules send none.
        QTest::newRow("update of Q drops its dates, keeps Data")
            << QStringList{u"Tipo"_s,        u"Q"_s,  u"Inicio"_s,      u"1"_s,          u"Fim"_s,  u"5"_s,
                           u"Preco_Venda"_s, u"10"_s, u"Data_Inicio"_s, u"2026-01-01"_s, u"Data"_s, u"S9"_s}
            << QString() << none << QStringList{u"Q"_s, u"1"_s} << QString()
            << QStringList{u"Tipo"_s,        u"Q"_s,    u"Inicio"_s,   u"1"_s,    u"Fim"_s,         u"5"_s,
                           u"Preco_Venda"_s, u"10"_s,   u"Desconto"_s, u"0"_s,    u"Data_Inicio"_s, QString(),
                           u"Data_Fim"_s,    QString(), u"Dia"_s,      QString(), u"Data"_s,        u"S9"_s};
    }
    void priceRules()
    {
        QFETCH(QStringList, rule);
        QFETCH(QString, type);
        QFETCH(QStringList, edits);
        QFETCH(QStringList, rows);
        QFETCH(QString, error);
        QFETCH(QStringList, result);
        VlRows article;
        // The other rules need only type and start, the two values that the checks for mixed types
        // and duplicates go by.
        for (qsizetype i = 0; i + 1 < rows.size(); i += 2)
            article.append(fieldsOf({u"Tipo"_s, rows.at(i), u"Inicio"_s, rows.at(i + 1)}));
        CatalogPriceEditorState editor(rule.isEmpty() ? std::nullopt : std::optional<VlRow>(fieldsOf(rule)), article);
        // The type has to be applied before the edits, because on a new rule it resets the values
        // and would wipe them. A rule being changed keeps the type it came with.
        if (rule.isEmpty())
            editor.applyType(type);
        for (qsizetype i = 0; i + 1 < edits.size(); i += 2) {
            // "day" is a word of this table and not a field of the rule: each one switches on a
            // single day, so two days take two pairs.
            if (edits.at(i) == u"day"_s)
                editor.setDay(edits.at(i + 1), true);
            else
                editor.setText(edits.at(i), edits.at(i + 1));
        }
        const auto saved = editor.save();
        // Read after save(), which runs the checks and leaves the message. The next line then
        // makes sure that a save gives either an error or a result, and not both.
        QCOMPARE(editor.error().value_or(QString()), error);
        QCOMPARE(saved.has_value(), error.isEmpty());
        if (saved)
            QCOMPARE(pairsOf(*saved), result);
    }
};

// Runs without a graphical application, so no display is needed. The moc output is included after
// the class because the class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCatalogRules)
#include "tst_catalog_rules.moc"
