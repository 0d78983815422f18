#pragma once

#include "entities/entity_map_utils.h"
#include "entities/pos_entity_form_model.h"
#include "foundation/formats/vl_lookup_value.h"
#include "foundation/service/vl_row.h"
#include "platform/file_dialogs.h"
#include "workspace/vl_entity_tab_editor.h"
#include "workspace/vl_record_forms.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

// One of the customer form's 37 texts: its server key, its Portuguese label (empty for the
// texts that have no editor and go back unchanged) and the row keys read when the row has no
// text under the key.
struct VlEntityField
{
    QString key;
    QString label;
    QStringList aliases;
};

// One option list of the Ficha: the lookup action and the keys its rows are read with.
struct VlEntityLookup
{
    QString action;
    QStringList codeKeys;
    QStringList descriptionKeys;
};

// `_EntityFormDialogState`: the state and rules of the workspace's customer and supplier form:
// the 37 texts read through their aliases, the two flags and the entity type, the option lists
// with the country, state and city cascade, the tabs, the map address and the save. Builds no
// request: every read and write goes through the callbacks the workspace hands it. "Still
// shown" is this object being alive: the form's widget owns it.
class _EntityFormDialogState : public QObject
{
    Q_OBJECT
public:
    enum List { Countries, Activities, EntityTypes, PriceTypes, PaymentTerms, VatRates, Zones, States, Cities };

    _EntityFormDialogState(VlEntityFormArgs args, QObject *parent = nullptr);

    // The 37 texts in the order the form creates and sends them.
    static const QList<VlEntityField> &fields();
    // The required texts of the Ficha.
    static const QStringList &requiredKeys();
    // The option list a text is chosen from (none for the texts without one, CRT included).
    static std::optional<List> listOfKey(const QString &key);
    // The lookup of each list (the states' query is the country, the cities' country|state).
    static const VlEntityLookup &lookup(List list);
    // The tabs the bar offers, in order, and each tab's Portuguese label and new-row text.
    static const QList<int> &tabBar();
    static QString tabLabel(int index);
    static QString tabNewRowText(int index);
    // The colour list of "Cor" and the fixed CRT list (value, Portuguese label).
    static const QList<VlLookupValue> &colours();
    static const QList<VlLookupValue> &crtOptions();

    // ---- reading the opening row
    QString _value(const QString &key) const;
    bool _boolValue(const QString &key, bool fallback = false) const;

    // ---- lookup rules (shared with the sub-record tabs)
    static QString _first(const VlRow &row, const QStringList &keys);
    static QList<VlLookupValue> _parseLookup(const VlRows &rows, const QStringList &codeKeys,
                                             const QStringList &descriptionKeys);
    static QList<VlLookupValue> _withCurrent(const QList<VlLookupValue> &options, const QString &current,
                                             const QString &description = {});
    // The description of a code in a list (ignoring case), else the trimmed code itself.
    static QString _lookupDescription(const QList<VlLookupValue> &list, const QString &code);

    // ---- the record
    bool isNew() const { return _args.isNew; }
    QString text(const QString &key) const { return _texts.value(key); }
    void setText(const QString &key, const QString &value);
    const QString &entityType() const { return _entityType; }
    void setEntityType(const QString &code);
    bool active() const { return _active; }
    void setActive(bool on);
    bool isPrivate() const { return _private; }
    void setPrivate(bool on);
    // A choice in an option list: the text takes the code; a country clears the state and the
    // city and reads the country's states, a state clears the city and reads its cities.
    void choose(const QString &key, const QString &code);
    // Whether the country is Brazil (IE and IM shown).
    bool countryIsBrazil() const;

    // ---- option lists
    const QList<VlLookupValue> &list(List which) const { return _lists[which]; }
    bool lookupsLoading() const { return _lookupsLoading; }
    QCoro::Task<> _loadLookups();
    QCoro::Task<> _loadStates();
    QCoro::Task<> _loadCities();

    // ---- tabs
    int currentTab() const { return _tab; }
    bool tabLoading() const { return _tabLoading; }
    const std::optional<QString> &tabError() const { return _tabError; }
    // The rows read for a tab; none while the tab has not been read.
    std::optional<VlRows> tabRows(int index) const;
    void _selectTab(int index);

    // ---- sub-record tabs (entity_form_tabs.cpp)
    // The tab's query action, write word and row dialog title (empty for tabs without one).
    static QString tabQueryAction(int tab);
    static QString tabWriteWord(int tab);
    static QString tabDialogTitle(int tab);
    static const QStringList &tabHiddenFields(int tab);
    static const QList<PosVlColumn> &_tableColumns(int tab);
    static bool _systemRecord(const VlRow &row);
    // Whether a sub-record write's reply carries the server's Confirmado "1".
    static bool _replyConfirmed(const VlRows &rows);
    QString _entityCode() const;
    QString _countryDescription(const QString &code) const;
    // What a cell of a tab's table shows (untranslated "Sim"/"Não" come translated).
    QString cellText(int tab, const PosVlColumn &column, const VlRow &row) const;
    QCoro::Task<> _loadTab(int tab);
    VelmoraFields _tabDialogFields(int tab, const VlRow &row) const;
    QCoro::Task<VlLookups> _tabDialogLookups(int tab, VelmoraFields values, VlRow row);
    VlEntityTabDialogArgs tabDialogArgs(int tab, const VlRow &row, VelmoraFields fields, VlLookups lookups);
    QCoro::Task<> _executeTab(int tab, QString operation, VelmoraFields values);
    QCoro::Task<> _openTabDialog(int tab, VlRow row = {});
    QCoro::Task<> _deleteEntityTabRow(int tab, VlRow row);
    bool rowDeleting() const { return _rowDeleting; }
    QCoro::Task<QList<VlLookupValue>> _brandModels(QString brand);
    QCoro::Task<QList<VlLookupValue>> _addressStates(QString country);
    QCoro::Task<QList<VlLookupValue>> _addressCities(QString country, QString state);

