#pragma once

#include "foundation/service/vl_row.h"

#include <QList>
#include <QString>
#include <QStringList>

// One option of a lookup list: the code that is stored and sent, the description shown.
struct VlLookupValue
{
    QString code;
    QString description;
    bool operator==(const VlLookupValue &) const = default;
};

// Helpers shared by the filter panels and the record forms.
class VlFormHelpers
{
public:
    // Reply rows as lookup pairs; rows without a code are dropped, a missing description
    // becomes the translated "Sem descrição".
    static QList<VlLookupValue> _lookupRows(const VlRows &rows, const QStringList &codeKeys,
                                            const QStringList &descriptionKeys);
    // The option list of a lookup field: blank and repeated codes (case-insensitive) dropped,
    // and the current value added when no option holds it.
    static QList<VlLookupValue> _lookupWithCurrent(const QList<VlLookupValue> &items, const QString &current);
    // Width of a form field on a screen of the given width: at least 120, at most the
    // screen width less the reserve.
    static double _vlFitWidth(double screenWidth, double width, double horizontalReserve = 170);
    // A module title as a noun inside a sentence (lower-cased in Portuguese).
    static QString _uiNoun(const QString &text);
};
