/*
 * Builds the settings form from one user row and keeps the edited values until they are saved.
 * Level, language and colour live in members that the lists' callbacks update, while e-mail and
 * picture link are read from their fields on saving. applyEnabled decides which callbacks are
 * installed, from the busy state and the user's rights, so it must run again whenever the busy
 * state changes. Saving goes through submit, which checks the picture link first and then passes
 * the collected values to the callback given at construction.
 */
#include "workspace/ui/user_config_form.h"

#include "entities/ui/vl_value_list.h"
#include "foundation/colours/kanban_colors.h"
#include "foundation/colours/ui/kanban_color_swatches.h"
#include "foundation/colours/ui/vl_user_image.h"
#include "foundation/formats/vl_outside_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/ui/vl_line_icons.h"
#include "workspace/user_config_values.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    // The server's words among the program's: a short block of outside text.
    auto *label = new QLabel(vlOutsideBlock(text, 1024, 8, VlOutsideText::boxRun), parent);
    // Keeps markup in a server value from being interpreted: it appears as the characters it
    // consists of.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

// The arguments are moved into the members, so the body must read _row, _languages, _t and _save;
// the parameters without the underscore no longer hold their values.
UserConfigForm::UserConfigForm(VelmoraRow row, VelmoraRows languages, Translate t, Save save, QWidget *parent)
    : QWidget(parent), _row(std::move(row)), _languages(std::move(languages)), _t(std::move(t)), _save(std::move(save))
{
    setObjectName(u"user-config-form"_s);
    setMaximumWidth(650);
    const auto label = [this](const QString &text) { return vlTr(_t(text)); };
    // These members are what submit saves. They start from the row, so a list the user never
    // touches, or may not change, still contributes its starting value.
    _level = UserConfigValues::startLevel(_row);
    _language = _row.value(u"Codigo_Lingua"_s);
    _color = UserConfigValues::startColor(_row);
    _previewImage = _row.value(u"Imagem"_s).trimmed();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    auto *user = plainLabel(_row.value(u"Utilizador"_s), this);
    user->setObjectName(u"user-config-user"_s);
    QFont big = user->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    user->setFont(big);
    layout->addWidget(user);

    QList<VlValueListItem> levels;
    for (const QString &level : UserConfigValues::levelItems(_row))
        levels.append({level, level});
    _levelList = new VlValueList(label(vlTrNoop(u"Nível de permissão"_s)), UserConfigValues::shownLevel(_row, _level),
                                 levels, {}, this);
    _levelList->setObjectName(u"user-config-level"_s);
    _levelList->setSearchable(false);
    layout->addWidget(_levelList);
    if (UserConfigValues::isSupportUser(_row)) {
        auto *fixed = plainLabel(_t(vlTrNoop(u"Este utilizador tem sempre o nível 0."_s)), this);
        fixed->setObjectName(u"user-config-level-help"_s);
        fixed->setStyleSheet(u"color: #6B7280; font-size: 11px;"_s);
        layout->addWidget(fixed);
    }

    // The code is the item's value and the text is only for display: a language named "Português"
    // with Codigo "PT" reads "Português (PT)", while its Codigo_Lingua is what reaches _language.
    QList<VlValueListItem> languageItems;
    for (const VelmoraRow &language : std::as_const(_languages))
        languageItems.append({language.value(u"Codigo_Lingua"_s),
                              language.value(u"Lingua"_s) + u" ("_s + language.value(u"Codigo"_s) + u")"_s});
    _languageList = new VlValueList(label(vlTrNoop(u"Língua"_s)), _language, languageItems, {}, this);
    _languageList->setObjectName(u"user-config-language"_s);
    _languageList->setSearchable(false);
    layout->addWidget(_languageList);

    // Starts with no items and no selection; renderColour fills it at the end of the constructor,
    // once the swatch exists too.
    _colorList = new VlValueList(label(vlTrNoop(u"Cor"_s)), std::nullopt, {}, {}, this);
    _colorList->setObjectName(u"user-config-color"_s);
    _colorList->setSearchable(false);
    _colorList->setItemLeading([](const QString &value) { return QIcon(kanbanSwatchPixmap(kanbanColorValue(value))); });
    // The current colour's swatch leads the field.
    auto *colorRow = new QHBoxLayout;
    _swatch = new QLabel(this);
    _swatch->setObjectName(u"user-config-swatch"_s);
    colorRow->addWidget(_swatch);
    colorRow->addWidget(_colorList, 1);
    layout->addLayout(colorRow);

    layout->addWidget(plainLabel(label(vlTrNoop(u"Email alternativo"_s)), this));
    _email = new QLineEdit(_row.value(u"E_Mail"_s), this);
    _email->setObjectName(u"user-config-email"_s);
    _email->setMaxLength(100);
    _email->setMinimumHeight(44);
    _email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    layout->addWidget(_email);

    layout->addWidget(plainLabel(label(vlTrNoop(u"Link da imagem"_s)), this));
    auto *imageRow = new QHBoxLayout;
    _image = new QLineEdit(_row.value(u"Imagem"_s), this);
    _image->setObjectName(u"user-config-image"_s);
    _image->setMaxLength(400);
    _image->setMinimumHeight(44);
    _image->setPlaceholderText(u"https://…"_s);
    _image->addAction(vlLineIcon(u"link"_s), QLineEdit::LeadingPosition);
    _image->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    imageRow->addWidget(_image, 1);
    _clearImage = new QPushButton(this);
    _clearImage->setObjectName(u"user-config-image-clear"_s);
    _clearImage->setIcon(vlLineIcon(u"close"_s));
    _clearImage->setToolTip(_t(vlTrNoop(u"Retirar imagem"_s)));
    _clearImage->setAccessibleName(_t(vlTrNoop(u"Retirar imagem"_s)));
    _clearImage->setMinimumSize(44, 44);
    imageRow->addWidget(_clearImage);
    layout->addLayout(imageRow);
    auto *help = plainLabel(_t(vlTrNoop(u"Link direto para a sua fotografia. Vazio: sem imagem."_s)), this);
    help->setStyleSheet(u"color: #6B7280; font-size: 11px;"_s);
    // Caps the help text at two lines plus 4 pixels: a line spacing of 14 gives 32.
    help->setMaximumHeight(help->fontMetrics().lineSpacing() * 2 + 4);
    layout->addWidget(help);
    _imageError = plainLabel(QString(), this);
    _imageError->setObjectName(u"user-config-image-error"_s);
    _imageError->setStyleSheet(u"color: #B91C1C; font-size: 11px;"_s);
    _imageError->hide();
    layout->addWidget(_imageError);

    auto *previewRow = new QHBoxLayout;
    _preview = new VlUserImage(_previewImage, 80, _t(vlTrNoop(u"Imagem do utilizador"_s)), this);
    _preview->setObjectName(u"user-config-preview"_s);
    previewRow->addWidget(_preview);
    previewRow->addWidget(plainLabel(_t(vlTrNoop(u"Imagem do utilizador"_s)), this), 1);
    layout->addLayout(previewRow);

    _saveButton = new QPushButton(_t(vlTrNoop(u"Gravar"_s)), this);
    _saveButton->setObjectName(u"user-config-save"_s);
    _saveButton->setMinimumHeight(48);
    layout->addWidget(_saveButton);
    auto *note =
        plainLabel(_t(vlTrNoop(u"A mudança de língua e de permissões fica disponível ao voltar a entrar."_s)), this);
    note->setStyleSheet(u"color: #4B5563;"_s);
    layout->addWidget(note);
    layout->addStretch(1);

    _previewTimer = new QTimer(this);
    // Single shot, and started again on each text change, so the preview waits until the typing
    // pauses and does not load a picture for every half-typed link.
    _previewTimer->setSingleShot(true);
    connect(_previewTimer, &QTimer::timeout, this, [this] {
        _previewImage = _image->text().trimmed();
        _preview->setSource(_previewImage);
    });
    // textChanged also fires for changes made by code, such as the clear button, so the preview
    // follows those as well. The link is checked here only once the user has typed in the field.
    connect(_image, &QLineEdit::textChanged, this, [this] {
        _previewTimer->start(VlTimings::current().userPicturePreview);
        if (_imageTouched)
            checkImage();
    });
    // textEdited fires only for the user's own edits, which makes it the right place to mark the
    // field as touched. Clearing an untouched field through the button therefore refreshes the
    // preview without running the check.
    connect(_image, &QLineEdit::textEdited, this, [this] {
        _imageTouched = true;
        checkImage();
    });
    connect(_clearImage, &QPushButton::clicked, this, [this] { _image->clear(); });
    connect(_saveButton, &QPushButton::clicked, this, &UserConfigForm::submit);

    renderColour();
    // The lists were created without callbacks, so until this call a choice in them would not
    // reach the form's values.
    applyEnabled();
}

