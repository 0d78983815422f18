/*
 * Builds the option lists that lookup fields choose from: rows become code and description pairs,
 * and such a list can then be cleaned of repeats and completed with the field's present value.
 */
#include "foundation/formats/vl_lookup_value.h"

#include "foundation/localisation/vl_translations.h"

#include <QSet>

using namespace Qt::StringLiterals;

QList<VlLookupValue> VlFormHelpers::_lookupRows(const VlRows &rows, const QStringList &codeKeys,
                                                const QStringList &descriptionKeys)
{
    QList<VlLookupValue> out;
    for (const VlRow &row : rows) {
        const QString code = vlFirstText(row, codeKeys);
        if (code.isEmpty())
            continue;
        QString description = vlFirstText(row, descriptionKeys);
        if (description.isEmpty())
            description = vlTr(u"Sem descrição"_s);
        out.append({code, description});
    }
    return out;
}

QList<VlLookupValue> VlFormHelpers::_lookupWithCurrent(const QList<VlLookupValue> &items, const QString &current)
{
    const QString value = current.trimmed();
    QList<VlLookupValue> out;
    QSet<QString> taken;
    for (const VlLookupValue &item : items) {
        const QString code = item.code.trimmed();
        if (code.isEmpty())
            continue;
        // Of codes differing only in case or outer spaces the first wins and keeps its own
        // spelling: after "AB", "ab " is dropped.
        const QString key = code.toLower();
        if (taken.contains(key))
            continue;
        taken.insert(key);
        out.append(item);
    }
    // The added option goes last, with the value trimmed but its case kept.
    if (!value.isEmpty() && !taken.contains(value.toLower()))
        out.append({value, vlTr(u"Sem descrição"_s)});
    return out;
}

double VlFormHelpers::_vlFitWidth(double screenWidth, double width, double horizontalReserve)
{
    // The minimum is applied last, so it beats the screen limit: screen 250, reserve 170 and width
    // 300 give 80, raised to 120.
    return std::max(120.0, std::min(width, screenWidth - horizontalReserve));
}

QString VlFormHelpers::_uiNoun(const QString &text)
{
    const QString translated = vlTr(text);
    const QString code = VlTranslations::code();
    if (code == u"pt"_s || code == u"pt-BR"_s)
        return translated.toLower();
    return translated;
}
