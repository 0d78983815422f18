#pragma once

#include "foundation/service/vl_row.h"

#include <QImage>
#include <QRect>

class QPainter;
class QFont;

// Paints the entity cells of the customer list into rectangles of one list row, so a long
// list needs no widget per cell. Hover texts come from tooltipAt.
class EntityCellsPainter
{
public:
    static void paintStatusIcons(QPainter &painter, const QRect &rect, const VlRow &row);
    static void paintIdentity(QPainter &painter, const QRect &rect, const VlRow &row, const QFont &base);
    static void paintTaxIdentity(QPainter &painter, const QRect &rect, const VlRow &row, const QFont &base);
    static void paintAddress(QPainter &painter, const QRect &rect, const VlRow &row, const QFont &base);
    // Width the status icons take (3 icons of 16 with gaps of 4 at most).
    static int statusIconsWidth(const VlRow &row);
    // The width paintTaxIdentity needs to show the row's country and VAT number whole.
    static int taxIdentityWidth(const VlRow &row, const QFont &base);
    // The picture of one status icon (by its asset name), drawn here so every state has its own
    // shape and colour without picture files.
    static QImage statusPicture(const QString &asset, int size);
    // The flag of a country code (assets/entity_flags/, 22 x 16; its 44 x 32 picture from a
    // device pixel ratio of 1.5 up); a null image for a code without a flag (written instead).
    static QImage flagPicture(const QString &code, qreal ratio = 1);
};
