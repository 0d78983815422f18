#pragma once

#include "fake_backoffice.h"

#include <QDate>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

// The back-office's agenda as a stateful fake: the state, position and attendant lookups, the
// appointments of one week that Agenda.Create and Agenda.Update keep (a write is confirmed by a
// first row Confirmado "1"; an update naming an old Data is not), and the quotes shown beside
// them. Copies share one state.
class FakeAgendaBackoffice
{
public:
    struct Appointment
    {
        QString agenda; // the key
        QString date;   // Data_Agenda, yyyy-MM-dd
        QString time;   // Hora_Agenda, HH:mm
        int minutes = 60;
        QString attendant;
        QString position;
        QString name;
        QString phone;
        QString mobile;
        QString email;
        QString card;
        QString keyId;
        QString state;
        QString notes;
        QString stamp; // Data: when it was last written
    };

    // Seeded with the appointments of the week of the given day and two quote events.
    explicit FakeAgendaBackoffice(QDate weekOf = QDate::currentDate());

    // Answers Agenda.Lookup, Agenda.Query, Agenda.Read, Agenda.Create and Agenda.Update.
    void install(FakeBackoffice &server) const;

    QList<Appointment> appointments() const;
    std::optional<Appointment> appointment(const QString &agenda) const;

    struct Data;

private:
    std::shared_ptr<Data> _d;
};
