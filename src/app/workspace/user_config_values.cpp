/*
 * Holds the decisions behind the user settings form as functions over a row of text values, with
 * no widgets or requests. The level functions and saveValues branch on isSupportUser, so one name
 * comparison fixes level 0 from the first display to the save. The colour functions go between the
 * stored text, a name or a hex value, and the palette: colourList finds the entry to select and
 * chooseColour turns a pick back into text. The only shared state is the replaceable support name.
 */
#include "workspace/user_config_values.h"

#include "foundation/colours/kanban_colors.h"
#include "foundation/colours/vl_user_image_url.h"
#include "foundation/localisation/vl_translations.h"

using namespace Qt::StringLiterals;

namespace {

std::optional<QString> &supportUserOverride()
{
    static std::optional<QString> name;
    return name;
}

// Two missing colours count as equal, a missing and a present one do not. Comparing rgba() looks
// at the 8-bit channels with alpha, whatever form each QColor was built from.
bool sameColour(const std::optional<QColor> &a, const std::optional<QColor> &b)
{
    return a.has_value() == b.has_value() && (!a || a->rgba() == b->rgba());
}

} // namespace

QString UserConfigValues::supportUserName()
{
    if (supportUserOverride())
        return *supportUserOverride();
    return QString::fromUtf8(VELMORA_SUPPORT_USER);
}

void UserConfigValues::setSupportUserName(std::optional<QString> name)
{
    // std::nullopt brings the deployment name back; a blank name still counts as set and makes
    // isSupportUser false for every row.
    supportUserOverride() = std::move(name);
}

bool UserConfigValues::isSupportUser(const VelmoraRow &row)
{
    const QString support = supportUserName().trimmed().toLower();
    // Without the empty check, a row with a blank Utilizador would match a blank support name.
    return !support.isEmpty() && row.value(u"Utilizador"_s).trimmed().toLower() == support;
}

bool UserConfigValues::canAdminister(const VelmoraRow &row)
{
    return row.value(u"PodeAdministrar"_s) == "1"_L1;
}

QString UserConfigValues::startLevel(const VelmoraRow &row)
{
    return isSupportUser(row) ? u"0"_s : row.value(u"Nivel"_s);
}

QString UserConfigValues::startColor(const VelmoraRow &row)
{
    const QString color = row.value(u"Color"_s);
    return color.isEmpty() ? u"#228B62"_s : color;
}

QStringList UserConfigValues::levelItems(const VelmoraRow &row)
{
    QStringList items;
    for (int level = isSupportUser(row) ? 0 : 1; level <= 5; ++level)
        items.append(QString::number(level));
    return items;
}

std::optional<QString> UserConfigValues::shownLevel(const VelmoraRow &row, const QString &level)
{
    if (isSupportUser(row))
        return u"0"_s;
    static const QStringList levels{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s};
    // The match is exact, so "0", "6" or " 3" in an ordinary row shows nothing.
    if (levels.contains(level))
        return level;
    return std::nullopt;
}

UserConfigValues::ColourList UserConfigValues::colourList(const QString &color)
{
    ColourList list;
    const std::optional<QColor> current = kanbanColorValue(color);
    const QString code = color.trimmed();
    bool selectedFound = false;
    for (const KanbanCardColor &named : kanbanCardColors())
        if (named.code.compare(code, Qt::CaseInsensitive) == 0) {
            list.selected = named.code;
            selectedFound = true;
            break;
        }
    // Second pass, by colour value: a hex text that is no palette code selects the first entry
    // with the same channels. The test of current matters because sameColour takes two unreadable
    // colours as equal.
    if (!selectedFound && current)
        for (const KanbanCardColor &named : kanbanCardColors())
            if (sameColour(kanbanColorValue(named.hex), current)) {
                list.selected = named.code;
                selectedFound = true;
                break;
            }
    if (!selectedFound)
        list.selected = color;
    for (const KanbanCardColor &named : kanbanCardColors())
        list.items.append({named.code, named.label, kanbanColorValue(named.hex)});
    // Added last, so the selected value has an item of its own even when the text cannot be read
    // as a colour; the swatch is then empty.
    if (!selectedFound)
        list.items.append({list.selected, vlTr(u"Cor atual"_s), current});
    return list;
}

QString UserConfigValues::chooseColour(const QString &color, const QString &itemValue)
{
    // An item value that is no palette code, such as the extra item for the current text, leaves
    // the colour as it was.
    QString yielded = color;
    for (const KanbanCardColor &named : kanbanCardColors())
        if (named.code == itemValue) {
            yielded = named.hex;
            break;
        }
    // The same colour keeps the text it is stored as (a name stays a name).
    if (sameColour(kanbanColorValue(yielded), kanbanColorValue(color)))
        return color;
    return yielded;
}

std::optional<QString> UserConfigValues::imageError(const QString &text, const QString &rowImage)
{
    const QString v = text.trimmed();
    // Tested before the link check, so a row that already holds something other than a link can
    // still be saved unchanged.
    if (v.isEmpty() || v == rowImage.trimmed())
        return std::nullopt;
    if (v.startsWith(u'<') || !vlUserImageUrl(v))
        return vlTrNoop(u"Indique um link http:// ou https:// para a imagem."_s);
    return std::nullopt;
}

VelmoraFields UserConfigValues::saveValues(const VelmoraRow &row, const QString &level, const QString &language,
                                           const QString &color, const QString &email, const QString &image)
{
    const bool admin = canAdminister(row);
    VelmoraFields values;
    // Level and language are the server's to refuse; a user without the right sends back
    // what the row holds.
    if (isSupportUser(row))
        values.insert(u"Nivel"_s, u"0"_s);
    else
        values.insert(u"Nivel"_s, admin ? level : row.value(u"Nivel"_s));
    values.insert(u"Codigo_Lingua"_s, admin ? language : row.value(u"Codigo_Lingua"_s));
    values.insert(u"Color"_s, color);
    values.insert(u"E_Mail"_s, email);
    // imageError judges the trimmed text, so the trimmed text is what gets saved.
    values.insert(u"Imagem"_s, image.trimmed());
    return values;
}
