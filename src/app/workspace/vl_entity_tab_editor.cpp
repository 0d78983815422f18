/*
 * Holds the edited texts and option lists of one sub-record row and announces state changes
 * through changed(). Edits and choices land in _texts; a choice that other fields depend on
 * empties those fields and starts a coroutine that refills their options. A save checks _texts,
 * marks the editor busy, awaits the caller's write and then reports the outcome. The coroutines
 * can outlive the object, so after a co_await they test a QPointer before touching members.
 */
#include "workspace/vl_entity_tab_editor.h"

#include "entities/entity_address_rules.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/service/velmora_exception.h"
#include "platform/file_dialogs.h"
#include "platform/platform_error.h"
#include "platform/platform_registry.h"

#include <QPointer>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QString kFillIn = u"Preencha os campos e escolha um valor válido das listas."_s;
const QString kFileRefused = u"Escolha um ficheiro não vazio até 25 MB."_s;

// The fields that must not be blank to save, by label.
QStringList requiredOf(const QString &label)
{
    // A label without an entry gets an empty list, so checkBeforeSave demands no field of it.
    // Labels are compared exactly, accents included.
    static const QHash<QString, QStringList> required{
        {u"Contacto"_s, {u"Nome"_s}},
        {u"Morada"_s, {u"Morada"_s, u"Pais"_s}},
        {u"Marca e Modelo"_s, {u"Marca"_s, u"Codigo_MM"_s}},
        {u"Relacionado"_s, {u"Relacionado"_s}},
        {u"Variável"_s, {u"Variavel"_s, u"Valor"_s}},
        {u"Ficheiro"_s, {u"Nome_Ficheiro"_s, u"Conteudo"_s}},
        {u"Acesso"_s, {u"User"_s, u"Password"_s, u"ConfirmPassword"_s, u"Nivel"_s}},
        {u"Preço"_s, {u"Referencia"_s, u"Inicio"_s, u"Fim"_s, u"Valor"_s, u"Desconto"_s}},
        {u"Forma de contacto"_s, {u"Tipo_Contacto"_s, u"Numero"_s}}};
    return required.value(label);
}

QString localized(const VelmoraException &error)
{
    return VelmoraErrorText::localize(error.text(), error.code(), error.fromServer());
}

} // namespace

// The initialisers of _texts and _lookups read _args, not the moved-from parameter, so _args must
// stay declared before them in the class. _args.fields keeps the opening values for later
// comparison while _texts takes the edits.
VlEntityTabEditor::VlEntityTabEditor(VlEntityTabDialogArgs args, QObject *parent)
    : QObject(parent), _args(std::move(args)), _texts(_args.fields), _lookups(_args.lookups)
{
    _relatedText = _args.fields.value(u"Descricao"_s);
    _referenceText = _relatedText;
    // Dropping the task does not cancel it: a QCoro coroutine starts at once and runs on after its
    // task object is destroyed. _loadVariableValues shows its own failures.
    if (_args.fetchVariableValues)
        (void)_loadVariableValues();
}

int VlEntityTabEditor::nominalWidth() const
{
    static const QStringList wide{u"Morada"_s, u"Variável"_s, u"Acesso"_s, u"Preço"_s};
    return wide.contains(_args.label) ? 900 : 520;
}

void VlEntityTabEditor::setText(const QString &key, const QString &value)
{
    // A key absent from _texts is ignored, so typing cannot add a field to the row. An unchanged
    // value emits nothing.
    if (_busy || !_texts.contains(key) || _texts.value(key) == value)
        return;
    _texts.insert(key, value);
    Q_EMIT changed();
}

void VlEntityTabEditor::choose(const QString &key, const QString &code)
{
    if (_busy || !_texts.contains(key) || locked(key))
        return;
    // The code must be stored before a loader starts, because the loader compares its answer with
    // _texts and would drop one for a choice not yet recorded. Picking the same code again still
    // runs the cascade.
    _texts.insert(key, code);
    if (key == "Marca"_L1 && _args.fetchModels) {
        _texts.insert(u"Codigo_MM"_s, {});
        // An empty list is stored rather than the entry removed, so lookup() still reports a field
        // with options while the models load.
        _lookups.insert(u"Codigo_MM"_s, {});
        Q_EMIT changed();
        (void)_loadModels(code);
        return;
    }
    if (key == "Variavel"_L1 && _args.fetchVariableValues) {
        _texts.insert(u"Valor"_s, {});
        Q_EMIT changed();
        (void)_loadVariableValues();
        return;
    }
    // A state and city of the old country would not fit the new one, so both texts and both lists
    // are emptied before the states are requested. Without fetchStates the lists stay empty.
    if (key == "Pais"_L1) {
        _texts.insert(u"Estado"_s, {});
        _texts.insert(u"Municipio"_s, {});
        _lookups.insert(u"Estado"_s, {});
        _lookups.insert(u"Municipio"_s, {});
        Q_EMIT changed();
        (void)_loadStates(code);
        return;
    }
    if (key == "Estado"_L1) {
        _texts.insert(u"Municipio"_s, {});
        _lookups.insert(u"Municipio"_s, {});
        Q_EMIT changed();
        (void)_loadCities(_texts.value(u"Pais"_s).trimmed(), code);
        return;
    }
    Q_EMIT changed();
}

