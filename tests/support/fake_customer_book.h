#pragma once

#include "fake_list_data.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>
#include <optional>

class FakeBackoffice;

namespace FakeListData {

// The customers of one fake company, shared by copies: the VL entity actions and the fake
// point of sale's ReadEntity and Pos.Vat read and write the same list, so a customer made in
// the POS form is found by its VAT number at payment. New customers go first, as the server
// lists the highest entity numbers first. Contacts, addresses and map rows are kept per code.
class CustomerBook
{
public:
    explicit CustomerBook(QList<Row> rows = {});

    QList<Row> rows() const;
    void append(const Row &row);
    // By Codigo or Entidade.
    std::optional<Row> find(const QString &code) const;
    // Creates a customer (empty code) or lays the fields over an existing one; answers its
    // code, or nothing when there is no such customer.
    std::optional<QString> store(const QString &code, const QList<QPair<QString, QString>> &fields);
    // Sub-records of a customer by kind ("Contacto", "Morada", "Maps" share the addresses).
    QList<Row> subRecords(const QString &kind, const QString &code) const;
    // "Criar", "Alterar" or "Eliminar" of a sub-record; false when the row is not there.
    // The workspace's kinds besides those: "Variavel", "Preco", "Ficheiro", "MarcaModelo",
    // "Relacionado", "Acesso", and "FormaContacto" under "customer|contact".
    bool writeSubRecord(const QString &verb, const QString &kind, const QString &code,
                        const QList<QPair<QString, QString>> &fields);
    // Whether the workspace's Entity.<word>.<verb> writes answer Confirmado "1" (on by
    // default); off, they still change the book but answer without it.
    void setConfirmWrites(bool confirm);
    bool confirmWrites() const;

    struct Data;

private:
    std::shared_ptr<Data> _d;
};

// The option lists behind Lookup.State ("PT|11" -> "Lisboa": country|state and description) and
// Lookup.City (by "country|state": city code and description); the demo customers use them.
QList<QPair<QString, QString>> demoStates();
QHash<QString, QList<QPair<QString, QString>>> demoCities();

// Installs the customer record actions over a book: Entity.Initial.Read, Entity.Query,
// (the workspace's sub-record tabs: Entity.<Contact|Address|Variable|Price|File|BrandModel|
// Related|Access|ContactMethod>.<Query|Create|Update|Delete>, Entity.File.Upload,
// Entity.Address.Options and the row editor's lookups)
// Entity.Read, Entity.Create and Entity.Update; the contacts, addresses, brands and prices
// reads and the Criar_/Alterar_/Eliminar_ writes of Contacto, Morada and Maps; and the option
// lists of the customer form (Lookup.Country, Activity, EntityType, PriceType, PaymentTerm,
// Vat, EntityZone, State and City).
void installCustomerRecords(FakeBackoffice &server, CustomerBook book, SessionCheck sessionValid = {});

} // namespace FakeListData
