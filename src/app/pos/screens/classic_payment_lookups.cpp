// The payment page's server work: the customer's tax number check and the series, seller and
// warehouse lookups with their reply reader.
#include "classic_payment_model.h"

#include "entities/entity_tax_id_service.h"
#include "entities/pos_vl_entity_service.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/service/row_fields.h"
#include "pos/core/pos_close_reply.h"
#include "pos/core/pos_xml_tree.h"

#include <QCoroSignal>
#include <QSet>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Escaped XML is followed this many levels below the reply; deeper text gives no rows.
constexpr int lookupNestingLimit = 4;

// Reads the rows at this level first and looks inside escaped XML only when there are none. Level
// 0 is the reply itself, so texts down to level 4 are read. Blank or unparsable text gives an
// empty list instead of an exception.
QList<PosRow> lookupRowsAt(const QString &text, int level)
{
    if (level > lookupNestingLimit || text.trimmed().isEmpty())
        return {};
    PosXmlTree tree;
    try {
        tree = PosXmlTree::parse(text);
    } catch (...) {
        return {};
    }
    const auto &elements = tree.elements();
    QList<PosRow> rows;
    for (const auto &element : elements) {
        // An element without children has no fields to offer, so it makes no row.
        if ((element.localName != u"Table"_s && element.localName != u"Empresa"_s) || element.children.isEmpty())
            continue;
        PosRow row;
        for (int child : element.children)
            row.insert(elements.at(child).localName, tree.textContent(child).trimmed());
        rows.append(row);
    }
    if (!rows.isEmpty())
        return rows;
    for (int i = 0; i < elements.size(); ++i) {
        if (!elements.at(i).children.isEmpty())
            continue;
        const QString inner = tree.textContent(i).trimmed();
        // Only a leaf whose text starts with "<" can hold nested XML; the first one that yields
        // rows ends the search.
        if (!inner.startsWith(u'<'))
            continue;
        QList<PosRow> deeper = lookupRowsAt(inner, level + 1);
        if (!deeper.isEmpty())
            return deeper;
    }
    return {};
}

// Numbers accepted without a lookup; using one removes the held customer.
const QSet<QString> &genericTaxIds()
{
    static const QSet<QString> numbers{u"99999990"_s, u"999999990"_s, u"999999999"_s};
    return numbers;
}

} // namespace

// --- tax number

void ClassicPaymentModel::_onTaxIdChanged(const QString &text)
{
    // An edit takes the validation away, but added blanks do not: "123 " still matches a validated
    // "123".
    if (_validatedTaxId != text.trimmed())
        _validatedTaxId.clear();
}

bool ClassicPaymentModel::showCustomerEmail() const
{
    return _customer && !_customer->email.trimmed().isEmpty();
}

int ClassicPaymentModel::shift() const
{
    if (!_customer)
        return 60;
    return showCustomerEmail() ? 29 : 0;
}

// Answers whether finish() may go on. An empty number, or one already validated, passes without a
// lookup. Calls made during a running check wait for it and share its answer, so a number is not
// looked up twice at once.
QCoro::Task<bool> ClassicPaymentModel::_validateCustomerVat()
{
    if (const std::shared_ptr<ClassicVatCheck> running = _taxIdCheck) {
        // The signal is awaited only before done is set; afterwards it would not come again for
        // this check.
        if (!running->done)
            co_await qCoro(running.get(), &ClassicVatCheck::finished);
        co_return running->answer;
    }
    const QString text = _taxId.trimmed();
    if (text.isEmpty() || text == _validatedTaxId)
        co_return true;
    QPointer<ClassicPaymentModel> self(this);
    const auto check = std::make_shared<ClassicVatCheck>();
    // The shared pointer lets the check outlive the model, so callers still waiting can read the
    // answer.
    _taxIdCheck = check;
    auto performing = _performCustomerVatValidation(text);
    check->answer = co_await std::move(performing);
    // The answer and the flag must be set before the signal, because waiting callers read the
    // answer as soon as they resume.
    check->done = true;
    if (self && _taxIdCheck == check)
        _taxIdCheck.reset();
    Q_EMIT check->finished();
    co_return check->answer;
}

