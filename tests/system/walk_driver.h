#pragma once

#include "entities/ui/vl_value_list.h"
#include "walk_program.h"
#include "workspace/module_table.h"
#include "workspace/ui/workspace_screen.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QTabBar>
#include <QTest>
#include <algorithm>
#include <functional>

namespace WalkProgram {

using namespace Qt::StringLiterals;

// How the walks through the running program drive the window: find a widget by its object name,
// tap it, open a list's row, walk tabs, close what was opened, wait for the screen to settle.
// Each walk says what it makes of a screen (look) and of a fault (add); where the walks drive
// differently, the difference is a field of Manner or a hook below.
class WalkDriver
{
public:
    struct Manner
    {
        int tapMs;              // for a widget to tap to be enabled, and for what a tap closes to go
        int showMs;             // for a widget, or a list's rows, to show
        int settleMs;           // for the busy indicators to go
        int quietTurns;         // turns of 40 ms without one that make the screen settled
        bool coveredBusy;       // whether a busy indicator a page stands over still counts
        bool refuseUnderDialog; // whether a tap under a dialog is a fault rather than a tap
        bool wantsWayBack;      // whether a screen without a back or close button is a fault
    };
    // A user of the demo back-office, who waits as long as it takes and taps nothing a dialog covers.
    static constexpr Manner demoUser{.tapMs = 15000,
                                     .showMs = 30000,
                                     .settleMs = 15000,
                                     .quietTurns = 8,
                                     .coveredBusy = false,
                                     .refuseUnderDialog = true,
                                     .wantsWayBack = false};

    explicit WalkDriver(const Manner &manner) : _manner(manner) {}
    virtual ~WalkDriver() = default;

    virtual void add(const QString &where, const QString &what) = 0;
    virtual void look(const QString &where) = 0;

    QWidget *widget(const QString &objectName)
    {
        for (QWidget *w : WalkProgram::visibleWidgets())
            if (w->objectName() == objectName)
                return w;
        return nullptr;
    }

    // Waits until no busy indicator shows for a moment (or a limit passes).
    void settle() { settle(_manner.settleMs); }
    void settle(int ms)
    {
        QElapsedTimer clock;
        clock.start();
        int quiet = 0;
        while (clock.elapsed() < ms) {
            QTest::qWait(40);
            if (busyWidget(_manner.coveredBusy))
                quiet = 0;
            else if (++quiet >= _manner.quietTurns)
                return;
        }
        unsettled();
    }

    // Waits for a widget to show; a fault naming it when it does not (ms < 0: the manner's wait).
    bool waitShown(const QString &objectName, const QString &where, int ms = -1)
    {
        if (WalkProgram::waitFor([&] { return widget(objectName) != nullptr; }, ms < 0 ? _manner.showMs : ms))
            return true;
        add(where, objectName + u" never showed"_s);
        notShown(where);
        return false;
    }

    // Waits for a widget to show and looks at the screen where it does.
    bool lookWhenShown(const QString &objectName, const QString &where)
    {
        if (!waitShown(objectName, where))
            return false;
        look(where);
        return true;
    }

    // Taps a visible widget found by object name (enabled, for a button); a fault when there is none.
    bool tap(const QString &objectName, const QString &where)
    {
        QWidget *w = nullptr;
        WalkProgram::waitFor([&] { return (w = widget(objectName)) && w->isEnabled(); }, _manner.tapMs);
        if (!w || !w->isEnabled()) {
            add(where, u"nothing enabled to tap named "_s + objectName);
            return false;
        }
        if (QWidget *modal = QApplication::activeModalWidget();
            _manner.refuseUnderDialog && modal && modal != w && !modal->isAncestorOf(w)) {
            add(where, u"%1 is under a dialog (%2)"_s.arg(objectName, modal->objectName()));
            return false;
        }
        // Scrolled into view first, as a user scrolls to it; a check box by its box.
        for (QWidget *up = w->parentWidget(); up; up = up->parentWidget())
            if (auto *area = qobject_cast<QScrollArea *>(up)) {
                area->ensureWidgetVisible(w);
                break;
            }
        const QPoint at =
            qobject_cast<QCheckBox *>(w) ? QPoint(std::min(10, w->width() / 2), w->height() / 2) : w->rect().center();
        QTest::mouseClick(w, Qt::LeftButton, {}, at);
        return true;
    }

