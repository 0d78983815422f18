#pragma once

#include "foundation/formats/vl_lookup_value.h"
#include "foundation/service/vl_row.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>

using VlLookups = QHash<QString, QList<VlLookupValue>>;

// What the customer form hands the row editor of one sub-record (a contact, an address, a
// variable, a price, a file, a contact method...): the title, the fields in display order with
// their first texts, the option lists, the fields carried but not shown, the loaders of the
// tab that uses them, and the write and delete that fail with a VelmoraException.
struct VlEntityTabDialogArgs
{
    QString label; // Portuguese singular title; it also selects the label's rules
    VelmoraFields fields;
    VlLookups lookups; // also _AddressCapabilities and _AddressBackend for an address
    QStringList hiddenFields;
    std::function<QCoro::Task<QList<VlLookupValue>>(QString country)> fetchStates;
    std::function<QCoro::Task<QList<VlLookupValue>>(QString country, QString state)> fetchCities;
    std::function<QCoro::Task<QList<VlLookupValue>>(QString brand)> fetchModels;
    std::function<QCoro::Task<QStringList>(QString variable)> fetchVariableValues;
    std::function<QCoro::Task<VlRows>(QString text)> searchRelated;
    std::function<QCoro::Task<VlRows>(QString text)> searchReference;
    bool canDelete = false;
    bool readOnly = false;
    std::function<QCoro::Task<>(VelmoraFields values)> onSave;
    std::function<QCoro::Task<>()> onDelete;
};

// `_VlEntityTabDialogState`: the row editor's state and rules without its widgets: the texts,
// the option lists kept current by the loaders (a late answer to an earlier choice is
// dropped), the locks, the checks before a save, the address row's reduction, the file choice,
// and the busy flag that keeps a second write (and the dialog's dismissal) out.
class VlEntityTabEditor : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 maxFileBytes = 26'214'400;

    explicit VlEntityTabEditor(VlEntityTabDialogArgs args, QObject *parent = nullptr);

    const VlEntityTabDialogArgs &args() const { return _args; }
    const QString &label() const { return _args.label; }
    bool isAddress() const { return _args.label == QLatin1String("Morada"); }
    bool isContact() const { return _args.label == QLatin1String("Contacto"); }
    // The dialog's nominal width for its label (900 or 520).
    int nominalWidth() const;

    QString text(const QString &key) const { return _texts.value(key); }
    bool has(const QString &key) const { return _texts.contains(key); }
    // Typing into a field (no change rules).
    void setText(const QString &key, const QString &value);
    // A choice in a value list, with the cascades (Pais, Estado, Marca, Variavel).
    void choose(const QString &key, const QString &code);
    // The option list a field shows, when it has one.
    std::optional<QList<VlLookupValue>> lookup(const QString &key) const;
    bool locked(const QString &key) const;
    bool _addressCanEdit(const QString &key) const;
    bool busy() const { return _busy; }
    const std::optional<QString> &errorText() const { return _error; }
    const QStringList &suggestions() const { return _suggestions; }

    // The two picker texts; a change empties the field it stands for.
    const QString &relatedText() const { return _relatedText; }
    const QString &referenceText() const { return _referenceText; }
    void setRelatedText(const QString &text);
    void setReferenceText(const QString &text);
    // A row picked in a picker.
    void applyReference(const VlRow &row);
    void applyRelated(const VlRow &row);

    // The address map: shown or not, and a position placed on it.
    bool mapShown() const { return _mapShown; }
    void toggleMap();
    void applyPosition(double latitude, double longitude);

    VelmoraFields _values() const { return _texts; }
    // The row handed to onSave once the checks pass (an address reduced to what it sends).
    VelmoraFields rowToSave() const;

    // Runs the checks and the write; true once saved (the dialog then closes). A
    // VelmoraException shows as the error text and keeps the input; others pass on.
    [[nodiscard]] QCoro::Task<bool> _save();
    // The delete after the user confirmed; true once deleted. A VelmoraException goes to
    // message() (the dialog's message bar); others pass on.
    [[nodiscard]] QCoro::Task<bool> _delete();
    // Picks the file of a "Ficheiro" row: name, type, size and Base64 content.
    [[nodiscard]] QCoro::Task<> _chooseFile();

    [[nodiscard]] QCoro::Task<> _loadStates(QString country);
    [[nodiscard]] QCoro::Task<> _loadCities(QString country, QString state);
    [[nodiscard]] QCoro::Task<> _loadModels(QString brand);
    [[nodiscard]] QCoro::Task<> _loadVariableValues();

    void setError(std::optional<QString> text);

Q_SIGNALS:
    void changed();
    void message(const QString &text);

private:
    bool checkBeforeSave();

    VlEntityTabDialogArgs _args;
    VelmoraFields _texts;
    VlLookups _lookups;
    QString _relatedText;
    QString _referenceText;
    QStringList _suggestions;
    std::optional<QString> _error;
    bool _busy = false;
    bool _mapShown = false;
};
