/*
 * Loads and saves either document types with their series or the user configuration, through
 * operations sent to the service's Admin action. load() fills the state and most saves pass
 * through write(), which shares _busy, _error and changed() with it and reloads after success.
 * saveSeries() stands apart: it reports failure by throwing and reads the series back even after a
 * confirmed reply. Since the controller may disappear during any wait, the coroutines that touch
 * its state afterwards check a QPointer first.
 */
#include "workspace/tablet_admin.h"

#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/service/velmora_exception.h"
#include "foundation/service/velmora_service.h"

#include <QPointer>
#include <QRegularExpression>
#include <gmpxx.h>

using namespace Qt::StringLiterals;

namespace {

VelmoraException localFailure(const QString &text)
{
    return VelmoraException(text, VelmoraErrorCode::ServiceError, false);
}

const QString notConfirmed = vlTrNoop(u"O servidor não confirmou a alteração."_s);
const QString seriesNotConfirmed =
    vlTrNoop(u"O servidor não confirmou todos os campos da série. Atualize antes de repetir."_s);

// Compares a requested value with the one read back by the meaning of the field, since the server
// may write the same value differently.
bool fieldMatches(const QString &name, const QString &requested, const QString &stored)
{
    static const QStringList flags{u"Stock"_s, u"Componente"_s, u"Vendedor"_s, u"Zero"_s, u"Activo"_s};
    static const QStringList integers{u"Inicio_Serie"_s, u"Fim_Serie"_s, u"Proximo_Numero"_s, u"Ordem"_s};
    // Only the stored side is normalised: a stored "true" matches a requested "1", so the caller
    // must already ask with "1" or "0".
    if (flags.contains(name))
        return (TabletAdmin::flag(stored) ? u"1"_s : u"0"_s) == requested;
    // Amounts are compared in ten-thousandths: "12,5" and "12.50" both become 125000 and match. If
    // either side cannot be parsed, the field does not match.
    if (name.startsWith(u"Valor_"_s)) {
        const auto a = TabletAdmin::tenThousandths(requested);
        const auto b = TabletAdmin::tenThousandths(stored);
        return a && b && *a == *b;
    }
    // Compared as numbers, so "007" confirms "7".
    if (integers.contains(name)) {
        const auto a = TabletAdmin::wholeNumber(requested);
        const auto b = TabletAdmin::wholeNumber(stored);
        if (a && b)
            return *a == *b;
        // Two texts that are not numbers match only when they are the same text: a read-back
        // holding something else, or nothing, does not confirm what was asked.
        return !a && !b && requested.trimmed() == stored.trimmed();
    }
    return requested == stored;
}

} // namespace

// Accepts digits only, after trimming; an empty text, a sign or a decimal mark gives nullopt. The
// result has arbitrary precision, so a long number does not overflow.
std::optional<mpz_class> TabletAdmin::wholeNumber(const QString &text)
{
    static const QRegularExpression digits(u"^\\d+$"_s);
    const QString v = text.trimmed();
    if (!digits.match(v).hasMatch())
        return std::nullopt;
    // Base 10 is stated because GMP's default would read a leading zero as octal: "010" must be
    // ten, not eight.
    return mpz_class(v.toStdString(), 10);
}

std::optional<mpz_class> TabletAdmin::tenThousandths(const QString &text)
{
    // One to four decimals are allowed, with comma or point. "1.23456" is refused rather than
    // rounded, and "1.234,5" is refused because it ends up with two points.
    static const QRegularExpression amount(u"^(\\d+)(?:\\.(\\d{1,4}))?$"_s);
    const auto match = amount.match(text.trimmed().replace(u',', u'.'));
    if (!match.hasMatch())
        return std::nullopt;
    // Padding the decimals to four digits and joining them to the whole part scales without
    // floating point: "3,5" gives "3" and "5000", so 35000, and "3" gives 30000.
    return mpz_class(QString(match.captured(1) + match.captured(2).leftJustified(4, u'0')).toStdString(), 10);
}

// Anything other than "1" or "true" in any letter case is false, including empty text; the text is
// not trimmed.
bool TabletAdmin::flag(const QString &text)
{
    const QString lower = text.toLower();
    return lower == "1"_L1 || lower == "true"_L1;
}

// One confirmed row is enough, and a reply without rows confirms nothing.
bool TabletAdmin::confirmed(const VelmoraRows &rows)
{
    for (const VelmoraRow &row : rows)
        if (flag(row.value(u"Confirmado"_s)))
            return true;
    return false;
}

