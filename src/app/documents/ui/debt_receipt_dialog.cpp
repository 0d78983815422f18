/*
 * Builds two modal dialogs over state objects that do the server work: one takes the payments of a
 * receipt and creates it, the other changes a document's class. In the receipt dialog, user input
 * goes into the state through setters, the state signals a change, and `render()` copies
 * everything back into the widgets, so the state and not the widgets holds the truth. Fields and
 * drop-downs sit in maps whose keys are also the state's keys, which lets one loop draw them all.
 * Both dialogs refuse to close by `reject()` while a request is running.
 */
#include "documents/ui/debt_receipt_dialog.h"

#include "documents/ui/document_search_company_header.h"
#include "documents/ui/documents_widgets.h"
#include "foundation/formats/vl_field_labels.h"
#include "foundation/formats/vl_number_format.h"
#include "foundation/formats/vl_outside_text.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/ui/vl_headings.h"
#include "foundation/ui/vl_line_icons.h"
#include "foundation/ui/vl_outside_choices.h"
#include "foundation/ui/vl_table_fit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The widest a choice of the server's lookups is shown.
constexpr int choiceWidth = 320;

// `title` and `subtitle` are translated here, so callers pass the source text; the badge is shown
// as given.
QWidget *sectionTitle(const QString &badge, const QString &title, const QString &subtitle, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 8, 0, 4);
    auto *number = new QLabel(badge, box);
    number->setFixedSize(28, 28);
    number->setAlignment(Qt::AlignCenter);
    // The radius is half of the 28 pixel side, which turns the square label into a circle.
    number->setStyleSheet(u"background: #0F766E; color: white; border-radius: 14px; font-weight: 700;"_s);
    layout->addWidget(number);
    auto *texts = new QVBoxLayout;
    auto *heading = new QLabel(vlTr(title), box);
    heading->setStyleSheet(u"font-weight: 700; font-size: 14px;"_s);
    auto *sub = new QLabel(vlTr(subtitle), box);
    sub->setStyleSheet(u"color: #64748B;"_s);
    texts->addWidget(heading);
    texts->addWidget(sub);
    layout->addLayout(texts, 1);
    return box;
}

// Trimming serves only the test: "   " becomes "-", while " BCP " is returned with its spaces.
QString dashIfBlank(const QString &text)
{
    return text.trimmed().isEmpty() ? u"-"_s : text;
}

} // namespace

