/*
 * Reads typed numbers as exact GMP rationals and checks an article's numeric fields at two
 * moments. While typing, catalogKeystroke takes digits and decimals from catalogNumericSpec and
 * keeps or refuses the new text. At save, catalogSaveError passes the values through
 * catalogFieldError, stops at the first message and, for an article that is no service, ends with
 * catalogStockError. Both paths read values through catalogNumber, and the caps on the factor and
 * box keys stand in both, so a changed cap must be changed in both.
 */
#include "catalogue/catalog_validation.h"

#include <QHash>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

const QString kNoNumber = u"Indique um valor numérico válido."_s;
const QString kTwoDecimals = u"Indique no máximo duas casas decimais."_s;
const QString kEntryRange = u"0 ≤ x ≤ 999"_s;

const QStringList &factorKeys()
{
    static const QStringList keys{u"Factor_Saida"_s, u"Caixa_Saida"_s, u"Factor_Entrada"_s, u"Caixa_Entrada"_s};
    return keys;
}

// These two keys have the tighter cap of 999 and three integer digits; the other two factor keys
// go up to 9999.
bool entryKey(const QString &key)
{
    return key == u"Factor_Entrada"_s || key == u"Caixa_Entrada"_s;
}

mpq_class ratio(long numerator, long denominator)
{
    mpq_class q(numerator, denominator);
    // GMP compares rationals correctly only in lowest terms, so a fraction built from two integers
    // is reduced first. The denominator must not be zero.
    q.canonicalize();
    return q;
}

// More than two decimals: the value times 100 lies more than a millionth from a whole number.
bool moreThanTwoDecimals(const mpq_class &value)
{
    mpq_class hundred = value * 100;
    hundred.canonicalize();
    mpz_class nearest;
    // Rounds down, so the distance lies from 0 up to but not including 1, for negative values too.
    // 1.234 gives 123.4, floor 123, distance 0.4: too many decimals.
    mpz_fdiv_q(nearest.get_mpz_t(), hundred.get_num_mpz_t(), hundred.get_den_mpz_t());
    mpq_class distance = hundred - mpq_class(nearest);
    // Measures to the nearer whole number: 1.23999999999 gives 123.999999999, whose distance
    // 0.999999999 becomes 0.000000001 and passes.
    if (distance > ratio(1, 2))
        distance = 1 - distance;
    return distance > ratio(1, 1000000);
}

} // namespace

std::optional<mpq_class> catalogNumber(const QString &text)
{
    QString t;
    for (QChar c : text.trimmed())
        if (!c.isSpace())
            t += c;
    if (t.isEmpty())
        return mpq_class(0);
    // The comma decides what a point means: "1.234,56" is 1234.56, but "1.234" without a comma is
    // 1.234. Two commas become two points and fail the pattern below.
    if (t.contains(u',')) {
        t.remove(u'.');
        t.replace(u',', u'.');
    }
    static const QRegularExpression number(u"^([+-]?)([0-9]+)(?:\\.([0-9]+))?$"_s);
    const auto match = number.match(t);
    if (!match.hasMatch())
        return std::nullopt;
    const QString fraction = match.captured(3);
    // Digits are joined and divided by a power of ten: "12.50" is 1250 / 100, reduced to 25/2.
    // Base 10 is given because a leading zero would otherwise be read as octal.
    mpz_class numerator(QString(match.captured(2) + fraction).toStdString(), 10);
    mpz_class denominator;
    mpz_ui_pow_ui(denominator.get_mpz_t(), 10, static_cast<unsigned long>(fraction.size()));
    mpq_class value(numerator, denominator);
    value.canonicalize();
    if (match.captured(1) == u"-"_s)
        value = -value;
    return value;
}

