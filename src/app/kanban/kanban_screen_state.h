#pragma once

#include "foundation/service/velmora_row.h"
#include "foundation/service/velmora_session.h"
#include "kanban/kanban_service.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <exception>
#include <functional>
#include <optional>

class VelmoraService;

// The kanban board page's state and flows, without widgets: the template, dates and filters,
// the loaded columns and their view options, and the writes (create, move, column colour).
// The page renders it on changed() and forwards taps; the dialogs it opens are handed in.
class _KanbanScreenState : public QObject
{
    Q_OBJECT
public:
    // The card dialog; completes when it closes.
    using CardDialog = std::function<QCoro::Task<>(KanbanCard card, VelmoraRows lookup)>;
    // The colour palette of a column (its colour as "#RRGGBB" and its title): the chosen colour,
    // or nothing when cancelled.
    using ColorDialog = std::function<QCoro::Task<std::optional<QString>>(QString initial, QString columnTitle)>;

    _KanbanScreenState(VelmoraService *service, VelmoraSession session, QObject *parent = nullptr);
    ~_KanbanScreenState() override;

    void setCardDialog(CardDialog dialog) { _cardDialog = std::move(dialog); }
    void setColorDialog(ColorDialog dialog) { _colorDialog = std::move(dialog); }
    // Length of one refresh minute (tests shorten it).
    void setMinuteMs(int ms) { _minuteMs = ms; }

    KanbanService &api() { return _api; }
    const VelmoraSession &session() const { return _api.session(); }

    QString dateFrom;
    QString dateTo;
    QString textFilter;
    VelmoraRows lookup;
    QList<KanbanBoard> boards;
    QString templateCode;
    QString priority; // "", "High", "Medium", "Low"
    std::optional<QString> error;
    std::optional<QString> pendingCardId;
    bool loading = true;
    bool busy = false;
    bool openOnly = false;
    bool hideNonMatching = true;
    bool dialogOpen = false;
    double minimumProgress = 0;
    double refreshMinutes = 0;
    double fontScale = 1.0;
    quint64 loadGeneration = 0;
    QSet<QString> collapsed, reversed, wide, hidden;
    QHash<QString, int> rotation;

    // The template rows of the look-up (Code, Label).
    VelmoraRows templates() const;
    bool matches(const KanbanCard &card) const;
    // A column's cards after the filter, the reversed option and the rotation.
    QList<KanbanCard> displayCards(const KanbanBoard &column) const;
    // The loaded columns a card of this column may move to, in board order.
    QList<KanbanBoard> allowedDestinations(const KanbanBoard &column) const;
    // True when a dragged card may drop on this column.
    bool accepts(const KanbanCard &card, const KanbanBoard &column) const;
    const KanbanBoard *column(const QString &id) const;
    // A loaded card by its id.
    std::optional<KanbanCard> card(const QString &cardId) const;

    // Flows; none throws.
    QCoro::Task<> prepare();
    QCoro::Task<> load();
    QCoro::Task<> move(KanbanCard card, KanbanBoard column);
    QCoro::Task<> create();
    QCoro::Task<> open(KanbanCard card);
    QCoro::Task<> changeBoardColor(KanbanBoard column);
    // The retry of the error banner.
    QCoro::Task<> retry();

    // View options: each changes only the view.
    void setTemplate(const QString &code);
    void setOpenOnly(bool on);
    void toggle(QSet<QString> &set, const QString &columnId);
    void hide(const QString &columnId);
    void rotate(const QString &columnId, int by);
    void resetFilters();
    void setRefreshMinutes(double minutes);
    bool refreshRunning() const { return _refresh.isActive(); }
    // One tick of the automatic refresh: loads unless a dialog, a load or a write runs.
    void refreshTick();
    // The page closes: replies still in flight are dropped.
    void close();

    static QString today(int secondsBack = 0);

Q_SIGNALS:
    void changed();

private:
    bool alive() const { return !_closed; }
    void setError(std::exception_ptr error);
    // A write and the load after it in one busy span; a failure shows in the banner.
    QCoro::Task<> writeAndLoad(QString action, QString id, VelmoraFields fields);

    KanbanService _api;
    CardDialog _cardDialog;
    ColorDialog _colorDialog;
    QTimer _refresh;
    int _minuteMs = 60000;
    bool _closed = false;
};
