#include "walk_buttons.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCommandLinkButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMetaMethod>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QToolButton>
#include <QtTest>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace WalkButtons {
namespace {

// QObject::receivers is protected; a public using-declaration in a derived class names the same
// member, which may then be called on any object.
struct Receivers : QObject
{
    using QObject::receivers;
};

int receiversOf(const QObject *object, const QMetaMethod &signal)
{
    static constexpr auto member = &Receivers::receivers;
    const QByteArray code = QByteArray::number(QSIGNAL_CODE) + signal.methodSignature();
    return (object->*member)(code.constData());
}

// The signals of an object's class from the class `from` on; a signal's shorter forms (clicked()
// for clicked(bool)) share its receivers and are left out.
QList<QMetaMethod> signalsFrom(const QObject *object, const QMetaObject &from)
{
    QList<QMetaMethod> out;
    const QMetaObject *meta = object->metaObject();
    for (int i = from.methodOffset(); i < meta->methodCount(); ++i)
        if (const QMetaMethod method = meta->method(i);
            method.methodType() == QMetaMethod::Signal && !(method.attributes() & QMetaMethod::Cloned))
            out.append(method);
    return out;
}

// Receivers of the signals from `from` on, summed.
int heard(const QObject *object, const QMetaObject &from)
{
    int count = 0;
    for (const QMetaMethod &signal : signalsFrom(object, from))
        count += receiversOf(object, signal);
    return count;
}

// What Qt's own button classes connect to themselves (a tool button hears its own press and
// release, and the action it shows): counted on fresh instances, so only the code base's own
// receivers count.
struct Baseline
{
    QHash<QByteArray, int> buttons; // by Qt class name
    int action = 0;                 // a tool button's default action
};

const Baseline &baseline()
{
    static const Baseline counts = [] {
        Baseline out;
        const std::function<QAbstractButton *()> makers[] = {
            [] { return new QPushButton; },  [] { return new QToolButton; },        [] { return new QCheckBox; },
            [] { return new QRadioButton; }, [] { return new QCommandLinkButton; },
        };
        for (const auto &make : makers) {
            const std::unique_ptr<QAbstractButton> button(make());
            out.buttons.insert(button->metaObject()->className(),
                               heard(button.get(), QAbstractButton::staticMetaObject));
        }
        QToolButton tool;
        auto *action = new QAction(&tool);
        tool.setDefaultAction(action);
        out.action = heard(action, QAction::staticMetaObject);
        return out;
    }();
    return counts;
}

int baselineOf(const QAbstractButton *button)
{
    for (const QMetaObject *meta = button->metaObject(); meta; meta = meta->superClass())
        if (const auto it = baseline().buttons.constFind(meta->className()); it != baseline().buttons.cend())
            return *it;
    return 0;
}

bool actionHeard(const QAction *action)
{
    if (!action)
        return false;
    if (action->menu() || action->isCheckable() || heard(action, QAction::staticMetaObject) > baseline().action)
        return true;
    const QActionGroup *group = action->actionGroup();
    return group && heard(group, QActionGroup::staticMetaObject) > 0;
}

// An icon at the start of a text field with no receiver is the field's sign (a magnifier on a
// search, an envelope on an address), drawn without a frame: not offered as a button.
bool fieldSign(const QAbstractButton *button)
{
    auto *tool = qobject_cast<const QToolButton *>(button);
    auto *field = qobject_cast<const QLineEdit *>(button->parentWidget());
    if (!tool || !field || !tool->defaultAction() || tool->defaultAction()->menu())
        return false;
    const bool leftHalf = button->geometry().center().x() < field->width() / 2;
    return leftHalf == (field->layoutDirection() == Qt::LeftToRight);
}

// Whether something listens to a tap on the button.
bool buttonHeard(const QAbstractButton *button)
{
    // A checked state is read by whoever owns the form.
    if (button->isCheckable() || fieldSign(button))
        return true;
    if (auto *push = qobject_cast<const QPushButton *>(button); push && push->menu())
        return true;
    if (auto *tool = qobject_cast<const QToolButton *>(button)) {
        if (tool->menu() || actionHeard(tool->defaultAction()))
            return true;
    }
    if (const QButtonGroup *group = button->group(); group && heard(group, QButtonGroup::staticMetaObject) > 0)
        return true;
    int own = heard(button, QAbstractButton::staticMetaObject) - baselineOf(button);
    if (auto *box = qobject_cast<const QDialogButtonBox *>(button->parentWidget())) {
        // The box hears its buttons itself and passes each tap on as its own signals.
        if (heard(box, QDialogButtonBox::staticMetaObject) > 0)
            return true;
        --own;
    }
    return own > 0;
}

// A tap widget of this code base that is not a button but announces taps as a signal.
std::optional<QMetaMethod> tapSignal(const QWidget *widget)
{
    if (qobject_cast<const QAbstractButton *>(widget))
        return std::nullopt;
    const QMetaObject *meta = widget->metaObject();
    for (const char *signature : {"clicked()", "tapped()"}) {
        const int index = meta->indexOfSignal(signature);
        if (index < QWidget::staticMetaObject.methodCount())
            continue;
        // Qt's own is not a tap widget's: a group box announces clicks only on its check box,
        // whose state the form reads.
        const QByteArray owner = meta->method(index).enclosingMetaObject()->className();
        if (owner.size() > 1 && owner.at(0) == 'Q' && QChar::isUpper(owner.at(1)))
            continue;
        return meta->method(index);
    }
    return std::nullopt;
}

QString describe(const QWidget *widget)
{
    QString text;
    if (auto *button = qobject_cast<const QAbstractButton *>(widget))
        text = button->text();
    if (text.isEmpty())
        text = widget->toolTip();
    if (text.isEmpty())
        text = widget->accessibleName();
    text = text.simplified().remove(u'&');
    QString name = widget->objectName().isEmpty() ? u"(unnamed)"_s : widget->objectName();
    QString out = u"%1 (%2"_s.arg(name, QString::fromLatin1(widget->metaObject()->className()));
    if (!text.isEmpty())
        out += u" \""_s + text + u'"';
    out += u')';
    for (const QWidget *up = widget->parentWidget(); up; up = up->parentWidget())
        if (!up->objectName().isEmpty() && !up->objectName().startsWith(u"qt_"_s)) {
            out += u" in "_s + up->objectName();
            break;
        }
    return out;
}

// The widget a tap on the middle of the button reaches, when it is another one (drawn over it);
// nullptr when the tap reaches the button or the middle is out of view (scrolled away).
QWidget *coveredBy(QWidget *widget)
{
    const QPoint middle = widget->rect().center();
    // Inside every widget around it (visibleRegion would also leave out what covers it).
    QPoint at = middle;
    for (const QWidget *w = widget; !w->isWindow(); w = w->parentWidget()) {
        at = w->mapToParent(at);
        if (!w->parentWidget()->rect().contains(at))
            return nullptr;
    }
    QWidget *window = widget->window();
    QWidget *hit = window->childAt(widget->mapTo(window, middle));
    if (!hit || hit == widget || widget->isAncestorOf(hit))
        return nullptr;
    // A page laid over the whole of what holds both (a page of the point of sale over its sales
    // screen) hides the button rather than covering it.
    QWidget *common = hit->parentWidget();
    while (common && common != widget->parentWidget() && !common->isAncestorOf(widget))
        common = common->parentWidget();
    if (!common)
        return nullptr;
    QWidget *branch = hit;
    while (branch->parentWidget() != common)
        branch = branch->parentWidget();
    return branch->geometry().contains(common->rect()) ? nullptr : hit;
}

QSet<const QWidget *> visibleWindows()
{
    QSet<const QWidget *> out;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible())
            out.insert(top);
    return out;
}