    // Taps a row of a visible list or table (the first one whose text holds `containing`, else
    // the first row), once it has rows; a fault when there is none.
    bool tapRow(const QString &viewName, const QString &where, const QString &containing = {})
    {
        QAbstractItemView *view = nullptr;
        QModelIndex index;
        WalkProgram::waitFor(
            [&] {
                view = qobject_cast<QAbstractItemView *>(widget(viewName));
                if (!view || !view->model())
                    return false;
                const QAbstractItemModel *model = view->model();
                for (int row = 0; row < model->rowCount() && !index.isValid(); ++row)
                    for (int column = 0; column < model->columnCount(); ++column)
                        if (model->index(row, column).data().toString().contains(containing)) {
                            index = model->index(row, containing.isEmpty() ? 0 : column);
                            break;
                        }
                return index.isValid();
            },
            _manner.showMs);
        if (!index.isValid()) {
            add(where,
                u"no row to open in "_s + viewName + (containing.isEmpty() ? QString() : u" holding "_s + containing));
            return false;
        }
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        return true;
    }

    // Chooses in a value list field (the item holding `containing`, else the first with a value).
    bool choose(const QString &fieldName, const QString &where, const QString &containing = {})
    {
        if (!tap(fieldName, where) || !waitShown(u"value-list-dialog"_s, where))
            return false;
        auto *items = qobject_cast<QAbstractItemView *>(widget(u"value-list-items"_s));
        const QAbstractItemModel *model = items ? items->model() : nullptr;
        for (int row = 0; model && row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            const QString text = index.data().toString();
            if (containing.isEmpty() ? !text.startsWith(u'<') : text.contains(containing)) {
                items->scrollTo(index);
                QTest::mouseClick(items->viewport(), Qt::LeftButton, {}, items->visualRect(index).center());
                // The field takes the choice once the dialog has ended, then its screen reacts.
                QPointer<VlValueList> field(qobject_cast<VlValueList *>(widget(fieldName)));
                const bool taken = WalkProgram::waitFor(
                    [&] { return !widget(u"value-list-dialog"_s) && field && field->shownText() == text; }, 10000);
                if (!taken)
                    add(where, u"the choice of \"%1\" did not show in %2"_s.arg(text, fieldName));
                settle();
                return taken;
            }
        }
        add(where, u"nothing to choose in "_s + fieldName);
        tap(u"value-list-close"_s, where);
        return false;
    }

    // What a value list field offers (its items with a value), the list opened and closed again.
    QStringList choices(const QString &fieldName, const QString &where)
    {
        QStringList texts;
        if (!tap(fieldName, where) || !waitShown(u"value-list-dialog"_s, where))
            return texts;
        const auto *items = qobject_cast<QAbstractItemView *>(widget(u"value-list-items"_s));
        const QAbstractItemModel *model = items ? items->model() : nullptr;
        for (int row = 0; model && row < model->rowCount(); ++row)
            if (const QString text = model->index(row, 0).data().toString(); !text.startsWith(u'<'))
                texts.append(text);
        closeBy(u"value-list-close"_s, u"value-list-dialog"_s, where);
        return texts;
    }

    // Taps each tab named prefix + N shown now, in order, looks at each, and runs `each` there.
    void walkTabs(const QString &prefix, const QString &where, const std::function<void(const QString &)> &each = {})
    {
        QStringList names;
        for (QWidget *w : WalkProgram::visibleWidgets())
            if (w->objectName().startsWith(prefix) && qobject_cast<QAbstractButton *>(w) &&
                !names.contains(w->objectName()))
                names.append(w->objectName());
        std::sort(names.begin(), names.end(), [&prefix](const QString &a, const QString &b) {
            return a.mid(prefix.size()).toInt() < b.mid(prefix.size()).toInt();
        });
        for (const QString &name : std::as_const(names)) {
            QAbstractButton *tab = button(name);
            if (!tab || !tab->isEnabled())
                continue;
            const QString at = where + u" tab "_s + tabTitle(tab, name, name.mid(prefix.size()));
            if (!tap(name, at))
                continue;
            look(at);
            if (each)
                each(at);
        }
    }

    // Taps each tab of a tab bar in turn and looks at each.
    void walkTabBar(QTabBar *tabs, const QString &where)
    {
        QPointer<QTabBar> bar(tabs);
        for (int i = 0; bar && i < bar->count(); ++i) {
            if (!bar->isTabEnabled(i) || !bar->isTabVisible(i))
                continue;
            const QString at = where + u" tab "_s + tabTitle(bar, i);
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
            look(at);
        }
    }

