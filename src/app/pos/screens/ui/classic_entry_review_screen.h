#pragma once

#include "pos/screens/classic_ticket_panel_data.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class QListWidget;

// What an entry-only terminal registered: for which table or command card, by whom, and the
// committed lines. "Nova entrada" closes it; it answers nothing.
class ClassicEntryReviewScreen : public QWidget
{
    Q_OBJECT
public:
    ClassicEntryReviewScreen(QString number, QString user, bool commandCard, QList<ClassicTicketLine> lines,
                             QWidget *parent = nullptr);
    ~ClassicEntryReviewScreen() override;

    // Shows the page over the whole window of host until it is closed.
    [[nodiscard]] static QCoro::Task<> review(QWidget *host, QString number, QString user, bool commandCard,
                                              QList<ClassicTicketLine> lines);

    QString title() const { return _title; }
    QListWidget *list() const { return _list; }
    void leave();

Q_SIGNALS:
    void finished(std::optional<QString> nothing);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString _title;
    QListWidget *_list;
    bool _finished = false;
};
