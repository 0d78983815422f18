/*
 * Holds the table of named card colours and converts between colour names, hex texts and QColor
 * values. The table is built on first use, and the column colours, the label lookup and the name
 * lookup all derive from it, so a row added there reaches all of them. Hex texts in the table are
 * "#" and six uppercase digits, the same form kanbanHexText() writes.
 */
#include "foundation/colours/kanban_colors.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

// Returns the one shared table by reference. It is built at the first call and lives until the
// program ends, so callers may keep the reference.
const QList<KanbanCardColor> &kanbanCardColors()
{
    static const QList<KanbanCardColor> table = [] {
        // Rows run from the highest hex value down to the lowest, and that order carries over to
        // the column colours and the joined labels. Two names may share a hex, as Fuchsia and
        // Magenta do.
        const QList<QPair<QString, QString>> rows = {
        {u"White"_s, u"#FFFFFF"_s},
        {u"Ivory"_s, u"#FFFFF0"_s},
        {u"LightYellow"_s, u"#FFFFE0"_s},
        {u"Yellow"_s, u"#FFFF00"_s},
        {u"Snow"_s, u"#FFFAFA"_s},
        {u"FloralWhite"_s, u"#FFFAF0"_s},
        {u"LemonChiffon"_s, u"#FFFACD"_s},
        {u"Cornsilk"_s, u"#FFF8DC"_s},
        {u"SeaShell"_s, u"#FFF5EE"_s},
        {u"LavenderBlush"_s, u"#FFF0F5"_s},
        {u"PapayaWhip"_s, u"#FFEFD5"_s},
        {u"BlanchedAlmond"_s, u"#FFEBCD"_s},
        {u"MistyRose"_s, u"#FFE4E1"_s},
        {u"Bisque"_s, u"#FFE4C4"_s},
        {u"Moccasin"_s, u"#FFE4B5"_s},
        {u"NavajoWhite"_s, u"#FFDEAD"_s},
        {u"PeachPuff"_s, u"#FFDAB9"_s},
        {u"Gold"_s, u"#FFD700"_s},
        {u"Pink"_s, u"#FFC0CB"_s},
        {u"LightPink"_s, u"#FFB6C1"_s},
        {u"Orange"_s, u"#FFA500"_s},
        {u"LightSalmon"_s, u"#FFA07A"_s},
        {u"DarkOrange"_s, u"#FF8C00"_s},
        {u"Coral"_s, u"#FF7F50"_s},
        {u"HotPink"_s, u"#FF69B4"_s},
        {u"Tomato"_s, u"#FF6347"_s},
        {u"OrangeRed"_s, u"#FF4500"_s},
        {u"DeepPink"_s, u"#FF1493"_s},
        {u"Fuchsia"_s, u"#FF00FF"_s},
        {u"Magenta"_s, u"#FF00FF"_s},
        {u"Red"_s, u"#FF0000"_s},
        {u"OldLace"_s, u"#FDF5E6"_s},
        {u"LightGoldenRodYellow"_s, u"#FAFAD2"_s},
        {u"Linen"_s, u"#FAF0E6"_s},
        {u"AntiqueWhite"_s, u"#FAEBD7"_s},
        {u"Salmon"_s, u"#FA8072"_s},
        {u"GhostWhite"_s, u"#F8F8FF"_s},
        {u"MintCream"_s, u"#F5FFFA"_s},
        {u"WhiteSmoke"_s, u"#F5F5F5"_s},
        {u"Beige"_s, u"#F5F5DC"_s},
        {u"Wheat"_s, u"#F5DEB3"_s},
        {u"SandyBrown"_s, u"#F4A460"_s},
        {u"Azure"_s, u"#F0FFFF"_s},
        {u"HoneyDew"_s, u"#F0FFF0"_s},
        {u"AliceBlue"_s, u"#F0F8FF"_s},
        {u"Khaki"_s, u"#F0E68C"_s},
        {u"LightCoral"_s, u"#F08080"_s},
        {u"PaleGoldenRod"_s, u"#EEE8AA"_s},
        {u"Violet"_s, u"#EE82EE"_s},
        {u"DarkSalmon"_s, u"#E9967A"_s},
        {u"Lavender"_s, u"#E6E6FA"_s},
        {u"LightCyan"_s, u"#E0FFFF"_s},
        {u"BurlyWood"_s, u"#DEB887"_s},
        {u"Plum"_s, u"#DDA0DD"_s},
        {u"Gainsboro"_s, u"#DCDCDC"_s},
        {u"Crimson"_s, u"#DC143C"_s},
        {u"PaleVioletRed"_s, u"#DB7093"_s},
        {u"GoldenRod"_s, u"#DAA520"_s},
        {u"Orchid"_s, u"#DA70D6"_s},
        {u"Thistle"_s, u"#D8BFD8"_s},
        {u"LightGray"_s, u"#D3D3D3"_s},
        {u"Tan"_s, u"#D2B48C"_s},
        {u"Chocolate"_s, u"#D2691E"_s},
        {u"Peru"_s, u"#CD853F"_s},
        {u"IndianRed"_s, u"#CD5C5C"_s},
        {u"MediumVioletRed"_s, u"#C71585"_s},
        {u"Silver"_s, u"#C0C0C0"_s},
        {u"DarkKhaki"_s, u"#BDB76B"_s},
        {u"RosyBrown"_s, u"#BC8F8F"_s},
        {u"MediumOrchid"_s, u"#BA55D3"_s},
        {u"DarkGoldenRod"_s, u"#B8860B"_s},
        {u"FireBrick"_s, u"#B22222"_s},
        {u"PowderBlue"_s, u"#B0E0E6"_s},
        {u"LightSteelBlue"_s, u"#B0C4DE"_s},
        {u"PaleTurquoise"_s, u"#AFEEEE"_s},
        {u"GreenYellow"_s, u"#ADFF2F"_s},
        {u"LightBlue"_s, u"#ADD8E6"_s},
        {u"DarkGray"_s, u"#A9A9A9"_s},
        {u"Brown"_s, u"#A52A2A"_s},
        {u"Sienna"_s, u"#A0522D"_s},
        {u"YellowGreen"_s, u"#9ACD32"_s},
        {u"DarkOrchid"_s, u"#9932CC"_s},
        {u"PaleGreen"_s, u"#98FB98"_s},
        {u"DarkViolet"_s, u"#9400D3"_s},
        {u"MediumPurple"_s, u"#9370DB"_s},
        {u"LightGreen"_s, u"#90EE90"_s},
        {u"DarkSeaGreen"_s, u"#8FBC8F"_s},
        {u"SaddleBrown"_s, u"#8B4513"_s},
        {u"DarkMagenta"_s, u"#8B008B"_s},
        {u"DarkRed"_s, u"#8B0000"_s},
        {u"BlueViolet"_s, u"#8A2BE2"_s},
        {u"LightSkyBlue"_s, u"#87CEFA"_s},
        {u"SkyBlue"_s, u"#87CEEB"_s},
        {u"Gray"_s, u"#808080"_s},
        {u"Olive"_s, u"#808000"_s},
        {u"Purple"_s, u"#800080"_s},
        {u"Maroon"_s, u"#800000"_s},
        {u"Aquamarine"_s, u"#7FFFD4"_s},
        {u"Chartreuse"_s, u"#7FFF00"_s},
        {u"LawnGreen"_s, u"#7CFC00"_s},
        {u"MediumSlateBlue"_s, u"#7B68EE"_s},
        {u"LightSlateGray"_s, u"#778899"_s},
        {u"SlateGray"_s, u"#708090"_s},
        {u"OliveDrab"_s, u"#6B8E23"_s},
        {u"SlateBlue"_s, u"#6A5ACD"_s},
        {u"DimGray"_s, u"#696969"_s},
        {u"MediumAquaMarine"_s, u"#66CDAA"_s},
        {u"CornflowerBlue"_s, u"#6495ED"_s},
        {u"CadetBlue"_s, u"#5F9EA0"_s},
        {u"DarkOliveGreen"_s, u"#556B2F"_s},
        {u"Indigo"_s, u"#4B0082"_s},
        {u"MediumTurquoise"_s, u"#48D1CC"_s},
        {u"DarkSlateBlue"_s, u"#483D8B"_s},
        {u"SteelBlue"_s, u"#4682B4"_s},
        {u"RoyalBlue"_s, u"#4169E1"_s},
        {u"Turquoise"_s, u"#40E0D0"_s},
        {u"MediumSeaGreen"_s, u"#3CB371"_s},
        {u"LimeGreen"_s, u"#32CD32"_s},
        {u"DarkSlateGray"_s, u"#2F4F4F"_s},
        {u"SeaGreen"_s, u"#2E8B57"_s},
        {u"ForestGreen"_s, u"#228B22"_s},
        {u"LightSeaGreen"_s, u"#20B2AA"_s},
        {u"DodgerBlue"_s, u"#1E90FF"_s},
        {u"MidnightBlue"_s, u"#191970"_s},
        {u"Cyan"_s, u"#00FFFF"_s},
        {u"Aqua"_s, u"#00FFFF"_s},
        {u"SpringGreen"_s, u"#00FF7F"_s},
        {u"Lime"_s, u"#00FF00"_s},
        {u"MediumSpringGreen"_s, u"#00FA9A"_s},
        {u"DarkTurquoise"_s, u"#00CED1"_s},
        {u"DeepSkyBlue"_s, u"#00BFFF"_s},
        {u"DarkCyan"_s, u"#008B8B"_s},
        {u"Teal"_s, u"#008080"_s},
        {u"Green"_s, u"#008000"_s},
        {u"DarkGreen"_s, u"#006400"_s},
        {u"Blue"_s, u"#0000FF"_s},
        {u"MediumBlue"_s, u"#0000CD"_s},
        {u"DarkBlue"_s, u"#00008B"_s},
        {u"Navy"_s, u"#000080"_s},
        {u"Black"_s, u"#000000"_s},
        };
        QList<KanbanCardColor> out;
        out.reserve(rows.size());
        // The name serves as both code and label.
        for (const auto &[code, hex] : rows)
            out.append({code, code, hex});
        return out;
    }();
    return table;
}

