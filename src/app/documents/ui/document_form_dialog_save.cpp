// The document form's creation body and action bar: CRIAR DOCUMENTO, the top tabs, VOLTAR, GRAVAR,
// FINALIZAR and A4.
#include "documents/ui/document_form_dialog.h"

#include "documents/ui/document_form_parts.h"
#include "documents/ui/documents_widgets.h"
#include "foundation/formats/vl_field_labels.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/ui/vl_leave_question.h"

#include <QBoxLayout>
#include <QFrame>
#include <QPushButton>

using namespace Qt::StringLiterals;
using namespace DocumentFormParts;

// Builds the controls that move the form along: the tab buttons, the action bar and the body for
// creating a document, and decides whether the form may close. Buttons hand their work to the
// shared state, mostly as coroutines passed to DocumentsWidgets::start(), and take their enabled
// look from the state when they are built. VOLTAR and DOCUMENTOS both go through leave(), which
// asks about unsaved changes before it calls the close callback from the state's arguments.
// Handlers that use the state hold it through a QPointer, so they do nothing once it is gone.
QPushButton *VlDocumentFormDialog::_vlTopTab(const QString &label, int key)
{
    auto *button = new QPushButton(vlTr(label));
    button->setObjectName(u"top-tab-"_s + QString::number(key));
    button->setMinimumHeight(40);
    const bool selected = _state->tabKey() == key;
    button->setStyleSheet(selected ? u"QPushButton { background: #0F766E; color: white; border-radius: 4px;"
                                     u" padding: 0 16px; font-weight: 600; }"_s
                                   : u"QPushButton { background: white; color: #1F2937; border: 1px solid #CBD5E1;"
                                     u" border-radius: 4px; padding: 0 16px; }"_s);
    QPointer<VlDocumentFormState> state(_state);
    connect(button, &QPushButton::clicked, this, [state, key] {
        if (state)
            state->setTabKey(key);
    });
    return button;
}

// On a locked document this reports nothing unsaved even if the state holds edits, since they
// could not be saved; leave() then closes without asking.
bool VlDocumentFormDialog::hasUnsavedChanges() const
{
    return _state->hasUnsavedChanges() && !_state->locked();
}

// Reports the state's busy flag as a whole, so other work that sets it counts as well as a save.
bool VlDocumentFormDialog::saving() const
{
    return _state->busy();
}

QCoro::Task<bool> VlDocumentFormDialog::askLeave()
{
    return vlAskLeaveUnsaved(this, u"document-form"_s);
}

// Closes the form, asking first if there are unsaved changes. A refusal, or the dialog's
// destruction while the question is open, ends the coroutine without closing.
QCoro::Task<> VlDocumentFormDialog::leave()
{
    QPointer<VlDocumentFormDialog> self(this);
    if (hasUnsavedChanges()) {
        auto asking = askLeave();
        const bool leaving = co_await std::move(asking);
        // self is tested before anything else after the wait, because the dialog may be gone by
        // then and the lines below read its members.
        if (!self || !leaving)
            co_return;
    }
    // Closing removes this form: nothing of it is touched afterwards.
    const auto close = _state->args().close;
    // close is a copy held in the coroutine's frame, so it outlives the state's arguments even if
    // the call destroys the form. With no callback set, nothing happens.
    if (close)
        close();
}

QWidget *VlDocumentFormDialog::_tabs()
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addStretch(1);
    // The keys are not consecutive: 0 and 2 are the values passed to setTabKey(), and
    // _documentHeader() compares with 0 to make its fields read-only. Renumbering them means
    // changing that test too.
    row->addWidget(_vlTopTab(u"DOCUMENTOS"_s, 0));
    row->addWidget(_vlTopTab(u"DADOS COMPLEMENTARES"_s, 2));
    return box;
}

QWidget *VlDocumentFormDialog::_documentActions()
{
    const bool busy = _state->busy();
    QPointer<VlDocumentFormState> state(_state);
    auto *back = outlinedButton(u"action-back"_s, QString());
    back->setText(vlLabelOn(back, u"VOLTAR"_s));
    // Going back depends only on the busy flag, so a locked document can still be left; saving and
    // finishing also need it unlocked.
    back->setEnabled(!busy);
    // Capturing this is sound because the dialog is also the connection's context object: Qt drops
    // the connection when the dialog is destroyed.
    connect(back, &QPushButton::clicked, this, [this] { DocumentsWidgets::start(leave()); });
    auto *save = filledButton(u"action-save"_s, vlTr(u"GRAVAR"_s));
    save->setEnabled(!busy && !_state->locked());
    connect(save, &QPushButton::clicked, this, [state] {
        if (state)
            DocumentsWidgets::start(state->_save());
    });
    auto *finish = filledButton(u"action-close"_s, vlTr(u"FINALIZAR"_s));
    finish->setEnabled(!busy && !_state->locked());
    connect(finish, &QPushButton::clicked, this, [state] {
        if (state)
            DocumentsWidgets::start(state->_documentAction(u"Document.Close"_s));
    });
    QList<QWidget *> buttons{back, save, finish};
    // The A4 button exists only while the state's Estado is exactly "Fechado"; the comparison is
    // case-sensitive. It is not tied to locked().
    if (_state->value(u"Estado"_s) == u"Fechado"_s) {
        auto *a4 = new QPushButton(vlTr(u"A4"_s));
        a4->setObjectName(u"action-a4"_s);
        a4->setFlat(true);
        a4->setMinimumHeight(40);
        a4->setEnabled(!busy);
        connect(a4, &QPushButton::clicked, this, [state]() {
            // The pointer is passed as a parameter, not captured, because a coroutine copies its
            // parameters into its frame, while a lambda's captures die with the temporary lambda
            // at the first suspension.
            if (state)
                DocumentsWidgets::start([](QPointer<VlDocumentFormState> s) -> QCoro::Task<> {
                    auto printing = s->_printDocument();
                    co_await std::move(printing);
                }(state));
        });
        buttons.append(a4);
    }
    auto *bar = new QWidget;
    bar->setObjectName(u"document-actions"_s);
    // The width is read once, when the bar is built: at 1100 tabs and buttons share a row, at 1099
    // the buttons go on a second row below the tabs.
    const bool wide = width() >= 1100;
    if (wide) {
        auto *row = new QHBoxLayout(bar);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        // The stretch gives the tabs all spare width, which keeps the action buttons at the right
        // edge.
        row->addWidget(_tabs(), 1);
        row->addSpacing(4);
        for (QWidget *button : buttons)
            row->addWidget(button);
    } else {
        auto *column = new QVBoxLayout(bar);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        column->addWidget(_tabs());
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addStretch(1);
        for (QWidget *button : buttons)
            row->addWidget(button);
        // The buttons get their parent here: until the row joins the column, it belongs to no
        // widget.
        column->addLayout(row);
    }
    return bar;
}

