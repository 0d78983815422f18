#pragma once

#include "foundation/formats/vl_lookup_value.h"
#include "foundation/service/vl_row.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <functional>
#include <optional>

// What the workspace hands the article form: the article row (read with Catalog.Read, or the
// seed of a new article), the company country of the session and the callbacks through which
// every server call goes. They may throw VelmoraException; the form shows it and stays open.
struct CatalogFormInputs
{
    VlRow row;
    bool isNew = false;
    QString companyCountry;
    std::function<void()> close;
    std::function<QCoro::Task<VlRows>(QString action, QString query)> query;
    std::function<QCoro::Task<VlRows>(QString action, QString query, VelmoraFields fields)> execute;
    // The price rules' changes: declared writes.
    std::function<QCoro::Task<VlRows>(QString action, QString query, VelmoraFields fields)> write;
    std::function<QCoro::Task<VlRow>(VelmoraFields payload)> save;
};

// The article form's state and flows, without widgets: the 67 field texts with their
// defaults, the switches, the two section stamps, the lookup lists, the tabs, and the save of
// one section at a time with only its changed fields. The widget renders it (changed) and
// forwards the user's edits and taps.
class CatalogFormDialogState : public QObject
{
    Q_OBJECT
public:
    enum Tab { Ficha = 0, Complemento = 1, Precos = 2, ContaCorrente = 8 };

    // The named lookup lists (each a list of code and description).
    enum class List {
        Units,
        Origins,
        Categories,
        AreaUnits,
        WeightUnits,
        VolumeUnits,
        Countries,
        ProductTypes,
        Models,
        AdditionalInformation,
        CostCentres,
        FinancialCategories,
        Vat,
        TaxDataEntry,
        TaxDataExit,
        TaxGroups,
    };

    // Opens the form on the inputs (fields, switches, last-saved values); the lookups load
    // when startLookups() runs.
    explicit CatalogFormDialogState(CatalogFormInputs inputs, QObject *parent = nullptr);

    // The field keys of the form, in their order (67).
    static const QStringList &fieldKeys();
    // The switches of the form, in the values map's order.
    static const QStringList &switchKeys();

    // ---- state
    QString text(const QString &key) const { return _texts.value(key); }
    void setText(const QString &key, const QString &text);
    bool switchOn(const QString &key) const { return _switches.value(key); }
    // Sets a switch; Serviço on leaves the Complemento tab.
    void setSwitch(const QString &key, bool on);
    const QList<VlLookupValue> &list(List which) const;
    std::optional<QString> originError() const { return _originError; }
    std::optional<QString> additionalInformationError() const { return _additionalInformationError; }
    std::optional<QString> financialCategoryError() const { return _financialCategoryError; }
    QString companyCountry() const { return _companyCountry; }
    bool brazil() const { return _companyCountry == QStringLiteral("BR"); }
    int currentTab() const { return _tab; }
    bool busy() const { return _busy; }
    bool lookupsLoading() const { return _lookupsLoading; }
    // The line in red under the tab content (already in the interface language), or none.
    std::optional<QString> message() const { return _message; }
    // The message of each field that broke its rule at the last SALVAR (translated), shown
    // under the field until the next SALVAR.
    const QHash<QString, QString> &fieldErrors() const { return _fieldErrors; }
    // "Base" or "Extended" after a confirmed save of that section; empty otherwise.
    QString savedSection() const { return _savedSection; }
    bool isNew() const { return _isNew; }
    bool readBackPending() const { return _readBackPending; }
    QString dataStamp() const { return _data; }
    QString extendedStamp() const { return _extensoData; }
    QString extendedCode() const { return _extensoCode; }
    const VelmoraFields &originalValues() const { return _originalValues; }
    // The tab numbers offered, in order.
    QList<int> tabs() const;
    // SALVAR is offered on Ficha and Complemento and can be pressed unless busy, or, for a new
    // article, while the lookups load.
    bool saveOffered() const;
    bool saveEnabled() const;
    // The Extended section may be written: no service, not new, no read-back pending, an
    // active extended record with its code and stamp.
    bool _extendedWritable() const;

    // ---- operations
    // The values map of a save: the field texts trimmed (the Extended texts only for a
    // non-service), then the switches as "1" or "0" and Extenso.
    VelmoraFields _values() const;
    // Reads the lookup lists one after another (Company.Header first for the country).
    [[nodiscard]] QCoro::Task<> _loadLookups();
    // Starts _loadLookups without waiting (the form's opening).
    void startLookups();
    [[nodiscard]] QCoro::Task<> _selectCatalogTab(int index);
    // SALVAR: saves the section of the current tab and, in turn, the other section when it
    // holds changes (the Complemento first: a confirmed Ficha save of an existing article
    // closes the form). A section that fails is named in the message.
    [[nodiscard]] QCoro::Task<> _save();
    // Reads a created article back for its stamps and extended record; true on success.
    [[nodiscard]] QCoro::Task<bool> _readCreatedArticle();
    void _setExtendedNumericDefaults();
    // The numbers shown with a fixed count of decimals (the stock quantities, the discount and
    // the margin) written again in the interface language's form, as their empty value is.
    void showNumbersInLanguage(const QStringList &keys);
    // VOLTAR: asks first (askLeaveUnsaved) when a field the user changed is not saved.
    [[nodiscard]] QCoro::Task<> leave();
    // Closes at once (no question).
    void close();
    // A field or switch the user changed holds a value not yet saved.
    bool hasUnsavedChanges() const;
    // Set by the widget: asks whether to leave unsaved changes; true to leave.
    std::function<QCoro::Task<bool>()> askLeaveUnsaved;

    // The save-first messages: "GRAVAR: Ficha → Complemento" and its reverse.
    static QString saveFichaFirstText();
    static QString saveComplementoFirstText();

Q_SIGNALS:
    // Anything shown changed; textChanged also tells a field written by the form itself.
    void changed();
    void textChanged(const QString &key);

private:
    QString _value(const QString &key) const;
    bool _bool(const QString &key, bool fallback = false) const;
    void setMessage(std::optional<QString> text);
    // Writes a field for the form itself (a default, a read-back): not a change of the user's.
    void putText(const QString &key, const QString &text);
    void applyConfirmation(const VelmoraFields &values, const QString &section, const VlRow &reply, bool create);

    CatalogFormInputs _inputs;
    QHash<QString, QString> _texts;
    QHash<QString, bool> _switches;
    QHash<List, QList<VlLookupValue>> _lists;
    std::optional<QString> _originError;
    std::optional<QString> _additionalInformationError;
    std::optional<QString> _financialCategoryError;
    QString _companyCountry;
    int _tab = Ficha;
    bool _busy = false;
    bool _lookupsLoading = true;
    std::optional<QString> _message;
    QHash<QString, QString> _fieldErrors;
    QString _savedSection;
    bool _isNew = false;
    QString _data;
    QString _extensoData;
    QString _extensoCode;
    bool _extensoActive = false;
    VelmoraFields _originalValues;
    bool _readBackPending = false;
    // The fields and switches the user has changed since the form opened.
    QSet<QString> _touched;
};