// The distinct hex values of the card table, in table order. Cyan and Aqua are both #00FFFF, so
// that value appears once, at Cyan's place.
const QList<QString> &kanbanColumnColors()
{
    static const QList<QString> values = [] {
        QList<QString> out;
        // The comparison is case-sensitive, so a table row written in lowercase would pass as a
        // different colour.
        for (const auto &c : kanbanCardColors())
            if (!out.contains(c.hex))
                out.append(c.hex);
        return out;
    }();
    return values;
}

// Joins the labels of every row with this hex, ignoring case: "#ff00ff" gives "Fuchsia / Magenta".
// The "#" must be present, since the whole text is compared. A colour outside the table gives an
// empty string.
QString kanbanColorLabels(const QString &hex)
{
    QStringList labels;
    for (const auto &c : kanbanCardColors())
        if (c.hex.compare(hex, Qt::CaseInsensitive) == 0)
            labels.append(c.label);
    return labels.join(u" / "_s);
}

// Reads a colour from a hex text, with or without "#", or from a table name, ignoring surrounding
// spaces and case. Anything else, including empty text and the short form "#FFF", gives no value,
// so callers must handle that case.
std::optional<QColor> kanbanColorValue(const QString &text)
{
    // The anchors demand exactly six digits, so the conversion below cannot fail or overflow.
    // Being static, the pattern is built once.
    static const QRegularExpression sixHex(u"^[0-9a-fA-F]{6}$"_s);
    const QString trimmed = text.trimmed();
    QString digits = trimmed;
    // Only the first "#" is removed, and from a copy; the name lookup below uses the text with its
    // "#" still in place, so "#Red" matches nothing.
    if (const qsizetype hash = digits.indexOf(u'#'); hash >= 0)
        digits.remove(hash, 1);
    // " #ffa500 " is trimmed to "#ffa500", becomes "ffa500" and then 0xFFA500, which is red 255,
    // green 165, blue 0. The colour is opaque.
    if (sixHex.match(digits).hasMatch())
        return QColor::fromRgb(digits.toUInt(nullptr, 16) | 0xFF000000u);

    // The table spells its names with "gray", so the British spelling is mapped onto it:
    // "DarkGrey" becomes "darkgray" and finds DarkGray. Lowercasing comes first, so that "Grey"
    // and "GREY" are replaced as well.
    const QString name = trimmed.toLower().replace(u"grey"_s, u"gray"_s);
    for (const auto &c : kanbanCardColors())
        if (c.code.toLower() == name)
            return QColor(c.hex);
    return std::nullopt;
}

// Writes a colour as "#" and six uppercase digits, which kanbanColorValue() can read back.
// Transparency is lost.
QString kanbanHexText(const QColor &color)
{
    // The mask drops the alpha byte, and the zero padding keeps six digits: for Teal, 0xFF008080
    // becomes 0x008080 and gives "#008080". Without the padding it would be "#8080", which
    // kanbanColorValue() does not accept.
    return u"#"_s + QStringLiteral("%1").arg(color.rgb() & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}