UserConfigForm::~UserConfigForm()
{
    // A pending preview would read the picture field and the preview widget, so it is dropped
    // before they are destroyed.
    _previewTimer->stop();
}

void UserConfigForm::setBusy(bool busy)
{
    _busy = busy;
    applyEnabled();
}

void UserConfigForm::applyEnabled()
{
    // A list is locked by giving it an empty callback. Level needs an administrator who is not the
    // support user, language needs an administrator, and colour is open to everyone. So a support
    // user who may administer can change the language but not the level, and a user without that
    // right can change only the colour, e-mail and picture. While busy, all of them are locked.
    const bool admin = UserConfigValues::canAdminister(_row);
    const bool support = UserConfigValues::isSupportUser(_row);
    if (!_busy && admin && !support)
        _levelList->setOnChanged([this](const QString &value) { _level = value; });
    else
        _levelList->setOnChanged({});
    if (!_busy && admin)
        _languageList->setOnChanged([this](const QString &value) { _language = value; });
    else
        _languageList->setOnChanged({});
    if (!_busy)
        _colorList->setOnChanged([this](const QString &value) {
            // chooseColour gets the current colour as well as the chosen value, and its result is
            // what is stored. renderColour then rebuilds this same list from inside the list's own
            // callback.
            _color = UserConfigValues::chooseColour(_color, value);
            renderColour();
        });
    else
        _colorList->setOnChanged({});
    _email->setEnabled(!_busy);
    _image->setEnabled(!_busy);
    _clearImage->setEnabled(!_busy);
    _saveButton->setEnabled(!_busy);
}

