/*
 * Holds the edited values of one category form apart from the row they came from, with a second
 * copy to tell whether anything changed. load() fetches the option rows that options(),
 * lookupError() and parentLabel() later read; if it fails, the stored error keeps save() from
 * running. save() validates, builds the field map with values() and awaits the caller's callback.
 * Both coroutines raise a flag while they wait, and the setters check it, so the values cannot
 * change under a running save. State changes are announced through changed().
 */
#include "catalogue/category_form_state.h"

#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"

#include <QPointer>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

const QString kRelated = u"Categoria_Relacionada"_s;

QString rowText(const VlRow &row, const QString &key)
{
    const QString *value = row.find(key);
    return value ? *value : QString();
}

} // namespace

VlCategoryFormState::VlCategoryFormState(VlCategoryFormInputs inputs, QObject *parent)
    : QObject(parent), _inputs(std::move(inputs))
{
    // Read from the member, because the parameter was already moved from in the initialiser list.
    const VlRow &row = _inputs.row;
    for (const QString &field : textFields()) {
        const QString *value = row.find(field);
        // The fallback applies only when the row has no Categoria key at all; a key with an empty
        // value stays empty.
        if (!value && field == u"Categoria"_s)
            value = row.find(u"Codigo"_s);
        _texts.insert(field, value ? *value : (field == u"Ordem"_s ? u"0"_s : QString()));
    }
    const QString *activo = row.find(u"Activo"_s);
    // The two flags lean opposite ways on unknown text. Activo is on unless it reads "0" or
    // "false", so a missing or empty value counts as active; POS is on only for "1" or "true".
    const QString active = activo ? activo->toLower() : u"1"_s;
    _active = active != u"0"_s && active != u"false"_s;
    const QString *posValue = row.find(u"POS"_s);
    const QString pos = posValue ? posValue->toLower() : u"0"_s;
    _pos = pos == u"1"_s || pos == u"true"_s;
    for (const LookupField &lookup : lookupFields()) {
        const QString value = rowText(row, lookup.field);
        // A stored "0" means no choice and is held as "", which is also what values() then sends
        // for it.
        _selected.insert(lookup.field, value == u"0"_s ? QString() : value);
    }
    // Copied after the defaults and the "0" rule are applied, so a form just opened never counts
    // as changed.
    _openedTexts = _texts;
    _openedSelected = _selected;
    _openedActive = _active;
    _openedPos = _pos;
}

bool VlCategoryFormState::hasUnsavedChanges() const
{
    // Compared trimmed because values() sends trimmed texts: "Bebidas " against "Bebidas" is no
    // change.
    for (auto it = _texts.cbegin(); it != _texts.cend(); ++it)
        if (it.value().trimmed() != _openedTexts.value(it.key()).trimmed())
            return true;
    for (auto it = _selected.cbegin(); it != _selected.cend(); ++it)
        if (it.value() != _openedSelected.value(it.key()))
            return true;
    return _active != _openedActive || _pos != _openedPos;
}

const QStringList &VlCategoryFormState::textFields()
{
    static const QStringList fields{u"Categoria"_s, u"Descricao"_s, u"Observacoes"_s, u"Pos.Descricao"_s, u"Ordem"_s};
    return fields;
}

const QList<VlCategoryFormState::LookupField> &VlCategoryFormState::lookupFields()
{
    // The two tax lookups share one action and differ only in the query, so replies are kept by
    // field and not by action.
    static const QList<LookupField> fields{
        {u"Codigo_Iva_Empresa"_s, u"Lookup.Vat"_s, QString(), vlTrNoop(u"IVA"_s)},
        {u"Dado_Tributario_Entrada"_s, u"Lookup.TaxData"_s, u"Entrada"_s, vlTrNoop(u"Dado Tributário Entrada"_s)},
        {u"Dado_Tributario_Saida"_s, u"Lookup.TaxData"_s, u"Saida"_s, vlTrNoop(u"Dado Tributário Saída"_s)},
        {kRelated, u"Category.Query"_s, QString(), vlTrNoop(u"Categoria relacionada"_s)},
    };
    return fields;
}

QString VlCategoryFormState::code(const QString &field, const VlRow &option)
{
    // A listed category's own code comes before the related category it may carry, else every
    // category with a related one would be offered under that other category's code.
    if (field == kRelated)
        return vlFirstText(option, {u"Categoria"_s, u"Codigo"_s, u"Code"_s, field});
    // For Dado_Tributario_Entrada the keys are Dado_Tributario_Entrada, Dado_Tributario, Codigo,
    // Code; the most specific comes first.
    QStringList keys{field};
    if (field.startsWith(u"Dado_Tributario"_s))
        keys << u"Dado_Tributario"_s;
    keys << u"Codigo"_s << u"Code"_s;
    return vlFirstText(option, keys);
}

QString VlCategoryFormState::label(const VlRow &option)
{
    return vlFirstText(option, {u"Descricao"_s, u"Nome"_s, u"Description"_s, u"IVA"_s, u"Iva"_s});
}

void VlCategoryFormState::setText(const QString &field, const QString &text)
{
    // An equal text raises no signal, so a widget that writes back what it was just shown does not
    // start another round.
    if (_saving || _texts.value(field) == text)
        return;
    _texts.insert(field, text);
    Q_EMIT changed();
}

void VlCategoryFormState::setActive(bool on)
{
    if (_saving || _active == on)
        return;
    _active = on;
    Q_EMIT changed();
}

void VlCategoryFormState::setPos(bool on)
{
    if (_saving || _pos == on)
        return;
    _pos = on;
    Q_EMIT changed();
}

bool VlCategoryFormState::select(const QString &field, const QString &code)
{
    if (_loading || _saving)
        return false;
    _selected.insert(field, code);
    Q_EMIT changed();
    return true;
}

