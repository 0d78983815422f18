#include "vl_leave_question.h"

#include "foundation/localisation/vl_translations.h"
#include "foundation/ui/vl_run_dialog.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <memory>

using namespace Qt::StringLiterals;

QCoro::Task<bool> vlAskLeaveUnsaved(QWidget *form, QString name, VlLeaveTexts texts)
{
    if (!form)
        co_return false;
    if (texts.question.isEmpty())
        texts = {vlTr(u"Existem alterações por gravar. Continuar sem as guardar?"_s), vlTr(u"Cancelar"_s),
                 vlTr(u"Continuar"_s)};
    auto *box = new QMessageBox(QMessageBox::Question, form->window()->windowTitle(),
                                texts.question,
                                QMessageBox::NoButton, form);
    box->setObjectName(name + u"-leave-question"_s);
    box->setTextFormat(Qt::PlainText);
    QPushButton *stay = box->addButton(texts.cancel, QMessageBox::RejectRole);
    stay->setObjectName(name + u"-leave-cancel"_s);
    QPushButton *leave = box->addButton(texts.leave, QMessageBox::AcceptRole);
    leave->setObjectName(name + u"-leave-continue"_s);
    box->setDefaultButton(stay);
    // The choice is taken while the box still lives.
    auto accepted = std::make_shared<bool>(false);
    QObject::connect(box, &QMessageBox::buttonClicked, box,
                     [accepted, leave](QAbstractButton *button) { *accepted = button == leave; });
    auto running = vlRunDialog(box);
    co_await std::move(running);
    co_return *accepted;
}

VlLeaveGuard::~VlLeaveGuard() = default;

namespace {
bool &leaveQuestionOpen()
{
    static bool open = false;
    return open;
}
} // namespace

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
        if (const auto *guard = dynamic_cast<const VlLeaveGuard *>(widget); guard && guard->hasUnsavedChanges())
            return widget;
    }
    return nullptr;
}

QCoro::Task<bool> vlMayLeaveForms(QPointer<QWidget> scope)
{
    QPointer<QWidget> form = vlUnsavedForm(scope);
    if (!form)
        co_return true;
    if (leaveQuestionOpen())
        co_return false;
    leaveQuestionOpen() = true;
    bool leave = false;
    try {
        auto asking = dynamic_cast<VlLeaveGuard *>(form.data())->askLeave();
        leave = co_await std::move(asking);
    } catch (...) {
        leave = false;
    }
    leaveQuestionOpen() = false;
    // A form that went away while the user read the question was not left by this answer.
    co_return leave && form && scope;
}