void UserConfigForm::renderColour()
{
    // List, selection and swatch are all derived from _color, so any change to that member must be
    // followed by this call or the three fall out of step.
    const UserConfigValues::ColourList list = UserConfigValues::colourList(_color);
    QList<VlValueListItem> items;
    for (const auto &item : list.items)
        items.append({item.value, item.text});
    _colorList->rebuild(list.selected, items);
    _swatch->setPixmap(kanbanSwatchPixmap(kanbanColorValue(_color)));
}

void UserConfigForm::checkImage()
{
    // The stored link is passed along with the typed one, so the verdict can depend on what the
    // row already held. No error leaves the label empty, and submit relies on that.
    const auto error = UserConfigValues::imageError(_image->text(), _row.value(u"Imagem"_s));
    _imageError->setText(error ? _t(*error) : QString());
    _imageError->setVisible(error.has_value());
}

QString UserConfigForm::imageErrorText() const
{
    return _imageError->text();
}

void UserConfigForm::submit()
{
    // The method is public and can be called without the button, so disabling the button alone
    // would not prevent a second save.
    if (_busy)
        return;
    checkImage();
    // The label's text is the result of the check. Its visibility would not do, since a label
    // inside a hidden form counts as not visible even when it holds an error.
    if (!_imageError->text().isEmpty())
        return;
    // The form does not mark itself busy here; the owner does so with setBusy if the save takes
    // time.
    _save(UserConfigValues::saveValues(_row, _level, _language, _color, _email->text(), _image->text()));
}
