#pragma once

#include "foundation/service/velmora_row.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

// The fields of the full series form, their start values and checks, and the values it
// sends. The dialog (DocumentSeriesDialog) shows this; the checks are here to be tested.
class DocumentSeriesForm
{
public:
    enum class Keyboard { Text, Digits, Decimal };
    struct TextField
    {
        QString name;
        QString label; // Portuguese source text
        QString createValue;
        Keyboard keyboard;
    };
    struct FlagField
    {
        QString name;
        QString label;
        QString createValue;
    };
    struct ReadOnlyField
    {
        QString name;
        QString label;
    };

    static const QList<TextField> &textFields();
    static const QList<FlagField> &flagFields();
    static const QList<ReadOnlyField> &readOnlyFields();

    // row: the series (empty for a new one).
    DocumentSeriesForm(VelmoraRow row, bool create);

    const VelmoraRow &row() const { return _row; }
    bool create() const { return _create; }
    // The numbering range is fixed once a series exists.
    bool editable(const QString &field) const;

    // Start values: the row's when altering, else the table's; flags "0" or "1".
    QString startText(const QString &field) const;
    QString startFlag(const QString &field) const;
    // The read-only field's text, "—" when the row lacks it.
    QString readOnlyText(const QString &field) const;

    // The translated message refusing a text, or nothing when it is accepted. texts holds every
    // text field's current text (the numbering rule reads all three).
    std::optional<QString> validate(const QString &field, const QString &text,
                                    const QHash<QString, QString> &texts) const;

    // The values sent, in order: the text fields trimmed with "," as "." (without the numbering
    // range when altering), the five flags, then Data when altering.
    VelmoraFields values(const QHash<QString, QString> &texts, const QHash<QString, QString> &flags) const;

private:
    VelmoraRow _row;
    bool _create;
};
