#pragma once

#include "foundation/service/vl_row.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// One price type of an article's price rules: its code, its label (English source, shown
// through vlTr), the captions of its interval, what the user may edit and a new rule's values.
struct CatalogPriceType
{
    QString code;
    QString label;
    QString startLabel;
    QString endLabel;
    bool intervalEditable = false; // new rule only
    bool priceEditable = false;
    bool discountEditable = false;
    bool datesEditable = false;
    bool datesRequired = false;
    bool days = false;
    QString defaultStart;
    QString defaultEnd;
};

// The price types in the order the type choice lists them: C, Q, B, P, H, S.
const QList<CatalogPriceType> &catalogPriceTypes();
// The type of a code; Q for an unknown one.
const CatalogPriceType &catalogPriceType(const QString &code);
// The key of a rule among an article's rules: Tipo "|" Inicio, both trimmed.
QString catalogPriceKey(const VlRow &row);

// `_PriceEditorState`: the values of the price dialog for one rule (or a new one) and the rules
// the article already has; applyType switches the type, save validates and answers the map the
// dialog closes with.
class CatalogPriceEditorState
{
public:
    // `rule`: the rule being changed, none for a new one; `rows`: every rule of the article.
    CatalogPriceEditorState(std::optional<VlRow> rule, VlRows rows);

    bool isNew() const { return !_rule.has_value(); }
    QString type() const { return _type; }
    QString text(const QString &field) const { return _texts.value(field); }
    void setText(const QString &field, const QString &text) { _texts.insert(field, text); }
    const QSet<QString> &days() const { return _days; }
    void setDay(const QString &code, bool on);
    std::optional<QString> error() const { return _error; }

    // `_applyType`: sets the type; a new rule takes the type's values, its dates and days cleared.
    void applyType(const QString &code);
    // `_save`: the result map in its order, or none with the error text set (Portuguese source).
    std::optional<VelmoraFields> save();

    // The six text fields of the dialog.
    static const QStringList &fields();

private:
    std::optional<QString> check() const;

    std::optional<VlRow> _rule;
    VlRows _rows;
    QString _type = QStringLiteral("Q");
    QHash<QString, QString> _texts;
    QSet<QString> _days;
    std::optional<QString> _error;
};