const QStringList &catalogValidatedNumericKeys()
{
    // Preco_Venda, Retencao_Fonte and Pontos are not listed; catalogFieldError recognises them
    // separately, which is why they are still checked for a service.
    static const QStringList keys{u"Margem"_s,
                                  u"Desconto_Maximo"_s,
                                  u"Preco_Ultima_Compra"_s,
                                  u"Valor_Tara"_s,
                                  u"Preco_Minimo_Venda"_s,
                                  u"Preco_Maximo_Venda"_s,
                                  u"Existencias"_s,
                                  u"Stock_Maximo"_s,
                                  u"Ponto_Encomenda"_s,
                                  u"Stock_Minimo"_s,
                                  u"Factor_Saida"_s,
                                  u"Caixa_Saida"_s,
                                  u"Factor_Entrada"_s,
                                  u"Caixa_Entrada"_s,
                                  u"Tara"_s,
                                  u"Densidade"_s,
                                  u"Area"_s,
                                  u"Altura"_s,
                                  u"Comprimento"_s,
                                  u"Largura"_s,
                                  u"Peso_Liquido"_s,
                                  u"Peso_Bruto"_s,
                                  u"Volume"_s};
    return keys;
}

std::optional<QString> catalogFieldError(const QString &key, const QString &value, bool create)
{
    const bool price = key == u"Preco_Venda"_s;
    const bool withholding = key == u"Retencao_Fonte"_s;
    const bool points = key == u"Pontos"_s;
    // Other keys hold free text and must pass before any attempt to read them as a number.
    if (!price && !withholding && !points && !catalogValidatedNumericKeys().contains(key))
        return std::nullopt;
    const auto read = catalogNumber(value);
    if (!read)
        return kNoNumber;
    const mpq_class &v = *read;
    // The bound is written as a fraction so that 999999.99 is exact and is itself accepted.
    if (price && (v < 0 || v > ratio(99999999, 100)))
        return u"O preço de venda deve estar entre 0 e 999999,99."_s;
    if (withholding && (v < 0 || v > 50))
        return u"A retenção na fonte deve estar entre 0 e 50%."_s;
    // A denominator other than 1 means decimals, which works because catalogNumber returns reduced
    // fractions. A negative whole number passes here and is refused by the general sign rule
    // below.
    if (points && (v > 9999 || v.get_den() != 1))
        return u"0 ≤ x ≤ 9999"_s;
    if (create && price && moreThanTwoDecimals(v))
        return kTwoDecimals;
    // Must come before the next rule: factorKeys contains these keys too, and its cap of 9999
    // would let 1000 through.
    if (entryKey(key) && (v < 0 || v > 999))
        return kEntryRange;
    if (factorKeys().contains(key) && (v < 0 || v > 9999))
        return u"O valor deve estar entre 0 e 9999."_s;
    // Existencias is the one validated field that may go below zero.
    if (key != u"Existencias"_s && v < 0)
        return u"Este valor não pode ser negativo."_s;
    if (key == u"Margem"_s && v > ratio(99999, 100))
        return u"A margem máxima é 999,99%."_s;
    if (key == u"Desconto_Maximo"_s && v > 90)
        return u"O desconto máximo é 90%."_s;
    if ((key == u"Margem"_s || key == u"Desconto_Maximo"_s) && moreThanTwoDecimals(v))
        return kTwoDecimals;
    return std::nullopt;
}

std::optional<QString> catalogSaveError(const VelmoraFields &values, bool create, bool service)
{
    for (const auto &entry : values) {
        if (service && catalogValidatedNumericKeys().contains(entry.first))
            continue;
        if (auto error = catalogFieldError(entry.first, entry.second, create))
            return error;
    }
    if (service)
        return std::nullopt;
    return catalogStockError(values);
}

std::optional<QString> catalogStockError(const VelmoraFields &values)
{
    const auto minimum = catalogNumber(values.value(u"Stock_Minimo"_s));
    const auto reorder = catalogNumber(values.value(u"Ponto_Encomenda"_s));
    const auto maximum = catalogNumber(values.value(u"Stock_Maximo"_s));
    if (!minimum || !reorder || !maximum)
        return kNoNumber;
    // Three zeros need their own exit, because the strict comparison below would refuse 0 < 0.
    // Empty texts read as zero, so three blank limits pass as well.
    if (*minimum == 0 && *reorder == 0 && *maximum == 0)
        return std::nullopt;
    // Minimum and reorder point may be equal, but the maximum must be higher: 5, 5, 10 passes and
    // 5, 10, 10 does not.
    if (*minimum >= 0 && *minimum <= *reorder && *reorder < *maximum)
        return std::nullopt;
    return u"Limites de stock inválidos: Mínimo ≤ Ponto de Encomenda < Máximo. Pode deixar os três em zero."_s;
}

