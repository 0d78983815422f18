/*
 * Holds the rules of the series form apart from its widgets: three static tables name the fields,
 * and the object adds the opened row and whether the series is new. Start values come from
 * startText() and startFlag(), typed texts pass through validate() field by field, and values()
 * turns the final texts and flags into the request. The object keeps no edited text itself, so the
 * caller must hold it and hand it back in.
 */
#include "workspace/document_series_form.h"

#include "foundation/localisation/vl_translations.h"
#include "workspace/tablet_admin.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

const mpz_class &int64Max()
{
    // Read from text because GMP's C++ class has no constructor for long long.
    static const mpz_class max("9223372036854775807", 10);
    return max;
}

bool numberingField(const QString &field)
{
    return field == "Inicio_Serie"_L1 || field == "Fim_Serie"_L1 || field == "Proximo_Numero"_L1;
}

} // namespace

const QList<DocumentSeriesForm::TextField> &DocumentSeriesForm::textFields()
{
    // createValue has a second role: startText() also falls back on it when an existing row lacks
    // the field. values() inserts the texts in this order.
    static const QList<TextField> fields{
        {u"Serie"_s, vlTrNoop(u"Série"_s), QString(), Keyboard::Text},
        {u"Inicio_Serie"_s, vlTrNoop(u"Número inicial"_s), u"1"_s, Keyboard::Digits},
        {u"Fim_Serie"_s, vlTrNoop(u"Número final"_s), u"999999"_s, Keyboard::Digits},
        {u"Proximo_Numero"_s, vlTrNoop(u"Próximo número"_s), u"1"_s, Keyboard::Digits},
        {u"Valor_Minimo"_s, vlTrNoop(u"Valor mínimo"_s), u"0"_s, Keyboard::Decimal},
        {u"Valor_Maximo"_s, vlTrNoop(u"Valor máximo"_s), u"0"_s, Keyboard::Decimal},
        {u"Ordem"_s, vlTrNoop(u"Ordem"_s), u"1"_s, Keyboard::Digits},
    };
    return fields;
}

const QList<DocumentSeriesForm::FlagField> &DocumentSeriesForm::flagFields()
{
    static const QList<FlagField> fields{
        {u"Stock"_s, vlTrNoop(u"Stock"_s), u"0"_s},       {u"Componente"_s, vlTrNoop(u"Componente"_s), u"1"_s},
        {u"Vendedor"_s, vlTrNoop(u"Vendedor"_s), u"0"_s}, {u"Zero"_s, vlTrNoop(u"Zero"_s), u"1"_s},
        {u"Activo"_s, vlTrNoop(u"Ativo"_s), u"1"_s},
    };
    return fields;
}

const QList<DocumentSeriesForm::ReadOnlyField> &DocumentSeriesForm::readOnlyFields()
{
    // None of these keys is sent back except Data, which values() copies from the row.
    static const QList<ReadOnlyField> fields{
        {u"Codigo_AT"_s, vlTrNoop(u"Código de validação da série (AT)"_s)},
        {u"Estado_AT"_s, vlTrNoop(u"Estado na AT"_s)},
        {u"ID.Data"_s, vlTrNoop(u"Data de registo na AT"_s)},
        {u"Formato"_s, vlTrNoop(u"Formato"_s)},
        {u"Numero_Copias"_s, vlTrNoop(u"Número de cópias"_s)},
        {u"Sistema"_s, vlTrNoop(u"Sistema"_s)},
        {u"Auto_Facturacao"_s, vlTrNoop(u"Autofaturação"_s)},
        {u"Data"_s, vlTrNoop(u"Data de alteração"_s)},
    };
    return fields;
}

DocumentSeriesForm::DocumentSeriesForm(VelmoraRow row, bool create) : _row(std::move(row)), _create(create) {}

bool DocumentSeriesForm::editable(const QString &field) const
{
    // Proximo_Numero stays open for an existing series, unlike the two ends of its range.
    return _create || !(field == "Serie"_L1 || field == "Inicio_Serie"_L1 || field == "Fim_Serie"_L1);
}

