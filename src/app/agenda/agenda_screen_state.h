#pragma once

#include "foundation/service/velmora_row.h"
#include "foundation/service/velmora_service.h"

#include <QColor>
#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

// The agenda's views, in the order of their chips.
enum class _AgendaView { month, week, day, agenda };

// The agenda without its widgets: the range, filters and search sent with Agenda.Query, the
// events of the latest load (older loads are dropped by their generation), the focused date the
// views are built around, and the opening of an event or a free slot.
class _AgendaScreenState : public QObject
{
    Q_OBJECT
public:
    // The quote screen read-only on a quote number; ends when that page has closed.
    using QuoteOpener = std::function<QCoro::Task<>(QString documento)>;
    // The appointment editor: true after a confirmed save; false or nothing otherwise.
    using EditorRunner = std::function<QCoro::Task<std::optional<bool>>(
        VelmoraRows lookups, std::optional<VelmoraRow> appointment, QDateTime slot)>;

    static inline const QColor defaultColor = QColor::fromRgba(0xFF08758A);
    // Height of one hour row of the day view, in logical pixels.
    static constexpr int hourRowHeight = 48;

    _AgendaScreenState(VelmoraService *service, VelmoraSession session, QObject *parent = nullptr);
    ~_AgendaScreenState() override;

    const VelmoraSession &session() const { return _session; }
    VelmoraService *service() const { return _service; }
    void setQuoteOpener(QuoteOpener opener) { _openQuote = std::move(opener); }
    void setEditorRunner(EditorRunner runner) { _runEditor = std::move(runner); }

    // The screen's state; every change is followed by changed().
    QString fromText;
    QString toText;
    QString searchText;
    VelmoraRows lookups;
    VelmoraRows events;
    std::optional<QString> error;
    bool loading = true;
    int generation = 0;
    QDate focused;
    _AgendaView view = _AgendaView::day;
    QString stateFilter = QStringLiteral("%");
    QString positionFilter = QStringLiteral("%");
    QString attendantFilter = QStringLiteral("%");

    // Agenda.Lookup, then the first load.
    [[nodiscard]] QCoro::Task<> prepare();
    // Agenda.Query for the range and filters; only the latest load's answer is applied.
    [[nodiscard]] QCoro::Task<> load();
    // Moves the focused date by -1, 0 or +1 periods of the view, sets the range and loads.
    void shift(int delta);
    void changeView(_AgendaView view);
    // "Hoje".
    void goToday();
    // The page closes: a load still running is dropped.
    void close();
    bool isClosed() const { return _closed; }

    // The lookup rows of one kind ("Estado", "Posicao", "Atendente"), in reply order.
    VelmoraRows lookupsOf(const QString &kind) const;
    // The events whose start falls on the day, in reply order.
    VelmoraRows onDay(const QDate &date) const;
    static std::optional<QDateTime> eventDate(const VelmoraRow &event);
    static std::optional<QDateTime> eventEnd(const VelmoraRow &event);
    static bool isQuote(const VelmoraRow &event);
    static QString eventTitle(const VelmoraRow &event);
    static QColor eventColor(const VelmoraRow &event);
    // The tile's second line: "Apenas consulta", or the start and end times.
    static QString eventSubtitle(const VelmoraRow &event);

    // The title of the navigation row for the view and focused date.
    QString periodTitle() const;
    // The days of the month grid (42 from the Monday on or before the 1st) or the week row.
    QList<QDate> gridDays() const;
    // Where the day view's hour list starts after a load: the hour before the first event.
    int revealOffset() const;
    static QString dateText(const QDate &date);

    // Opens a quote read-only, an appointment in the editor, or a new appointment at the slot.
    [[nodiscard]] QCoro::Task<> openEditor(std::optional<VelmoraRow> event, std::optional<QDateTime> slot = {});

Q_SIGNALS:
    void changed();
    // A load of this generation has been applied; the day view may scroll to its first event.
    void revealFirstDayEvent(int generation);

private:
    QPointer<VelmoraService> _service;
    VelmoraSession _session;
    QuoteOpener _openQuote;
    EditorRunner _runEditor;
    bool _closed = false;
};
