#pragma once

#include "foundation/formats/vl_lookup_value.h"
#include "foundation/service/vl_row.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>

// What the workspace hands the category form: the category row (as listed, or the seed of a
// new one) and the callbacks through which every server call goes. They may throw
// VelmoraException; the form shows it and stays open.
struct VlCategoryFormInputs
{
    VlRow row;
    bool isNew = false;
    // One server action with its query text, answering the reply rows.
    std::function<QCoro::Task<VlRows>(QString action, QString query)> execute;
    // Saves the field map; the workspace confirms it with saveVlCategory.
    std::function<QCoro::Task<>(VelmoraFields values)> save;
    std::function<void()> close;
};

// The category form's state and flows, without widgets: the five texts, the two flags, the
// four lookups (loaded all or nothing), the validation run on save and the save itself. The
// widget renders it after `changed` and forwards the user's edits and taps.
class VlCategoryFormState : public QObject
{
    Q_OBJECT
public:
    struct LookupField
    {
        QString field;
        QString action;
        QString query;
        QString label; // Portuguese source, through vlTr when shown
    };

    explicit VlCategoryFormState(VlCategoryFormInputs inputs, QObject *parent = nullptr);

    // Categoria, Descricao, Observacoes, Pos.Descricao, Ordem.
    static const QStringList &textFields();
    // The lookups in the order they are read and sent.
    static const QList<LookupField> &lookupFields();
    // The code of an option row for a lookup field, and its shown label.
    static QString code(const QString &field, const VlRow &option);
    static QString label(const VlRow &option);

    // ---- state
    bool isNew() const { return _inputs.isNew; }
    QString text(const QString &field) const { return _texts.value(field); }
    void setText(const QString &field, const QString &text);
    bool active() const { return _active; }
    bool pos() const { return _pos; }
    void setActive(bool on);
    void setPos(bool on);
    QString selected(const QString &field) const { return _selected.value(field); }
    // Stores the chosen code ("" for none); refused (false) while loading or saving.
    bool select(const QString &field, const QString &code);
    // The options offered for a field: coded and labelled rows, each code once, and for the
    // related category never the category being edited.
    QList<VlLookupValue> options(const QString &field) const;
    // The Ordem text read as a whole number, 0 when unreadable, held within 0 to 99.
    int shownOrder() const;
    // The row's parent category code (Pai, else Categoria_Pai), trimmed; and its shown label.
    QString parentCode() const;
    QString parentLabel() const;
    bool loading() const { return _loading; }
    bool saving() const { return _saving; }
    std::optional<QString> error() const { return _error; }
    bool saveEnabled() const { return !_loading && !_saving && !_error; }
    // A text, flag or choice differs from what the form opened with.
    bool hasUnsavedChanges() const;
    // The message of each field that failed at the last save (translated).
    const QHash<QString, QString> &fieldErrors() const { return _fieldErrors; }

    // ---- operations
    // The four lookups one after another; their options replaced only when all answered.
    [[nodiscard]] QCoro::Task<> load();
    // Checks the fields (true when all pass) and records their messages.
    bool validate();
    // The field map a save sends, in its order.
    VelmoraFields values() const;
    [[nodiscard]] QCoro::Task<> save();
    void close();

Q_SIGNALS:
    void changed();

private:
    std::optional<QString> lookupError(const QString &field) const;

    VlCategoryFormInputs _inputs;
    QHash<QString, QString> _texts;
    QHash<QString, VlRows> _options;
    QHash<QString, QString> _selected;
    bool _active = true;
    bool _pos = false;
    // What the form opened with, for hasUnsavedChanges.
    QHash<QString, QString> _openedTexts;
    QHash<QString, QString> _openedSelected;
    bool _openedActive = true;
    bool _openedPos = false;
    bool _loading = true;
    bool _saving = false;
    std::optional<QString> _error;
    QHash<QString, QString> _fieldErrors;
};
