/*
 * Plays the agenda of the back-office for tests, answering its five requests from appointments and
 * quotes kept in memory. The constructor seeds one week; install() then registers handlers that
 * read and write that same data, so a test can send a write and check it through appointments() or
 * appointment(). Read hands out a stamp with each appointment, and Update accepts a change only
 * when that stamp comes back unchanged. Query is the one request that mixes both kinds of event,
 * filtered and sorted by start. Nothing here takes a lock.
 */
#include "fake_agenda_backoffice.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace {
// A quote shown beside the appointments. Query cuts the day out of the first ten characters of the
// date and sorts on the whole text, so the format has to stay exactly as noted.
struct QuoteEvent
{
    QString documento;
    QString date; // yyyy-MM-dd HH:mm:ss
    QString cliente;
    bool closed = false;
};
} // namespace

// Both counters live here and not in the fake, so copies that share this state cannot hand out the
// same key or stamp twice.
struct FakeAgendaBackoffice::Data
{
    QList<FakeRow> lookups;
    QList<Appointment> appointments;
    QList<QuoteEvent> quotes;
    // The nine seeded appointments take 301 to 309, so the first one created gets 310.
    int nextKey = 301;
    // Shared by seeds, creates and updates. The seeds use 1 to 9, so the first write through a
    // handler ends in ".10".
    int nextStamp = 1;
};

namespace {
// An attendant outside the three seeded ones, or an empty one, gets the last colour.
QString colourOf(const QString &attendant)
{
    if (attendant == "1"_L1)
        return u"#08758A"_s;
    if (attendant == "2"_L1)
        return u"#C2185B"_s;
    if (attendant == "3"_L1)
        return u"#F57C00"_s;
    return u"#5C6BC0"_s;
}

// An empty filter or a lone "%" lets everything through. Anything else is compared whole and
// case-sensitively: "%" inside a longer text is no wildcard, so "1%" does not match "1".
bool matches(const QString &filter, const QString &value)
{
    return filter.isEmpty() || filter == "%"_L1 || filter == value;
}

// Data carries the stamp, which an update has to send back. The length in minutes is not part of
// the row; it shows only as Fim in a query.
FakeRow appointmentRow(const FakeAgendaBackoffice::Appointment &a)
{
    return {{u"Agenda"_s, a.agenda},       {u"Data_Agenda"_s, a.date}, {u"Hora_Agenda"_s, a.time},
            {u"Atendente"_s, a.attendant}, {u"Posicao"_s, a.position}, {u"Nome"_s, a.name},
            {u"Telefone"_s, a.phone},      {u"Telemovel"_s, a.mobile}, {u"eMail"_s, a.email},
            {u"Cartao_Cliente"_s, a.card}, {u"Chave"_s, a.keyId},      {u"Estado"_s, a.state},
            {u"Observacoes"_s, a.notes},   {u"Data"_s, a.stamp}};
}

// "1" says the write was kept, "0" that it was refused because of an old stamp.
FakeSoapReply confirmation(const QString &confirmed, const QString &agenda)
{
    return FakeSoapReply::rows({{{u"Confirmado"_s, confirmed}, {u"Agenda"_s, agenda}}});
}

// Overwrites and does not merge, so an update has to send the whole record and not just the
// changed fields. Key, minutes and stamp are left alone: the handlers set key and stamp, a created
// appointment keeps the default 60 minutes and an updated one its former length.
void writeFields(FakeAgendaBackoffice::Appointment &a, const FakeSoapRequest &request)
{
    a.date = request.field(u"Data_Agenda"_s);
    a.time = request.field(u"Hora_Agenda"_s);
    a.attendant = request.field(u"Atendente"_s);
    a.position = request.field(u"Posicao"_s);
    a.name = request.field(u"Nome"_s);
    a.phone = request.field(u"Telefone"_s);
    a.mobile = request.field(u"Telemovel"_s);
    a.email = request.field(u"eMail"_s);
    a.card = request.field(u"Cartao_Cliente"_s);
    a.keyId = request.field(u"Chave"_s);
    a.state = request.field(u"Estado"_s);
    a.notes = request.field(u"Observacoes"_s);
}
} // namespace