std::optional<QList<VlLookupValue>> VlEntityTabEditor::lookup(const QString &key) const
{
    // nullopt means the field has no option list; an empty list means it has one with nothing to
    // choose at the moment.
    const auto found = _lookups.constFind(key);
    if (found == _lookups.cend())
        return std::nullopt;
    return *found;
}

bool VlEntityTabEditor::_addressCanEdit(const QString &key) const
{
    return EntityAddressRules::canEdit(key, _lookups.value(u"_AddressCapabilities"_s));
}

bool VlEntityTabEditor::locked(const QString &key) const
{
    // These keys are locked under every label. The last test below reads the opening value of Data
    // from _args.fields, not _texts, so nothing done in the editor can change that lock.
    static const QStringList fixed{u"Entidade"_s, u"Contacto"_s, u"Codigo_Morada"_s, u"Sistema"_s, u"Data"_s};
    if (_args.readOnly || fixed.contains(key))
        return true;
    if (isAddress() && !_addressCanEdit(key))
        return true;
    // An existing row keeps its variable and its contact type.
    return (key == "Variavel"_L1 || key == "Tipo_Contacto"_L1) && !_args.fields.value(u"Data"_s).isEmpty();
}

void VlEntityTabEditor::setRelatedText(const QString &text)
{
    // Setting the same text again returns early, so writing back the text that applyRelated has
    // just placed does not empty the code it stored.
    if (_busy || text == _relatedText)
        return;
    _relatedText = text;
    if (_texts.contains(u"Relacionado"_s))
        _texts.insert(u"Relacionado"_s, {});
    Q_EMIT changed();
}

void VlEntityTabEditor::setReferenceText(const QString &text)
{
    if (_busy || text == _referenceText)
        return;
    _referenceText = text;
    if (_texts.contains(u"Referencia"_s))
        _texts.insert(u"Referencia"_s, {});
    Q_EMIT changed();
}

void VlEntityTabEditor::applyReference(const VlRow &row)
{
    const QString reference = vlFirstText(row, {u"Referencia"_s, u"Codigo"_s});
    // A row without a usable code changes nothing, so the earlier reference and its text stay
    // together.
    if (reference.isEmpty())
        return;
    _texts.insert(u"Referencia"_s, reference);
    if (_texts.contains(u"Descricao"_s))
        _texts.insert(u"Descricao"_s, vlFirstText(row, {u"Descricao"_s, u"Nome"_s}));
    _referenceText = _texts.value(u"Descricao"_s);
    Q_EMIT changed();
}

void VlEntityTabEditor::applyRelated(const VlRow &row)
{
    _texts.insert(u"Relacionado"_s, vlFirstText(row, {u"Entidade"_s, u"Codigo"_s, u"Entity"_s}));
    const QString description = vlFirstText(row, {u"Nome"_s, u"Descricao"_s, u"Name"_s});
    if (_texts.contains(u"Descricao"_s))
        _texts.insert(u"Descricao"_s, description);
    // The member is assigned directly because setRelatedText would empty the Relacionado code
    // stored above. It is read back from _texts, so a row without Descricao leaves the picker text
    // empty.
    _relatedText = _texts.value(u"Descricao"_s);
    Q_EMIT changed();
}

void VlEntityTabEditor::toggleMap()
{
    if (_busy || _args.readOnly)
        return;
    _mapShown = !_mapShown;
    Q_EMIT changed();
}

void VlEntityTabEditor::applyPosition(double latitude, double longitude)
{
    if (_busy || _args.readOnly || !std::isfinite(latitude) || !std::isfinite(longitude))
        return;
    // In this row X holds the latitude and Y the longitude.
    _texts.insert(u"X"_s, EntityAddressRules::positionText(latitude));
    _texts.insert(u"Y"_s, EntityAddressRules::positionText(longitude));
    Q_EMIT changed();
}