bool TabletAdmin::documentSeriesValuesMatch(const VelmoraFields &requested, const VelmoraRow &stored)
{
    for (const auto &[name, value] : requested) {
        // Data is sent with a save but not compared, so a different value there does not prevent
        // confirmation.
        if (name == "Data"_L1)
            continue;
        const QString *held = stored.find(name);
        // A requested field missing from the stored row counts as a mismatch; extra stored fields
        // are ignored.
        if (!held || !fieldMatches(name, value, *held))
            return false;
    }
    return true;
}

TabletAdminShortForm TabletAdminShortForm::of(const VelmoraRow &row, bool isSeries, bool create)
{
    TabletAdminShortForm form;
    form.isSeries = isSeries;
    form.create = create;
    QStringList names;
    if (!isSeries)
        names = {u"Ordem"_s, u"Observacoes"_s, u"Texto_E_Mail"_s};
    else if (create)
        names = {u"Serie"_s, u"Inicio_Serie"_s, u"Fim_Serie"_s, u"Proximo_Numero"_s};
    else
        names = {u"Serie"_s};
    for (const QString &name : names) {
        // Fallbacks for values the row lacks: a new series starts with an empty Serie,
        // Inicio_Serie 1, Fim_Serie 999999 and Proximo_Numero 1.
        QString start = u"1"_s;
        if (name == "Fim_Serie"_L1)
            start = u"999999"_s;
        else if (name == "Serie"_L1)
            start.clear();
        form.fields.insert(name, row.value(name, start));
    }
    // A new series starts active whatever the row says; every other form takes the state from its
    // row.
    form.active = (isSeries && create) || TabletAdmin::flag(row.value(u"Activo"_s));
    return form;
}

QString TabletAdminShortForm::operation() const
{
    if (!isSeries)
        return u"Type.Update"_s;
    return create ? u"Series.Create"_s : u"Series.Update"_s;
}

TabletAdminController::TabletAdminController(VelmoraService *service, VelmoraSession session, bool typesAndSeries,
                                             QObject *parent)
    : QObject(parent), _service(service), _session(std::move(session)), _typesAndSeries(typesAndSeries)
{}

// Gives nullopt both when nothing is chosen and when the chosen code is not among the loaded
// types.
std::optional<VelmoraRow> TabletAdminController::chosenTypeRow() const
{
    if (!_chosenType)
        return std::nullopt;
    for (const VelmoraRow &row : _types)
        if (row.value(u"Tipo_Documento"_s) == *_chosenType)
            return row;
    return std::nullopt;
}

QString TabletAdminController::t(const QString &text) const
{
    const QString code = _session.uiLanguageCode();
    if (const auto message = VlTranslations::translateMessage(text, code))
        return *message;
    return vlTr(text, VlTrOptions{code, {}});
}

// The parameters are taken by value so that the coroutine frame owns them while it is suspended;
// references to a caller's temporaries could dangle.
QCoro::Task<VelmoraRows> TabletAdminController::call(QString operation, VelmoraFields fields, bool write)
{
    if (!_service)
        throw VelmoraException::invalidRequest();
    VelmoraFields all;
    all.insert(u"Operation"_s, operation);
    for (const auto &[name, value] : fields)
        all.insert(name, value);
    auto options = VelmoraExecuteOptions().withFields(std::move(all)).withEmptyFields().asWrite(write);
    auto task = _service->execute(_session, u"Admin"_s, std::move(options));
    co_return co_await std::move(task);
}

QCoro::Task<> TabletAdminController::load()
{
    // A load requested while another load or a write() is running is dropped, not queued.
    if (_busy)
        co_return;
    QPointer<TabletAdminController> self(this);
    _busy = true;
    _error.reset();
    Q_EMIT changed();
    // The two loaders let their exceptions through; this is where they become the text in _error.
    try {
        auto reading = _typesAndSeries ? loadTypes() : loadConfiguration();
        co_await std::move(reading);
    } catch (...) {
        const QString text = VelmoraErrorText::forDisplay(std::current_exception());
        if (self && self->shown())
            self->_error = text;
    }
    if (!self || !self->shown())
        co_return;
    _busy = false;
    Q_EMIT changed();
}

QCoro::Task<> TabletAdminController::loadTypes()
{
    QPointer<TabletAdminController> self(this);
    auto readingTypes = call(u"Types.Query"_s, VelmoraFields());
    const VelmoraRows types = co_await std::move(readingTypes);
    if (!self || !self->shown())
        co_return;
    // The choice survives a reload only if its type is still listed; otherwise it is dropped and
    // the series list ends up empty.
    std::optional<QString> chosen = _chosenType;
    if (chosen) {
        bool present = false;
        for (const VelmoraRow &row : types)
            present = present || row.value(u"Tipo_Documento"_s) == *chosen;
        if (!present)
            chosen.reset();
    }
    VelmoraRows series;
    if (chosen) {
        VelmoraFields which;
        which.insert(u"Tipo_Documento"_s, *chosen);
        auto readingSeries = call(u"Series.Query"_s, std::move(which));
        series = co_await std::move(readingSeries);
    }
    if (!self || !self->shown())
        co_return;
    // Assigned together, after both reads: if the series query throws, the previous types, choice
    // and series all stay in place.
    _types = types;
    _chosenType = chosen;
    _series = series;
}

