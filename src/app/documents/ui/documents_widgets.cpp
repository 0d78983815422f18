/*
 * Building blocks shared by the document views: a launcher for tasks nobody awaits, two widget
 * factories, and a queue that folds repeated render requests into one.
 */
#include "documents/ui/documents_widgets.h"

#include "foundation/formats/vl_plain_tool_tip.h"

#include <QPushButton>
#include <QTableWidgetItem>
#include <QTimer>

using namespace Qt::StringLiterals;

void DocumentsWidgets::start(QCoro::Task<> task)
{
    // The task goes in as a parameter, so the coroutine frame owns it; a captured task would die
    // with the temporary lambda when this statement ends.
    [](QCoro::Task<> t) -> QCoro::Task<> { co_await std::move(t); }(std::move(task));
}

QPushButton *DocumentsWidgets::actionButton(const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setMinimumHeight(44);
    button->setStyleSheet(u"QPushButton { background: #0F766E; color: white; border-radius: 4px; padding: 0 18px; }"
                          u"QPushButton:disabled { background: #9CA3AF; }"_s);
    return button;
}

QTableWidgetItem *DocumentsWidgets::textItem(const QString &text, bool numeric)
{
    auto *item = new QTableWidgetItem(text);
    item->setToolTip(vlPlainToolTip(text));
    item->setFlags(Qt::ItemIsEnabled);
    if (numeric)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

void DocumentsWidgets::renderSoon(QObject *owner, bool &queued, std::function<void()> render)
{
    if (queued)
        return;
    queued = true;
    // queued is held by reference, so it must live as long as owner, whose destruction cancels the
    // timer.
    QTimer::singleShot(0, owner, [&queued, render = std::move(render)] {
        // Cleared before render, so a change made while rendering can queue another turn.
        queued = false;
        render();
    });
}
