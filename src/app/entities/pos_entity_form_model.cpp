/*
 * Holds what is typed and chosen in an entity's form, fills its choice lists, checks a new
 * entity's VAT number and hands the outcome to a save callback. Field texts live in _texts: the
 * setters write there and emit changed(), and _values() turns them into the list that is both
 * saved and compared for unsaved changes. Lookups, VAT check and save are coroutines, so edits can
 * arrive while they wait. They watch the form through a QPointer, and the state, city and VAT
 * steps drop an answer whose inputs have changed since it was asked for.
 */
#include "pos_entity_form_model.h"

#include "entities/entity_tax_id_service.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"

using namespace Qt::StringLiterals;

namespace {

// Order is preference: _parseLookup takes the first of these columns that is not blank as the
// label.
const QStringList kDescriptions{u"Descricao"_s, u"Description"_s, u"Nome"_s, u"Name"_s};
const QStringList kRequired{u"Nome"_s, u"Morada1"_s, u"Localidade"_s, u"Codigo_Postal"_s, u"Descricao_Postal"_s};

QString noDescription()
{
    return vlTr(u"Sem descrição"_s);
}

// Looks at the row as it was opened, not at _texts, where the constructor may already have put a
// default number.
bool hasTaxId(const VelmoraRow &row)
{
    return !PosEntityFormModel::valueOf(row, u"Contribuinte"_s).trimmed().isEmpty();
}

} // namespace

// Order matters here: texts, type and flags must be in place before _values() takes the snapshot,
// and the lookups read _texts and _type to keep the current choices in their lists.
PosEntityFormModel::PosEntityFormModel(VelmoraRow row, bool isNew, PosEntityFormCallbacks callbacks, QObject *parent)
    : QObject(parent), _row(std::move(row)), _isNew(isNew), _callbacks(std::move(callbacks)),
      _taxIdService(new EntityTaxIdService(this))
{
    for (const QString &key : formKeys())
        _texts.insert(key, valueOf(_row, key));
    // An existing PT entity without a number shows this one. It is filled in before _openedValues
    // is taken, so it does not count as an unsaved change, yet it goes out with the next save.
    if (!_isNew && _texts.value(u"Contribuinte"_s).trimmed().isEmpty() &&
        EntityTaxIdService::countryCode(_texts.value(u"Pais"_s)) == "PT"_L1)
        _texts.insert(u"Contribuinte"_s, u"999999990"_s);
    const QString type = valueOf(_row, u"Tipo_Entidade"_s);
    // A new entity starts as C whatever its row says; an existing one falls back to C when the row
    // has no type.
    _type = _isNew || type.isEmpty() ? u"C"_s : type;
    _active = boolValue(_row, u"Activo"_s, true);
    _private = boolValue(_row, u"Privado"_s, false);
    _openedValues = _values();
    (void)_loadLookups();
}

PosEntityFormModel::~PosEntityFormModel() = default;

QString PosEntityFormModel::viesPrefix()
{
    return u"IVA intracomunitário (VIES): "_s;
}

// Accepts keys that formKeys() put into _texts and ignores others. An unchanged value returns
// early, so setting the same VAT number again neither discards a running check nor removes its
// line from the notes.
void PosEntityFormModel::setText(const QString &key, const QString &value)
{
    if (!_texts.contains(key) || _texts.value(key) == value)
        return;
    _texts.insert(key, value);
    _fieldErrors.remove(key);
    // The earlier verdict and the notes line belong to the old number, so both go as soon as the
    // number changes.
    if (_isNew && key == "Contribuinte"_L1)
        _resetTaxIdCheck(true);
    if (_isNew && key == "Codigo_Postal"_L1)
        _splitPostalOverflow();
    Q_EMIT changed();
}

// Refused for a new entity, as in setType(), and while a save is running.
void PosEntityFormModel::setActive(bool on)
{
    if (_isNew || _saving)
        return;
    _active = on;
    Q_EMIT changed();
}

