#include "pos_entity_search_model.h"

#include "entities/entity_tax_id_service.h"
#include "entities/pos_entity_form_model.h"
#include "entities/pos_entity_replies.h"
#include "foundation/formats/vl_field_labels.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/service/entity_search.h"
#include "foundation/service/row_fields.h"
#include "foundation/service/vl_read_back.h"
#include "foundation/service/vl_write_outcome.h"
#include "pos/core/pos_errors.h"
#include "pos/core/pos_service.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// A source text: translated once, where the failure is shown.
const QString kNoReply = vlTrNoop(u"Soap_Vl sem resposta."_s);

// What the write sent, as the one reader of a write's outcome takes it: the record's own values.
VelmoraFields sentOf(const PosVlEntityService::Fields &values)
{
    VelmoraFields sent;
    for (const auto &[key, value] : values)
        sent.insert(key, value);
    return sent;
}

// The server's words after a refused write, when the cashier reads them: as they are where the
// error-text rules would show them unchanged, or their catalogue translation; nothing where those
// rules put a fixed text in their place (Portuguese words in another language).
std::optional<QString> readableServerWords(const QString &words)
{
    const QString trimmed = words.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QString shown = VelmoraErrorText::localize(trimmed);
    if (shown == trimmed || VlTranslations::translateMessage(trimmed) == shown)
        return shown;
    return std::nullopt;
}

// What a write's reply tells the cashier when it does not count.
struct Refusal
{
    bool unknown = false; // no reply, a blank or unreadable one: the write may have been made
    QString shown;        // what the cashier reads after the failure (empty: nothing readable)
};

// The refusal a write's reply reports; nothing when the write counts.
std::optional<Refusal> refusalOf(const std::optional<QString> &reply, const VlWriteOutcome &outcome)
{
    if (!reply || reply->trimmed().isEmpty())
        return Refusal{true, {}};
    const std::optional<VelmoraException> refused = outcome.refusal(*reply);
    if (!refused)
        return std::nullopt;
    if (refused->unknownOutcome())
        return Refusal{true, {}};
    if (refused->fromServer())
        return Refusal{false, readableServerWords(refused->text()).value_or(QString())};
    // Without the server's words: that it gave none, in the cashier's language.
    return Refusal{false, refused->message()};
}

// A refused sub-record write: what the cashier reads of it, else the "no reply" text.
void requireWritten(const std::optional<QString> &reply, const VlWriteOutcome &outcome)
{
    const std::optional<Refusal> refused = refusalOf(reply, outcome);
    if (!refused)
        return;
    if (!refused->shown.isEmpty())
        throw PosStateException(VlShownText(refused->shown));
    throw PosStateException(kNoReply);
}

// A refused save says what failed in the cashier's language, with what the server said after it.
PosStateException saveRefused(VlParty party, const QString &shown)
{
    QString text = PosEntityFormModel::partyText(VlPartyMessage::SaveFailed, party);
    if (!shown.trimmed().isEmpty())
        text += u' ' + shown.trimmed();
    return PosStateException(VlShownText(text));
}

// The same text as a state error, in the same form: a text already shown to the cashier must
// not go through the error-text rules where it is shown.
PosStateException asStateError(const PosException &error)
{
    return error.textIsShown() ? PosStateException(VlShownText(error.message())) : PosStateException(error.message());
}

// The reply of the entity client, else (when it is missing or a fault) of the POS service's own read.
[[nodiscard]] QCoro::Task<std::optional<QString>>
readWithFallback(QCoro::Task<std::optional<QString>> primary,
                 std::function<QCoro::Task<std::optional<QString>>()> fallback)
{
    std::optional<QString> reply = co_await std::move(primary);
    if (PosEntityReplies::_isSoapFault(reply)) {
        auto second = fallback();
        reply = co_await std::move(second);
    }
    co_return reply;
}

} // namespace

PosEntitySearchModel::PosEntitySearchModel(GlobalData data, QObject *parent) : QObject(parent), _data(std::move(data))
{
    _debounce.setSingleShot(true);
    connect(&_debounce, &QTimer::timeout, this, [this] { (void)_load(); });
}

PosEntitySearchModel::~PosEntitySearchModel() = default;

QString PosEntitySearchModel::formKey() const
{
    if (_isNew)
        return u"entity-form-new"_s;
    return u"entity-form-"_s + (_openRecord ? _openRecord->value(u"Entidade") : QString());
}

void PosEntitySearchModel::setQuery(const QString &text)
{
    if (text == _query)
        return;
    _query = text;
    _scheduleSearch();
}

void PosEntitySearchModel::clearQuery()
{
    _query.clear();
    ++_generation;
    _debounce.stop();
    _rows.clear();
    _searched = false;
    _busy = false;
    _error.reset();
    Q_EMIT changed();
}

void PosEntitySearchModel::_scheduleSearch()
{
    ++_generation;
    _debounce.stop();
    if (entitySearchReady(_query)) {
        _debounce.start(VlTimings::current().searchDebounce);
    } else {
        _rows.clear();
        _searched = false;
        _busy = false;
        _error.reset();
    }
    Q_EMIT changed();
}

