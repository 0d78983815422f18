/*
 * Decides how the fields of an address row are laid out, limited, checked and reduced before a
 * save. normaliseNumbers rewrites the numeric fields in place and names the first bad one; reduce
 * then drops closed fields, half positions and, for an existing address, whatever did not change.
 * Both rest on readNumber, which accepts a comma or a point, so a number that is only written
 * differently does not count as a change. The tables are function-local constants built on first
 * use, and no other state is held.
 */
#include "entities/entity_address_rules.h"

#include "foundation/formats/vl_plain_decimal.h"

#include <QHash>
#include <QLocale>
#include <cmath>

using namespace Qt::StringLiterals;

namespace EntityAddressRules {

namespace {

// Both bounds are allowed values: 90 passes for a commission and 90.5 fails.
struct Range
{
    QString field;
    double lowest;
    double highest;
};

// In the order they are checked; a commission above 90 % is not allowed.
const QList<Range> &ranges()
{
    static const QList<Range> list{{u"Vendedor_Percentagem"_s, 0, 90},
                                   {u"Comissionista_Percentagem"_s, 0, 90},
                                   {u"X"_s, -90, 90},
                                   {u"Y"_s, -180, 180}};
    return list;
}

// Compares values, not spelling: "12,50" equals "12.5". It is false when either text is
// unreadable, so two blanks are not equal here and the caller has to compare the texts first.
bool sameNumber(const QString &initial, const QString &now)
{
    const auto a = readNumber(initial);
    const auto b = readNumber(now);
    return a && b && *a == *b;
}

} // namespace

const QList<QStringList> &rows()
{
    static const QList<QStringList> list{{u"Codigo_Morada"_s, u"Codigo"_s, u"Tipo_Morada"_s},
                                         {u"Nome"_s, u"Contribuinte"_s},
                                         {u"Morada"_s, u"Numero"_s},
                                         {u"Morada2"_s, u"Localidade"_s},
                                         {u"Codigo_Postal"_s, u"Descricao_Postal"_s},
                                         {u"Pais"_s, u"Estado"_s, u"Municipio"_s},
                                         {u"Correspondencia"_s},
                                         {u"Vendedor"_s, u"Vendedor_Percentagem"_s},
                                         {u"Comissionista"_s, u"Comissionista_Percentagem"_s},
                                         {u"GLN"_s, u"GLN_Entrega"_s},
                                         {u"X"_s, u"Y"_s}};
    return list;
}

// A field missing from the table, such as X or Pais, gets 0.
int maxLength(const QString &field)
{
    static const QHash<QString, int> limits{{u"Morada"_s, 80},
                                            {u"Morada2"_s, 80},
                                            {u"Numero"_s, 50},
                                            {u"Localidade"_s, 60},
                                            {u"Codigo_Postal"_s, 10},
                                            {u"Descricao_Postal"_s, 60},
                                            {u"Contribuinte"_s, 25},
                                            {u"Nome"_s, 60},
                                            {u"Codigo"_s, 25},
                                            {u"GLN"_s, 13},
                                            {u"GLN_Entrega"_s, 13},
                                            {u"Vendedor_Percentagem"_s, 5},
                                            {u"Comissionista_Percentagem"_s, 5}};
    return limits.value(field, 0);
}

bool isNumeric(const QString &field)
{
    return field == "X"_L1 || field == "Y"_L1 || field == "Vendedor_Percentagem"_L1 ||
           field == "Comissionista_Percentagem"_L1;
}

const QStringList &closableFields()
{
    static const QStringList fields{u"Tipo_Morada"_s, u"Codigo"_s, u"GLN"_s, u"GLN_Entrega"_s};
    return fields;
}

bool canEdit(const QString &field, const QList<VlLookupValue> &capabilities)
{
    if (!closableFields().contains(field))
        return true;
    // The match is exact and case-sensitive; with an empty capability list all the closable fields
    // stay closed.
    for (const VlLookupValue &capability : capabilities)
        if (capability.code == field)
            return true;
    return false;
}

std::optional<double> readNumber(const QString &text)
{
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Only the separator is unified, grouping is not understood: "38,5" reads as 38.5, but
    // "1.234,5" becomes "1.234.5" and is refused.
    trimmed.replace(u',', u'.');
    bool ok = false;
    const double value = QLocale::c().toDouble(trimmed, &ok);
    // The C locale also parses words such as "inf" and "nan", so a successful parse does not yet
    // mean a usable number.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString shortestText(double value)
{
    return vlPlainDecimal(value, true);
}

// QString::number ignores the user's locale, so the point is certain: 38.7 gives "38.7000000".
QString positionText(double value)
{
    return QString::number(value, 'f', 7);
}

std::optional<QString> normaliseNumbers(VelmoraFields &values)
{
    for (const Range &range : ranges()) {
        const QString *text = values.find(range.field);
        // An absent or blank field is no error and keeps its text as it is.
        if (!text || text->trimmed().isEmpty())
            continue;
        const auto number = readNumber(*text);
        // With "12,50" and "95" as the two commissions, the first is rewritten and the second
        // field's name is returned; X and Y are then not looked at.
        if (!number || *number < range.lowest || *number > range.highest)
            return range.field;
        values.insert(range.field, shortestText(*number));
    }
    return std::nullopt;
}

VelmoraFields reduce(const VelmoraFields &values, const VelmoraFields &initial,
                     const QList<VlLookupValue> &capabilities)
{
    VelmoraFields row = values;
    // Closed fields leave the row before anything is compared, so they are not sent for a new
    // address either.
    for (const QString &field : closableFields())
        if (!canEdit(field, capabilities))
            row.remove(field);
    // Half a position is no position: an empty X or Y takes the other one with it.
    if (row.value(u"X"_s).isEmpty() || row.value(u"Y"_s).isEmpty()) {
        row.remove(u"X"_s);
        row.remove(u"Y"_s);
    }
    // Without an initial Codigo_Morada there is no stored address to compare with, so the whole
    // remaining row goes out.
    if (initial.value(u"Codigo_Morada"_s).isEmpty())
        return row;

    // A position is always sent whole: both halves stay when either one changed.
    const auto changedAt = [&initial](const QString &name, const QString &text) {
        // A field emptied by the user differs from its old text and is sent empty. The numeric
        // comparison applies to isNumeric fields alone, so a postal code or house number is
        // compared as plain text.
        const QString before = initial.value(name);
        return !(text == before || (isNumeric(name) && sameNumber(before, text)));
    };
    // After the pair check above, X being present means Y is too. Changing only Y from "-9.1" to
    // "-9.2" therefore sends X as well.
    const bool positionChanged =
        row.contains(u"X"_s) && (changedAt(u"X"_s, row.value(u"X"_s)) || changedAt(u"Y"_s, row.value(u"Y"_s)));
    VelmoraFields changed;
    for (const auto &[name, text] : row.entries()) {
        const bool kept = name == "Entidade"_L1 || name == "Codigo_Morada"_L1 || name == "Data"_L1;
        const bool position = name == "X"_L1 || name == "Y"_L1;
        if (kept || (position ? positionChanged : changedAt(name, text)))
            changed.insert(name, text);
    }
    return changed;
}

} // namespace EntityAddressRules

QString vlFileMimeType(const QString &fileName)
{
    static const QHash<QString, QString> types{{u"pdf"_s, u"application/pdf"_s}, {u"txt"_s, u"text/plain"_s},
                                               {u"png"_s, u"image/png"_s},       {u"jpg"_s, u"image/jpeg"_s},
                                               {u"jpeg"_s, u"image/jpeg"_s},     {u"csv"_s, u"text/csv"_s}};
    // "photo.JPG" gives "jpg" and so image/jpeg; "a.tar.gz" is judged by "gz" alone, and a name
    // ending in a point has an empty extension; both fall to the default.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString extension = (dot < 0 ? fileName : fileName.mid(dot + 1)).toLower();
    return types.value(extension, u"application/octet-stream"_s);
}