int CatalogNumericSpec::integerDigits(const QString &key) const
{
    // Fixed to agree with the cap of 9999; Caixa_Saida would otherwise get 18 - 4 = 14 digits.
    if (key == u"Factor_Saida"_s || key == u"Caixa_Saida"_s)
        return 4;
    if (entryKey(key))
        return 3;
    return precision - scale;
}

std::optional<CatalogNumericSpec> catalogNumericSpec(const QString &key, bool isNew)
{
    static const QHash<QString, CatalogNumericSpec> specs{
        {u"Preco_Venda"_s, {19, 4}},
        {u"Pontos"_s, {10, 0}},
        {u"Preco_Ultima_Compra"_s, {19, 4}},
        {u"Valor_Tara"_s, {19, 4}},
        {u"Retencao_Fonte"_s, {5, 2}},
        {u"Margem"_s, {5, 2}},
        {u"Desconto_Maximo"_s, {5, 2}},
        {u"Preco_Minimo_Venda"_s, {19, 4}},
        {u"Preco_Maximo_Venda"_s, {19, 4}},
        {u"Existencias"_s, {18, 3}},
        {u"Stock_Maximo"_s, {18, 3}},
        {u"Ponto_Encomenda"_s, {10, 3}},
        {u"Stock_Minimo"_s, {10, 3}},
        {u"Factor_Saida"_s, {6, 2}},
        {u"Caixa_Saida"_s, {18, 4}},
        {u"Factor_Entrada"_s, {6, 2}},
        {u"Caixa_Entrada"_s, {18, 4}},
        {u"Tara"_s, {7, 4}},
        {u"Densidade"_s, {8, 6}},
        {u"Area"_s, {18, 5}},
        {u"Altura"_s, {10, 3}},
        {u"Comprimento"_s, {10, 3}},
        {u"Largura"_s, {10, 3}},
        {u"Peso_Liquido"_s, {18, 4}},
        {u"Peso_Bruto"_s, {18, 4}},
        {u"Volume"_s, {18, 5}},
    };
    // Checked before the table, which would allow 19 - 4 = 15 integer digits. Here 8 - 2 = 6
    // digits and two decimals match the highest price accepted at save.
    if (isNew && key == u"Preco_Venda"_s)
        return CatalogNumericSpec{8, 2};
    const auto found = specs.constFind(key);
    if (found == specs.cend())
        return std::nullopt;
    return *found;
}

bool catalogUnsignedKey(const QString &key)
{
    // Fields outside this set accept a minus while typing; at save a value below zero is refused
    // for all of them but Existencias.
    return factorKeys().contains(key) || key == u"Tara"_s || key == u"Densidade"_s;
}

QString catalogKeystroke(const QString &key, const CatalogNumericSpec &limits, const QString &oldText,
                         const QString &newText)
{
    if (newText.isEmpty())
        return newText;
    const bool signedKey = !catalogUnsignedKey(key);
    if (signedKey && newText == u"-"_s)
        return newText;
    QString pattern = u"^"_s;
    if (signedKey)
        pattern += u"-?"_s;
    // Zero digits are allowed so that half-typed texts survive. For Factor_Saida the pattern is
    // ^[0-9]{0,4}([,.][0-9]{0,2})?$, which keeps "12," and refuses "12345".
    pattern += u"[0-9]{0,%1}"_s.arg(limits.integerDigits(key));
    if (limits.scale > 0)
        pattern += u"([,.][0-9]{0,%1})?"_s.arg(limits.scale);
    pattern += u'$';
    if (!QRegularExpression(pattern).match(newText).hasMatch())
        return oldText;
    if (factorKeys().contains(key)) {
        // The digit count alone would let "9999,5" through, so the value is compared as well. A
        // text such as "12," is no number yet and is kept for the next keystroke.
        const auto value = catalogNumber(newText);
        if (value && *value > (entryKey(key) ? 999 : 9999))
            return oldText;
    }
    return newText;
}
