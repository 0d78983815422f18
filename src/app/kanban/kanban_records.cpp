/*
 * Turns loosely typed server values into the text, numbers, flags and lists that cards, columns
 * and fields expose. kanbanTextForm gives the raw text of one value, and kanbanText builds on it
 * to strip markup, so ids and codes use the first while card texts use the second. The accessors
 * hold no state beyond their data, and input that is missing or of the wrong type ends in a
 * default such as an empty list, 0 or false.
 */
#include "kanban/kanban_records.h"

#include "foundation/colours/kanban_colors.h"
#include "foundation/formats/vl_plain_decimal.h"

#include <cmath>

using namespace Qt::StringLiterals;

QString kanbanTextForm(const QVariant &value, const QString &fallback)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::ULongLong:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    case QMetaType::Double: {
        const double d = value.toDouble();
        if (std::isnan(d))
            return u"NaN"_s;
        if (std::isinf(d))
            return d < 0 ? u"-Infinity"_s : u"Infinity"_s;
        return vlPlainDecimal(d, true);
    }
    default:
        return fallback;
    }
}

QString kanbanText(const QVariant &value)
{
    // Tags go before entities are decoded, so "<b>A</b> &lt;x&gt;" becomes "A <x>": the decoded
    // brackets are not taken for a tag.
    const QString form = kanbanTextForm(value);
    QString text;
    text.reserve(form.size());
    for (qsizetype i = 0; i < form.size(); ++i) {
        if (form.at(i) == u'<') {
            const qsizetype close = form.indexOf(u'>', i + 1);
            if (close < 0) {
                // No ">" is left for this "<" nor any after it: the rest stays as written (and a
                // text of many "<" is read once, not once per "<").
                text.append(QStringView(form).mid(i));
                break;
            }
            i = close;
            continue;
        }
        text.append(form.at(i));
    }
    text.replace("&nbsp;"_L1, " "_L1).replace("&amp;"_L1, "&"_L1).replace("&lt;"_L1, "<"_L1).replace("&gt;"_L1, ">"_L1);
    return text.trimmed();
}

QString KanbanCard::label() const
{
    const QString own = text(u"label");
    return own.isEmpty() ? text(u"title") : own;
}

double KanbanCard::progress() const
{
    bool ok = false;
    const double value = text(u"progress").toDouble(&ok);
    // "abc" fails to parse and counts as 0. The NaN test is needed because the text "nan" parses
    // and would pass through the clamp unchanged. 140 becomes 100.
    if (!ok || std::isnan(value))
        return 0;
    return std::clamp(value, 0.0, 100.0);
}

bool KanbanCard::locked() const
{
    return text(u"Wait").toLower() == "yes"_L1 || canceled();
}

bool KanbanCard::canceled() const
{
    return text(u"Canceled").toLower() == "yes"_L1;
}

QList<KanbanCard> KanbanBoard::cards() const
{
    QList<KanbanCard> cards;
    const QVariant items = data.value(u"item");
    if (items.typeId() != QMetaType::QVariantList)
        return cards;
    // Each card carries the id of its column, which the board later uses to find where the card
    // may move.
    const QString column = id();
    for (const QVariant &item : items.toList())
        if (item.userType() == qMetaTypeId<KanbanObject>())
            cards.append(KanbanCard(item.value<KanbanObject>(), column));
    return cards;
}

QStringList KanbanBoard::destinations() const
{
    QStringList ids;
    const QVariant targets = data.value(u"dragTo");
    if (targets.typeId() != QMetaType::QVariantList)
        return ids;
    // Uses the same text form as id(), so a numeric target 3 matches a column whose id is the text
    // "3".
    for (const QVariant &target : targets.toList())
        ids.append(kanbanTextForm(target));
    return ids;
}

QList<KanbanOption> KanbanField::options() const
{
    QList<KanbanOption> options;
    const QVariant list = data.value(u"options");
    if (list.typeId() != QMetaType::QVariantList)
        return options;
    for (const QVariant &element : list.toList()) {
        if (element.userType() != qMetaTypeId<KanbanObject>())
            continue;
        const auto option = element.value<KanbanObject>();
        QString label = u"Sem descrição"_s;
        // The first of Name and label that is not null wins, even when its text is empty; the
        // default label is used when both are null.
        for (const QStringView key : {u"Name", u"label"})
            if (!option.value(key).isNull()) {
                label = kanbanTextForm(option.value(key));
                break;
            }
        options.append({kanbanTextForm(option.value(u"value")), label});
    }
    return options;
}

bool KanbanField::readOnly() const
{
    QVariant flag = data.value(u"ReadOnly");
    // The lower-case key counts only when ReadOnly is null, so a ReadOnly of false beats a
    // readonly of true.
    if (flag.isNull())
        flag = data.value(u"readonly");
    const QString text = kanbanTextForm(flag).toLower();
    return text == "1"_L1 || text == "true"_L1;
}

bool KanbanField::numeric() const
{
    // type() is already in lower case, so "Money" matches too.
    const QString t = type();
    return t == "numeric"_L1 || t == "number"_L1 || t == "money"_L1 || t == "percent"_L1;
}

QColor kanbanColor(const QString &text)
{
    return kanbanColorValue(text).value_or(QColor(0x1B, 0x74, 0x85));
}
