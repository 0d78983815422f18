#pragma once

#include "fake_backoffice.h"

#include <QList>
#include <QPair>
#include <QString>
#include <memory>
#include <optional>

// The "Admin" action of the back-office as a stateful fake: document types and their series
// with AT codes and states, the signed-in user's configuration (a new Stamp on every update)
// and the languages. Changes answer Confirmado "1"; switches leave the confirmation out or
// store another Proximo_Numero than the one asked. Copies share one state.
class FakeTabletAdmin
{
public:
    using Row = QList<QPair<QString, QString>>;

    // Seeded with a café's types (FT, FS, FR, NC with full series; GT with Series_Fields "0"),
    // series A and B of the invoices, and user "demo" who may administer.
    FakeTabletAdmin();

    // Answers "Admin" on the server.
    void install(FakeBackoffice &server) const;

    QList<Row> types() const;
    QList<Row> series(const QString &type) const;
    Row configuration() const;
    void setTypes(QList<Row> types) const;
    void setSeries(const QString &type, QList<Row> series) const;
    void setConfiguration(Row row) const;
    void setLanguages(QList<Row> languages) const;

    // Changes answer without Confirmado (they are still stored).
    void setConfirmChanges(bool on) const;
    // Series writes store this Proximo_Numero instead of the one asked.
    void setStoredNextNumber(std::optional<QString> number) const;

    struct Data;

private:
    std::shared_ptr<Data> _d;
};