DebtReceiptDialog::DebtReceiptDialog(VelmoraService *service, VelmoraSession session, DebtReceiptRequest request,
                                     DebtReceiptDialogState::RowAction printRow, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"debt-receipt-dialog"_s);
    setModal(true);
    setWindowTitle(vlTr(u"Processar recebimento"_s));
    // The id selector keeps the white background on the dialog itself, while the QLabel rule
    // reaches every label inside it that sets no colour of its own.
    setStyleSheet(u"#debt-receipt-dialog { background: white; } QLabel { color: #1E3A5F; }"_s);
    resize(1220, 720);
    // The state has to exist before the fields are made, because `field()` reads its starting text
    // from it. `request` is moved away here, so the total further down is read back from the
    // state.
    _state = new DebtReceiptDialogState(service, std::move(session), std::move(request), std::move(printRow), this);
    auto *outer = new QVBoxLayout(this);
    auto *scroll = new QScrollArea(this);
    // Lets the body follow the width of the scroll area; otherwise it would stay at its own size
    // and the stretch factors below would have nothing to share out.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    scroll->setWidget(body);
    outer->addWidget(scroll);
    auto *layout = new QVBoxLayout(body);

    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    auto *title = new QLabel(vlTr(u"Processar recebimento"_s), body);
    title->setStyleSheet(u"font-size: 20px; font-weight: 700;"_s);
    auto *subtitle = new QLabel(vlTr(u"Confirme o documento e indique a forma de pagamento"_s), body);
    subtitle->setStyleSheet(u"color: #64748B;"_s);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    auto *totalBox = new QVBoxLayout;
    totalBox->addWidget(new QLabel(vlTr(u"Total selecionado"_s), body));
    auto *total = new QLabel(vlFormatCents(_state->request().total), body);
    total->setObjectName(u"receipt-total"_s);
    total->setStyleSheet(u"font-size: 20px; font-weight: 700;"_s);
    totalBox->addWidget(total);
    header->addLayout(totalBox);
    _cancel = new QPushButton(vlTr(u"Cancelar"_s), body);
    _cancel->setObjectName(u"receipt-cancel"_s);
    _cancel->setMinimumHeight(40);
    header->addWidget(_cancel);
    layout->addLayout(header);
    // Qt also calls `reject()` for the Escape key and the window's close button, so the busy check
    // there covers all these ways out.
    connect(_cancel, &QPushButton::clicked, this, &DebtReceiptDialog::reject);

    layout->addWidget(sectionTitle(u"1"_s, u"Dados do recibo"_s, u"Documento que será emitido"_s, body));
    auto *first = new QGridLayout;
    first->setHorizontalSpacing(12);
    lookupBox(u"Type"_s, u"Tipo de documento"_s, first, 0, 0);
    lookupBox(u"Series"_s, u"Série"_s, first, 0, 1);
    field(u"Data_Documento"_s, u"Data do documento"_s, 0, first, 0, 2);
    field(u"Data_Pagamento"_s, u"Data do pagamento"_s, 0, first, 0, 3);
    // These are relative weights and not pixels: of 395 parts in all, the document type gets 140,
    // about 35% of the spare width.
    for (const auto &[column, weight] : QList<QPair<int, int>>{{0, 140}, {1, 55}, {2, 100}, {3, 100}})
        first->setColumnStretch(column, weight);
    layout->addLayout(first);
    auto *notes = new QGridLayout;
    notes->setHorizontalSpacing(12);
    field(u"Referencia_Externa"_s, u"Referência externa"_s, 25, notes, 0, 0);
    field(u"Observacoes"_s, u"Observações"_s, 2000, notes, 0, 1);
    notes->setColumnStretch(0, 1);
    notes->setColumnStretch(1, 1);
    layout->addLayout(notes);
    auto *divider = new QFrame(body);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);

    layout->addWidget(
        sectionTitle(u"2"_s, u"Forma de pagamento"_s, u"Adicione uma ou mais formas até completar o total"_s, body));
    auto *second = new QGridLayout;
    second->setHorizontalSpacing(12);
    QLineEdit *amount = field(u"Valor"_s, u"Valor"_s, 0, second, 0, 0);
    amount->setAlignment(Qt::AlignRight);
    amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    lookupBox(u"Payment"_s, u"Tipo de pagamento"_s, second, 0, 1);
    // The key must equal the kind given to `lookupBox()`, since `render()` looks the hint up by
    // it. Type and Series have no entry and so get an empty placeholder.
    _lookupHints.insert(u"Payment"_s, vlTr(u"Selecione um tipo de pagamento"_s));
    lookupBox(u"Account"_s, u"Conta"_s, second, 0, 2);
    _lookupHints.insert(u"Account"_s, vlTr(u"Selecione a conta"_s));
    field(u"Banco"_s, u"Banco"_s, 5, second, 0, 3);
    field(u"Numero"_s, u"Número"_s, 50, second, 0, 4);
    field(u"Numero_Deposito"_s, u"N.º depósito"_s, 50, second, 0, 5);
    _add = new QPushButton(vlTr(u"Adicionar pagamento"_s), body);
    _add->setObjectName(u"receipt-add"_s);
    _add->setMinimumHeight(40);
    // Row 1 because each field puts its caption in row 0 and its input in row 1; the button lines
    // up with the inputs.
    second->addWidget(_add, 1, 6);
    // One weight for each of the seven columns, the last being the button's. The payment type has
    // 300 of 1069 parts, about 28%.
    const QList<int> weights{115, 300, 126, 118, 118, 134, 158};
    for (int c = 0; c < weights.size(); ++c)
        second->setColumnStretch(c, weights.at(c));
    layout->addLayout(second);
    connect(_add, &QPushButton::clicked, this, [this] { DocumentsWidgets::start(_state->add()); });

    _payments = new QTableWidget(0, 6, body);
    _payments->setObjectName(u"receipt-payments"_s);
    _payments->setMinimumHeight(160);
    _payments->verticalHeader()->hide();
    _payments->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _payments->setSelectionMode(QAbstractItemView::NoSelection);
    // Headed by the words of the fields above, which each column shows.
    vlSetHeadings(_payments, {vlTrNoop(u"Valor"_s), vlTrNoop(u"Tipo de pagamento"_s), vlTrNoop(u"Banco"_s),
                              vlTrNoop(u"Conta"_s), vlTrNoop(u"Número"_s), vlTrNoop(u"N.º depósito"_s)});
    // The amount whole and pinned where the columns do not fit; the type and bank give way.
    VlTableFit::Options options;
    options.maxLines = 1;
    // The kinds are matched to columns by position, so this list, the headings above and the cells
    // built in `render()` must keep the same order.
    VlTableFit::attach(_payments,
                       {{VlColumnKind::Amount},
                        {VlColumnKind::Text},
                        {VlColumnKind::Text},
                        {VlColumnKind::Fixed},
                        {VlColumnKind::Fixed},
                        {VlColumnKind::Fixed}},
                       options);
    layout->addWidget(_payments);

    _message = new QLabel(body);
    _message->setObjectName(u"receipt-message"_s);
    // Plain text shows a message containing markup literally instead of letting the label
    // interpret it.
    _message->setTextFormat(Qt::PlainText);
    _message->setWordWrap(true);
    _message->setStyleSheet(u"color: #B91C1C;"_s);
    layout->addWidget(_message);
    _progress = new QProgressBar(body);
    // An equal minimum and maximum of zero makes Qt show a moving bar without a percentage.
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    _progress->setFixedHeight(4);
    layout->addWidget(_progress);
    auto *finishRow = new QHBoxLayout;
    finishRow->addStretch(1);
    _finish = new QPushButton(vlTr(u"Processar recebimento"_s), body);
    _finish->setObjectName(u"receipt-finish"_s);
    _finish->setMinimumHeight(44);
    _finish->setStyleSheet(u"QPushButton { background: #0F766E; color: white; border-radius: 4px; padding: 0 18px; }"
                           u"QPushButton:disabled { background: #9CA3AF; }"_s);
    finishRow->addWidget(_finish);
    layout->addLayout(finishRow);
    layout->addStretch(1);
    connect(_finish, &QPushButton::clicked, this, [this] { DocumentsWidgets::start(_state->finish()); });

    connect(_state, &DebtReceiptDialogState::changed, this, &DebtReceiptDialog::scheduleRender);
    connect(_state, &DebtReceiptDialogState::created, this, &QDialog::accept);
    // Draws the starting state once before loading. `load()` comes last so that the connections
    // above already exist when it reports changes or failures.
    render();
    DocumentsWidgets::start(_state->load());
}

