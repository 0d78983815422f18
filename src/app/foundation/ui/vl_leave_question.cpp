#include "vl_leave_question.h"

#include "foundation/localisation/vl_translations.h"
#include "foundation/ui/vl_run_dialog.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QEvent>
#include <QHash>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <chrono>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The question open over one form: whoever asks the form again meanwhile waits for its answer.
class OpenQuestion : public QObject
{
    Q_OBJECT
public:
    void end(bool leave)
    {
        if (_ended)
            return;
        _ended = true;
        Q_EMIT ended(leave);
    }
Q_SIGNALS:
    void ended(bool leave);

private:
    bool _ended = false;
};

// Each waiting caller holds the question too: it lives until the last of them has its answer
// (the answer reaches them on a later turn of the event loop).
QHash<const QWidget *, std::shared_ptr<OpenQuestion>> &openQuestions()
{
    static QHash<const QWidget *, std::shared_ptr<OpenQuestion>> open;
    return open;
}

// Ends the box as "Cancelar" when the program hides its form (a pane replaced, a dialog closed):
// the question asks about a form that is no longer there to keep or to leave.
class FormHiddenEnds : public QObject
{
public:
    FormHiddenEnds(QWidget *form, QDialog *box) : QObject(box), _box(box) { form->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide && !event->spontaneous() && _box)
            _box->reject();
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QDialog> _box;
};

bool &leaveCheckRunning()
{
    static bool running = false;
    return running;
}

} // namespace

QCoro::Task<bool> vlAskLeaveUnsaved(QWidget *form, QString name, std::optional<QString> languageCode)
{
    if (!form)
        co_return false;
    if (const std::shared_ptr<OpenQuestion> open = openQuestions().value(form)) {
        auto answer = qCoro(open.get(), &OpenQuestion::ended);
        const bool leaving = co_await std::move(answer);
        co_return leaving;
    }
    const VlTrOptions language{std::move(languageCode), {}};
    auto *box = new QMessageBox(QMessageBox::Question, form->window()->windowTitle(),
                                vlTr(u"Existem alterações por gravar. Continuar sem as guardar?"_s, language),
                                QMessageBox::NoButton, form);
    box->setObjectName(name + u"-leave-question"_s);
    box->setTextFormat(Qt::PlainText);
    QPushButton *stay = box->addButton(vlTr(u"Cancelar"_s, language), QMessageBox::RejectRole);
    stay->setObjectName(name + u"-leave-cancel"_s);
    QPushButton *leave = box->addButton(vlTr(u"Continuar"_s, language), QMessageBox::AcceptRole);
    leave->setObjectName(name + u"-leave-continue"_s);
    box->setDefaultButton(stay);
    new FormHiddenEnds(form, box);
    // The choice is taken while the box still lives.
    auto accepted = std::make_shared<bool>(false);
    QObject::connect(box, &QMessageBox::buttonClicked, box,
                     [accepted, leave](QAbstractButton *button) { *accepted = button == leave; });

    const auto question = std::make_shared<OpenQuestion>();
    const QWidget *key = form;
    openQuestions().insert(key, question);
    auto running = vlRunDialog(box);
    co_await std::move(running);
    openQuestions().remove(key);
    question->end(*accepted);
    co_return *accepted;
}

VlLeaveGuard::~VlLeaveGuard() = default;

QWidget *vlUnsavedForm(const QWidget *scope)
{
    if (!scope)
        return nullptr;
    QList<QWidget *> widgets{const_cast<QWidget *>(scope)};
    widgets += scope->findChildren<QWidget *>();
    for (QWidget *widget : std::as_const(widgets)) {
        // A form hidden on purpose is already on its way out (a pane being replaced).
        if (widget->testAttribute(Qt::WA_WState_ExplicitShowHide) && widget->testAttribute(Qt::WA_WState_Hidden))
            continue;
        if (const auto *guard = dynamic_cast<const VlLeaveGuard *>(widget);
            guard && (guard->hasUnsavedChanges() || guard->saving()))
            return widget;
    }
    return nullptr;
}

QCoro::Task<bool> vlMayLeaveForms(QPointer<QWidget> scope)
{
    QPointer<QWidget> form = vlUnsavedForm(scope);
    if (!form)
        co_return true;
    if (leaveCheckRunning())
        co_return false;
    leaveCheckRunning() = true;
    bool leave = false;
    try {
        // A save on its way is waited for, as the form's own back key would be: a quit or a module
        // change never lands between two requests of one save. The save ends by its own time-out.
        if (form && dynamic_cast<VlLeaveGuard *>(form.data())->saving())
            dynamic_cast<VlLeaveGuard *>(form.data())->waitingToLeave();
        while (form && dynamic_cast<VlLeaveGuard *>(form.data())->saving()) {
            auto pausing = QCoro::sleepFor(std::chrono::milliseconds(50));
            co_await std::move(pausing);
        }
        // A form that went with its save, or kept nothing unsaved, is left without a word.
        if (form && dynamic_cast<VlLeaveGuard *>(form.data())->hasUnsavedChanges()) {
            auto asking = dynamic_cast<VlLeaveGuard *>(form.data())->askLeave();
            leave = co_await std::move(asking);
        } else {
            leave = true;
        }
    } catch (...) {
        leave = false;
    }
    leaveCheckRunning() = false;
    // A question whose form went away ended unanswered ("Cancelar"); a form gone after
    // "Continuar" was left by that answer (its own back key may have closed it first).
    co_return leave &&scope;
}

#include "vl_leave_question.moc"
