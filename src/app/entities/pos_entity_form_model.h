#pragma once

#include "entities/pos_entity_search_model.h"
#include "foundation/formats/vl_field_labels.h"
#include "foundation/formats/vl_lookup_value.h"
#include "foundation/service/velmora_row.h"

#include <QCoroTask>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>

class EntityTaxIdService;

// One option of a coded field: its code and what the list shows for it.
using PosLookupValue = VlLookupValue;
using PosLookupValues = QList<PosLookupValue>;

// A column of a sub-record table: a Portuguese header and the row keys that may hold its value.
struct PosVlColumn
{
    QString label;
    QStringList keys;
    // The first of the keys whose value is not blank, trimmed.
    QString value(const VelmoraRow &row) const;
};

// What the row editor of a sub-record tab opens with.
struct PosEntityTabEditor
{
    int tab = 0;
    QString label;                     // Portuguese title
    PosVlEntityService::Fields fields; // name and initial text, in order
    QHash<QString, PosLookupValues> lookups;
    bool canDelete = false;
    VelmoraRow row; // the row as the table had it (empty for a new one)
};

// State and rules of the point of sale's entity form: the record's 32 fields read through
// their alias keys, the Ficha tab's option lists and country, state and city cascade, the
// postal overflow of a new record, the VAT check of a new customer, the sub-record tabs and
// the save. It builds no request: every server call goes through the customer search.
class PosEntityFormModel : public QObject
{
    Q_OBJECT
public:
    PosEntityFormModel(VelmoraRow row, bool isNew, PosEntityFormCallbacks callbacks, QObject *parent = nullptr);
    ~PosEntityFormModel() override;

    static const QStringList &formKeys();
    static QString vlText(const QString &key);
    // An action's label and a message about a record, in the cashier's language.
    static QString actionLabel(VlAction action);
    static QString partyText(VlPartyMessage message, VlParty party);
    // What the form's heading and save key do: create or edit the record its type names.
    VlAction formAction() const;
    // The label of a field of the customer record in the cashier's language, by its meaning.
    static QString fieldLabel(const QString &key);
    // The form's own value of a key: the row's value, else its alias keys' (Part of the form's reading rules).
    static QString valueOf(const VelmoraRow &row, const QString &key);
    static bool boolValue(const VelmoraRow &row, const QString &key, bool fallback);
    static PosLookupValues _parseLookup(const VelmoraRows &rows, const QStringList &codeNames,
                                        const QStringList &labelNames, const QString &missingDescription = {});
    static PosLookupValues _withCurrent(const PosLookupValues &list, const QString &value,
                                        const QString &missingDescription = {});
    static const QList<PosVlColumn> &columns(int tab);
    static QString viesPrefix();

    bool isNew() const { return _isNew; }
    QString text(const QString &key) const { return _texts.value(key); }
    void setText(const QString &key, const QString &value);
    bool active() const { return _active; }
    bool isPrivate() const { return _private; }
    const QString &type() const { return _type; }
    void setActive(bool on);
    void setPrivate(bool on);
    void setType(const QString &code);
    // A choice in one of the lookup fields (Pais, Estado and Municipio cascade).
    void choose(const QString &key, const QString &code);

    // Options of a lookup field (current text included); for Tipo_Entidade the type choices.
    PosLookupValues options(const QString &key) const;
    bool saving() const { return _saving; }
    bool loadingLookups() const { return _loadingLookups; }
    bool countryIsBrazil() const;
    // "Obrigatório" under the fields that stopped the last save.
    QString fieldError(const QString &key) const { return _fieldErrors.value(key); }
    const std::optional<QString> &taxIdError() const { return _taxIdError; }
    bool checkingTaxId() const { return _checkingTaxId; }
    // The record's name under the generic consumer number it shows.
    QString taxIdHelp() const;
    QString _entityCode() const;
    QString _countryDescription(const QString &code) const;

    int tab() const { return _tab; }
    bool tabLoading() const { return _tabLoading; }
    const std::optional<QString> &tabError() const { return _tabError; }
    std::optional<VelmoraRows> tabRows(int tab) const;

    PosVlEntityService::Fields _values() const;
    QCoro::Task<> _loadLookups();
    QCoro::Task<> _loadStates();
    QCoro::Task<> _loadCities();
    void _selectTab(int tab);
    QCoro::Task<> _loadTab(int tab);
    // The editor of a row of a tab (or a new row when row is empty), its options read.
    QCoro::Task<std::optional<PosEntityTabEditor>> _prepareTabEditor(int tab, VelmoraRow row);
    // One write of a tab; fails with the text to show.
    QCoro::Task<> _executeTab(int tab, QString verb, PosVlEntityService::Fields values);
    // After a write in the editor: the tab is read again.
    void reloadTab(int tab);
    QCoro::Task<> _checkTaxId();
    void _clearViesObservation();
    // The tax id field lost the focus (new records).
    void taxIdFocusLost();
    // Save: the VAT check of a new record, the required fields, then the search's save.
    QCoro::Task<> _save();
    // Closes the form at once.
    void cancel();
    // Back: asks first (askLeaveUnsaved) when the record holds changes not saved.
    QCoro::Task<> leave();
    // A field, the type or a flag differs from what the form opened with.
    bool hasUnsavedChanges() const;
    // Set by the widget: asks whether to leave unsaved changes; true to leave.
    std::function<QCoro::Task<bool>()> askLeaveUnsaved;

Q_SIGNALS:
    void changed();
    // A text for the message bar.
    void message(const QString &text);

private:
    void _resetTaxIdCheck(bool clearObservation);
    void _splitPostalOverflow();
    bool _validate();
    QCoro::Task<VelmoraRows> _lookupRows(QString action, QString query);

    VelmoraRow _row;
    bool _isNew;
    PosEntityFormCallbacks _callbacks;
    QHash<QString, QString> _texts;
    bool _active = true;
    bool _private = false;
    QString _type;
    PosLookupValues _countries, _activities, _entityTypes, _priceTypes, _paymentTerms, _companyVats, _states, _cities;
    bool _saving = false;
    bool _saveRunning = false; // from the first press of Save until it ends, VAT check included
    bool _loadingLookups = false;
    bool _splittingPostal = false;
    QHash<QString, QString> _fieldErrors;
    // The values the form opened with: what leaving would lose is measured against them.
    PosVlEntityService::Fields _openedValues;
    int _tab = 0;
    QMap<int, VelmoraRows> _tabRows;
    bool _tabLoading = false;
    std::optional<QString> _tabError;
    EntityTaxIdService *_taxIdService;
    bool _checkingTaxId = false;
    int _taxIdCheck = 0;
    std::optional<QString> _taxIdError;
};
