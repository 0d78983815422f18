#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QObject;

// The one place the program's labels come from, by meaning: the fields of the server's records
// (captions, column headings, pickers, details) and the actions a key names. A meaning reads
// one word per language on every screen that shows it, so every screen asks for the label here
// and never by a catalogue word that happens to share its Portuguese text with something else
// (an address's state is a region, not a status; a customer's zone is not an article's surface).
// Each meaning has a Portuguese source of its own, so translating one never renames another.
enum class VlField {
    // The customer's record (both customer forms, their tabs and row editors, the lists).
    CustomerCode,
    CustomerName,
    TradeName,
    TaxNumber,
    Country,
    Activity,
    CustomerType,
    Colour,
    Active,
    Private,
    IdentityDocument,
    ContactPerson,
    Phone,
    Mobile,
    Fax,
    Email,
    Street,
    DoorNumber,
    AddressComplement,
    Locality,
    Region,
    Municipality,
    StateRegistration,
    MunicipalRegistration,
    PostalCode,
    PostalTown,
    PriceType,
    PaymentTerm,
    Discount1,
    Discount2,
    CompanyVat,
    Zone,
    TaxRegime,
    CreditLimit,
    Notes,
    Seller,
    AddressCode,
    Mailing,
    ContactCode,
    ContactName,
    Date,
    SystemRow,
    // A document's customer, in the lists, filters and search results of documents.
    DocumentCustomer,
    // Meanings many records share: a record's status, the time of day.
    Status,
    Time,
    // The agenda's appointment: its number, the staff member who attends it, the customer's
    // card, the key's identifier, the position (room, chair) it takes.
    AppointmentNumber,
    AppointmentStaff,
    CustomerCard,
    KeyId,
    Position,
    // The article's record.
    SurfaceArea,
    // The other side of an article's stock movement: a customer or a supplier, its number and
    // its name (never the customer's words alone, which would call a supplier a customer).
    MovementPartyCode,
    MovementParty,
};

// What a key does, by meaning: one label per language wherever the action is offered.
enum class VlAction {
    Edit,
    EditCustomer,
    CreateCustomer,
    EditSupplier,
    CreateSupplier,
    // A record of the customer and supplier book whose type says neither.
    EditPartner,
    CreatePartner,
    Back,
    PreviousPage,
    NextPage,
    Continue,
    Cancel,
};

// The verb an action's label is written with: every label of an action of one verb holds the
// verb's word of its language (one action, one verb).
enum class VlVerb {
    Edit,
    Change,
    Create,
};

// The Portuguese source text of a field's label, for tables that translate at display.
QString vlFieldSource(VlField field);
// The label of a field in the interface language, or in the given catalogue language.
QString vlFieldLabel(VlField field, const std::optional<QString> &languageCode = std::nullopt);
QString vlActionSource(VlAction action);
QString vlActionLabel(VlAction action, const std::optional<QString> &languageCode = std::nullopt);

// A meaning of the table: what the walk and the tests check every shown label against.
struct VlMeaning
{
    QString name;               // the meaning, in plain English ("customer number", "edit customer")
    QStringList sources;        // its Portuguese source and the case variants a key writes it in
    bool action = false;        // an action's label (a key), else a field's
    std::optional<VlVerb> verb; // the verb an action's label is written with
};
// Every meaning the program labels, fields and actions.
const QList<VlMeaning> &vlMeanings();
// The meaning a Portuguese source labels, if it is one of the table's.
const VlMeaning *vlMeaningOfSource(const QString &source);
// The word a verb is written with in a catalogue language (lower case, as inside a label).
QString vlVerbWord(VlVerb verb, const QString &languageCode);

// What a record of the customer and supplier book is, by its server type: "C" a customer, "S" a
// supplier. Any other type, or none, is named by the language's word for a business partner
// (which is also the word where both are meant: a list of both, a picker of either), never by
// the customer's or the supplier's word on a guess.
enum class VlParty {
    Customer,
    Supplier,
    Partner,
};
VlParty vlPartyOfType(const QString &typeCode);
// The form's keys and heading: create or edit a customer, a supplier or a business partner.
VlAction vlCreateAction(VlParty party);
VlAction vlEditAction(VlParty party);

// The messages about one record of the book, each worded for what the record is.
enum class VlPartyMessage {
    Created,             // "Cliente criado."
    Updated,             // "Cliente alterado."
    NameMissing,         // "Indique o nome do cliente."
    ChooseBeforeEditing, // "Escolha o cliente antes de alterar."
    SaveFailed,          // "Não foi possível gravar o cliente."
    AddressForMap,       // "Preencha a morada do cliente para apresentar o mapa."
    NotOpened,           // "Não foi possível abrir a ficha do cliente."
    ReadNotConfirmed,    // "O servidor não confirmou a leitura do cliente."
};
// The Portuguese source of a message for a record of this kind (translated where it is shown).
QString vlPartySource(VlPartyMessage message, VlParty party);

// The point of sale's keys that label a meaning the workspace or the paper label too (the ticket's
// customer, a payment method, the discounts): the source of that meaning, whose word they read.
std::optional<QString> vlTillKeySource(const QString &key);
// The till's amounts ("subtotal", "tax", "total") as a document's list and totals read them.
std::optional<QString> vlTillAmountSource(const QString &key);

// What shows a label says which source it shows, so that the walk can read every label of a
// screen by its meaning: a widget by this property, a heading by this role of its model.
inline constexpr char vlLabelSourceProperty[] = "vlLabelSource";
inline constexpr int vlLabelSourceRole = 0x0100 + 0x4c53; // Qt::UserRole + 'LS'
// The label of a source in the interface language (or the given catalogue language), marking
// `shown` as showing it.
QString vlLabelOn(QObject *shown, const QString &source, const std::optional<QString> &languageCode = std::nullopt);
QString vlLabelOn(QObject *shown, VlField field, const std::optional<QString> &languageCode = std::nullopt);
QString vlLabelOn(QObject *shown, VlAction action, const std::optional<QString> &languageCode = std::nullopt);

// The meaning of a server field name of the customer record (both forms' main tab).
std::optional<VlField> vlCustomerField(const QString &name);
// The meaning of a server field name of a contact row (its table, its row editor).
std::optional<VlField> vlContactField(const QString &name);
// The meaning of a server field name of an address row (its table, its row editor).
std::optional<VlField> vlAddressField(const QString &name);

// The Portuguese source of a server field name's label in the entity record dialogs: the
// customer's own fields by their meaning, other names by the table of the record dialogs.
QString vlEntityFieldSource(const QString &name);
// The source of a contact row's field name; other names as vlEntityFieldSource.
QString vlContactFieldSource(const QString &name);
// The source of an address field name; other names as vlEntityFieldSource.
QString vlAddressFieldSource(const QString &name);
// Translated display label of a server field name in the entity record dialogs (its source's).
QString vlEntityFieldLabel(const QString &name);
// Translated display label of a contact row's field name; other names as vlEntityFieldLabel.
QString vlContactFieldLabel(const QString &name);
// Translated display label of an address field name; other names as vlEntityFieldLabel.
QString vlAddressFieldLabel(const QString &name);