QList<VlLookupValue> VlCategoryFormState::options(const QString &field) const
{
    QList<VlLookupValue> out;
    QSet<QString> seen;
    // Taken from the edited text and not from the row, so the category left out follows what is
    // typed in Categoria.
    const QString own = _texts.value(u"Categoria"_s);
    for (const VlRow &row : _options.value(field)) {
        const QString optionCode = code(field, row);
        const QString optionLabel = label(row);
        if (optionCode.isEmpty() || optionLabel.isEmpty() || seen.contains(optionCode))
            continue;
        if (field == kRelated && optionCode == own)
            continue;
        seen.insert(optionCode);
        out.append({optionCode, optionLabel});
    }
    return out;
}

int VlCategoryFormState::shownOrder() const
{
    bool ok = false;
    // toInt fails on empty, non-numeric and overflowing text, which gives 0. Otherwise " 7 " gives
    // 7, "150" gives 99 and "-3" gives 0.
    const int order = _texts.value(u"Ordem"_s).trimmed().toInt(&ok);
    return ok ? std::clamp(order, 0, 99) : 0;
}

QString VlCategoryFormState::parentCode() const
{
    return vlFirstText(_inputs.row, {u"Pai"_s, u"Categoria_Pai"_s});
}

QString VlCategoryFormState::parentLabel() const
{
    // Searches all the related-category rows, including the edited category that options() leaves
    // out. Until load() has filled them the fallback text is returned.
    const QString parent = parentCode();
    for (const VlRow &row : _options.value(kRelated))
        if (code(kRelated, row) == parent)
            return label(row);
    return vlTr(u"Sem descrição"_s);
}

QCoro::Task<> VlCategoryFormState::load()
{
    // The form can be destroyed while a reply is awaited, so members are touched after a wait only
    // once this pointer is checked.
    QPointer<VlCategoryFormState> self(this);
    _loading = true;
    _error.reset();
    Q_EMIT changed();
    // Copied into the coroutine frame, so the callable outlives the form if that goes away during
    // a call.
    const auto execute = _inputs.execute;
    QHash<QString, VlRows> loaded;
    std::optional<QString> failure;
    try {
        for (const LookupField &lookup : lookupFields()) {
            auto reading = execute(lookup.action, lookup.query);
            VlRows rows = co_await std::move(reading);
            if (!self)
                co_return;
            loaded.insert(lookup.field, std::move(rows));
        }
    } catch (...) {
        failure = VelmoraErrorText::forDisplay(std::current_exception());
    }
    // An exception skips the check inside the loop, so the form must be checked again here.
    if (!self)
        co_return;
    if (failure)
        _error = failure;
    else
        _options = std::move(loaded);
    _loading = false;
    Q_EMIT changed();
}

std::optional<QString> VlCategoryFormState::lookupError(const QString &field) const
{
    const QString chosen = _selected.value(field);
    if (chosen.isEmpty() || chosen == u"0"_s)
        return std::nullopt;
    // Checked against options() and not the raw rows, so a category related to itself, or a code
    // whose row has no label, is refused.
    for (const VlLookupValue &option : options(field))
        if (option.code == chosen)
            return std::nullopt;
    return vlTr(u"Escolha uma opção válida."_s);
}

bool VlCategoryFormState::validate()
{
    _fieldErrors.clear();
    for (const QString &field : {u"Categoria"_s, u"Descricao"_s})
        if (_texts.value(field).trimmed().isEmpty())
            _fieldErrors.insert(field, vlTr(u"Obrigatório"_s));
    for (const LookupField &lookup : lookupFields())
        if (const auto message = lookupError(lookup.field))
            _fieldErrors.insert(lookup.field, *message);
    // Emitted on success too, so that messages from an earlier attempt disappear.
    Q_EMIT changed();
    return _fieldErrors.isEmpty();
}

VelmoraFields VlCategoryFormState::values() const
{
    VelmoraFields fields;
    for (const QString &field : {u"Categoria"_s, u"Descricao"_s, u"Observacoes"_s, u"Ordem"_s})
        fields.insert(field, _texts.value(field).trimmed());
    for (const LookupField &lookup : lookupFields())
        fields.insert(lookup.field, _selected.value(lookup.field));
    fields.insert(u"Activo"_s, _active ? u"1"_s : u"0"_s);
    fields.insert(u"POS"_s, _pos ? u"1"_s : u"0"_s);
    // The values below that are read from the row have no setter here; they go back as they came,
    // with "" for a missing Data and "0" for a missing order.
    const VlRow &row = _inputs.row;
    fields.insert(u"Data"_s, rowText(row, u"Data"_s));
    for (const QString &key : {u"Ordem_Relatorio"_s, u"Ordem_Precario"_s}) {
        const QString *value = row.find(key);
        fields.insert(key, value ? *value : u"0"_s);
    }
    return fields;
}

QCoro::Task<> VlCategoryFormState::save()
{
    // validate() stands last because it clears the messages and emits changed(); a second call
    // during a save must not reach it.
    if (_saving || _loading || _error || !validate())
        co_return;
    QPointer<VlCategoryFormState> self(this);
    _saving = true;
    _error.reset();
    Q_EMIT changed();
    try {
        auto saving = _inputs.save(values());
        co_await std::move(saving);
    } catch (...) {
        if (self)
            _error = VelmoraErrorText::forDisplay(std::current_exception());
    }
    if (!self)
        co_return;
    _saving = false;
    Q_EMIT changed();
}

void VlCategoryFormState::close()
{
    // Refused while saving, so the form stays to show how the save ended. The callback may be
    // unset.
    if (!_saving && _inputs.close)
        _inputs.close();
}