void VlEntityTabEditor::setError(std::optional<QString> text)
{
    _error = std::move(text);
    Q_EMIT changed();
}

VelmoraFields VlEntityTabEditor::rowToSave() const
{
    // An address is reduced from three inputs: the current texts, the opening fields and the
    // capabilities list. Other labels send their texts as they are.
    if (!isAddress())
        return _texts;
    return EntityAddressRules::reduce(_texts, _args.fields, _lookups.value(u"_AddressCapabilities"_s));
}

bool VlEntityTabEditor::checkBeforeSave()
{
    // Blank means empty after trimming, so a value of spaces fails. The first blank field ends the
    // check.
    for (const QString &key : requiredOf(_args.label))
        if (_texts.value(key).trimmed().isEmpty()) {
            setError(VelmoraErrorText::localize(kFillIn, u"INVALID_REQUEST"_s));
            return false;
        }
    if (isAddress()) {
        // A true result is the failure case here.
        if (EntityAddressRules::normaliseNumbers(_texts)) {
            setError(VelmoraErrorText::localize(u"Indique um número válido."_s, u"INVALID_REQUEST"_s));
            return false;
        }
    } else if (_args.label == u"Preço"_s) {
        // Inicio and Fim are read as numbers, like the two amounts. A decimal comma becomes a dot
        // and the result is stored, so "12,5" reaches onSave as "12.5". If Valor fails, Inicio and
        // Fim have already been stored in that form.
        for (const QString &key : {u"Inicio"_s, u"Fim"_s, u"Valor"_s, u"Desconto"_s}) {
            QString number = _texts.value(key).trimmed();
            number.replace(u',', u'.');
            if (!EntityAddressRules::readNumber(number)) {
                setError(
                    VelmoraErrorText::localize(u"Indique um número válido em "_s + key + u'.', u"INVALID_REQUEST"_s));
                return false;
            }
            _texts.insert(key, number);
        }
    } else if (_args.label == "Acesso"_L1 && _texts.value(u"Password"_s) != _texts.value(u"ConfirmPassword"_s)) {
        // The comparison is untrimmed, so "abc" and "abc " do not match.
        setError(VelmoraErrorText::localize(u"As palavras-passe não coincidem."_s, u"INVALID_REQUEST"_s));
        return false;
    }
    return true;
}

QCoro::Task<bool> VlEntityTabEditor::_save()
{
    if (_busy || _args.readOnly)
        co_return false;
    if (!checkBeforeSave())
        co_return false;
    QPointer<VlEntityTabEditor> self(this);
    // The flag goes up before changed() and before the wait, so views redraw as busy and setText
    // or choose cannot alter the row while it is being written.
    _busy = true;
    _error.reset();
    Q_EMIT changed();
    bool saved = false;
    try {
        // A missing onSave takes the same path as a refused write: the error text appears and the
        // input stays.
        if (!_args.onSave)
            throw VelmoraException::invalidRequest();
        auto saving = _args.onSave(rowToSave());
        co_await std::move(saving);
        saved = true;
    } catch (const VelmoraException &error) {
        if (self)
            _error = localized(error);
    } catch (...) {
        // Other exceptions pass on, but the flag must drop first; left up, it would refuse every
        // later edit and save.
        if (self) {
            _busy = false;
            Q_EMIT changed();
        }
        throw;
    }
    // The caller still learns the outcome when the editor is gone, because saved lives in the
    // coroutine and not in the object.
    if (!self)
        co_return saved;
    _busy = false;
    Q_EMIT changed();
    co_return saved;
}

QCoro::Task<bool> VlEntityTabEditor::_delete()
{
    if (_busy || !_args.canDelete)
        co_return false;
    QPointer<VlEntityTabEditor> self(this);
    _busy = true;
    Q_EMIT changed();
    bool deleted = false;
    // The failure waits in a local until the busy flag is down, so a listener of message() finds
    // the editor idle. _error is not touched.
    std::optional<QString> failure;
    try {
        if (!_args.onDelete)
            throw VelmoraException::invalidRequest();
        auto deleting = _args.onDelete();
        co_await std::move(deleting);
        deleted = true;
    } catch (const VelmoraException &error) {
        failure = localized(error);
    } catch (...) {
        if (self) {
            _busy = false;
            Q_EMIT changed();
        }
        throw;
    }
    if (!self)
        co_return deleted;
    _busy = false;
    Q_EMIT changed();
    if (failure)
        Q_EMIT message(*failure);
    co_return deleted;
}

