#pragma once

#include "agenda/agenda_screen_state.h"
#include "foundation/runtime/vl_next_turn.h"

#include <QFrame>
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class AgendaScreen;

// A tappable part of the agenda (an event, a day cell, an hour row): a release inside it runs
// its action once the event has been handled, so the action may rebuild the view it sits in.
class _AgendaTapTarget : public QFrame
{
    Q_OBJECT
public:
    _AgendaTapTarget(std::function<void()> action, QWidget *parent = nullptr);
    void tap();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> _action;
};

// The agenda page: appointments and quotes by month, week, day or as a list, with the state,
// position and attendant filters, a range and a search. Opened from the workspace's "Agenda".
class AgendaScreen : public QWidget
{
    Q_OBJECT
public:
    // The quote screen read-only on one quote, as a page of the window's navigator.
    using QuotePageFactory = std::function<QWidget *(VelmoraService *, VelmoraSession, QString documento)>;

    AgendaScreen(VelmoraService *service, VelmoraSession session, QWidget *parent = nullptr);
    ~AgendaScreen() override;

    _AgendaScreenState *state() const { return _state; }
    // Plugs the screen into the workspace's "Agenda"; quotes open through the factory.
    static void installWorkspaceRoute(QuotePageFactory quotePage);
    static void setQuotePageFactory(QuotePageFactory quotePage);
    // Runs prepare.
    void start();

    QWidget *calendarWidget() const { return _calendar; }
    QScrollArea *hourList() const { return _hours; }

Q_SIGNALS:
    void closed();

private:
    void scheduleRender();
    void render();
    QWidget *calendar();
    QWidget *dayCell(const QDate &date, int shown, int minimumHeight);
    QWidget *eventTile(const VelmoraRow &event);
    QWidget *eventBlock(const VelmoraRow &event, QWidget *parent);
    QWidget *filter(const QString &label, const QString &kind, QString _AgendaScreenState::*target);
    QLineEdit *dateField(const QString &label, QString _AgendaScreenState::*target);
    QCoro::Task<> pickDate(QString _AgendaScreenState::*target);
    void reveal(int generation);
    void open(const std::optional<VelmoraRow> &event, const std::optional<QDateTime> &slot = {});

    _AgendaScreenState *_state;
    VlNextTurn _render{[this] { render(); }};
    struct Filter
    {
        QComboBox *box;
        QString kind;
        QString _AgendaScreenState::*target;
    };
    QList<Filter> _filters;
    QLineEdit *_from = nullptr;
    QLineEdit *_to = nullptr;
    QLineEdit *_search = nullptr;
    QPushButton *_searchButton = nullptr;
    QLabel *_period = nullptr;
    QList<QPushButton *> _chips;
    QToolButton *_add = nullptr;
    QLabel *_error = nullptr;
    QStackedWidget *_body = nullptr;
    QWidget *_progress = nullptr;
    QWidget *_calendar = nullptr;
    QScrollArea *_hours = nullptr;
};
