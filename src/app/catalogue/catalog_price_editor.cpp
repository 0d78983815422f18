/*
 * Edits one price rule of an article and turns the typed texts into the fields to write. The
 * constructor fills the state from an existing rule, or from the defaults of type Q when there is
 * none. The user's edits then change the texts, the type and the days, which save() passes through
 * check() before building the result. Amounts are compared as whole hundredths, so no
 * floating-point rounding enters the rules. A refusal is kept in _error and nothing is returned.
 */
#include "catalogue/catalog_price_editor.h"

#include "catalogue/catalog_validation.h"
#include "foundation/localisation/vl_translations.h"

#include <QDate>
#include <QRegularExpression>
#include <gmpxx.h>

using namespace Qt::StringLiterals;

namespace {

const QString kQuantityStart = vlTrNoop(u"Quantidade inicial"_s);
const QString kQuantityEnd = vlTrNoop(u"Quantidade final"_s);

// A money or per-cent text as typed: spaces dropped, a decimal comma read as a point, empty as 0.
QString normalised(const QString &text)
{
    // "1 234,50" becomes "1234.50". With a thousands point, "1.234,50" becomes "1.234.50", which
    // hundredths() cannot read, so check() refuses it.
    QString out = text.trimmed();
    out.remove(QRegularExpression(u"\\s"_s));
    out.replace(u',', u'.');
    return out.isEmpty() ? u"0"_s : out;
}

// A text of at most two decimals in hundredths, exactly and at any size (the range rule
// comes after); none when it does not read so.
std::optional<mpz_class> hundredths(const QString &text)
{
    static const QRegularExpression shape(u"^(-?)(\\d{1,17})(?:\\.(\\d{1,2}))?$"_s);
    const auto match = shape.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // Padding the decimals to two digits lets both parts join into one whole number: "12.5" gives
    // "12" and "50", so 1250, and "7" gives 700.
    const QString digits = match.captured(2) + match.captured(3).leftJustified(2, u'0');
    mpz_class value(digits.toStdString(), 10);
    return match.captured(1).isEmpty() ? value : mpz_class(-value);
}

bool calendarDay(const QString &text)
{
    // The pattern fixes the digit counts and QDate then checks the calendar, so "2023-02-30" has
    // the right shape but is refused.
    static const QRegularExpression shape(u"^\\d{4}-\\d{2}-\\d{2}$"_s);
    return shape.match(text).hasMatch() && QDate::fromString(text, u"yyyy-MM-dd"_s).isValid();
}

bool integer(const QString &text)
{
    static const QRegularExpression shape(u"^[-+]?\\d+$"_s);
    return shape.match(text).hasMatch();
}

} // namespace

const QList<CatalogPriceType> &catalogPriceTypes()
{
    // Q must stay second, because catalogPriceType() falls back to index 1. The last two texts are
    // the start and end that applyType() puts into a new rule.
    static const QList<CatalogPriceType> types{
        {u"C"_s, vlTrNoop(u"Box Closed"_s), kQuantityStart, kQuantityEnd, false, true, true, true, false, false, u"0"_s,
         u"0"_s},
        {u"Q"_s, vlTrNoop(u"Qty"_s), kQuantityStart, kQuantityEnd, true, true, true, false, false, false, u"1"_s,
         u"50"_s},
        {u"B"_s, vlTrNoop(u"Block"_s), kQuantityStart, kQuantityEnd, true, true, true, false, false, false, u"1"_s,
         u"10"_s},
        {u"P"_s, vlTrNoop(u"Promotion"_s), kQuantityStart, kQuantityEnd, true, false, false, true, true, false, u"2"_s,
         u"1"_s},
        {u"H"_s, vlTrNoop(u"Happy Hour"_s), vlTrNoop(u"Hora início"_s), vlTrNoop(u"Hora fim"_s), true, true, false,
         true, true, true, u"16:00"_s, u"18:00"_s},
        {u"S"_s, vlTrNoop(u"Sale"_s), kQuantityStart, kQuantityEnd, false, false, true, true, true, false, u"n/a"_s,
         u"n/a"_s},
    };
    return types;
}

const CatalogPriceType &catalogPriceType(const QString &code)
{
    for (const CatalogPriceType &type : catalogPriceTypes())
        if (type.code == code)
            return type;
    // An unknown code gets the Q entry, so callers always receive a reference into the static
    // list.
    return catalogPriceTypes().at(1);
}

QString catalogPriceKey(const VlRow &row)
{
    return row.value(u"Tipo"_s).trimmed() + u"|"_s + row.value(u"Inicio"_s).trimmed();
}

const QStringList &CatalogPriceEditorState::fields()
{
    static const QStringList keys{u"Inicio"_s,   u"Fim"_s,         u"Preco_Venda"_s,
                                  u"Desconto"_s, u"Data_Inicio"_s, u"Data_Fim"_s};
    return keys;
}

CatalogPriceEditorState::CatalogPriceEditorState(std::optional<VlRow> rule, VlRows rows)
    : _rule(std::move(rule)), _rows(std::move(rows))
{
    if (!_rule) {
        applyType(u"Q"_s);
        return;
    }
    // A row without Tipo counts as Q; a Tipo that is present is taken as it stands, even when
    // blank.
    const QString *type = _rule->find(u"Tipo"_s);
    _type = type ? *type : u"Q"_s;
    for (const QString &field : fields())
        _texts.insert(field, _rule->value(field));
    const QString dayText = _rule->value(u"Dia"_s);
    // Both separators are read, and other parts are dropped: "1; 3,9" gives days 1 and 3. The
    // length test is needed because "10" also sorts between "1" and "7" as text.
    for (const QString &part : dayText.split(QRegularExpression(u"[;,]"_s))) {
        const QString code = part.trimmed();
        if (code.size() == 1 && code >= u"1"_s && code <= u"7"_s)
            _days.insert(code);
    }
}

