/*
 * Lets the user pick a colour by tapping a swatch or typing its code, and returns the text through
 * a coroutine. The swatches and the keyboard both write to one line edit, so the answer comes from
 * that field alone. Saving validates the field, stores its text and accepts the dialog; the
 * coroutine waits for the finished signal and reads the stored text only after acceptance.
 */
#include "foundation/colours/ui/kanban_color_palette_dialog.h"

#include "foundation/colours/ui/kanban_color_swatches.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"

#include <QCoroSignal>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

bool vlIsHexColorText(const QString &text)
{
    static const QRegularExpression hex(u"^#[0-9a-fA-F]{6}$"_s);
    return hex.match(text).hasMatch();
}

KanbanColorPaletteDialog::KanbanColorPaletteDialog(const QString &initial, const QString &title, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"kanban-palette-dialog"_s);
    setWindowTitle(title);
    setFixedWidth(320);
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(title, this);
    heading->setTextFormat(Qt::PlainText); // the title names a board's column
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    heading->setFont(headingFont);
    layout->addWidget(heading);
    // The callback uses _hex, which is created further down. That works because it runs on a
    // click, after the constructor has finished.
    layout->addWidget(new KanbanColorSwatches([this](const QString &hex) { _hex->setText(hex); }, this));
    layout->addSpacing(16);
    auto *label = new QLabel(vlTr(u"Cor (#RRGGBB)"_s), this);
    layout->addWidget(label);
    _hex = new QLineEdit(initial, this);
    _hex->setObjectName(u"kanban-palette-hex"_s);
    label->setBuddy(_hex);
    layout->addWidget(_hex);
    _error = new QLabel(this);
    _error->setObjectName(u"kanban-palette-hex-error"_s);
    _error->setStyleSheet(u"color: #B3261E;"_s);
    _error->setWordWrap(true);
    _error->hide();
    layout->addWidget(_error);

    auto *buttons = new QDialogButtonBox(this);
    auto *cancel = buttons->addButton(vlTr(u"Cancelar"_s), QDialogButtonBox::RejectRole);
    cancel->setObjectName(u"kanban-palette-cancel"_s);
    auto *saveButton = buttons->addButton(vlTr(u"Gravar"_s), QDialogButtonBox::AcceptRole);
    saveButton->setObjectName(u"kanban-palette-save"_s);
    saveButton->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(saveButton, &QPushButton::clicked, this, &KanbanColorPaletteDialog::save);
    layout->addWidget(buttons);
}

bool KanbanColorPaletteDialog::validate()
{
    const bool valid = vlIsHexColorText(_hex->text());
    _error->setText(valid ? QString() : VelmoraErrorText::localize(u"Indique uma cor válida."_s, u"INVALID_REQUEST"_s));
    // A hidden label takes no room in the layout, so the message row exists only while the text is
    // invalid.
    _error->setVisible(!valid);
    return valid;
}

void KanbanColorPaletteDialog::save()
{
    if (!validate())
        return;
    // Upper case gives each colour one spelling: "#ff00aa" is answered as "#FF00AA". Store it
    // before accept(), which emits the finished signal the coroutine waits for.
    _answer = _hex->text().toUpper();
    accept();
}

// Both texts are taken by value so that the coroutine frame owns them for as long as it is
// suspended.
QCoro::Task<std::optional<QString>> showKanbanColorPalette(QWidget *context, QString initial, QString title)
{
    QPointer<KanbanColorPaletteDialog> dialog = new KanbanColorPaletteDialog(initial, title, context);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    // A dialog with a parent is destroyed along with it, even during the wait. The QPointer is
    // then null and there is no answer to read.
    if (!dialog)
        co_return std::nullopt;
    std::optional<QString> answer;
    if (result == QDialog::Accepted)
        answer = dialog->colorText();
    // Deferred deletion matters here, because the coroutine may be resumed from inside the
    // dialog's own signal.
    dialog->deleteLater();
    co_return answer;
}