    // ---- contact methods of the contacts tab
    const std::optional<VlRow> &selectedContact() const { return _selectedContact; }
    const VlRows &contactMethods() const { return _contactMethods; }
    bool contactMethodsLoading() const { return _contactMethodsLoading; }
    QString contactMethodsHeading() const;
    QCoro::Task<> _selectContact(VlRow contact);
    QCoro::Task<> _openContactMethod(VlRow row = {});
    // Creates a method of the contact `contact`. A reply that does not confirm it, or none, tells
    // nothing of whether it was made: the contact's methods are read back before the editor may
    // send again, so that a repeat never makes a second method (entity_form_method_create.cpp).
    QCoro::Task<> _createContactMethod(QString contact, VelmoraFields values);

    // ---- files
    const QString &fileDescription() const { return _fileDescription; }
    void setFileDescription(const QString &text);
    const std::optional<PickedFile> &chosenFile() const { return _chosenFile; }
    bool uploading() const { return _uploading; }
    QCoro::Task<> _chooseEntityFile();
    QCoro::Task<> _uploadEntityFile();
    QCoro::Task<> _openEntityFile(VlRow row);

    // The widget's part: opening the row editor (answers true once it saved or deleted) and
    // asking a yes-or-no question.
    using OpenDialog = std::function<QCoro::Task<bool>(VlEntityTabDialogArgs args)>;
    using Confirm = std::function<QCoro::Task<bool>(QString title, QString text)>;
    void setDialogOpener(OpenDialog open) { _openDialog = std::move(open); }
    void setConfirm(Confirm confirm) { _confirm = std::move(confirm); }

    // ---- map
    QString _entityMapAddress(EntityAddressForm form = EntityAddressForm::Searched) const;

    // ---- save
    bool saving() const { return _saving; }
    const std::optional<QString> &saveError() const { return _saveError; }
    // "Obrigatório" under a required field after a refused save; empty when none.
    QString fieldError(const QString &key) const { return _fieldErrors.value(key); }
    VelmoraFields _values() const;
    // Checks the shown fields, then saves through the workspace; a VelmoraException shows in
    // the error box, anything else passes on to the caller.
    QCoro::Task<> _save();
    // What the save button runs: _save with every failure shown in the error box.
    QCoro::Task<> saveFromButton();
    // Closes the form at once.
    void cancel();
    // "Voltar": asks first (askLeaveUnsaved) when the record holds changes not saved.
    QCoro::Task<> leave();
    // A field, the type or a flag differs from what the form opened with.
    bool hasUnsavedChanges() const;
    // Set by the widget: asks whether to leave unsaved changes; true to leave.
    std::function<QCoro::Task<bool>()> askLeaveUnsaved;

Q_SIGNALS:
    void changed();

private:
    bool _validate();
    QCoro::Task<VlRows> _lookupRows(QString action, QString query);
    // A read that lets its failure pass on.
    QCoro::Task<VlRows> _read(QString action, QString query);
    void setTabError(std::optional<QString> text);
    QString currentOf(List which) const;
    // The record's address is its system address row: when the addresses tab reads that row
    // with other values (changed in its own editor), the Ficha fields the user has not touched
    // take them, so that a save of the Ficha does not write the old address back.
    void _followMainAddress(const VlRows &addresses);

    VlEntityFormArgs _args;
    QHash<QString, QString> _texts;
    QString _entityType;
    bool _active = true;
    bool _private = false;
    QList<VlLookupValue> _lists[9];
    bool _lookupsLoading = false;
    int _tab = 0;
    bool _tabLoading = false;
    std::optional<QString> _tabError;
    QMap<int, VlRows> _tabRows;
    bool _rowDeleting = false;
    bool _askingDelete = false;
    bool _dialogOpening = false; // from a tap that opens a row editor until it closes
    std::optional<VlRow> _selectedContact;
    VlRows _contactMethods;
    bool _contactMethodsLoading = false;
    int _contactRead = 0;
    // A method's create whose reply told nothing: its contact, what it sent, and how many methods
    // like it the contact held before. The next save reads the contact's methods first.
    struct UnsettledMethod
    {
        QString contact;
        VelmoraFields sent;
        int before = 0;
    };
    std::optional<UnsettledMethod> _unsettledMethod;
    // A tab's create whose reply told nothing: the tab, what it sent, and how many rows like it
    // the tab held before. The next save reads the tab first.
    struct UnsettledCreate
    {
        int tab = 0;
        VelmoraFields sent;
        int before = 0;
    };
    std::optional<UnsettledCreate> _unsettledCreate;
    // Whether the tab read again holds one more row like the unsettled create than before; a read
    // that fails keeps it unsettled and fails as not confirmed.
    QCoro::Task<bool> _settleTabCreate();
    // Settles the unsettled create by the contact's methods read back: whether they hold one more
    // like it than before. A read that fails keeps it unsettled and fails as not confirmed.
    QCoro::Task<bool> _settleContactMethod();
    QString _fileDescription;
    std::optional<PickedFile> _chosenFile;
    bool _uploading = false;
    OpenDialog _openDialog;
    Confirm _confirm;
    bool _saving = false;
    std::optional<QString> _saveError;
    QHash<QString, QString> _fieldErrors;
    // The values the form opened with: what leaving would lose is measured against them.
    VelmoraFields _openedValues;
};