QImage grabbed(QWidget *window)
{
    return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A tap on a widget nothing listens to: does it answer anyway (an override or an event filter)?
// A new window or dialog is closed again at once.
bool answers(QWidget *widget)
{
    QPointer<QWidget> window = widget->window();
    const QSet<const QWidget *> before = visibleWindows();
    // What changes on its own (a clock, a blinking cursor, a running indicator) is left out of the
    // comparison: watched for longer than a cursor's blink.
    QImage still = grabbed(window);
    std::vector<bool> noise(size_t(still.width()) * size_t(still.height()), false);
    for (int sample = 0; sample < 6; ++sample) {
        QTest::qWait(110);
        const QImage next = grabbed(window);
        if (next.size() != still.size())
            return true; // the window is still being laid out: judged no further
        for (int y = 0; y < next.height(); ++y) {
            const auto *a = reinterpret_cast<const QRgb *>(still.constScanLine(y));
            const auto *b = reinterpret_cast<const QRgb *>(next.constScanLine(y));
            for (int x = 0; x < next.width(); ++x)
                if (a[x] != b[x])
                    noise[size_t(y) * size_t(next.width()) + size_t(x)] = true;
        }
        still = next;
    }
    QRect own(widget->mapTo(window, QPoint()), widget->size());
    own = QRect(own.topLeft() * window->devicePixelRatio(), own.size() * window->devicePixelRatio())
              .adjusted(-6, -6, 6, 6);
    // The focus a tap takes from a field is no answer.
    const Qt::FocusPolicy focus = widget->focusPolicy();
    widget->setFocusPolicy(Qt::NoFocus);
    QPointer<QWidget> tapped = widget;
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    QList<QPointer<QWidget>> opened;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 400 && opened.isEmpty()) {
        QTest::qWait(40);
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible() && !before.contains(top))
                opened.append(top);
    }
    if (tapped)
        tapped->setFocusPolicy(focus);
    if (!opened.isEmpty()) {
        for (const QPointer<QWidget> &top : std::as_const(opened)) {
            if (auto *dialog = qobject_cast<QDialog *>(top.data()))
                dialog->reject();
            else if (top)
                top->close();
        }
        QTest::qWait(100);
        return true;
    }
    if (!window || !window->isVisible() || !tapped || !tapped->isVisible())
        return true;
    const QImage after = grabbed(window);
    if (after.size() != still.size())
        return true;
    int changed = 0;
    for (int y = 0; y < after.height(); ++y) {
        const auto *b = reinterpret_cast<const QRgb *>(still.constScanLine(y));
        const auto *c = reinterpret_cast<const QRgb *>(after.constScanLine(y));
        for (int x = 0; x < after.width(); ++x)
            if (b[x] != c[x] && !noise[size_t(y) * size_t(after.width()) + size_t(x)] && !own.contains(x, y))
                ++changed;
    }
    return changed > 16;
}

} // namespace