void CatalogPriceEditorState::setDay(const QString &code, bool on)
{
    if (on)
        _days.insert(code);
    else
        _days.remove(code);
}

void CatalogPriceEditorState::applyType(const QString &code)
{
    _type = code;
    // Defaults overwrite the texts and clear the days for a new rule; changing the type of an
    // existing one keeps what it holds. A new sale starts at a 30 per cent discount.
    if (isNew()) {
        const CatalogPriceType &type = catalogPriceType(code);
        _texts.insert(u"Inicio"_s, type.defaultStart);
        _texts.insert(u"Fim"_s, type.defaultEnd);
        _texts.insert(u"Preco_Venda"_s, u"0"_s);
        _texts.insert(u"Desconto"_s, code == u"S"_s ? u"30"_s : u"0"_s);
        _texts.insert(u"Data_Inicio"_s, QString());
        _texts.insert(u"Data_Fim"_s, QString());
        _days.clear();
    }
    _error.reset();
}

// Returns the first rule broken, so the order of the tests decides which message appears. It
// changes nothing.
std::optional<QString> CatalogPriceEditorState::check() const
{
    const QString start = text(u"Inicio"_s).trimmed();
    const QString end = text(u"Fim"_s).trimmed();
    if (start.isEmpty() || end.isEmpty() || start.size() > 18 || end.size() > 18)
        return u"Indique Início e Fim."_s;
    if ((_type == u"Q"_s || _type == u"B"_s) && (!integer(start) || !integer(end)))
        return u"Início e Fim devem ser quantidades inteiras."_s;
    static const QRegularExpression time(u"^([01]\\d|2[0-3]):[0-5]\\d$"_s);
    if (_type == u"H"_s && (!time.match(start).hasMatch() || !time.match(end).hasMatch()))
        return u"Indique horas válidas em HH:MM."_s;
    const QString price = normalised(text(u"Preco_Venda"_s));
    if (!hundredths(price) || catalogFieldError(u"Preco_Venda"_s, price, false))
        return u"O preço de venda deve estar entre 0 e 999999,99."_s;
    const QString discount = normalised(text(u"Desconto"_s));
    static const QRegularExpression percent(u"^\\d{1,3}(\\.\\d{1,2})?$"_s);
    // The pattern runs first and ensures that hundredths() has a value to dereference. The limit
    // 10000 is 100.00 per cent, so "100.01" gives 10001 and is refused.
    if (!percent.match(discount).hasMatch() || *hundredths(discount) > 10000)
        return u"O desconto deve estar entre 0 e 100."_s;
    const QString from = text(u"Data_Inicio"_s).trimmed();
    const QString to = text(u"Data_Fim"_s).trimmed();
    if ((!from.isEmpty() && !calendarDay(from)) || (!to.isEmpty() && !calendarDay(to)))
        return u"As datas devem estar em AAAA-MM-DD."_s;
    // Type C may leave either date empty, while H, P and S need both.
    if ((_type == u"H"_s || _type == u"P"_s || _type == u"S"_s) && (from.isEmpty() || to.isEmpty()))
        return u"Indique Data início e Data fim em AAAA-MM-DD."_s;
    if (_type == u"H"_s && _days.isEmpty())
        return u"Indique pelo menos um dia da semana."_s;
    // An existing rule skips both comparisons with the other rows.
    if (isNew()) {
        for (const VlRow &row : _rows)
            if (row.value(u"Tipo"_s).trimmed() != _type)
                return u"Não é permitido misturar tipos de preço na mesma referência."_s;
        for (const VlRow &row : _rows)
            if (row.value(u"Tipo"_s).trimmed() == _type && row.value(u"Inicio"_s) == start)
                return u"Já existe um preço deste tipo com o mesmo início."_s;
    }
    return std::nullopt;
}

std::optional<VelmoraFields> CatalogPriceEditorState::save()
{
    // The steps below dereference hundredths() without testing it, which relies on check() having
    // passed.
    _error = check();
    if (_error)
        return std::nullopt;
    const bool noPrice = _type == u"P"_s || _type == u"S"_s;
    const QString price = noPrice ? u"0"_s : normalised(text(u"Preco_Venda"_s));
    const QString discount = normalised(text(u"Desconto"_s));
    // A price above zero wins over a discount: 5.00 with 10 per cent is written with discount 0.
    // Type S keeps its discount because its price was set to 0 above.
    const bool both = *hundredths(price) > 0 && *hundredths(discount) > 0;
    const bool dated = _type != u"Q"_s && _type != u"B"_s;
    QStringList days(_days.cbegin(), _days.cend());
    // Sorting makes the written text independent of the set's order, for example "1,3,5".
    days.sort();
    VelmoraFields result;
    result.insert(u"Tipo"_s, _type);
    result.insert(u"Inicio"_s, text(u"Inicio"_s).trimmed());
    result.insert(u"Fim"_s, text(u"Fim"_s).trimmed());
    result.insert(u"Preco_Venda"_s, price);
    result.insert(u"Desconto"_s, _type == u"H"_s || _type == u"P"_s || both ? u"0"_s : discount);
    result.insert(u"Data_Inicio"_s, dated ? text(u"Data_Inicio"_s).trimmed() : QString());
    result.insert(u"Data_Fim"_s, dated ? text(u"Data_Fim"_s).trimmed() : QString());
    result.insert(u"Dia"_s, _type == u"H"_s ? days.join(u',') : QString());
    // An existing rule sends back the Data value it was loaded with; a new rule has no such field.
    if (_rule)
        result.insert(u"Data"_s, _rule->value(u"Data"_s));
    return result;
}
