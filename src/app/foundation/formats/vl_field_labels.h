#pragma once

#include <QString>
#include <optional>

// The fields of the server's customer record and of its contact and address rows, by meaning. A
// field reads one label per language on every screen that shows it (the workspace's customer
// form, the point of sale's, their tabs, row editors and table headings), so every screen asks
// for the label here, by the field's meaning, and never by a catalogue word that happens to
// share its Portuguese text with something else (an address's state is a region, not a status).
enum class VlField {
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
    // The number of an appointment (the agenda row's own number).
    AppointmentNumber,
};

// The Portuguese source text of a field's label, for tables that translate at display.
QString vlFieldSource(VlField field);
// The label of a field in the interface language, or in the given catalogue language.
QString vlFieldLabel(VlField field, const std::optional<QString> &languageCode = std::nullopt);

// The meaning of a server field name of the customer record (both forms' main tab).
std::optional<VlField> vlCustomerField(const QString &name);
// The meaning of a server field name of a contact row (its table, its row editor).
std::optional<VlField> vlContactField(const QString &name);
// The meaning of a server field name of an address row (its table, its row editor).
std::optional<VlField> vlAddressField(const QString &name);

// Translated display label of a server field name in the entity record dialogs: the customer's
// own fields by their meaning, other names by the table of the record dialogs.
QString vlEntityFieldLabel(const QString &name);
// Translated display label of a contact row's field name; other names as vlEntityFieldLabel.
QString vlContactFieldLabel(const QString &name);
// Translated display label of an address field name; other names as vlEntityFieldLabel.
QString vlAddressFieldLabel(const QString &name);