DebtReceiptDialog::~DebtReceiptDialog()
{
    // The state is a child of this dialog and is deleted only after this body has run, so it can
    // still be told to stop here.
    _state->close();
}

void DebtReceiptDialog::reject()
{
    // Closing waits until the request that is out has answered.
    if (!_state->busy())
        QDialog::reject();
}

// Puts a caption at `row` and the input at `row + 1`, and registers the input in `_fields`. The
// key does three jobs: it names the widget, addresses the text in the state and, when it begins
// with "Data_", adds a calendar button.
QLineEdit *DebtReceiptDialog::field(const QString &key, const QString &label, int length, QGridLayout *grid, int row,
                                    int column)
{
    // Caption and input start without a parent. They get one when the caller adds the grid to the
    // dialog's layout; a grid that was never added would leave them unowned and out of reach of
    // the `findChildren()` call in `render()`.
    auto *caption = new QLabel;
    caption->setText(vlLabelOn(caption, label));
    grid->addWidget(caption, row, column);
    auto *edit = new QLineEdit;
    edit->setObjectName(u"receipt-"_s + key);
    edit->setMinimumHeight(40);
    edit->setMinimumWidth(120);
    // A length of 0 means that no limit is set here and Qt's default stays.
    if (length > 0)
        edit->setMaxLength(length);
    edit->setText(_state->text(key));
    // `textEdited` fires for typing but not for `setText()`, so the texts written by `render()` do
    // not come back here as user input.
    connect(edit, &QLineEdit::textEdited, this, [this, key](const QString &text) { _state->setText(key, text); });
    if (key.startsWith(u"Data_"_s)) {
        auto *line = new QHBoxLayout;
        line->addWidget(edit, 1);
        auto *pick = new QToolButton;
        pick->setObjectName(u"receipt-"_s + key + u"-pick"_s);
        pick->setIcon(vlLineIcon(u"calendar"_s, QColor(0x0F, 0x76, 0x6E)));
        pick->setToolTip(vlTr(u"Escolher {p0}"_s, {.languageCode = std::nullopt, .values = {{u"p0"_s, vlTr(label)}}}));
        line->addWidget(pick);
        grid->addLayout(line, row + 1, column);
        connect(pick, &QToolButton::clicked, this, [this, key] {
            // The coroutine takes its values as parameters because those are copied into its
            // frame; captures would belong to the lambda object, which is gone once the first wait
            // returns control. The guarded pointer turns null if the dialog is deleted while the
            // picker is open.
            DocumentsWidgets::start([](QPointer<DebtReceiptDialog> self, QString k) -> QCoro::Task<> {
                const auto picked = co_await vlPickDate(self, self->_state->text(k));
                // Stops when the dialog is gone, when no date was picked, or when a request
                // started meanwhile and the input is locked.
                if (!self || !picked || self->_state->busy())
                    co_return;
                self->_state->setText(k, picked->toString(u"yyyy-MM-dd"_s));
                // A typed text is already visible in the input, but a picked date is only in the
                // state until it is drawn.
                self->render();
            }(this, key));
        });
        _fields.insert(key + u"-pick"_s, nullptr);
    } else {
        grid->addWidget(edit, row + 1, column);
    }
    _fields.insert(key, edit);
    return edit;
}