    // Taps a close or back button and waits until the widget it closes has gone.
    bool closeBy(const QString &buttonName, const QString &openName, const QString &where)
    {
        if (!tap(buttonName, where))
            return false;
        if (!WalkProgram::waitFor([&] { return widget(openName) == nullptr; }, _manner.tapMs)) {
            add(where, u"did not close by "_s + buttonName);
            return false;
        }
        settle();
        return true;
    }

    // Opens the first row of a list as a record, looks at it (tab by tab, tabs named tabs + N,
    // `each` run at each) and closes it by its own back button.
    void openRow(const QString &at, const QString &list, const QString &form, const QString &tabs, const QString &back,
                 const std::function<void(const QString &)> &each = {})
    {
        if (!tapRow(list, at) || !waitShown(form, at))
            return;
        look(at);
        if (!tabs.isEmpty())
            walkTabs(tabs, at, each);
        closeBy(back, form, at);
    }

    // The first record of the module shown when it is Documents, Customers or Catalogue (an
    // article); nothing for another module.
    void openModuleRecord(int module, const QString &where, const std::function<void(const QString &)> &each = {})
    {
        switch (module) {
        case WorkspaceModules::Documents:
            openRow(where + u" document"_s, u"result-table"_s, u"document-form"_s, u"top-tab-"_s, u"action-back"_s,
                    each);
            break;
        case WorkspaceModules::Customers:
            openRow(where + u" customer"_s, u"entity-list"_s, u"entity-form"_s, u"entity-tab-"_s, u"entity-form-back"_s,
                    each);
            break;
        case WorkspaceModules::Catalogue:
            openRow(where + u" article"_s, u"result-table"_s, u"catalog-form"_s, u"catalog-tab-"_s, u"catalog-back"_s,
                    each);
            break;
        default:
            break;
        }
    }

    // Back to the workspace from a screen opened over it, by its own back or close button
    // (the one inside the screen on top first).
    void closeRoute(WorkspaceScreen *workspace, const QString &where)
    {
        if (!workspace->topRoute() && workspace->isVisible())
            return;
        auto *view = workspace->topRoute() ? qobject_cast<QWidget *>(workspace->topRoute()->view()) : nullptr;
        QAbstractButton *back = nullptr;
        for (QWidget *w : WalkProgram::visibleWidgets()) {
            auto *b = qobject_cast<QAbstractButton *>(w);
            const QString name = w->objectName();
            if (!b || !b->isEnabled() ||
                !(name == u"back"_s || name.endsWith(u"-back"_s) || name.endsWith(u"-close"_s)))
                continue;
            if (!back || (view && view->isAncestorOf(b) && !view->isAncestorOf(back)))
                back = b;
        }
        if (!back) {
            if (_manner.wantsWayBack)
                add(where, u"the screen offers no way back"_s);
            if (workspace->topRoute())
                workspace->topRoute()->finish();
        } else {
            QTest::mouseClick(back, Qt::LeftButton, {}, back->rect().center());
        }
        if (!WalkProgram::waitFor([&] { return workspace->topRoute() == nullptr && workspace->isVisible(); },
                                  _manner.tapMs))
            add(where, u"the screen did not close"_s);
        settle();
    }

    // A busy indicator the user faces now, or nullptr.
    static QWidget *busyWidget(bool covered)
    {
        // Behind a dialog, a screen may wait for it to close: only what the user faces counts.
        QWidget *modal = QApplication::activeModalWidget();
        for (QWidget *w : WalkProgram::visibleWidgets()) {
            if (modal && w != modal && !modal->isAncestorOf(w))
                continue;
            // Nor, unless `covered`, one that a page stands over.
            if (!covered) {
                const QPoint middle = w->mapTo(w->window(), w->rect().center());
                if (QWidget *on = w->window()->childAt(middle); on && on != w && !w->isAncestorOf(on))
                    continue;
            }
            if (auto *bar = qobject_cast<QProgressBar *>(w); bar && bar->minimum() == bar->maximum())
                return w;
            if (w->inherits("VlBusyRing") || w->inherits("PosLoadingGif"))
                return w;
        }
        return nullptr;
    }

    virtual QAbstractButton *button(const QString &objectName) = 0;

protected:
    // How a walk names a tab in where it is: a tab button of a numbered row, a tab of a tab bar.
    virtual QString tabTitle(QAbstractButton *tab, const QString &name, const QString &number) = 0;
    virtual QString tabTitle(QTabBar *bar, int index) = 0;
    // After a waitShown that failed, and a settle that ran out of time.
    virtual void notShown(const QString &) {}
    virtual void unsettled() {}

    const Manner _manner;
};

} // namespace WalkProgram