QCoro::Task<> TabletAdminController::loadConfiguration()
{
    QPointer<TabletAdminController> self(this);
    auto readingConfiguration = call(u"Config.Query"_s, VelmoraFields());
    const VelmoraRows configuration = co_await std::move(readingConfiguration);
    // An empty reply is an error here, because the first row becomes _configuration.
    if (configuration.isEmpty())
        throw localFailure(vlTrNoop(u"O servidor não devolveu a configuração."_s));
    if (!self || !self->shown())
        co_return;
    auto readingLanguages = call(u"Language.Query"_s, VelmoraFields());
    const VelmoraRows languages = co_await std::move(readingLanguages);
    if (!self || !self->shown())
        co_return;
    // Stored only after the languages have arrived too, so a failure in either query keeps the
    // previous pair.
    _configuration = configuration.first();
    _languages = languages;
}

// Runs one write under _busy and returns whether it is known to be saved. settle is optional and
// is asked only when the outcome is unknown; without it, an unknown outcome counts as a failure.
QCoro::Task<bool> TabletAdminController::write(QString operation, VelmoraFields fields,
                                               std::function<QCoro::Task<bool>()> settle)
{
    if (_busy)
        co_return false;
    QPointer<TabletAdminController> self(this);
    _busy = true;
    _error.reset();
    Q_EMIT changed();
    bool ok = false;
    // These variables carry the result out of the handlers, because C++ does not allow co_await
    // inside a catch block and settle() has to be awaited.
    bool unknown = false;
    std::exception_ptr failure;
    try {
        auto calling = call(std::move(operation), std::move(fields), true);
        const VelmoraRows reply = co_await std::move(calling);
        if (!TabletAdmin::confirmed(reply))
            throw localFailure(notConfirmed);
        ok = true;
    } catch (const VelmoraException &e) {
        failure = std::current_exception();
        unknown = e.unknownOutcome();
    } catch (...) {
        failure = std::current_exception();
    }
    // No reply, or none that can be read: what the server holds tells whether it was saved.
    if (unknown && settle && self && self->shown()) {
        try {
            auto settling = settle();
            // If the read-back says no, ok stays false and the original exception is the one
            // shown.
            ok = co_await std::move(settling);
        } catch (...) {
            failure = std::make_exception_ptr(VelmoraException::notConfirmed());
        }
    }
    if (!ok && self && self->shown())
        self->_error = VelmoraErrorText::forDisplay(failure);
    if (!self || !self->shown())
        co_return false;
    if (ok)
        Q_EMIT passed(t(vlTrNoop(u"Alteração confirmada."_s)));
    // Must be cleared before load() below, which returns at once while _busy is set.
    _busy = false;
    Q_EMIT changed();
    if (ok) {
        // load() keeps its own failure in _error, so a failed reload does not turn a saved change
        // into a false result.
        auto loading = load();
        co_await std::move(loading);
    }
    co_return ok;
}

QCoro::Task<> TabletAdminController::chooseType(QString code)
{
    if (_busy)
        co_return;
    // Set before load(), because loadTypes() queries the series of the type held here.
    _chosenType = code;
    Q_EMIT changed();
    auto loading = load();
    co_await std::move(loading);
}

QCoro::Task<bool> TabletAdminController::saveShortForm(VelmoraRow row, TabletAdminShortForm form, VelmoraFields answer)
{
    VelmoraFields fields = answer;
    // A series row is filed under the chosen type, while a type row names itself.
    fields.insert(u"Tipo_Documento"_s,
                  form.isSeries ? _chosenType.value_or(QString()) : row.value(u"Tipo_Documento"_s));
    fields.insert(u"Data"_s, row.value(u"Data"_s));
    // A series without a readable reply is settled by reading the series back.
    std::function<QCoro::Task<bool>()> settle;
    // The lambda copies the type before fields is moved below, and keeps only the form's own
    // answers for comparison. These must include Serie, which seriesHeld() uses to find the row.
    // Type updates get no settle function.
    if (form.isSeries)
        settle = [this, type = fields.value(u"Tipo_Documento"_s), answer] { return seriesHeld(type, answer); };
    auto writing = write(form.operation(), std::move(fields), std::move(settle));
    co_return co_await std::move(writing);
}

