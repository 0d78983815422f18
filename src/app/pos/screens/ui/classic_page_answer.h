#pragma once

#include "pos/core/pos_session_navigation.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

// Carries a full-window page's answer to the waiting caller; it outlives the page, so that a
// page destroyed with its window still answers.
class ClassicSelectorAnswer : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void answered();
};

// Keeps a full-window page the size of its window while it is open: the window may be resized
// or maximised under it (the page is scaled as a whole to the display).
class ClassicPageFollower : public QObject
{
public:
    explicit ClassicPageFollower(QWidget *page) : QObject(page), _page(page)
    {
        if (QWidget *window = page->parentWidget())
            window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize && _page && watched == _page->parentWidget())
            _page->setGeometry(_page->parentWidget()->rect());
        return false;
    }

private:
    QPointer<QWidget> _page;
};

// Shows a page made over its window, covering it, until it answers through its
// finished(std::optional<Answer>) signal (nothing when it goes unanswered); then deletes it.
// The page is not in the page stack, so it also ends, answering nothing, when the POS session
// expires or the opener goes: it never stays on screen sending requests with a dead session.
template <typename Answer = QString, typename Page>
QCoro::Task<std::optional<Answer>> classicPageAnswer(Page *made, QObject *opener = nullptr)
{
    QPointer<Page> page(made);
    auto relay = std::make_unique<ClassicSelectorAnswer>();
    ClassicSelectorAnswer *answer = relay.get();
    auto result = std::make_shared<std::optional<Answer>>();
    // A page may answer while it is being shown (a camera that cannot open, say).
    auto done = std::make_shared<bool>(false);
    const auto finish = [answer, done, result](std::optional<Answer> chosen) {
        if (*done)
            return;
        *result = std::move(chosen);
        *done = true;
        Q_EMIT answer->answered();
    };
    QObject::connect(page.data(), &Page::finished, answer, finish);
    const auto end = [finish, page] {
        if (page)
            page->hide();
        finish(std::nullopt);
    };
    PosSessionNavigation::onExpiry(answer, end);
    if (opener)
        QObject::connect(opener, &QObject::destroyed, answer, end);
    page->setGeometry(page->parentWidget()->rect());
    new ClassicPageFollower(page.data());
    page->show();
    page->raise();
    page->setFocus();
    if (!*done)
        co_await qCoro(answer, &ClassicSelectorAnswer::answered);
    if (page)
        page->deleteLater();
    co_return *result;
}
