#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>

class QObject;
class QPushButton;
class QTableWidgetItem;
class QWidget;

// Small pieces the documents' views share.
namespace DocumentsWidgets {
// Starts a task from a slot and lets it run on; the tasks catch their own failures.
void start(QCoro::Task<> task);
// Runs render on the event loop's next turn, once however often it is asked before then: a
// state's changes of one turn give one render, never one inside the state's own signal.
// queued is the owner's flag; nothing runs once the owner is gone.
void renderSoon(QObject *owner, bool &queued, std::function<void()> render);
// The teal action button of the views (44 high, grey when disabled).
QPushButton *actionButton(const QString &name, QWidget *parent);
// A read-only grid cell whose tooltip repeats its text; numbers aligned right.
QTableWidgetItem *textItem(const QString &text, bool numeric = false);
} // namespace DocumentsWidgets
