#pragma once

#include "answer_gap.h"
#include "fake_backoffice_hostile.h"
#include "foundation/formats/vl_outside_text.h"
#include "foundation/formats/vl_text_fit.h"
#include "hang_guard.h"
#include "outside_shown.h"
#include "walk_driver.h"
#include "walk_fit.h"
#include "walk_program.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QTabBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolTip>
#include <QtTest>
#include <cstdio>

namespace HostileWalk {

using namespace Qt::StringLiterals;

// The longest the window may leave the user waiting by its own work.
inline constexpr qint64 limitMs = 1000 * vlSanitizerSlowdown;

// The widest or tallest a widget may grow: far past any screen, far short of what Qt can paint.
inline constexpr int largestSide = 20000;

// The environment variable that plants a freeze for the walk's own check: the object name of a
// widget whose showing holds the interface thread 1.5 s (a test build's planted fault, never set
// by the suite).
inline constexpr auto freezeVariable = "VELMORA_HOSTILE_FREEZE";

// Tells of every widget that grows wider or taller than largestSide, as it grows (a size that Qt
// cannot paint, and a window no user can see across).
class HugeWatch : public QObject
{
public:
    QStringList seen;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize && watched->isWidgetType()) {
            const QSize size = static_cast<QResizeEvent *>(event)->size();
            auto *w = static_cast<QWidget *>(watched);
            if ((size.width() > largestSide || size.height() > largestSide) && !_told.contains(w)) {
                _told.insert(w);
                // Only the innermost widget that grew: those around it grow with it.
                bool inner = false;
                for (const QWidget *child : w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                    const QSize hint = child->minimumSizeHint().expandedTo(child->minimumSize());
                    inner = inner || hint.width() > largestSide || hint.height() > largestSide;
                }
                // A scrolled page as long as its entries, each within the bound (a conversation of
                // many answers), is a list that scrolls, not a widget grown by a text.
                auto *area =
                    w->parentWidget() ? qobject_cast<QScrollArea *>(w->parentWidget()->parentWidget()) : nullptr;
                const bool scrolledList = area && area->widget() == w;
                if (!inner && !scrolledList) {
                    QStringList chain;
                    for (const QWidget *up = w; up && chain.size() < 5; up = up->parentWidget())
                        chain << (up->objectName().isEmpty() ? QString::fromLatin1(up->metaObject()->className())
                                                             : up->objectName());
                    seen << u"%1 grew to %2 by %3 px"_s.arg(chain.join(u" < "_s)).arg(size.width()).arg(size.height());
                    std::printf("hostile walk: %s\n", qPrintable(seen.last()));
                    std::fflush(stdout);
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QSet<QObject *> _told;
};

// Holds the interface thread when the widget named by freezeVariable shows, once.
class PlantedFreeze : public QObject
{
public:
    PlantedFreeze() : _name(qEnvironmentVariable(freezeVariable)) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!_name.isEmpty() && event->type() == QEvent::Show && watched->objectName() == _name) {
            _name.clear();
            std::printf("hostile walk: a freeze planted at %s\n", qPrintable(watched->objectName()));
            std::fflush(stdout);
            const VlThreadWork work;
            while (work.ms() < 1500) {
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QString _name;
};

// Whether a shown text lets a directional override or embedding that outside text opened run on
// over the words after it (the program's own): `end` is the outside text's last word, and the
// words after it, or after the "…" that cut it, must be drawn in their own direction. Answers
// the turned words, or nothing.
inline QString turnedWords(const QString &shown, const QString &end)
{
    const auto opens = [](char16_t c) { return c == 0x202A || c == 0x202B || c == 0x202D || c == 0x202E; };
    const auto isolates = [](char16_t c) { return c == 0x2066 || c == 0x2067 || c == 0x2068; };
    // Where each outside text shown ends: after its last word (or the "…" that cut it) and the rest
    // of the word it ends in (a file's extension). Its own words may turn; the program's may not.
    const auto endOf = [&](qsizetype from) {
        qsizetype after = shown.indexOf(end, from);
        after = after >= 0 ? after + end.size() : shown.indexOf(VlOutsideText::ellipsis, from);
        if (after < 0)
            return shown.size();
        while (after < shown.size() && shown.at(after).isLetterOrNumber())
            ++after;
        if (after < shown.size() && shown.at(after) == u'.')
            for (++after; after < shown.size() && shown.at(after).isLetterOrNumber(); ++after) {
            }
        return after;
    };
    // The embeddings and isolates open at each character, as the bidirectional algorithm keeps them.
    QList<char16_t> open;
    qsizetype outsideEnd = -1; // the end of the outside text being read, -1 before the first
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const char16_t c = shown.at(i).unicode();
        // An override opens an outside text (the hostile text begins with one).
        if (opens(c) && i >= outsideEnd)
            outsideEnd = endOf(i);
        // A paragraph ends every embedding and isolate in it.
        if (c == u'\n' || c == QChar::ParagraphSeparator) {
            open.clear();
        } else if (opens(c) || isolates(c)) {
            open.append(c);
        } else if (c == 0x202C) {
            if (!open.isEmpty() && opens(open.last()))
                open.removeLast();
        } else if (c == 0x2069) {
            while (!open.isEmpty() && !isolates(open.last()))
                open.removeLast();
            if (!open.isEmpty())
                open.removeLast();
        } else if (outsideEnd >= 0 && i >= outsideEnd && shown.at(i).isLetterOrNumber() &&
                   std::any_of(open.cbegin(), open.cend(), [&opens](char16_t o) { return opens(o); })) {
            return shown.mid(i, 40);
        }
    }
    return {};
}

// Faults the walk finds that are not mended yet, each with the hostile text that shows it and
// what the walk says of it: said on the output, not failed, so that the walk guards every other
// place meanwhile. Each is an open fault of the program, to be taken off this list when mended.
struct KnownFault
{
    const char *kind;
    QString seen;
};
inline const QList<KnownFault> &knownFaults()
{
    static const QList<KnownFault> list{};
    return list;
}

// Walks the window, times its answering and reads what it shows of the hostile text: a gap of
// its own work over a second, a text shown shortened or clipped without "…", a widget grown past
// largestSide, and the program's words turned by an override the text left open are faults.
class Walker : public WalkProgram::WalkDriver
{
public:
    Walker(const FakeHostile::Kind &kind)
        : WalkDriver({.tapMs = 15000,
                      .showMs = 30000,
                      .settleMs = 15000,
                      .quietTurns = 6,
                      .coveredBusy = true,
                      .refuseUnderDialog = false,
                      .wantsWayBack = false}),
          _kind(kind)
    {
        // What the server sent whole: the text, and the two shorter forms of it that the rest of a
        // long reply's fields carry; each as a reader takes it.
        for (const qsizetype length : FakeHostile::lengths()) {
            _whole.append(OutsideShown::readAs(kind.text.left(length)));
            // As a SOAP reply carries it (the assistant's JSON carries it all).
            _whole.append(OutsideShown::readAs(FakeHostile::xmlLegal(kind.text).left(length)));
        }
        _whole.removeDuplicates();
        _end = kind.text.trimmed().section(u' ', -1);
        VlTextFit::setCutWatcher([this](const QString &whole, const QString &shown) {
            // A place with no room for even "…" shows nothing of the text: no text shortened.
            if (!shown.contains(u'…') && !shown.isEmpty())
                _cuts.append(u"\"%1\" of \"%2\""_s.arg(shown.left(60), whole.left(60)));
        });
        qApp->installEventFilter(&_huge);
        qApp->installEventFilter(&_freeze);
    }
    ~Walker() override
    {
        qApp->removeEventFilter(&_freeze);
        qApp->removeEventFilter(&_huge);
        VlTextFit::setCutWatcher({});
    }

    QStringList faults;
    VlAnswerGap gap;

    void add(const QString &where, const QString &what) override
    {
        for (const KnownFault &known : knownFaults())
            if (_kind.slug == QLatin1StringView(known.kind) && what.contains(known.seen)) {
                say(u"%1: a known fault, still open: %2"_s.arg(where, what.left(200)));
                return;
            }
        faults.append(where + u": "_s + what);
        std::printf("hostile walk (%s): fault: %s\n", qPrintable(_kind.name), qPrintable(faults.last()));
        std::fflush(stdout);
    }

    // A line of the walk's output.
    void say(const QString &what) const
    {
        std::printf("hostile walk (%s): %s\n", qPrintable(_kind.name), qPrintable(what));
        std::fflush(stdout);
    }

    // The screen now shown: its texts read, its lists' tooltips hovered, how long the window
    // made the user wait since the last look, and its name on the output.
    void look(const QString &where) override
    {
        settle();
        // The longest the window left the user waiting, on the wall clock, and how much of it
        // was the program's own work: a busy machine lengthens the first, only the program the
        // second, which is what the bound holds.
        const qint64 waited = gap.longest();
        const qint64 worked = gap.longestWork();
        if (worked > limitMs)
            add(where, u"the window left the user waiting %1 ms, %2 ms of them its own work"_s.arg(waited).arg(worked));
        check(where);
        hoverLists(where);
        for (const QString &cut : std::as_const(_cuts))
            add(where, u"a text cut without \"…\": "_s + cut);
        _cuts.clear();
        for (const QString &grown : std::as_const(_huge.seen))
            add(where, grown);
        _huge.seen.clear();
        say(u"%1, longest wait %2 ms (its own work %3 ms)"_s.arg(where).arg(waited).arg(worked));
        ++_screens;
        // The checks take their own time: the next step is timed from here.
        QTest::qWait(20);
        gap.restart();
    }

    int screens() const { return _screens; }

    QAbstractButton *button(const QString &objectName) override
    {
        return qobject_cast<QAbstractButton *>(widget(objectName));
    }

private:
    // A tab by its number (or index) in the screen list, whatever text the tab shows.
    QString tabTitle(QAbstractButton *, const QString &, const QString &number) override { return number; }
    QString tabTitle(QTabBar *, int index) override { return QString::number(index); }

    // Whether a shown text holds the hostile text shortened without saying so.
    bool shortenedSilently(const QString &shown) const
    {
        if (shown.size() < _kind.mark.size())
            return false;
        const QString read = OutsideShown::readAs(shown);
        if (!read.contains(_kind.mark) || read.contains(u'…'))
            return false;
        for (const QString &whole : _whole)
            if (read.contains(whole))
                return false;
        return true;
    }

    void checkText(const QString &where, const QString &what, const QString &text)
    {
        if (shortenedSilently(text))
            add(where,
                u"%1 shows the text shortened without \"…\": %2"_s.arg(what, OutsideShown::readAs(text).left(80)));
        if (const QString turned = turnedWords(text, _end); !turned.isEmpty())
            add(where, u"%1 turns the words after the text: \"%2\""_s.arg(what, turned));
    }

    void check(const QString &where)
    {
        for (QWidget *w : WalkProgram::visibleWidgets()) {
            const QString name = nameOf(w);
            // No label or button shows more than a block of outside text.
            const auto tooLong = [&](const QString &text) {
                if (text.size() > 2 * VlOutsideText::blockLength)
                    add(where, u"%1 holds %2 characters"_s.arg(name).arg(text.size()));
            };
            if (auto *label = qobject_cast<QLabel *>(w)) {
                tooLong(label->text());
                checkText(where, name, label->text());
            } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
                tooLong(b->text());
                checkText(where, name, b->text());
            } else if (auto *edit = qobject_cast<QLineEdit *>(w))
                checkText(where, name, edit->text());
            // A field filled from outside that says beside it how much was left out.
            else if (auto *plain = qobject_cast<QPlainTextEdit *>(w);
                     plain && plain->property("outsideLeftOut").toLongLong() <= 0)
                checkText(where, name, plain->toPlainText());
            else if (auto *rich = qobject_cast<QTextEdit *>(w))
                checkText(where, name, rich->toPlainText());
            else if (auto *combo = qobject_cast<QComboBox *>(w))
                checkText(where, name, combo->currentText());
            else if (auto *box = qobject_cast<QGroupBox *>(w))
                checkText(where, name, box->title());
            else if (auto *tabs = qobject_cast<QTabBar *>(w))
                for (int i = 0; i < tabs->count(); ++i)
                    checkText(where, name, tabs->tabText(i));
            if (w->isWindow())
                checkText(where, name + u" title"_s, w->windowTitle());
            // A widget narrower than the text it draws clips it without a sign.
            if (showsOutsideText(w))
                for (const QString &clip : WalkFit::clipped(w))
                    add(where, u"%1 clips its text: %2"_s.arg(name, clip));
        }
    }

    // Whether a widget draws some of the hostile text (a label, a button, a drop-down, tabs).
    bool showsOutsideText(const QWidget *w) const
    {
        QStringList texts;
        if (auto *label = qobject_cast<const QLabel *>(w))
            texts << label->text();
        else if (auto *b = qobject_cast<const QAbstractButton *>(w))
            texts << b->text();
        else if (auto *combo = qobject_cast<const QComboBox *>(w))
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
        else if (auto *tabs = qobject_cast<const QTabBar *>(w))
            for (int i = 0; i < tabs->count(); ++i)
                texts << tabs->tabText(i);
        const QString start = _kind.mark.left(4);
        for (const QString &text : std::as_const(texts))
            if (OutsideShown::readAs(text).contains(start))
                return true;
        return false;
    }

    static QString nameOf(const QWidget *w)
    {
        QStringList chain;
        for (const QWidget *up = w; up && chain.size() < 4; up = up->parentWidget())
            chain << (up->objectName().isEmpty() ? QString::fromLatin1(up->metaObject()->className())
                                                 : up->objectName());
        return chain.join(u" < "_s);
    }

    // The tooltips of the first rows of every list shown: each within the screen and what it
    // shows of the hostile text whole or cut with "…".
    void hoverLists(const QString &where)
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        int lists = 0;
        for (QWidget *w : WalkProgram::visibleWidgets()) {
            auto *view = qobject_cast<QAbstractItemView *>(w);
            if (!view || !view->model() || qobject_cast<QHeaderView *>(w) || ++lists > 4)
                continue;
            const QAbstractItemModel *model = view->model();
            for (int row = 0; row < std::min(2, model->rowCount(view->rootIndex())); ++row) {
                for (int column = 0; column < std::min(8, model->columnCount(view->rootIndex())); ++column) {
                    const QRect cell = view->visualRect(model->index(row, column, view->rootIndex()));
                    if (!cell.isValid() || !view->viewport()->rect().intersects(cell))
                        continue;
                    const QPoint at = cell.center();
                    // The pointer rests, the tooltip shows and is drawn: timed here, as the look's
                    // own gap is measured before the hovering.
                    const VlThreadWork work;
                    QHelpEvent event(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
                    QApplication::sendEvent(view->viewport(), &event);
                    QLabel *tip = nullptr;
                    for (QWidget *top : QApplication::topLevelWidgets())
                        if (top->objectName() == "qtooltip_label"_L1 && top->isVisible())
                            tip = qobject_cast<QLabel *>(top);
                    if (tip)
                        (void)tip->grab();
                    if (work.ms() > limitMs)
                        add(where, u"a tooltip held the window %1 ms"_s.arg(work.ms()));
                    if (!tip)
                        continue;
                    const QSize size = tip->sizeHint();
                    if (size.width() > screen.width() || size.height() > screen.height())
                        add(where, u"a tooltip of %1 by %2 px"_s.arg(size.width()).arg(size.height()));
                    QString text = tip->text();
                    if (text.size() > 64 * 1024) {
                        add(where, u"a tooltip of %1 characters"_s.arg(text.size()));
                    } else if (Qt::mightBeRichText(text)) {
                        QTextDocument document;
                        document.setHtml(text);
                        text = document.toPlainText();
                    }
                    checkText(where, u"a tooltip"_s, text);
                    QToolTip::hideText();
                }
            }
        }
    }

    const FakeHostile::Kind &_kind;
    HugeWatch _huge;
    PlantedFreeze _freeze;
    QStringList _whole;
    QString _end;
    QStringList _cuts;
    int _screens = 0;
};

} // namespace HostileWalk