QString DocumentSeriesForm::startText(const QString &field) const
{
    for (const TextField &f : textFields())
        if (f.name == field)
            return _create ? f.createValue : _row.value(field, f.createValue);
    return {};
}

QString DocumentSeriesForm::startFlag(const QString &field) const
{
    for (const FlagField &f : flagFields())
        if (f.name == field) {
            if (_create)
                return f.createValue;
            // A flag the row lacks is off, whatever a new series would start with.
            return TabletAdmin::flag(_row.value(field)) ? u"1"_s : u"0"_s;
        }
    return u"0"_s;
}

QString DocumentSeriesForm::readOnlyText(const QString &field) const
{
    const QString *value = _row.find(field);
    return value ? *value : u"—"_s;
}

std::optional<QString> DocumentSeriesForm::validate(const QString &field, const QString &text,
                                                    const QHash<QString, QString> &texts) const
{
    // The user cannot correct a locked field, so its value must not block the form.
    if (!editable(field))
        return std::nullopt;
    const QString v = text.trimmed();
    if (field == "Serie"_L1) {
        static const QRegularExpression serie(u"^[A-Za-z0-9_-]{1,10}$"_s);
        if (!serie.match(v).hasMatch())
            return vlTr(u"Indique uma série com até 10 letras ou números."_s);
        return std::nullopt;
    }
    if (numberingField(field) || field == "Ordem"_L1) {
        const auto n = TabletAdmin::wholeNumber(v);
        // Bounds are 1 to int64Max() for the two ends of the range, 1 to 2147483647 for
        // Proximo_Numero and 0 to 32767 for Ordem.
        mpz_class low = 1;
        mpz_class high = int64Max();
        if (field == "Ordem"_L1) {
            low = 0;
            high = 32767;
        } else if (field == "Proximo_Numero"_L1) {
            high = 2147483647;
        }
        if (!n || *n < low || *n > high)
            return vlTr(u"Valor inválido."_s);
        // The three numbers are compared with one another only for a new series, whichever of them
        // is being validated. With 1 and 999999 as ends, a next number of 1000000 is refused. If
        // one does not read, the comparison is skipped here and that field's own check reports it.
        if (_create && numberingField(field)) {
            const auto first = TabletAdmin::wholeNumber(texts.value(u"Inicio_Serie"_s).trimmed());
            const auto last = TabletAdmin::wholeNumber(texts.value(u"Fim_Serie"_s).trimmed());
            const auto next = TabletAdmin::wholeNumber(texts.value(u"Proximo_Numero"_s).trimmed());
            if (first && last && next && !(*first <= *last && *first <= *next && *next <= *last))
                return vlTr(u"Numeração da série inválida."_s);
        }
        return std::nullopt;
    }
    if (field.startsWith(u"Valor_"_s)) {
        const auto value = TabletAdmin::tenThousandths(v);
        if (!value)
            return vlTr(u"Indique um valor igual ou superior a zero."_s);
        // The limit applies to the number tenThousandths() returns, not to the typed text.
        if (*value > int64Max())
            return vlTr(u"Valor inválido."_s);
    }
    return std::nullopt;
}

VelmoraFields DocumentSeriesForm::values(const QHash<QString, QString> &texts,
                                         const QHash<QString, QString> &flags) const
{
    VelmoraFields out;
    for (const TextField &f : textFields()) {
        // Serie is still sent when altering although it is locked; just the two range ends are
        // left out.
        if (!_create && (f.name == "Inicio_Serie"_L1 || f.name == "Fim_Serie"_L1))
            continue;
        out.insert(f.name, texts.value(f.name).trimmed().replace(u',', u'.'));
    }
    // A flag absent from the hash is sent as "0", whatever its createValue.
    for (const FlagField &f : flagFields())
        out.insert(f.name, flags.value(f.name, u"0"_s));
    if (!_create)
        out.insert(u"Data"_s, _row.value(u"Data"_s));
    return out;
}