QCoro::Task<bool> ClassicPaymentModel::_performCustomerVatValidation(QString text)
{
    const QString country = _inputs.companyCountry;
    // The comparison uses the normalised number, while the text as typed is what gets remembered
    // as validated.
    if (genericTaxIds().contains(EntityTaxIdService::normalize(country, text))) {
        _customer.reset();
        _validatedTaxId = text;
        _redraw();
        co_return true;
    }
    // Only a result equal to false stops here, before any lookup is made.
    if (EntityTaxIdService::locallyValid(country, text) == false) {
        _show(PosText::of().ui(u"taxIdInvalid"_s));
        co_return false;
    }
    QPointer<ClassicPaymentModel> self(this);
    _checkingTaxId = true;
    _redraw();
    std::optional<PosEntitySearchResult> found;
    try {
        if (_inputs.onFindEntityByVat) {
            auto finding = _inputs.onFindEntityByVat(text);
            found = co_await std::move(finding);
        }
    } catch (...) {
        if (self) {
            _checkingTaxId = false;
            _show(PosText::of().ui(u"entitySearchFailed"_s));
            _redraw();
        }
        co_return false;
    }
    if (!self)
        co_return false;
    _checkingTaxId = false;
    // The field may have changed during the lookup. An answer for the old number is dropped, and
    // false keeps finish() from going on with a number nobody checked.
    if (_closed || _taxId.trimmed() != text) {
        _redraw();
        co_return false;
    }
    // Finding nobody also counts as validated: the customer is removed, name and email are
    // emptied, a message is shown, and the result is still true. A document type that requires a
    // customer is stopped later in finish().
    _customer = found;
    _validatedTaxId = text;
    if (!found) {
        _name.clear();
        _email.clear();
        _show(PosText::of().ui(u"taxIdNotValidated"_s));
    } else {
        _name = found->name;
        _email = found->email;
        if (!found->taxId.trimmed().isEmpty())
            _taxId = found->taxId.trimmed();
    }
    _redraw();
    co_return true;
}

// --- lookups

QList<PosRow> ClassicPaymentModel::_lookupRows(const std::optional<QString> &reply)
{
    if (!reply)
        return {};
    return lookupRowsAt(*reply, 0);
}

// Keeps the order of the reply without duplicates; the order matters because _loadSeries() falls
// back to the first entry. For a document without payment, an empty list becomes "A".
QStringList ClassicPaymentModel::_seriesFrom(const QList<PosRow> &rows, const QString &documentType)
{
    QStringList series;
    for (const PosRow &row : rows) {
        const QString value = firstFilledField(row, {u"Serie", u"Codigo"});
        if (!value.isEmpty() && !series.contains(value))
            series.append(value);
    }
    if (series.isEmpty() && _isNoPaymentDocument(documentType))
        series.append(u"A"_s);
    return series;
}

QStringList ClassicPaymentModel::_sellersFrom(const QList<PosRow> &rows)
{
    QStringList sellers;
    for (const PosRow &row : rows) {
        const QString value = firstFilledField(row, {u"Valor", u"Utilizador", u"Codigo"});
        if (!value.isEmpty() && !sellers.contains(value))
            sellers.append(value);
    }
    std::sort(sellers.begin(), sellers.end());
    return sellers;
}