void PosEntityFormModel::setPrivate(bool on)
{
    if (_saving)
        return;
    _private = on;
    Q_EMIT changed();
    if (on)
        Q_EMIT message(PosText::of().ui(u"originalButtonPending"_s));
}

void PosEntityFormModel::setType(const QString &code)
{
    if (_isNew || _saving)
        return;
    _type = code;
    Q_EMIT changed();
}

// Takes a choice from a list. Country, state and city form a chain: a change higher up empties the
// values and lists below it before changed() goes out, so no listener sees a state of the former
// country.
void PosEntityFormModel::choose(const QString &key, const QString &code)
{
    if (_saving || !_texts.contains(key))
        return;
    _texts.insert(key, code);
    _fieldErrors.remove(key);
    if (key == "Pais"_L1) {
        _texts.insert(u"Estado"_s, QString());
        _texts.insert(u"Municipio"_s, QString());
        _states.clear();
        _cities.clear();
        // A number is judged together with its country, so the verdict is dropped here too. The
        // notes of an existing entity are left alone, because the argument is then false.
        _resetTaxIdCheck(_isNew);
        Q_EMIT changed();
        (void)_loadStates();
        return;
    }
    if (key == "Estado"_L1) {
        _texts.insert(u"Municipio"_s, QString());
        _cities.clear();
        Q_EMIT changed();
        (void)_loadCities();
        return;
    }
    Q_EMIT changed();
}

// The current value is merged in again on each call, since it may have changed after the list was
// loaded, or the list may still be empty. An unknown key gives an empty list.
PosLookupValues PosEntityFormModel::options(const QString &key) const
{
    const QString current = _texts.value(key);
    if (key == "Pais"_L1)
        return _withCurrent(_countries, current, noDescription());
    if (key == "Actividade"_L1)
        return _withCurrent(_activities, current);
    if (key == "Estado"_L1)
        return _withCurrent(_states, current);
    if (key == "Municipio"_L1)
        return _withCurrent(_cities, current);
    if (key == "Tipo_Preco"_L1)
        return _withCurrent(_priceTypes, current);
    if (key == "Prazo_Pagamento"_L1)
        return _withCurrent(_paymentTerms, current);
    if (key == "Codigo_Iva_Empresa"_L1)
        return _withCurrent(_companyVats, current);
    if (key == "Tipo_Entidade"_L1) {
        // Until the types are loaded, the two basic ones stand in, so the field has something to
        // offer.
        if (!_entityTypes.isEmpty())
            return _withCurrent(_entityTypes, _type);
        return {{u"C"_s, vlText(u"customer"_s)}, {u"S"_s, vlText(u"supplier"_s)}};
    }
    return {};
}

bool PosEntityFormModel::countryIsBrazil() const
{
    return EntityTaxIdService::countryCode(_texts.value(u"Pais"_s)) == "BR"_L1;
}

// Returns the entity's name for an existing PT entity whose opened row had no number, and an empty
// text otherwise. The row is asked because _texts already holds the default number by then.
QString PosEntityFormModel::taxIdHelp() const
{
    if (_isNew || hasTaxId(_row) || EntityTaxIdService::countryCode(_texts.value(u"Pais"_s)) != "PT"_L1)
        return {};
    return _texts.value(u"Nome"_s).trimmed();
}

// The typed code wins, then the row's Codigo, then its Entidade; blanks count as absent.
QString PosEntityFormModel::_entityCode() const
{
    const QString typed = _texts.value(u"Entidade"_s).trimmed();
    if (!typed.isEmpty())
        return typed;
    const QString code = _row.value(u"Codigo"_s).trimmed();
    return code.isEmpty() ? _row.value(u"Entidade"_s).trimmed() : code;
}