QStringList deadButtons()
{
    static QSet<QString> seen; // reported or found alive: each button is judged once a run
    QList<QPointer<QWidget>> suspects;
    QStringList out;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        QList<QWidget *> widgets = top->findChildren<QWidget *>();
        widgets.prepend(top);
        for (QWidget *w : std::as_const(widgets)) {
            if (!w->isVisible() || !w->isEnabled() || w->testAttribute(Qt::WA_TransparentForMouseEvents))
                continue;
            bool quiet = false;
            if (auto *button = qobject_cast<QAbstractButton *>(w))
                quiet = !buttonHeard(button);
            else if (const auto signal = tapSignal(w))
                quiet = receiversOf(w, *signal) == 0;
            else
                continue;
            const QString name = describe(w);
            if (seen.contains(name))
                continue;
            if (quiet) {
                suspects.append(w);
            } else if (QWidget *cover = coveredBy(w)) {
                seen.insert(name);
                out.append(u"button "_s + name + u" is out of reach: a tap on its middle lands on "_s +
                           describe(cover));
            }
        }
    }
    // A tap may close or rebuild what the next suspect sits in.
    for (const QPointer<QWidget> &w : std::as_const(suspects)) {
        if (!w || !w->isVisible())
            continue;
        const QString name = describe(w);
        seen.insert(name);
        if (!answers(w))
            out.append(u"button "_s + name + u" answers nothing: no receiver, and a tap changes nothing"_s);
    }
    return out;
}

} // namespace WalkButtons