void PosEntitySearchModel::_runSearchNow()
{
    _debounce.stop();
    (void)_load();
}

QCoro::Task<> PosEntitySearchModel::_load()
{
    QPointer<PosEntitySearchModel> self(this);
    const int generation = ++_generation;
    const QString text = _query.trimmed();
    if (!entitySearchReady(text)) {
        _rows.clear();
        _searched = false;
        _error.reset();
        Q_EMIT changed();
        co_return;
    }
    _busy = true;
    _searched = true;
    _error.reset();
    Q_EMIT changed();

    const GlobalData data = _data;
    std::optional<VelmoraRows> found;
    try {
        auto searching = readWithFallback(PosVlEntityService::searchEntities(data, text),
                                          [data, text] { return PosService::_searchParties(data, text); });
        const std::optional<QString> reply = co_await std::move(searching);
        if (!PosEntityReplies::_isSoapFault(reply))
            found = PosEntityReplies::_maps(*reply);
    } catch (...) {
        // Transport errors (an expired session too) and unreadable replies end as "no response".
    }
    if (!self || generation != _generation)
        co_return;
    if (found) {
        _rows = std::move(*found);
    } else {
        _rows.clear();
        _error = PosText::of().ui(u"soapVlNoResponse"_s);
    }
    _busy = false;
    Q_EMIT changed();
}

PosEntitySearchResult PosEntitySearchModel::resultOf(const VelmoraRow &row, const QString &companyCountry)
{
    const bool namesCountry = row.contains(u"Pais") || row.contains(u"Country");
    const QString country =
        (namesCountry ? PosEntityReplies::firstPresent(row, {u"Pais", u"Country"}) : companyCountry).trimmed();
    QString taxId = PosEntityReplies::firstPresent(row, {u"Contribuinte", u"VatNumber", u"NIF"}).trimmed();
    if (taxId.isEmpty() && EntityTaxIdService::countryCode(country) == "PT"_L1)
        taxId = u"999999990"_s;
    return PosEntitySearchResult{PosEntityReplies::firstPresent(row, {u"Entidade", u"Codigo", u"Entity"}),
                                 PosEntityReplies::firstPresent(row, {u"Nome", u"Descricao", u"Name"}), taxId,
                                 firstFilledField(row, {u"Email", u"E_mail", u"E-mail", u"Mail", u"Correio_Electronico",
                                                        u"Correio_Eletronico"})};
}

PosEntitySearchResult PosEntitySearchModel::_use(const VelmoraRow &row) const
{
    return resultOf(row, _data.country());
}

void PosEntitySearchModel::pick(const VelmoraRow &row)
{
    Q_EMIT picked(_use(row));
}

QCoro::Task<> PosEntitySearchModel::_edit(VelmoraRow row)
{
    QPointer<PosEntitySearchModel> self(this);
    const QString code = PosEntityReplies::firstPresent(row, {u"Entidade", u"Codigo", u"Entity"});
    _busy = true;
    Q_EMIT changed();
    const GlobalData data = _data;
    bool opened = true;
    VelmoraRows detail;
    try {
        auto reading = readWithFallback(PosVlEntityService::readEntityDetail(data, code),
                                        [data, code] { return PosService::readEntityDetail(data, code); });
        const std::optional<QString> reply = co_await std::move(reading);
        if (!PosEntityReplies::_isSoapFault(reply))
            detail = PosEntityReplies::_maps(*reply);
        else if (reply && !reply->trimmed().isEmpty())
            (void)PosEntityReplies::_maps(*reply, false); // a fault opens the list row; a text that is not XML fails
    } catch (...) {
        // An expired session has already reached the transport's handler.
        opened = false;
    }
    if (!self)
        co_return;
    _busy = false;
    if (!opened) {
        _error = PosText::of().ui(u"soapVlNoResponse"_s);
        Q_EMIT changed();
        co_return;
    }
    if (!detail.isEmpty())
        for (const auto &[key, value] : detail.first())
            row.insert(key, value);
    _isNew = false;
    _openRecord = std::move(row);
    Q_EMIT changed();
}

void PosEntitySearchModel::_new()
{
    _isNew = true;
    const QString country = _data.country().trimmed();
    _openRecord = VelmoraRow{{u"Tipo_Entidade"_s, u"C"_s},
                             {u"Activo"_s, u"1"_s},
                             {u"Privado"_s, u"0"_s},
                             {u"Pais"_s, country.isEmpty() ? u"PT"_s : country},
                             {u"Actividade"_s, u"00"_s}};
    Q_EMIT changed();
}

void PosEntitySearchModel::cancelForm()
{
    _openRecord.reset();
    _isNew = false;
    Q_EMIT changed();
}