// A blank code gives an empty text, while a code missing from the list gives the no-description
// text, also while the countries are still loading.
QString PosEntityFormModel::_countryDescription(const QString &code) const
{
    const QString wanted = code.trimmed();
    if (wanted.isEmpty())
        return {};
    for (const PosLookupValue &country : _countries)
        if (country.code.trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return country.description;
    return noDescription();
}

// Turns service rows into code and label pairs, trying the column names in the order given. A row
// without a code is dropped, as it could not be chosen. A row with Codigo " 2 " and no label
// becomes {2, 2}, or {2, missingDescription} when that text is given.
PosLookupValues PosEntityFormModel::_parseLookup(const VelmoraRows &rows, const QStringList &codeNames,
                                                 const QStringList &labelNames, const QString &missingDescription)
{
    const auto first = [](const VelmoraRow &row, const QStringList &keys) {
        for (const QString &key : keys) {
            const QString value = row.value(key).trimmed();
            if (!value.isEmpty())
                return value;
        }
        return QString();
    };
    PosLookupValues values;
    for (const VelmoraRow &row : rows) {
        const QString code = first(row, codeNames);
        if (code.isEmpty())
            continue;
        QString description = first(row, labelNames);
        if (description.isEmpty())
            description = missingDescription.isEmpty() ? code : missingDescription;
        values.append({code, description});
    }
    return values;
}

// Makes sure a stored value stays selectable even if the service no longer lists it. With PT and
// ES in the list, "fr" gives fr, PT, ES, while "pt" returns the list unchanged because case is
// ignored.
PosLookupValues PosEntityFormModel::_withCurrent(const PosLookupValues &list, const QString &value,
                                                 const QString &missingDescription)
{
    const QString current = value.trimmed();
    if (current.isEmpty())
        return list;
    for (const PosLookupValue &entry : list)
        if (entry.code.compare(current, Qt::CaseInsensitive) == 0)
            return list;
    PosLookupValues out{{current, missingDescription.isEmpty() ? current : missingDescription}};
    out.append(list);
    return out;
}

// Action and query are taken by value because the coroutine can outlive its caller's strings. The
// callback is called inside the try, so an exception thrown before the first wait also ends as an
// empty result.
QCoro::Task<VelmoraRows> PosEntityFormModel::_lookupRows(QString action, QString query)
{
    try {
        auto reading = _callbacks.lookup(std::move(action), std::move(query));
        co_return co_await std::move(reading);
    } catch (...) {
        // A failed list offers the field's current value alone; the refresh button retries.
        co_return VelmoraRows();
    }
}

// Reads the six general lists one after another, then the states and the cities. The constructor
// discards the task, so it runs on by itself and the form may be gone after any wait.
QCoro::Task<> PosEntityFormModel::_loadLookups()
{
    QPointer<PosEntityFormModel> self(this);
    _loadingLookups = true;
    Q_EMIT changed();
    struct Read
    {
        QString action;
        QString query;
    };
    // The position in this list is the index into answers below; a new read belongs at the end, or
    // the indexes must move with it. A failed read still adds an empty entry, so the others keep
    // their places.
    const QList<Read> reads{{u"Soap_Vl.Ver_Paises"_s, u"PT"_s},         {u"Soap_Vl.Ver_Actividades"_s, u"PT"_s},
                            {u"Soap_Vl.Ver_Tipos_Entidade"_s, u"PT"_s}, {u"Soap_Vl.Ver_Tipos_Preco"_s, {}},
                            {u"Soap_Vl.Ver_Prazos_Pagamento"_s, {}},    {u"Soap_Vl.Ver_Ivas_Empresa"_s, {}}};
    QList<VelmoraRows> answers;
    for (const Read &read : reads) {
        auto reading = _lookupRows(read.action, read.query);
        VelmoraRows rows = co_await std::move(reading);
        if (!self)
            co_return;
        answers.append(std::move(rows));
    }
    // Lists are built after the last wait, so they take in the values current now, not those from
    // when loading began.
    _countries = _withCurrent(_parseLookup(answers[0], {u"Pais"_s, u"PAIS"_s, u"Country"_s, u"Codigo"_s, u"Code"_s},
                                           kDescriptions, noDescription()),
                              _texts.value(u"Pais"_s), noDescription());
    _activities =
        _withCurrent(_parseLookup(answers[1], {u"Actividade"_s, u"Atividade"_s, u"Activity"_s, u"Codigo"_s, u"Code"_s},
                                  kDescriptions),
                     _texts.value(u"Actividade"_s));
    _entityTypes = _withCurrent(
        _parseLookup(answers[2], {u"Tipo_Entidade"_s, u"Tipo"_s, u"Codigo"_s, u"Code"_s}, kDescriptions), _type);
    _priceTypes = _withCurrent(_parseLookup(answers[3], {u"Tipo_Preco"_s, u"Codigo"_s, u"Code"_s}, kDescriptions),
                               _texts.value(u"Tipo_Preco"_s));
    _paymentTerms =
        _withCurrent(_parseLookup(answers[4], {u"Prazo_Pagamento"_s, u"Codigo"_s, u"Code"_s}, kDescriptions),
                     _texts.value(u"Prazo_Pagamento"_s));
    _companyVats = _withCurrent(_parseLookup(answers[5], {u"Codigo_Iva_Empresa"_s, u"Codigo"_s, u"Code"_s},
                                             {u"Descricao"_s, u"Description"_s, u"Iva"_s, u"Taxa"_s}),
                                _texts.value(u"Codigo_Iva_Empresa"_s));
    if (_type.isEmpty() && !_entityTypes.isEmpty())
        _type = _entityTypes.first().code;
    // Cleared before states and cities are read: the flag covers the six general lists alone.
    _loadingLookups = false;
    Q_EMIT changed();
    auto loading = _loadStates();
    co_await std::move(loading);
    if (!self)
        co_return;
    // A customer reopened shows its municipality by name, as the workspace's form does, not as
    // the bare code it is stored under.
    auto cities = _loadCities();
    co_await std::move(cities);
}

// Reads the states of the current country and returns at once when none is set.
QCoro::Task<> PosEntityFormModel::_loadStates()
{
    QPointer<PosEntityFormModel> self(this);
    const QString country = _texts.value(u"Pais"_s).trimmed();
    if (country.isEmpty())
        co_return;
    auto reading = _lookupRows(u"Soap_Vl.Ver_Estados"_s, country);
    const VelmoraRows rows = co_await std::move(reading);
    // If the country went from PT to ES during the read, the PT rows arrive here and are dropped;
    // the read started for ES fills the list.
    if (!self || _texts.value(u"Pais"_s).trimmed() != country)
        co_return;
    _states = _withCurrent(_parseLookup(rows, {u"Estado"_s, u"State"_s, u"Codigo"_s, u"Code"_s}, kDescriptions),
                           _texts.value(u"Estado"_s));
    Q_EMIT changed();
}

QCoro::Task<> PosEntityFormModel::_loadCities()
{
    QPointer<PosEntityFormModel> self(this);
    const QString country = _texts.value(u"Pais"_s).trimmed();
    const QString state = _texts.value(u"Estado"_s).trimmed();
    if (country.isEmpty() || state.isEmpty())
        co_return;
    // The service takes both codes in one text: country PT and state 11 are sent as "PT|11".
    auto reading = _lookupRows(u"Soap_Vl.Ver_Municipios"_s, country + u'|' + state);
    const VelmoraRows rows = co_await std::move(reading);
    if (!self || _texts.value(u"Pais"_s).trimmed() != country || _texts.value(u"Estado"_s).trimmed() != state)
        co_return;
    _cities = _withCurrent(
        _parseLookup(rows, {u"Municipio"_s, u"Cidade"_s, u"City"_s, u"Codigo"_s, u"Code"_s}, kDescriptions),
        _texts.value(u"Municipio"_s));
    Q_EMIT changed();
}

// Keeps ten digits in the postal code and moves the rest, from the eleventh digit on, to the front
// of the postal description. "1234567890 123 Lisboa" with description "Centro" leaves "1234567890"
// and "123 Lisboa Centro". Running it again changes nothing, as the eleventh digit is gone.
void PosEntityFormModel::_splitPostalOverflow()
{
    if (_splittingPostal)
        return;
    const QString code = _texts.value(u"Codigo_Postal"_s);
    int digits = 0;
    qsizetype at = -1;
    for (qsizetype i = 0; i < code.size(); ++i) {
        // The digit counter rises only when the character is 0 to 9, so separators and letters are
        // kept without being counted.
        if (code[i] >= u'0' && code[i] <= u'9' && ++digits == 11) {
            at = i;
            break;
        }
    }
    if (at < 0)
        return;
    const QString overflow = code.mid(at).trimmed();
    const QString description = _texts.value(u"Descricao_Postal"_s).trimmed();
    _splittingPostal = true;
    QString kept = code.left(at);
    while (!kept.isEmpty() && kept.back().isSpace())
        kept.chop(1);
    _texts.insert(u"Codigo_Postal"_s, kept);
    QStringList parts;
    for (const QString &part : {overflow, description})
        if (!part.isEmpty())
            parts.append(part);
    _texts.insert(u"Descricao_Postal"_s, parts.join(u' '));
    _splittingPostal = false;
}

// Builds the field list for saving, with many values repeated under a second key. The order is
// fixed by formKeys() and the puts below, which hasUnsavedChanges() relies on to compare by
// position.
PosVlEntityService::Fields PosEntityFormModel::_values() const
{
    PosVlEntityService::Fields values;
    // Replaces the value in place when the key exists and appends it otherwise, so no key occurs
    // twice and the last put wins.
    const auto put = [&values](const QString &key, const QString &value) {
        for (auto &entry : values)
            if (entry.first == key) {
                entry.second = value;
                return;
            }
        values.append({key, value});
    };
    for (const QString &key : formKeys())
        put(key, _texts.value(key));
    static const QList<QPair<QString, QString>> aliasCopies{{u"Codigo"_s, u"Entidade"_s},
                                                            {u"Entity"_s, u"Entidade"_s},
                                                            {u"Name"_s, u"Nome"_s},
                                                            {u"Alias"_s, u"Alias"_s},
                                                            {u"Country"_s, u"Pais"_s},
                                                            {u"Activity"_s, u"Actividade"_s},
                                                            {u"VatNumber"_s, u"Contribuinte"_s},
                                                            {u"Address"_s, u"Morada1"_s},
                                                            {u"Number"_s, u"Numero"_s},
                                                            {u"Address_"_s, u"Morada2"_s},
                                                            {u"District"_s, u"Localidade"_s},
                                                            {u"State"_s, u"Estado"_s},
                                                            {u"City"_s, u"Municipio"_s},
                                                            {u"StateRegistration"_s, u"Inscricao_Estadual"_s},
                                                            {u"MunicipalRegistration"_s, u"Inscricao_Municipal"_s},
                                                            {u"ZipCode"_s, u"Codigo_Postal"_s},
                                                            {u"Zip"_s, u"Descricao_Postal"_s},
                                                            {u"Contact"_s, u"Nome_Contacto"_s},
                                                            {u"Phone"_s, u"Telefone"_s},
                                                            {u"Mobile"_s, u"Telemovel"_s},
                                                            {u"Fax"_s, u"Fax"_s},
                                                            {u"Email"_s, u"E_Mail"_s},
                                                            {u"Note"_s, u"Observacoes"_s}};
    for (const auto &[alias, key] : aliasCopies)
        put(alias, _texts.value(key));
    // Vendedor and Zona have no field here: the row's own values go back unchanged.
    put(u"Vendedor"_s, _texts.value(u"Vendedor"_s));
    put(u"Zona"_s, _texts.value(u"Zona"_s));
    // Type and flags are put last, so they override a form text stored under the same key.
    const QString type = _isNew ? u"C"_s : _type;
    put(u"Type"_s, type);
    put(u"Tipo_Entidade"_s, type);
    put(u"Activo"_s, _active ? u"1"_s : u"0"_s);
    put(u"Privado"_s, _private ? u"1"_s : u"0"_s);
    return values;
}

// Old errors are cleared first, so a corrected field loses its mark. Required fields are checked
// only while _tab is 0, and a text of spaces counts as missing.
bool PosEntityFormModel::_validate()
{
    _fieldErrors.clear();
    if (_tab != 0)
        return true;
    for (const QString &key : kRequired)
        if (_texts.value(key).trimmed().isEmpty())
            _fieldErrors.insert(key, vlTr(u"Obrigatório"_s));
    return _fieldErrors.isEmpty();
}

// Runs VAT check, required fields and save callback in that order. _saveRunning spans all three,
// while _saving covers the callback alone, so the form stays editable during the VAT check.
QCoro::Task<> PosEntityFormModel::_save()
{
    // A second press while the first runs (its VAT check included) is refused: no double create.
    if (_saveRunning)
        co_return;
    QPointer<PosEntityFormModel> self(this);
    _saveRunning = true;
    // The check comes before _validate() because it may fill in an empty name and address, which
    // are both required fields.
    if (_isNew) {
        auto checking = _checkTaxId();
        co_await std::move(checking);
        if (!self)
            co_return;
        if (_taxIdError) {
            _saveRunning = false;
            Q_EMIT changed();
            co_return;
        }
    }
    if (!_validate()) {
        _saveRunning = false;
        Q_EMIT changed();
        co_return;
    }
    _saving = true;
    Q_EMIT changed();
    // Holding the failure until after the try lets success and failure share the same clean-up:
    // the flags are reset and changed() is sent before the message appears.
    std::optional<QString> failure;
    try {
        auto saving = _callbacks.save(_values());
        co_await std::move(saving);
    } catch (const std::exception &error) {
        failure = VelmoraErrorText::forDisplay(error);
    } catch (...) {
        failure = partyText(VlPartyMessage::SaveFailed, vlPartyOfType(_type));
    }
    if (!self)
        co_return;
    _saving = false;
    _saveRunning = false;
    Q_EMIT changed();
    if (failure)
        Q_EMIT message(*failure);
}

// Ignored while the save callback runs; the cancel callback itself is optional.
void PosEntityFormModel::cancel()
{
    if (_saving)
        return;
    if (_callbacks.cancel)
        _callbacks.cancel();
}

// Compares with the snapshot from the constructor, pair by pair. Outer spaces are ignored, so "Ana
// " equals "Ana", and a value put back to its first text is no longer a change.
bool PosEntityFormModel::hasUnsavedChanges() const
{
    const PosVlEntityService::Fields now = _values();
    if (now.size() != _openedValues.size())
        return true;
    for (qsizetype i = 0; i < now.size(); ++i)
        if (now.at(i).first != _openedValues.at(i).first ||
            now.at(i).second.trimmed() != _openedValues.at(i).second.trimmed())
            return true;
    return false;
}

// Asks before leaving when something changed and a question is installed; otherwise it cancels
// straight away. cancel() tests _saving once more, which matters if a save began while the
// question was open.
QCoro::Task<> PosEntityFormModel::leave()
{
    if (_saving)
        co_return;
    if (hasUnsavedChanges() && askLeaveUnsaved) {
        QPointer<PosEntityFormModel> self(this);
        auto asking = askLeaveUnsaved();
        const bool leaving = co_await std::move(asking);
        if (!self || !leaving)
            co_return;
    }
    cancel();
}

// ---------------------------------------------------------------- VAT check of new customers

void PosEntityFormModel::_resetTaxIdCheck(bool clearObservation)
{
    if (clearObservation)
        _clearViesObservation();
    // Raising the counter makes a check still waiting for its answer see a different number and
    // stop. That check then leaves _checkingTaxId untouched, so it has to be cleared here.
    ++_taxIdCheck;
    _checkingTaxId = false;
    _taxIdError.reset();
}

// Removes the lines written by _checkTaxId() and keeps the user's own. The marker is trimmed like
// the lines are, so a line holding the prefix alone is matched as well.
void PosEntityFormModel::_clearViesObservation()
{
    const QString marker = viesPrefix().trimmed();
    QStringList kept;
    for (const QString &line : _texts.value(u"Observacoes"_s).split(u'\n'))
        if (!line.trimmed().startsWith(marker))
            kept.append(line);
    _texts.insert(u"Observacoes"_s, kept.join(u'\n').trimmed());
}

void PosEntityFormModel::taxIdFocusLost()
{
    if (_isNew)
        (void)_checkTaxId();
}

// Checks a new entity's number, first locally and then through the service. It runs when the field
// loses focus and again on save; the outcome is left in _taxIdError, which stops the save when
// set.
QCoro::Task<> PosEntityFormModel::_checkTaxId()
{
    if (!_isNew)
        co_return;
    QPointer<PosEntityFormModel> self(this);
    const QString country = _texts.value(u"Pais"_s).trimmed();
    const QString number = _texts.value(u"Contribuinte"_s).trimmed();
    // Each run takes its own counter value, so a later run or a reset makes this one outdated.
    const int check = ++_taxIdCheck;
    if (number.isEmpty()) {
        _taxIdError.reset();
        _checkingTaxId = false;
        Q_EMIT changed();
        co_return;
    }
    // True only for a definite false. An empty optional, meaning no rule for the country, goes on
    // to the service.
    if (EntityTaxIdService::locallyValid(country, number) == false) {
        _taxIdError = PosText::of().ui(u"taxIdInvalid"_s);
        _checkingTaxId = false;
        Q_EMIT changed();
        co_return;
    }
    _checkingTaxId = true;
    _taxIdError.reset();
    Q_EMIT changed();
    auto validating = _taxIdService->validate(country, number);
    const EntityTaxIdResult result = co_await std::move(validating);
    // The texts are compared as well as the counter because setText() can change Pais without
    // raising it. An outdated run leaves the state to whoever replaced it.
    if (!self || check != _taxIdCheck || _texts.value(u"Pais"_s).trimmed() != country ||
        _texts.value(u"Contribuinte"_s).trimmed() != number)
        co_return;
    _checkingTaxId = false;
    const QString code = EntityTaxIdService::countryCode(country);
    switch (result.status) {
    case EntityTaxIdStatus::invalid:
        _taxIdError = PosText::of().ui(u"taxIdInvalid"_s);
        break;
    case EntityTaxIdStatus::checked:
        // For these two numbers, and outside the EU, the notes, name and address are left as they
        // are.
        if (EntityTaxIdService::isEuCountry(code) && number != "999999990"_L1 && number != "999999999"_L1) {
            const QString line = viesPrefix() + code + EntityTaxIdService::normalize(country, number);
            const QString notes = _texts.value(u"Observacoes"_s).trimmed();
            // The check can run several times for one number, so the line is added only if the
            // notes do not have it yet.
            if (!_texts.value(u"Observacoes"_s).contains(line))
                _texts.insert(u"Observacoes"_s, notes.isEmpty() ? line : notes + u'\n' + line);
            // Name and address from the service fill blank fields and do not replace typed text.
            if (_texts.value(u"Nome"_s).trimmed().isEmpty() && !result.name.trimmed().isEmpty())
                _texts.insert(u"Nome"_s, result.name.trimmed());
            if (_texts.value(u"Morada1"_s).trimmed().isEmpty() && !result.address.trimmed().isEmpty())
                _texts.insert(u"Morada1"_s, result.address.trimmed());
        }
        break;
    // Gives a message but sets no error, so the entity can still be saved.
    case EntityTaxIdStatus::notRegistered:
        Q_EMIT changed();
        Q_EMIT message(vlTr(u"Não registado no VIES; o NIF nacional pode continuar válido."_s));
        co_return;
    // No verdict was reached; without an error set, a service that is down does not block saving.
    case EntityTaxIdStatus::empty:
    case EntityTaxIdStatus::unchecked:
    case EntityTaxIdStatus::unavailable:
        break;
    }
    Q_EMIT changed();
}
