/*
 * Keeps the price rules of one article and carries out their reading, filtering, paging and
 * changing. A new reference starts _refresh, which puts an accepted reply into the rows that the
 * filter and the page functions cut down on demand. _write and _deleteRule hand _change a check of
 * the list; _change sends the change, reads the rules again and runs that check on the fresh rows.
 * The coroutines can outlive the panel or its reference, so after a wait they test a QPointer
 * before touching members, and _refresh also compares the reference it started with.
 */
#include "catalogue/catalog_prices_panel_state.h"

#include "catalogue/catalog_price_editor.h"
#include "foundation/formats/vl_number_format.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/service/velmora_exception.h"

#include <QPointer>
#include <QRegularExpression>
#include <gmpxx.h>

using namespace Qt::StringLiterals;

namespace {

// The sign, whole digits and decimals of a decimal text (a comma reads as the decimal point);
// none when it is no number.
std::optional<QRegularExpressionMatch> decimalParts(const QString &text)
{
    static const QRegularExpression shape(u"^(-?)(\\d+)(?:\\.(\\d+))?$"_s);
    // Grouping marks are not understood: "1.234,50" turns into "1.234.50", which does not match
    // and so is no number.
    auto match = shape.match(text.trimmed().replace(u',', u'.'));
    if (!match.hasMatch())
        return std::nullopt;
    return match;
}

// A decimal text read exactly as hundredths (half away from zero); none when it is no number.
std::optional<mpz_class> hundredths(const QString &text)
{
    const auto parts = decimalParts(text);
    if (!parts)
        return std::nullopt;
    // The padding guarantees a third decimal to look at: "2.5" gives "5000", so 50 is taken and
    // the third digit is 0.
    const QString decimals = parts->captured(3) + u"000"_s;
    // Base 10: a leading zero ("0.90" as "090") must not read as octal.
    mpz_class value(parts->captured(2).toStdString() + decimals.left(2).toStdString(), 10);
    // Rounding works on the digits without their sign, which is put back afterwards: "-1.995"
    // gives 199, then 200, then -200.
    if (decimals.at(2) >= u'5')
        value += 1;
    // Negating an mpz_class yields a GMP expression object, so it is converted to give both
    // branches one type.
    return parts->captured(1).isEmpty() ? value : mpz_class(-value);
}

// A decimal text written the one way of its exact value (no leading zeros, no trailing
// decimal zeros, no sign on zero), so that texts of one number compare equal; none when it is
// no number. Nothing is rounded: 10.004 is not 10.
std::optional<QString> exactNumber(const QString &text)
{
    const auto parts = decimalParts(text);
    if (!parts)
        return std::nullopt;
    QString whole = parts->captured(2);
    QString fraction = parts->captured(3);
    // Stops before the last digit so that "000" keeps one zero; "007.50" ends as "7.5".
    qsizetype lead = 0;
    while (lead + 1 < whole.size() && whole.at(lead) == u'0')
        ++lead;
    whole.remove(0, lead);
    qsizetype end = fraction.size();
    while (end > 0 && fraction.at(end - 1) == u'0')
        --end;
    fraction.truncate(end);
    // The sign is judged after the zeros are gone, so "-0.00" becomes "0" and equals "0".
    const bool negative = !parts->captured(1).isEmpty() && (whole != u"0"_s || !fraction.isEmpty());
    return (negative ? u"-"_s : QString()) + whole + (fraction.isEmpty() ? QString() : u"."_s + fraction);
}

// Equal as numbers; two texts that are no numbers count as equal.
bool sameNumber(const QString &a, const QString &b)
{
    const auto x = exactNumber(a);
    const auto y = exactNumber(b);
    if (!x || !y)
        return !x && !y;
    return *x == *y;
}

// The rule among the rows with the key (catalogPriceKey), or none.
const VlRow *ruleWithKey(const VlRows &rows, const QString &key)
{
    // The first match wins. The pointer aims into the caller's list and is valid only until that
    // list is changed or replaced.
    for (const VlRow &row : rows)
        if (catalogPriceKey(row) == key)
            return &row;
    return nullptr;
}

} // namespace

CatalogPricesPanelState::CatalogPricesPanelState(Execute execute, Execute write, QObject *parent)
    : QObject(parent), _execute(std::move(execute)), _writeRules(std::move(write))
{}

void CatalogPricesPanelState::setReference(const QString &reference)
{
    const QString trimmed = reference.trimmed();
    // The same reference, apart from outer spaces, keeps rows, page and error and starts no new
    // load.
    if (trimmed == _reference)
        return;
    _reference = trimmed;
    _rows.clear();
    _page = 0;
    // A load or write for the reference left is no longer this panel's.
    _busy = false;
    _error.reset();
    Q_EMIT changed();
    // A QCoro task starts running when it is called, so the load goes on without being awaited;
    // its outcome reaches the view through changed().
    if (!_reference.isEmpty())
        (void)_refresh();
}