// A repeated code keeps its first place but takes the last description: (1, North), (2, South),
// (1, East) gives 1 East, 2 South. A row without a description shows its code.
QList<QPair<QString, QString>> ClassicPaymentModel::_warehousesFrom(const QList<PosRow> &rows)
{
    QList<QPair<QString, QString>> warehouses;
    for (const PosRow &row : rows) {
        // A row that names a code keeps it, even blank: "Armazem" stands in only without one.
        const QString code = (row.contains(u"Codigo"_s) ? row.value(u"Codigo"_s) : row.value(u"Armazem"_s)).trimmed();
        if (code.isEmpty())
            continue;
        const QString description = row.value(u"Descricao"_s).trimmed();
        const QString shown = description.isEmpty() ? code : description;
        const auto known = std::find_if(warehouses.begin(), warehouses.end(),
                                        [&code](const auto &entry) { return entry.first == code; });
        if (known != warehouses.end())
            known->second = shown;
        else
            warehouses.append({code, shown});
    }
    return warehouses;
}

QCoro::Task<> ClassicPaymentModel::_loadSeries()
{
    const QString type = _documentType;
    // Each read takes a new number. When the document type changes during a read, the older reply
    // no longer matches and is dropped.
    const int request = ++_seriesRequest;
    QPointer<ClassicPaymentModel> self(this);
    _loadingSeries = true;
    _seriesUnread = false;
    _redraw();
    std::optional<QString> reply;
    try {
        auto reading = PosVlEntityService::readLookup(u"Lookup.DocumentSeries"_s, _inputs.data, type);
        reply = co_await std::move(reading);
    } catch (...) {
        if (self && _open() && request == _seriesRequest) {
            _loadingSeries = false;
            _seriesUnread = true;
            _redraw();
        }
        co_return;
    }
    // A superseded read leaves _loadingSeries alone, since the flag now belongs to the newer
    // request.
    if (!self || _closed || request != _seriesRequest || type != _documentType)
        co_return;
    _loadingSeries = false;
    // No reply, or a failure in its place, tells nothing of the series.
    if (!reply || !PosCloseReply::readable(*reply) || PosCloseReply::refuses(*reply)) {
        _seriesUnread = true;
        _redraw();
        co_return;
    }
    _seriesList = _seriesFrom(_lookupRows(reply), type);
    // A series that the list contains is kept; otherwise the first one listed replaces it.
    if (!_seriesList.isEmpty() && !_seriesList.contains(_series.trimmed()))
        _series = _seriesList.first();
    _redraw();
}

// An empty optional means the lookup failed or the page is closed or gone; callers must then
// return without touching a member. A reply without rows gives an empty list instead.
QCoro::Task<std::optional<QList<PosRow>>> ClassicPaymentModel::_lookupWhileOpen(QString name)
{
    QPointer<ClassicPaymentModel> self(this);
    std::optional<QString> reply;
    try {
        auto reading = PosVlEntityService::readLookup(name, _inputs.data);
        reply = co_await std::move(reading);
    } catch (...) {
        // A failed lookup (no connection, an ended session) leaves the page's lists as they are.
        co_return std::nullopt;
    }
    if (!self || _closed)
        co_return std::nullopt;
    co_return _lookupRows(reply);
}

QCoro::Task<> ClassicPaymentModel::_loadSellers()
{
    auto reading = _lookupWhileOpen(u"Soap_Vl.Ver_Vendedores"_s);
    const std::optional<QList<PosRow>> rows = co_await std::move(reading);
    if (!rows)
        co_return;
    _sellers = _sellersFrom(*rows);
    // With an empty list the chosen seller stays; it is cleared only when a filled list lacks it.
    if (!_sellers.isEmpty() && !_sellers.contains(_seller))
        _seller.clear();
    _redraw();
}

QCoro::Task<> ClassicPaymentModel::_loadWarehouses()
{
    auto reading = _lookupWhileOpen(u"Lookup.Warehouse"_s);
    const std::optional<QList<PosRow>> rows = co_await std::move(reading);
    if (!rows)
        co_return;
    _warehouses = _warehousesFrom(*rows);
    // Here an empty list clears the warehouse too, as no entry can match it.
    const bool known = std::any_of(_warehouses.cbegin(), _warehouses.cend(),
                                   [this](const auto &entry) { return entry.first == _warehouse; });
    if (!known)
        _warehouse.clear();
    _redraw();
}