PosEntityFormCallbacks PosEntitySearchModel::formCallbacks()
{
    QPointer<PosEntitySearchModel> self(this);
    PosEntityFormCallbacks callbacks;
    callbacks.lookup = [self](QString action, QString query) -> QCoro::Task<VelmoraRows> {
        if (!self)
            co_return VelmoraRows();
        auto reading = self->_lookup(std::move(action), std::move(query));
        co_return co_await std::move(reading);
    };
    callbacks.execute = [self](QString action, QString code,
                               PosVlEntityService::Fields fields) -> QCoro::Task<VelmoraRows> {
        if (!self)
            throw PosStateException(kNoReply);
        auto writing = self->_execute(std::move(action), std::move(code), std::move(fields));
        co_return co_await std::move(writing);
    };
    callbacks.save = [self](PosVlEntityService::Fields values) -> QCoro::Task<> {
        if (!self)
            co_return;
        auto saving = self->_save(std::move(values));
        co_await std::move(saving);
    };
    callbacks.cancel = [self] {
        if (self)
            self->cancelForm();
    };
    return callbacks;
}

QCoro::Task<VelmoraRows> PosEntitySearchModel::_lookup(QString action, QString query)
{
    std::optional<QString> state;
    const QString name = action.trimmed();
    if ((name == "Soap_Vl.Ver_Municipios"_L1 || name == "Ver_Municipios"_L1) && query.contains(u'|')) {
        const qsizetype bar = query.indexOf(u'|');
        state = query.mid(bar + 1);
        query = query.left(bar);
    }
    auto reading = PosVlEntityService::readLookup(action, _data, query, state);
    const std::optional<QString> reply = co_await std::move(reading);
    if (!reply)
        co_return VelmoraRows();
    co_return PosEntityReplies::_maps(*reply, false);
}

QCoro::Task<VelmoraRows> PosEntitySearchModel::_execute(QString action, QString code, PosVlEntityService::Fields fields)
{
    const VlWriteOutcome outcome(sentOf(fields), code);
    auto sending = PosVlEntityService::execute(action, _data, code, std::move(fields));
    const std::optional<QString> reply = co_await std::move(sending);
    requireWritten(reply, outcome);
    co_return PosEntityReplies::_maps(*reply, false);
}

QCoro::Task<std::optional<bool>> PosEntitySearchModel::_createdAlready(VelmoraFields sent)
{
    const QString text = VlReadBack::customerSearchText(sent);
    if (text.isEmpty())
        co_return std::nullopt;
    std::optional<QString> reply;
    try {
        auto searching = PosVlEntityService::searchEntities(_data, text);
        reply = co_await std::move(searching);
        if (!reply || reply->trimmed().isEmpty() || VlWriteOutcome().refusal(*reply))
            co_return std::nullopt;
        for (const VelmoraRow &row : PosEntityReplies::_maps(*reply))
            if (VlReadBack::sameCustomer(row, sent))
                co_return true;
    } catch (...) {
        co_return std::nullopt;
    }
    co_return false;
}

QCoro::Task<> PosEntitySearchModel::_save(PosVlEntityService::Fields values)
{
    QPointer<PosEntitySearchModel> self(this);
    QString type;
    for (const auto &[key, value] : std::as_const(values))
        if (key == "Tipo_Entidade"_L1)
            type = value;
    const VlParty party = vlPartyOfType(type);
    const VelmoraFields sent = sentOf(values);
    // A create whose earlier reply told nothing is read back first: a second send would make a
    // second customer.
    if (_isNew && _unsettledCreate) {
        auto reading = _createdAlready(*_unsettledCreate);
        const std::optional<bool> made = co_await std::move(reading);
        if (!self)
            co_return;
        if (!made)
            throw PosStateException(VelmoraException::notConfirmed().text());
        const bool same = VlReadBack::sameCustomer(sent, *_unsettledCreate);
        _unsettledCreate.reset();
        if (*made && same) {
            auto finishing = _saved();
            co_await std::move(finishing);
            co_return;
        }
    }
    const VlWriteOutcome outcome(sent);
    std::optional<QString> reply;
    try {
        auto saving = PosVlEntityService::saveEntityValues(_isNew, _data, std::move(values));
        reply = co_await std::move(saving);
    } catch (const PosException &error) {
        throw asStateError(error);
    } catch (...) {
        throw saveRefused(party, QString());
    }
    if (!self)
        co_return;
    const std::optional<Refusal> refused = refusalOf(reply, outcome);
    if (refused && !refused->unknown)
        throw saveRefused(party, refused->shown);
    if (refused && _isNew) {
        // The reply told nothing: the server's list says whether the customer was made.
        _unsettledCreate = sent;
        auto reading = _createdAlready(sent);
        const std::optional<bool> made = co_await std::move(reading);
        if (!self)
            co_return;
        if (!made)
            throw PosStateException(VelmoraException::notConfirmed().text());
        _unsettledCreate.reset();
        if (!*made)
            throw saveRefused(party, QString());
    } else if (refused) {
        throw saveRefused(party, QString());
    }
    auto finishing = _saved();
    co_await std::move(finishing);
}

QCoro::Task<> PosEntitySearchModel::_saved()
{
    _openRecord.reset();
    _isNew = false;
    Q_EMIT changed();
    auto searching = _load();
    co_await std::move(searching);
}