void CatalogPricesPanelState::setFilter(const QString &text)
{
    // Lowered once here because filteredRows compares it with lowered cell texts.
    _filter = text.trimmed().toLower();
    _page = 0;
    Q_EMIT changed();
}

void CatalogPricesPanelState::setPageSize(int size)
{
    _pageSize = size;
    _page = 0;
    Q_EMIT changed();
}

void CatalogPricesPanelState::setPage(int index)
{
    // Stored as given; shownPage clamps it when it is read, so a list that shrinks later still
    // yields an existing page.
    _page = index;
    Q_EMIT changed();
}

QString CatalogPricesPanelState::typeLabel(const VlRow &row)
{
    const QString code = row.value(u"Tipo"_s).trimmed();
    // Searches the list itself so that a code not found there falls through to the row's own
    // Descricao.
    for (const CatalogPriceType &type : catalogPriceTypes())
        if (type.code == code)
            return vlTr(type.label);
    return row.value(u"Descricao"_s).trimmed();
}

QString CatalogPricesPanelState::daysText(const QString &days)
{
    static const QStringList names{u"Segunda"_s, u"Terça"_s,  u"Quarta"_s, u"Quinta"_s,
                                   u"Sexta"_s,   u"Sábado"_s, u"Domingo"_s};
    QStringList out;
    // Accepts both separators and drops what is not a single digit from 1 to 7: "1;3,9" gives
    // Segunda and Quarta. Order and repeats are kept.
    for (const QString &part : QString(days).replace(u';', u',').split(u',')) {
        const QString code = part.trimmed();
        if (code.size() == 1 && code >= u"1"_s && code <= u"7"_s)
            out << vlTr(names.at(code.toInt() - 1));
    }
    return out.join(u", "_s);
}

QString CatalogPricesPanelState::moneyText(const QString &value)
{
    // A text that is no number is shown as it came instead of as zero.
    const auto cents = hundredths(value);
    return cents ? vlFormatCents(*cents) : value.trimmed();
}

VlRows CatalogPricesPanelState::filteredRows() const
{
    if (_filter.isEmpty())
        return _rows;
    VlRows out;
    for (const VlRow &row : _rows) {
        // The filter sees the translated type and day names, not their codes, together with the
        // interval and the dates; price and discount are not searched.
        const QStringList texts{typeLabel(row),
                                row.value(u"Inicio"_s).trimmed(),
                                row.value(u"Fim"_s).trimmed(),
                                row.value(u"Data_Inicio"_s).trimmed(),
                                row.value(u"Data_Fim"_s).trimmed(),
                                daysText(row.value(u"Dia"_s))};
        for (const QString &text : texts)
            if (text.toLower().contains(_filter)) {
                out.append(row);
                // One matching cell is enough; going on would add the row once per matching cell.
                break;
            }
    }
    return out;
}

int CatalogPricesPanelState::effectiveSize() const
{
    // Choice 0 makes one page of all filtered rows. The minimum of 1 keeps lastPage from dividing
    // by zero when nothing matches.
    return _pageSize > 0 ? _pageSize : std::max<int>(1, int(filteredRows().size()));
}

int CatalogPricesPanelState::lastPage() const
{
    const int count = int(filteredRows().size());
    // The last index counts from 0: with size 10, 20 rows give 19 / 10 = 1 and 21 rows give 2.
    return count == 0 ? 0 : (count - 1) / effectiveSize();
}

int CatalogPricesPanelState::shownPage() const
{
    return std::clamp(_page, 0, lastPage());
}

VlRows CatalogPricesPanelState::pageRows() const
{
    const int size = effectiveSize();
    // On the last page mid returns what is left: 21 rows at size 10 start at 20 and give one row.
    return filteredRows().mid(qsizetype(shownPage()) * size, size);
}

void CatalogPricesPanelState::fail(std::exception_ptr failure, const QString &fallback)
{
    // Rethrowing lets the stored exception be sorted by type, so the pointer must not be null.
    // Only the error is set here; the caller emits changed().
    try {
        std::rethrow_exception(failure);
    } catch (const VelmoraException &e) {
        _error = VelmoraErrorText::localize(e.text(), e.code(), e.fromServer());
    } catch (...) {
        _error = vlTr(fallback);
    }
}

QCoro::Task<bool> CatalogPricesPanelState::_refresh()
{
    // Copied because setReference can change the member while this coroutine waits; the copy tells
    // whose reply has arrived.
    const QString reference = _reference;
    if (reference.isEmpty())
        co_return false;
    QPointer<CatalogPricesPanelState> self(this);
    _busy = true;
    _error.reset();
    Q_EMIT changed();
    bool accepted = false;
    try {
        auto reading = _execute(u"Catalog.Price.Query"_s, reference, {{u"Referencia"_s, reference}});
        VlRows rows = co_await std::move(reading);
        if (!self)
            co_return false;
        // A reply for an article the panel has left is dropped. Rows are replaced only here, so a
        // failed read leaves the previous ones in place.
        if (_reference == reference) {
            _rows = std::move(rows);
            _page = 0;
            accepted = true;
        }
    } catch (...) {
        if (!self)
            co_return false;
        // A failure for a reference the panel has left says nothing about the one it shows.
        if (_reference == reference)
            fail(std::current_exception(), u"Não foi possível carregar os preços."_s);
    }
    // After a switch of reference the flag belongs to the newer load, and clearing it here would
    // show that load as finished.
    if (_reference == reference)
        _busy = false;
    Q_EMIT changed();
    co_return accepted;
}