QCoro::Task<> VlEntityTabEditor::_chooseFile()
{
    if (_busy || _args.readOnly)
        co_return;
    QPointer<VlEntityTabEditor> self(this);
    try {
        FileDialogs *dialogs = PlatformRegistry::fileDialogs();
        if (!dialogs)
            throw PlatformError(PlatformError::Kind::MissingComponent, u"FileDialogs"_s);
        // A file over the largest size comes back by name and size only, never read whole.
        auto picking = dialogs->openFile({}, maxFileBytes);
        const std::optional<PickedFile> file = co_await std::move(picking);
        // No file picked leaves the earlier choice and any error as they were.
        if (!self || !file)
            co_return;
        // Three cases are refused: an empty file, one over maxFileBytes (25 × 1024 × 1024 =
        // 26,214,400), and one whose bytes do not match its reported size, as when content was
        // left unread.
        if (file->byteSize() <= 0 || file->oversized(maxFileBytes) || file->bytes.size() != file->byteSize())
            throw VelmoraException(kFileRefused, u"SERVICE_ERROR"_s);
        _texts.insert(u"Nome_Ficheiro"_s, file->name);
        _texts.insert(u"Tipo_Ficheiro"_s, vlFileMimeType(file->name));
        // This is the raw size, not the encoded length: a file of 3 bytes records 3 while Conteudo
        // holds 4 characters. Base64 is plain ASCII, so the Latin-1 conversion loses nothing.
        _texts.insert(u"Tamanho_Ficheiro"_s, QString::number(file->bytes.size()));
        _texts.insert(u"Conteudo"_s, QString::fromLatin1(file->bytes.toBase64()));
        _error.reset();
        Q_EMIT changed();
    } catch (...) {
        if (self)
            setError(VelmoraErrorText::forDisplay(std::current_exception()));
    }
}

QCoro::Task<> VlEntityTabEditor::_loadStates(QString country)
{
    if (!_args.fetchStates)
        co_return;
    QPointer<VlEntityTabEditor> self(this);
    auto loading = _args.fetchStates(country);
    const QList<VlLookupValue> states = co_await std::move(loading);
    // If the user picks PT and then ES, the answer for PT finds ES in Pais and is dropped,
    // whichever answer arrives first.
    if (!self || _texts.value(u"Pais"_s) != country)
        co_return;
    _lookups.insert(u"Estado"_s, states);
    Q_EMIT changed();
}

QCoro::Task<> VlEntityTabEditor::_loadCities(QString country, QString state)
{
    if (!_args.fetchCities)
        co_return;
    QPointer<VlEntityTabEditor> self(this);
    auto loading = _args.fetchCities(country, state);
    const QList<VlLookupValue> cities = co_await std::move(loading);
    // The country is compared trimmed because choose() passes it trimmed; the state is compared as
    // stored. Either one moving on makes the answer stale.
    if (!self || _texts.value(u"Pais"_s).trimmed() != country || _texts.value(u"Estado"_s) != state)
        co_return;
    _lookups.insert(u"Municipio"_s, cities);
    Q_EMIT changed();
}

QCoro::Task<> VlEntityTabEditor::_loadModels(QString brand)
{
    if (!_args.fetchModels)
        co_return;
    QPointer<VlEntityTabEditor> self(this);
    try {
        auto loading = _args.fetchModels(brand);
        const QList<VlLookupValue> models = co_await std::move(loading);
        if (!self || _texts.value(u"Marca"_s) != brand)
            co_return;
        _lookups.insert(u"Codigo_MM"_s, models);
        Q_EMIT changed();
    } catch (...) {
        if (self)
            setError(VelmoraErrorText::forDisplay(std::current_exception()));
    }
}

QCoro::Task<> VlEntityTabEditor::_loadVariableValues()
{
    if (!_args.fetchVariableValues)
        co_return;
    QPointer<VlEntityTabEditor> self(this);
    // Read before the wait, so the answer can be checked against the variable it was requested
    // for.
    const QString variable = _texts.value(u"Variavel"_s);
    try {
        auto loading = _args.fetchVariableValues(variable);
        const QStringList values = co_await std::move(loading);
        if (!self || _texts.value(u"Variavel"_s) != variable)
            co_return;
        // The values go to _suggestions and not to _lookups, so lookup() for Valor is unaffected.
        _suggestions = values;
        Q_EMIT changed();
    } catch (...) {
        if (self)
            setError(VelmoraErrorText::forDisplay(std::current_exception()));
    }
}