FakeAgendaBackoffice::FakeAgendaBackoffice(QDate weekOf) : _d(std::make_shared<Data>())
{
    const auto lookup = [](const char *kind, const char *code, const QString &description) {
        return FakeRow{{u"Kind"_s, QString::fromUtf8(kind)},
                       {u"Code"_s, QString::fromUtf8(code)},
                       {u"Description"_s, description}};
    };
    _d->lookups = {
        lookup("Estado", "M", u"Marcado"_s),          lookup("Estado", "C", u"Confirmado"_s),
        lookup("Estado", "R", u"Realizado"_s),        lookup("Estado", "F", u"Faltou"_s),
        lookup("Posicao", "1", u"Loja de Setúbal"_s), lookup("Posicao", "2", u"Visita à obra"_s),
        lookup("Posicao", "3", u"Telefone"_s),        lookup("Atendente", "1", u"Ana Ribeiro"_s),
        lookup("Atendente", "2", u"Rui Matos"_s),     lookup("Atendente", "3", u"Sofia Lopes"_s),
    };
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday. A Wednesday goes back 1 - 3 = -2 days,
    // and a Sunday goes back six, to the Monday before it.
    const QDate monday = weekOf.addDays(1 - weekOf.dayOfWeek());
    // The day counts from Monday as 0.
    const auto seed = [this, monday](int day, const char *time, int minutes, const char *attendant,
                                     const char *position, const QString &name, const char *mobile, const char *state,
                                     const QString &notes) {
        Appointment a;
        a.agenda = QString::number(_d->nextKey++);
        a.date = monday.addDays(day).toString(u"yyyy-MM-dd"_s);
        a.time = QString::fromUtf8(time);
        a.minutes = minutes;
        a.attendant = QString::fromUtf8(attendant);
        a.position = QString::fromUtf8(position);
        a.name = name;
        a.mobile = QString::fromUtf8(mobile);
        a.state = QString::fromUtf8(state);
        a.notes = notes;
        // Padded to two digits: the first seed is stamped 09:01:00 and the ninth 09:09:00. The
        // date is fixed whatever week is seeded.
        a.stamp = u"2026-12-01 09:%1:00"_s.arg(_d->nextStamp++, 2, 10, QChar(u'0'));
        _d->appointments.append(a);
    };
    // Days 0 to 4 each get at least one appointment, while Saturday and Sunday stay empty.
    seed(0, "09:30", 60, "1", "1", u"Maria do Carmo Ferreira"_s, "912 345 678", "C", u"Escolher cor dos caixilhos"_s);
    seed(0, "14:00", 90, "2", "2", u"Construções Almeida & Filhos"_s, "936 112 908", "M",
         u"Medição das janelas da moradia"_s);
    seed(1, "10:00", 60, "3", "3", u"Hotel Miradouro do Sado"_s, "265 001 122", "M", u"Rever orçamento dos quartos"_s);
    seed(2, "09:00", 120, "2", "2", u"Condomínio Jardins da Ria"_s, "917 450 331", "C", u"Vistoria das caixilharias"_s);
    seed(2, "11:30", 30, "1", "1", u"João Pereira"_s, "962 778 015", "M", u"Levantar amostras de vidro"_s);
    seed(2, "15:00", 60, "3", "1", u"Marta Sousa"_s, "934 221 760", "R", u"Janela de sótão"_s);
    seed(3, "16:30", 60, "1", "2", u"Construções Almeida & Filhos"_s, "936 112 908", "M", u"Entrega dos estores"_s);
    seed(4, "08:30", 60, "2", "1", u"Pedro Antunes"_s, "911 908 442", "F", u"Porta de varanda"_s);
    seed(4, "13:00", 60, "1", "3", u"Maria do Carmo Ferreira"_s, "912 345 678", "M", u"Confirmar instalação"_s);
    // Each quote follows its day's first appointment, so that any weekday opens on an appointment.
    _d->quotes = {
        {u"1038"_s, monday.addDays(1).toString(u"yyyy-MM-dd"_s) + u" 11:00:00"_s,
         u"Construções Almeida & Filhos, Lda"_s, false},
        {u"1040"_s, monday.addDays(3).toString(u"yyyy-MM-dd"_s) + u" 17:30:00"_s, u"Hotel Miradouro do Sado"_s, false},
    };
}

// Returns a copy, so a list taken before a write still shows the old values afterwards and the two
// can be compared.
QList<FakeAgendaBackoffice::Appointment> FakeAgendaBackoffice::appointments() const
{
    return _d->appointments;
}

std::optional<FakeAgendaBackoffice::Appointment> FakeAgendaBackoffice::appointment(const QString &agenda) const
{
    for (const Appointment &a : _d->appointments)
        if (a.agenda == agenda)
            return a;
    return std::nullopt;
}