// Lays the box out like `field()` and registers it under `kind`. It stays empty here: `render()`
// fills it from the state's list of the same name.
QComboBox *DebtReceiptDialog::lookupBox(const QString &kind, const QString &label, QGridLayout *grid, int row,
                                        int column)
{
    auto *caption = new QLabel;
    caption->setText(vlLabelOn(caption, label));
    grid->addWidget(caption, row, column);
    auto *box = new QComboBox;
    box->setObjectName(u"receipt-"_s + kind);
    box->setMinimumHeight(40);
    grid->addWidget(box, row + 1, column);
    // `activated` reports only choices made by the user. The last branch takes whatever kind is
    // left, so a new kind of drop-down needs its own branch or its code would be stored as the
    // account.
    connect(box, &QComboBox::activated, this, [this, kind, box](int index) {
        const QString code = box->itemData(index).toString();
        if (kind == u"Type"_s)
            _state->setDocumentType(code);
        else if (kind == u"Series"_s)
            _state->setSeries(code);
        else if (kind == u"Payment"_s)
            _state->setPaymentType(code);
        else
            _state->setAccount(code);
        // Goes through the scheduler because `render()` clears and refills the very box whose
        // signal is being handled.
        scheduleRender();
    });
    _lookups.insert(kind, box);
    return box;
}