QCoro::Task<bool> TabletAdminController::sendSeries(VelmoraRow series)
{
    // Without a chosen type, or for a series that is not both fiscal and active, nothing is sent
    // and _error is left as it was.
    if (!canSend(series) || !_chosenType)
        co_return false;
    VelmoraFields fields;
    fields.insert(u"Tipo_Documento"_s, *_chosenType);
    fields.insert(u"Serie"_s, series.value(u"Serie"_s));
    fields.insert(u"Data"_s, series.value(u"Data"_s));
    auto writing = write(u"Series.Send"_s, std::move(fields));
    co_return co_await std::move(writing);
}

// Reads the type's series from the server and tells whether the requested values are there. A
// failed query throws to the caller, so false always means that the read succeeded.
QCoro::Task<bool> TabletAdminController::seriesHeld(QString type, VelmoraFields values)
{
    VelmoraFields which;
    which.insert(u"Tipo_Documento"_s, type);
    auto readingBack = call(u"Series.Query"_s, std::move(which));
    const VelmoraRows stored = co_await std::move(readingBack);
    const QString serie = values.value(u"Serie"_s);
    VelmoraRows same;
    for (const VelmoraRow &row : stored)
        if (row.value(u"Serie"_s) == serie)
            same.append(row);
    // Exactly one row must carry the Serie; none or two of the same name count as not held.
    co_return same.size() == 1 && TabletAdmin::documentSeriesValuesMatch(values, same.first());
}

// Returning normally means the save was accepted, and failures are thrown. It neither sets _busy
// nor reloads.
QCoro::Task<> TabletAdminController::saveSeries(VelmoraFields values, bool create)
{
    const QString type = _chosenType.value_or(QString());
    VelmoraFields fields = values;
    fields.insert(u"Tipo_Documento"_s, type);
    QPointer<TabletAdminController> self(this);
    // The same save again after one whose outcome stayed unknown: the series are read first, and
    // a series already held as asked is not sent twice.
    if (_unsettledSeries == fields) {
        auto reading = seriesHeld(type, values);
        const bool held = co_await std::move(reading);
        if (!self)
            co_return;
        // Cleared only after a successful read. If the read throws, the mark stays and the next
        // identical save reads first again; if the series is not held, the save is sent below.
        _unsettledSeries.reset();
        if (held)
            co_return;
    }
    std::optional<VelmoraException> unknown;
    try {
        auto writing = call(create ? u"Series.Create"_s : u"Series.Update"_s, fields, true);
        const VelmoraRows reply = co_await std::move(writing);
        if (!TabletAdmin::confirmed(reply))
            throw localFailure(notConfirmed);
    } catch (const VelmoraException &e) {
        // No reply, or none that can be read: the series read back tell whether it was saved.
        if (!e.unknownOutcome())
            throw;
        // Kept for later, since the read-back must be awaited outside the handler.
        unknown = e;
    }
    // With the controller gone or no longer shown there is no read-back: a confirmed reply is
    // accepted as it is, and an unknown outcome is thrown.
    if (!self || !self->shown()) {
        if (unknown)
            throw *unknown;
        co_return;
    }
    bool held = false;
    try {
        auto reading = seriesHeld(type, values);
        held = co_await std::move(reading);
    } catch (...) {
        // After a confirmed reply, the read's own error is passed on. After an unknown outcome
        // neither call settled the matter, so the fields are remembered for the next attempt.
        if (!unknown)
            throw;
        if (self)
            self->_unsettledSeries = fields;
        throw VelmoraException::notConfirmed();
    }
    if (held)
        co_return;
    // The read worked but the series is not as asked: an unknown outcome rethrows its first error,
    // while a confirmed reply reports that not all fields were confirmed.
    if (unknown)
        throw *unknown;
    throw localFailure(seriesNotConfirmed);
}

QCoro::Task<bool> TabletAdminController::saveConfiguration(VelmoraFields values)
{
    // The Stamp sent below comes from the loaded configuration, so a save before the first
    // successful load returns false without asking the server.
    if (!_configuration)
        co_return false;
    VelmoraFields fields = values;
    fields.insert(u"Stamp"_s, _configuration->value(u"Stamp"_s));
    auto writing = write(u"Config.Update"_s, std::move(fields));
    co_return co_await std::move(writing);
}

bool TabletAdminController::usesShortForm(const VelmoraRow &series) const
{
    // A "0" on either the series or its chosen type selects the short form; another value on the
    // series does not override the type's "0".
    if (series.value(u"Series_Fields"_s) == "0"_L1)
        return true;
    const auto type = chosenTypeRow();
    return type && type->value(u"Series_Fields"_s) == "0"_L1;
}

bool TabletAdminController::canSend(const VelmoraRow &series)
{
    // Both fields must read "1" or "true"; sendSeries() repeats this check before it writes.
    return TabletAdmin::flag(series.value(u"Fiscal"_s)) && TabletAdmin::flag(series.value(u"Activo"_s));
}
