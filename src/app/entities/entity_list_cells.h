#pragma once

#include "foundation/service/vl_row.h"

#include <QList>
#include <QString>
#include <optional>

// What the four entity cells of the result lists show, read from one entity row.
// The widgets in entities/ui paint these; nothing here changes the row or talks to the server.
class EntityIdentity
{
public:
    enum class Colour { None, Black, Blue, Red, Green, Yellow };

    static QString name(const VlRow &row);
    static Colour colour(const VlRow &row);
    // Image asset of a colour mark; empty for black (a drawn circle) and for none.
    static QString colourAsset(Colour colour);
    // Street, number and complement joined by ", ".
    static QString address(const VlRow &row);
    // Postal code and locality joined by one space.
    static QString locality(const VlRow &row);
};

class EntityTaxIdentity
{
public:
    static QString countryCode(const VlRow &row);  // upper-cased Pais
    static QString countryName(const VlRow &row);  // Pais_Descricao, else Pais
    static bool isFlagCode(const QString &code);
    // ":/assets/entity_flags/<code>.png" for a flag code, else empty.
    static QString flagAsset(const QString &code);
    static QString vatNumber(const VlRow &row);
};

class EntityStatusIcons
{
public:
    struct Icon
    {
        QString asset;   // ":/assets/entity_status/<file>"
        QString label;   // accessible label and hover text
    };
    // At most three icons: open documents, debt, and the band of time without invoicing.
    static QList<Icon> icons(const VlRow &row);
    // Label number 0..7 in the interface language.
    static QString label(int number);
    // Reads a document-state flag: yes, no, or unset.
    static std::optional<bool> flag(const VlRow &row, const QString &key);
};