// ---------------------------------------------------------------- creation body

QWidget *VlDocumentFormDialog::_createDocumentBody()
{
    // The flags and values are read once for the whole body. Only the two buttons are switched off
    // by busy here; the fields are left to their builders.
    const bool busy = _state->busy();
    QPointer<VlDocumentFormState> state(_state);
    auto *body = new QWidget;
    body->setObjectName(u"create-body"_s);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto *top = new QHBoxLayout;
    top->addStretch(1);
    auto *documents = outlinedButton(u"action-documents"_s, vlTr(u"DOCUMENTOS"_s));
    documents->setEnabled(!busy);
    connect(documents, &QPushButton::clicked, this, [this] { DocumentsWidgets::start(leave()); });
    top->addWidget(documents);
    layout->addLayout(top);

    auto *columns = new QHBoxLayout;
    columns->setSpacing(16);
    columns->addWidget(letterhead(72), 1);
    columns->addWidget(rule(true, 180));
    auto *customer = new QVBoxLayout;
    // The customer is shown for reference and cannot be changed at this stage.
    customer->addWidget(_input(u"Nome"_s, u"Cliente"_s, 2000, {.readOnly = true}));
    customer->addStretch(1);
    columns->addLayout(customer, 1);
    layout->addLayout(columns);
    layout->addWidget(rule(false));

    // Width offered to both wrapping rows: a dialog 1000 wide gives 900, and one 650 wide gives
    // 600, the lower bound.
    const double available = std::max(600, width() - 100);
    layout->addWidget(wrapRow({_lookup(u"Moeda"_s, u"Moeda"_s, _state->lookups().currencies, 250, {}),
                               _lookup(u"Tipo"_s, u"Tipo de documento"_s, _state->lookups().documentTypes, 320,
                                       {.onChangedExtra =
                                            [state] {
                                                // Picking another type reloads the series, because
                                                // the series on offer depend on it. The pointer
                                                // again travels as a coroutine parameter, so it
                                                // survives the wait.
                                                if (state)
                                                    DocumentsWidgets::start(
                                                        [](QPointer<VlDocumentFormState> s) -> QCoro::Task<> {
                                                            // The failure is caught inside the coroutine, so it
                                                            // never reaches DocumentsWidgets::start().
                                                            try {
                                                                auto reloading = s->_reloadSeriesForType();
                                                                co_await std::move(reloading);
                                                            } catch (...) {
                                                                // The series list stays as it was.
                                                            }
                                                        }(state));
                                            },
                                        .readOnly = false}),
                               _lookup(u"Serie"_s, u"Série"_s, _state->lookups().series, 180, {}),
                               _dateInput(u"Data"_s, u"Data documento"_s, 170, true, false)},
                              12, available));
    layout->addWidget(rule(false));
    // The button is made before the row below because it is placed there as the last item, after
    // the fields.
    auto *create = filledButton(u"action-create"_s, QString());
    create->setText(vlLabelOn(create, u"CRIAR DOCUMENTO"_s));
    // At least its usual width, wider where its words need it (the French "CRÉER LE DOCUMENT").
    create->setMinimumWidth(160);
    // With the fixed policy the button takes its size hint but not less than the minimum: a hint
    // of 140 gives 160, a hint of 210 gives 210.
    create->setFixedHeight(48);
    create->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    create->setEnabled(!busy);
    // Creating runs the same _save() as GRAVAR in the action bar, so a change to that method
    // affects both.
    connect(create, &QPushButton::clicked, this, [state] {
        if (state)
            DocumentsWidgets::start(state->_save());
    });
    layout->addWidget(
        wrapRow({_input(u"DescontoGeral1"_s, u"Desconto geral 1 (%)"_s, 150, {.keyboard = Qt::ImhFormattedNumbersOnly}),
                 _input(u"DescontoGeral2"_s, u"Desconto geral 2 (%)"_s, 150, {.keyboard = Qt::ImhFormattedNumbersOnly}),
                 _input(u"Referencia"_s, u"Referência externa"_s, 220, {}),
                 _input(u"Observacoes"_s, u"Observações"_s, 330, {.maxLines = 2}), create},
                12, available));
    return body;
}
