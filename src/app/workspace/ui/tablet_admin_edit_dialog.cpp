/*
 * Turns a short form's list of fields into labelled inputs and reads them back as one set of
 * values. The constructor makes a multi-line box for Observacoes and Texto_E_Mail and a one-line
 * input for the other fields, and files each under its field name in _texts or _lines. answer()
 * walks the form's fields again and looks them up in those two lists, so it still works once the
 * dialog has closed, as long as the object exists.
 */
#include "workspace/ui/tablet_admin_edit_dialog.h"

#include "foundation/localisation/vl_translations.h"
#include "foundation/ui/vl_outside_field.h"
#include "workspace/document_series_form.h"
#include "workspace/ui/form_dialog_frame.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The series fields are labelled as in the full series form.
QString labelOf(const QString &field)
{
    // The series form's own label wins; a name that matches nothing below is shown as it stands.
    for (const auto &series : DocumentSeriesForm::textFields())
        if (series.name == field)
            return series.label;
    if (field == "Observacoes"_L1)
        return vlTrNoop(u"Observações"_s);
    if (field == "Texto_E_Mail"_L1)
        return vlTrNoop(u"Texto do email"_s);
    return field;
}

bool numeric(const QString &field)
{
    // Matches by part of the name: Proximo_Numero would count through "Numero", while Inicio_Serie
    // has to be listed in full.
    return field.contains(u"Numero"_s) || field == "Inicio_Serie"_L1 || field == "Fim_Serie"_L1 || field == "Ordem"_L1;
}

// A plain text box keeps to a length as a line edit does.
void limitLength(QPlainTextEdit *edit, int max)
{
    // Cutting the text fires textChanged again, and that second pass ends at the length test. With
    // max 2000, a paste that makes 2005 characters keeps the first 2000; setPlainText puts the
    // cursor at the start, hence the move to the end.
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, max] {
        const QString text = edit->toPlainText();
        if (text.size() <= max)
            return;
        edit->setPlainText(text.left(max));
        edit->moveCursor(QTextCursor::End);
    });
}

} // namespace

TabletAdminEditDialog::TabletAdminEditDialog(const TabletAdminShortForm &form, const QString &title,
                                             std::function<QString(const QString &)> t, QWidget *parent)
    : QDialog(parent), _form(form)
{
    setObjectName(u"tablet-admin-edit-dialog"_s);
    setModal(true);
    setMinimumWidth(520);
    QVBoxLayout *layout = vlFormDialogFrame(this, title);
    QWidget *content = layout->parentWidget();
    for (const auto &[field, start] : form.fields) {
        auto *label = new QLabel(vlTr(t(labelOf(field))), content);
        label->setTextFormat(Qt::PlainText);
        layout->addWidget(label);
        if (field == "Observacoes"_L1 || field == "Texto_E_Mail"_L1) {
            auto *text = new QPlainTextEdit(content);
            text->setObjectName(u"tablet-admin-edit-"_s + field);
            text->setFixedHeight(text->fontMetrics().lineSpacing() * 3 + 16);
            // The server's text as a field holds it: cut with "…" and read-only when too long.
            vlSetOutsideText(text, start);
            // Connected after the start text is in, so the limit acts on later changes.
            limitLength(text, 2000);
            layout->addWidget(text);
            _texts.append({field, text});
            continue;
        }
        auto *line = new QLineEdit(content);
        line->setObjectName(u"tablet-admin-edit-"_s + field);
        line->setMinimumHeight(44);
        // The limit precedes the text because QLineEdit cuts what it already holds when a shorter
        // limit is set. Serie takes 10 characters, the other one-line fields 20.
        line->setMaxLength(field == "Serie"_L1 ? 10 : 20);
        // The hint asks for an on-screen keyboard with digits; it does not keep letters out.
        if (numeric(field))
            line->setInputMethodHints(Qt::ImhDigitsOnly);
        // A series' code is chosen once, when it is created.
        line->setReadOnly(field == "Serie"_L1 && !form.create);
        // A value longer than the field takes shows cut with "…", read-only, and is saved whole.
        vlSetOutsideText(line, start);
        layout->addWidget(line);
        _lines.append({field, line});
    }
    _active = new QCheckBox(t(vlTrNoop(u"Ativo"_s)), content);
    _active->setObjectName(u"tablet-admin-edit-active"_s);
    _active->setChecked(form.active);
    _active->setMinimumHeight(44);
    layout->addWidget(_active);
    if (form.isSeries) {
        auto *note = new QLabel(
            t(vlTrNoop(u"A gravação pode comunicar a série à AT automaticamente, conforme a configuração fiscal."_s)),
            content);
        note->setWordWrap(true);
        note->setStyleSheet(u"color: #4B5563;"_s);
        layout->addWidget(note);
    }
    layout->addStretch(1);

    auto *buttons = new QDialogButtonBox(this);
    auto *cancel = buttons->addButton(t(vlTrNoop(u"Cancelar"_s)), QDialogButtonBox::RejectRole);
    cancel->setObjectName(u"tablet-admin-edit-cancel"_s);
    auto *save = buttons->addButton(t(vlTrNoop(u"Gravar"_s)), QDialogButtonBox::AcceptRole);
    save->setObjectName(u"tablet-admin-edit-save"_s);
    cancel->setMinimumHeight(44);
    save->setMinimumHeight(44);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &QDialog::accept);
    // The buttons go in the dialog's own layout, after the inputs. The cast is unchecked, so the
    // frame has to give the dialog a QVBoxLayout.
    static_cast<QVBoxLayout *>(this->layout())->addWidget(buttons);
}

VelmoraFields TabletAdminEditDialog::answer() const
{
    VelmoraFields values;
    for (const auto &[field, start] : _form.fields) {
        Q_UNUSED(start)
        for (const auto &[name, line] : _lines)
            if (name == field)
                values.insert(field, vlOutsideFieldText(line));
        for (const auto &[name, text] : _texts)
            if (name == field)
                values.insert(field, vlOutsideFieldText(text));
    }
    values.insert(u"Activo"_s, _active->isChecked() ? u"1"_s : u"0"_s);
    return values;
}

// Searches the one-line inputs, so Observacoes, Texto_E_Mail and unknown names give nullptr.
QLineEdit *TabletAdminEditDialog::lineEdit(const QString &field) const
{
    for (const auto &[name, line] : _lines)
        if (name == field)
            return line;
    return nullptr;
}