void FakeAgendaBackoffice::install(FakeBackoffice &server) const
{
    // The handlers capture this pointer and not the fake itself, so they keep the state alive even
    // if the fake is destroyed first. It also lets a const method install handlers that write.
    const std::shared_ptr<Data> d = _d;
    // All the lookups go out in one reply; Kind tells states, positions and attendants apart.
    server.setHandler(u"Agenda.Lookup"_s, [d](const FakeSoapRequest &) { return FakeSoapReply::rows(d->lookups); });
    server.setHandler(u"Agenda.Query"_s, [d](const FakeSoapRequest &request) {
        const QDate from = QDate::fromString(request.field(u"Data_Inicio"_s), Qt::ISODate);
        const QDate to = QDate::fromString(request.field(u"Data_Fim"_s), Qt::ISODate);
        // A bad date is answered with an error row, not an empty list. A range whose end lies
        // before its start passes this check and simply finds nothing.
        if (!from.isValid() || !to.isValid())
            return FakeSoapReply::rows({{{u"Erro"_s, u"1"_s}, {u"Erro_Texto"_s, u"Intervalo de datas inválido."_s}}});
        const QString search = request.field(u"Pesquisa"_s).toLower();
        QList<QPair<QString, FakeRow>> events;
        for (const Appointment &a : d->appointments) {
            const QDate day = QDate::fromString(a.date, Qt::ISODate);
            // Both ends of the range are included, and the three filters must all match.
            if (day < from || day > to || !matches(request.field(u"Estado"_s), a.state) ||
                !matches(request.field(u"Posicao"_s), a.position) ||
                !matches(request.field(u"Atendente"_s), a.attendant))
                continue;
            // The search looks in name and notes, ignoring case.
            if (!search.isEmpty() && !a.name.toLower().contains(search) && !a.notes.toLower().contains(search))
                continue;
            const QDateTime start = QDateTime::fromString(a.date + u'T' + a.time, Qt::ISODate);
            // Without a readable time Inicio falls back to the bare date and Fim stays empty. As a
            // shorter text, the bare date sorts ahead of the timed events of its day.
            const QString inicio = start.isValid() ? start.toString(u"yyyy-MM-dd HH:mm:ss"_s) : a.date;
            // The seed at 14:00 with 90 minutes ends at 15:30.
            const QString fim =
                start.isValid() ? start.addSecs(a.minutes * 60).toString(u"yyyy-MM-dd HH:mm:ss"_s) : QString();
            events.append({inicio,
                           {{u"Agenda"_s, a.agenda},
                            {u"Origem"_s, u"Agenda"_s},
                            {u"Inicio"_s, inicio},
                            {u"Fim"_s, fim},
                            {u"Nome"_s, a.name},
                            {u"Estado"_s, a.state},
                            {u"Cor"_s, colourOf(a.attendant)}}});
        }
        // Quotes are added only on request. They obey the date range and the search, here on the
        // client's name, but not the state, position or attendant filters.
        if (request.field(u"Incluir_Orcamentos"_s) == "1"_L1) {
            for (const QuoteEvent &q : d->quotes) {
                const QDate day = QDate::fromString(q.date.left(10), Qt::ISODate);
                if (day < from || day > to)
                    continue;
                if (!search.isEmpty() && !q.cliente.toLower().contains(search))
                    continue;
                events.append({q.date,
                               {{u"Origem"_s, u"Quote"_s},
                                {u"Documento"_s, q.documento},
                                {u"Inicio"_s, q.date},
                                {u"Tipo_Documento"_s, u"ORC"_s},
                                {u"Serie"_s, u"2026"_s},
                                {u"Numero_Documento"_s, q.documento},
                                {u"Fechado"_s, q.closed ? u"1"_s : u"0"_s},
                                {u"Cliente"_s, q.cliente},
                                {u"Cor"_s, u"#6A1B9A"_s}}});
            }
        }
        // With the year first and fixed widths, text order is time order. The stable sort keeps an
        // appointment ahead of a quote that starts at the same moment.
        std::stable_sort(events.begin(), events.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        QList<FakeRow> rows;
        for (const auto &event : events)
            rows.append(event.second);
        return FakeSoapReply::rows(rows);
    });
    // An unknown key gives a reply with no rows, whereas Update answers it with an error row.
    server.setHandler(u"Agenda.Read"_s, [d](const FakeSoapRequest &request) {
        const QString key = request.job.value(u"Query"_s);
        for (const Appointment &a : d->appointments)
            if (a.agenda == key)
                return FakeSoapReply::rows({appointmentRow(a)});
        return FakeSoapReply::rows({});
    });
    server.setHandler(u"Agenda.Create"_s, [d](const FakeSoapRequest &request) {
        Appointment a;
        a.agenda = QString::number(d->nextKey++);
        writeFields(a, request);
        // The counter keeps two writes within the same second apart. The time is the system's own,
        // so tests should not expect a fixed value here.
        a.stamp =
            QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s) + u'.' + QString::number(d->nextStamp++);
        d->appointments.append(a);
        return confirmation(u"1"_s, a.agenda);
    });
    // Ends in one of three ways: confirmed "1", refused "0" because the stamp is old, or an error
    // row when the key is unknown.
    server.setHandler(u"Agenda.Update"_s, [d](const FakeSoapRequest &request) {
        const QString key = request.job.value(u"Query"_s);
        for (Appointment &a : d->appointments) {
            if (a.agenda != key)
                continue;
            // Someone changed it since this copy was read: nothing is written.
            if (a.stamp != request.field(u"Data"_s))
                return confirmation(u"0"_s, key);
            writeFields(a, request);
            // The new stamp makes the caller's copy old at once. The confirmation does not carry
            // it, so a second update needs a fresh read first.
            a.stamp = QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s) + u'.' +
                      QString::number(d->nextStamp++);
            return confirmation(u"1"_s, key);
        }
        return FakeSoapReply::rows({{{u"Erro"_s, u"1"_s}, {u"Erro_Texto"_s, u"Marcação inexistente."_s}}});
    });
}