QCoro::Task<> CatalogPricesPanelState::_change(QString action, VelmoraFields fields, QString failure,
                                               std::function<std::optional<QString>()> unconfirmed)
{
    QPointer<CatalogPricesPanelState> self(this);
    const QString reference = _reference;
    _busy = true;
    _error.reset();
    Q_EMIT changed();
    try {
        // After a change whose outcome stayed unknown the list is read first: a change it already
        // shows is not sent again.
        if (_readFirst) {
            auto reading = _refresh();
            const bool accepted = co_await std::move(reading);
            if (!self)
                co_return;
            // The check is run only on an accepted list. No text from it means the earlier attempt
            // did arrive, so nothing is sent; a failed read keeps the flag set for the next
            // change.
            _readFirst = !accepted;
            if (!accepted || !unconfirmed()) {
                _busy = false;
                Q_EMIT changed();
                co_return;
            }
            _busy = true; // the read is done; the change is sent now
            Q_EMIT changed();
        }
        VelmoraFields sent{{u"Referencia"_s, reference}};
        for (const auto &[key, value] : fields)
            sent.insert(key, value);
        std::exception_ptr unknown;
        try {
            auto writing = _writeRules(action, reference, sent);
            co_await std::move(writing);
        } catch (const VelmoraException &e) {
            // No reply, or none that can be read: the list read again tells whether it was made.
            if (!e.unknownOutcome())
                throw;
            // Held back for now: it is shown only if the list read next lacks the change. Other
            // failures leave for the outer handler without a second read.
            unknown = std::current_exception();
        }
        if (!self)
            co_return;
        auto reading = _refresh();
        const bool accepted = co_await std::move(reading);
        if (!self)
            co_return;
        // Only an unknown outcome combined with a failed read stays open. A write that was
        // answered needs no settling, even if its read fails.
        _readFirst = unknown && !accepted;
        if (accepted) {
            _error = unconfirmed();
            // When the write itself had no clear answer, its own failure says more than the text
            // that the change was not confirmed.
            if (_error && unknown)
                fail(unknown, failure);
        }
    } catch (...) {
        if (!self)
            co_return;
        fail(std::current_exception(), failure);
    }
    _busy = false;
    Q_EMIT changed();
}

QCoro::Task<> CatalogPricesPanelState::_write(std::optional<VlRow> rule, VelmoraFields result)
{
    const bool update = rule.has_value();
    // Captures result by value because _change calls this after its waits, when the arguments of
    // _write are gone. It looks at _rows as they are at that moment.
    const auto unconfirmed = [this, update, result]() -> std::optional<QString> {
        const VlRow *found = ruleWithKey(_rows, catalogPriceKey(result));
        if (!found)
            return vlTr(u"A gravação não foi confirmada pelo servidor."_s);
        // For a new rule the presence of its key is the confirmation; the values are compared for
        // an update only.
        if (!update)
            return std::nullopt;
        const QString price = found->value(u"Preco_Venda"_s).trimmed();
        const QString discount = found->value(u"Desconto"_s).trimmed();
        const QString sentPrice = result.value(u"Preco_Venda"_s);
        const QString sentDiscount = result.value(u"Desconto"_s);
        // Equal texts pass at once; otherwise the values decide, so "2,50" matches "2.5". An empty
        // text against "0.00" does not match, since only one of them is a number.
        const bool same = (price == sentPrice && discount == sentDiscount) ||
                          (sameNumber(price, sentPrice) && sameNumber(discount, sentDiscount));
        if (!same)
            return vlTr(u"A alteração não foi confirmada pelo servidor."_s);
        return std::nullopt;
    };
    return _change(update ? u"Catalog.Price.Update"_s : u"Catalog.Price.Create"_s, result,
                   u"Não foi possível gravar o preço."_s, unconfirmed);
}

QCoro::Task<> CatalogPricesPanelState::_deleteRule(VlRow rule)
{
    // The key is taken before the deletion is sent, and the rule's absence from the list read
    // again is the confirmation.
    const auto unconfirmed = [this, key = catalogPriceKey(rule)]() -> std::optional<QString> {
        if (ruleWithKey(_rows, key))
            return vlTr(u"A eliminação não foi confirmada pelo servidor."_s);
        return std::nullopt;
    };
    return _change(u"Catalog.Price.Delete"_s,
                   {{u"Tipo"_s, rule.value(u"Tipo"_s).trimmed()},
                    {u"Inicio"_s, rule.value(u"Inicio"_s).trimmed()},
                    {u"Data"_s, rule.value(u"Data"_s).trimmed()}},
                   u"Não foi possível eliminar o preço."_s, unconfirmed);
}