void DebtReceiptDialog::scheduleRender()
{
    DocumentsWidgets::renderSoon(this, _renderQueued, [this] { render(); });
}

// Brings all widgets in line with the state and can be called at any time, as it keeps nothing of
// its own between calls.
void DebtReceiptDialog::render()
{
    const bool busy = _state->busy();
    const QMap<QString, QString> chosen{{u"Type"_s, _state->documentType()},
                                        {u"Series"_s, _state->series()},
                                        {u"Payment"_s, _state->paymentType()},
                                        {u"Account"_s, _state->account()}};
    for (auto it = _lookups.cbegin(); it != _lookups.cend(); ++it) {
        QComboBox *box = it.value();
        // Clearing and refilling changes the current index several times; the blocker keeps those
        // steps from being signalled as choices.
        const QSignalBlocker block(box);
        box->clear();
        for (const VelmoraRow &row : _state->lookup(it.key())) {
            // The server's description, one line as wide as a choice is shown.
            const QString text = row.value(u"Descricao");
            // An entry without a description stays selectable, since its code is still attached.
            if (text.isEmpty())
                box->addItem(vlTr(u"Sem descrição"_s), row.value(u"Codigo"));
            else
                VlOutsideChoices::add(box, text, row.value(u"Codigo"), choiceWidth);
        }
        box->setPlaceholderText(_lookupHints.value(it.key()));
        const QString code = chosen.value(it.key());
        // An empty code goes straight to -1, because `findData()` could otherwise match an entry
        // whose own code is empty. A code that is not in the list also yields -1, and the box then
        // shows its placeholder.
        box->setCurrentIndex(code.isEmpty() ? -1 : box->findData(code));
        box->setEnabled(!busy);
    }
    for (auto it = _fields.cbegin(); it != _fields.cend(); ++it) {
        // Date fields add a second "-pick" entry that holds null; without this test it would be
        // dereferenced.
        if (!it.value())
            continue;
        // Writing an equal text again would still send the cursor to the end while the user types
        // in the middle.
        if (it.value()->text() != _state->text(it.key()))
            it.value()->setText(_state->text(it.key()));
        it.value()->setEnabled(!busy);
    }
    for (auto *pick : findChildren<QToolButton *>())
        pick->setEnabled(!busy);
    // An account reads as its list shows it ("Banco BCP"), not as its code.
    const auto accountText = [this](const QString &code) {
        // A code that is not in the list, or whose description is empty, falls through and is
        // shown as it is.
        for (const VelmoraRow &account : _state->lookup(u"Account"_s))
            if (account.value(u"Codigo") == code && !account.value(u"Descricao").isEmpty())
                return account.value(u"Descricao");
        return code;
    };
    const VelmoraRows &payments = _state->paymentRows();
    _payments->setRowCount(int(payments.size()));
    for (int r = 0; r < payments.size(); ++r) {
        const VelmoraRow &row = payments.at(r);
        QString amount;
        try {
            // A missing amount counts as "0". One that cannot be converted is shown as received,
            // so that a single bad row does not stop the drawing.
            amount = vlFormatCents(debtCents(row.value(u"Valor", u"0"_s)));
        } catch (const std::exception &) {
            amount = row.value(u"Valor");
        }
        const QStringList cells{amount,
                                dashIfBlank(row.value(u"Descricao")),
                                dashIfBlank(row.value(u"Banco")),
                                dashIfBlank(accountText(row.value(u"Conta"))),
                                dashIfBlank(row.value(u"Numero")),
                                dashIfBlank(row.value(u"Numero_Deposito"))};
        for (int c = 0; c < cells.size(); ++c) {
            // The table takes ownership of each item, and `setItem()` deletes the one it replaces,
            // so redrawing does not pile up items.
            auto *item = new QTableWidgetItem(vlOutsideLine(cells.at(c), VlOutsideText::cellCharacters));
            if (c == 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            _payments->setItem(r, c, item);
        }
    }
    _cancel->setEnabled(!busy);
    _add->setEnabled(_state->canAdd());
    _finish->setVisible(_state->showsFinish());
    _finish->setEnabled(_state->canFinish());
    _progress->setVisible(busy);
    const auto message = _state->message();
    _message->setVisible(message.has_value());
    if (message)
        _message->setText(VelmoraErrorText::localize(*message));
}

// The state belongs to the caller and is held through a guarded pointer, so `save()` can notice
// that it has gone. The row is the dialog's own copy.
DebtClassDialog::DebtClassDialog(DebtReceiptViewState *state, VelmoraRow row, const QString &start, QWidget *parent)
    : QDialog(parent), _state(state), _row(std::move(row))
{
    setObjectName(u"debt-class-dialog"_s);
    setModal(true);
    setWindowTitle(vlTr(u"Alterar classe"_s));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(vlTr(u"Alterar classe"_s), this);
    title->setStyleSheet(u"font-size: 16px; font-weight: 700;"_s);
    layout->addWidget(title);
    layout->addWidget(new QLabel(vlTr(u"Classe"_s), this));
    _class = new QComboBox(this);
    _class->setObjectName(u"debt-class-box"_s);
    _class->setMinimumHeight(40);
    // The label is translated and the letter is what gets saved. The pairs agree with the dots
    // drawn in the grid: A green, B blue, C red, D black.
    for (const auto &[label, value] : QList<QPair<QString, QString>>{
             {u"Verde"_s, u"A"_s}, {u"Preto"_s, u"D"_s}, {u"Vermelho"_s, u"C"_s}, {u"Azul"_s, u"B"_s}})
        _class->addItem(vlTr(label), value);
    // Searches the attached letters and not the labels, so it works in any interface language.
    _class->setCurrentIndex(_class->findData(start));
    layout->addWidget(_class);
    _error = new QLabel(this);
    _error->setTextFormat(Qt::PlainText);
    _error->setWordWrap(true);
    _error->setStyleSheet(u"color: #B91C1C;"_s);
    _error->hide();
    layout->addWidget(_error);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    _cancel = new QPushButton(vlTr(u"Cancelar"_s), this);
    _save = new QPushButton(vlTr(u"Gravar"_s), this);
    buttons->addWidget(_cancel);
    buttons->addWidget(_save);
    layout->addLayout(buttons);
    connect(_cancel, &QPushButton::clicked, this, &DebtClassDialog::reject);
    connect(_save, &QPushButton::clicked, this, [this] { DocumentsWidgets::start(save()); });
}

void DebtClassDialog::reject()
{
    if (!_saving)
        QDialog::reject();
}

// Locks the dialog, sends the chosen letter and closes as Accepted on success. On failure it shows
// the error and unlocks, so the user can try again or cancel.
QCoro::Task<> DebtClassDialog::save()
{
    if (_saving || !_state)
        co_return;
    // The dialog may be deleted during the wait, so each use of a member after it depends on this
    // pointer still being set.
    QPointer<DebtClassDialog> self(this);
    // Set before the wait: from here a second call returns at once and `reject()` does nothing.
    _saving = true;
    for (QWidget *w : QList<QWidget *>{_class, _cancel, _save})
        w->setEnabled(false);
    const QString chosen = _class->currentData().toString();
    try {
        co_await _state->saveClass(_row, chosen);
        if (self)
            accept();
        co_return;
    } catch (...) {
        if (!self)
            co_return;
        _error->setText(VelmoraErrorText::forDisplay(std::current_exception()));
        _error->show();
    }
    // Reached only after a failure. On success the controls stay locked while the dialog closes.
    _saving = false;
    for (QWidget *w : QList<QWidget *>{_class, _cancel, _save})
        w->setEnabled(true);
}
