#pragma once

#include <QCoroTask>
#include <QString>

class QPushButton;
class QTableWidgetItem;
class QWidget;

// Small pieces the documents' views share.
namespace DocumentsWidgets {
// Starts a task from a slot and lets it run on; the tasks catch their own failures.
void start(QCoro::Task<> task);
// The teal action button of the views (44 high, grey when disabled).
QPushButton *actionButton(const QString &name, QWidget *parent);
// A read-only grid cell whose tooltip repeats its text; numbers aligned right.
QTableWidgetItem *textItem(const QString &text, bool numeric = false);
} // namespace DocumentsWidgets
