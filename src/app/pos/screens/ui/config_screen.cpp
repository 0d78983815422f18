/*
 * Draws the settings page from a ConfigScreenState, which holds the values and does the work. The
 * constructor builds a loading, a locked and a form page in one stack, gives the state its PIN
 * dialogs and its leave question, and then queues the first load. After that, clicks start actions
 * on the state, the state emits changed, and render copies the state into the widgets. Since
 * render also runs while the user is editing, the helpers block signals and leave unchanged fields
 * alone, so a redraw is not taken for input.
 */
#include "pos/screens/ui/config_screen.h"

#include "foundation/localisation/pos_locale_catalog.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_detached_task.h"
#include "foundation/ui/vl_busy_ring.h"
#include "foundation/ui/vl_snack_bar.h"
#include "pos/core/ui/configuration_pin_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScroller>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The most the form's column may grow to on a wide screen; on a narrower one it shrinks with the
// page.
constexpr int formWidth = 840;
constexpr int lockedWidth = 380;
const QString accent = u"#2563EB"_s;

// Items of a drop-down as (value, label); refilled only when they change, so an open list or
// a current choice is not disturbed by a redraw that changes nothing.
using Items = QList<std::pair<QString, QString>>;

// The signature is the caller's record of the items last put in and must belong to this one combo
// box. It starts empty, which matches an empty list, so nothing is done for a new box without
// items.
void fillCombo(QComboBox *combo, QString &signature, const Items &items, const QString &current)
{
    QString now;
    // The two control characters mark the end of a value and of an item. Without them the pairs
    // ("1", "2A") and ("12", "A") would both read "12A", and a real change could be missed.
    for (const auto &[value, label] : items)
        now += value + u'\x1f' + label + u'\x1e';
    // Clearing, filling and selecting would each emit index changes that look like a choice by the
    // user.
    const QSignalBlocker blocker(combo);
    if (now != signature) {
        signature = now;
        combo->clear();
        for (const auto &[value, label] : items)
            combo->addItem(label, value);
    }
    // A current value that is not among the items gives index -1, which shows the box with nothing
    // selected.
    combo->setCurrentIndex(combo->findData(current));
}

void setTextKeepingCursor(QLineEdit *field, const QString &text)
{
    // Setting a text moves the cursor to the end, so an equal text is left alone. While the user
    // types, the state normally holds the same text already and the redraw does not touch the
    // field.
    if (field->text() == text)
        return;
    const QSignalBlocker blocker(field);
    field->setText(text);
}

void checkButton(QButtonGroup *group, int id)
{
    // An id without a button is ignored and the present choice stays. The signals of the group are
    // blocked, not those of the button itself.
    if (QAbstractButton *button = group->button(id)) {
        const QSignalBlocker blocker(group);
        button->setChecked(true);
    }
}

void setGroupEnabled(QButtonGroup *group, bool enabled)
{
    for (QAbstractButton *button : group->buttons())
        button->setEnabled(enabled);
}

// A padlock drawn in the accent colour, so the locked view needs no picture file.
QPixmap lockPicture(int size)
{
    // Drawn at double density to stay sharp on fine displays: size 72 gives a pixmap of 144 x 144
    // pixels that is shown as 72 x 72. The drawing below still uses coordinates from 0 to 72.
    const qreal ratio = 2;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour(accent);
    p.setPen(QPen(colour, size * 0.09, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    const QRectF shackle(size * 0.3, size * 0.12, size * 0.4, size * 0.45);
    QPainterPath arc;
    arc.moveTo(shackle.left(), size * 0.45);
    // Sweeps from the left edge over the top to the right edge; arcTo also draws the left leg up
    // from the starting point. At size 72 the legs end at y 32.4 and the body begins at 30.24, so
    // the body, drawn afterwards, covers their ends.
    arc.arcTo(shackle, 180, -180);
    arc.lineTo(shackle.right(), size * 0.45);
    p.drawPath(arc);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(size * 0.18, size * 0.42, size * 0.64, size * 0.48), size * 0.08, size * 0.08);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(size * 0.5, size * 0.62), size * 0.06, size * 0.06);
    p.drawRect(QRectF(size * 0.48, size * 0.64, size * 0.04, size * 0.12));
    return pixmap;
}

// Drop-downs keep their values as text, so an enum is stored as its number: value 2 becomes "2".
// The items and the current value must both go through this function, or findData will not match
// them.
template <typename E> QString enumKey(E value)
{
    return QString::number(int(value));
}

} // namespace

ConfigScreen::ConfigScreen(QWidget *parent)
    : QWidget(parent), _state(new ConfigScreenState(this)), _snackBar(new VlSnackBar(this))
{
    setObjectName(u"config-screen"_s);
    // A plain child widget paints no background of its own; this makes it fill itself with the
    // window colour set below.
    setAutoFillBackground(true);
    QPalette light = palette();
    light.setColor(QPalette::Window, QColor(u"#F3F4F6"_s));
    setPalette(light);

    // The lambdas below are kept by the state and may be called when the page is already being
    // taken down. The weak pointer lets them answer false instead of using a deleted page.
    QPointer<ConfigScreen> self(this);
    // The texts are put together at the moment a dialog opens, so it speaks the language then in
    // use and not the one from construction.
    const auto texts = [self]() {
        ConfigurationPinTexts t;
        if (self) {
            const PosText strings = self->_state->_strings();
            t.config = [strings](const QString &key) { return strings.config(key); };
            t.serverError = strings.serverError();
        }
        return t;
    };
    _state->setPinDialogs(
        [self, texts]() -> QCoro::Task<bool> {
            if (!self)
                co_return false;
            // The dialog gets the address of this local service, so the service has to live as
            // long as the dialog. That is why the lambda waits for the answer itself: returning
            // the task directly would destroy the service while the dialog still needs it.
            ConfigurationPinService service;
            auto asking = ConfigurationPinDialog::verify(self, &service, texts());
            co_return co_await std::move(asking);
        },
        [self, texts]() -> QCoro::Task<bool> {
            if (!self)
                co_return false;
            ConfigurationPinService service;
            auto asking = ConfigurationPinDialog::create(self, &service, texts());
            co_return co_await std::move(asking);
        });

    _stack = new QStackedLayout(this);
    _loadingPage = new QWidget;
    _loadingPage->setObjectName(u"config-loading"_s);
    auto *loadingLayout = new QVBoxLayout(_loadingPage);
    loadingLayout->addWidget(new VlBusyRing, 0, Qt::AlignCenter);
    _stack->addWidget(_loadingPage);
    // All three pages must exist before the first render, because render fills the widgets of each
    // page, whichever is on show.
    buildLocked();
    buildForm();

    connect(_state, &ConfigScreenState::changed, this, &ConfigScreen::render);
    connect(_state, &ConfigScreenState::snackRequested, _snackBar, &VlSnackBar::showText);
    connect(_state, &ConfigScreenState::closeRequested, this, &ConfigScreen::closeRequested);
    // The state decides when the question is needed and the page asks it. If the page is gone the
    // answer is false, so leaving is not confirmed.
    _state->askLeaveUnsaved = [self]() -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        auto asking = self->askLeave();
        co_return co_await std::move(asking);
    };
    // The state has not emitted changed yet, so the first drawing is started by hand.
    render();
    // Reading starts once the page exists; the task runs on by itself.
    QMetaObject::invokeMethod(
        this, [this] { auto loading = _state->_loadConfig(); }, Qt::QueuedConnection);
}

ConfigScreen::~ConfigScreen() = default;

QString ConfigScreen::lastSnackBar() const
{
    return _snackBar->text();
}

bool ConfigScreen::hasUnsavedChanges() const
{
    return _state->hasUnsavedChanges();
}

bool ConfigScreen::saving() const
{
    return _state->saving();
}

QCoro::Task<bool> ConfigScreen::askLeave()
{
    // In the language the page speaks, which is the one being edited.
    return vlAskLeaveUnsaved(this, u"config"_s, _state->_languageCode);
}

void ConfigScreen::showEvent(QShowEvent *event)
{
    // A page of its own (the page stack, a workspace route) offers its own way back; under a
    // caller's title bar the bar does.
    QWidget *holder = parentWidget();
    // The page has its own back arrow when its parent is a stacked widget or uses a stacked
    // layout. With another parent, or none, the arrow stays hidden. This is worked out at each
    // show because the parent may be set or changed after construction.
    _ownPage = holder && (qobject_cast<QStackedWidget *>(holder) || qobject_cast<QStackedLayout *>(holder->layout()));
    // Applies the new value to the arrow before the page appears.
    render();
    QWidget::showEvent(event);
}

void ConfigScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The snack bar is not in the stacked layout, so it has to be placed again whenever the size
    // changes.
    _snackBar->place();
}

// Makes an empty, hidden label. A hidden widget takes no room in a layout, so the form closes up
// until render shows the label for an error key in the state.
QLabel *ConfigScreen::errorLabel(const QString &objectName)
{
    auto *label = new QLabel;
    label->setObjectName(objectName);
    label->setStyleSheet(u"color: #B91C1C;"_s);
    label->setTextFormat(Qt::PlainText);
    label->hide();
    return label;
}

QLabel *ConfigScreen::helpLabel()
{
    auto *label = new QLabel;
    label->setWordWrap(true);
    label->setStyleSheet(u"color: #6B7280;"_s);
    return label;
}

// ---------------------------------------------------------------- helpers and locked view

void ConfigScreen::buildLocked()
{
    // The widgets are made once and without texts. render supplies these, so a change of language
    // needs no rebuilding.
    _lockedPage = new QWidget;
    _lockedPage->setObjectName(u"config-locked"_s);
    auto *outer = new QVBoxLayout(_lockedPage);
    auto *column = new QWidget;
    column->setMaximumWidth(lockedWidth);
    auto *layout = new QVBoxLayout(column);
    layout->setSpacing(14);
    auto *icon = new QLabel;
    icon->setPixmap(lockPicture(72));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    _lockedTitle = new QLabel;
    _lockedTitle->setObjectName(u"config-locked-title"_s);
    _lockedTitle->setAlignment(Qt::AlignCenter);
    QFont big = _lockedTitle->font();
    // Scales the font in use instead of setting a fixed size: 10 points become 15.
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    _lockedTitle->setFont(big);
    layout->addWidget(_lockedTitle);
    _lockedHelp = helpLabel();
    _lockedHelp->setAlignment(Qt::AlignCenter);
    layout->addWidget(_lockedHelp);
    _unlock = new QPushButton;
    _unlock->setObjectName(u"config-unlock"_s);
    _unlock->setMinimumHeight(48);
    _unlock->setStyleSheet(
        u"QPushButton { background: %1; color: white; border-radius: 8px; font-weight: bold; }"_s.arg(accent));
    // The returned task is dropped at the end of the handler but runs on, since QCoro starts a
    // task at once and keeps it until it has finished. The result reaches the page through the
    // state's signals.
    connect(_unlock, &QPushButton::clicked, this, [this] { auto unlocking = _state->_unlockConfiguration(); });
    layout->addWidget(_unlock);
    _lockedBack = new QPushButton;
    _lockedBack->setObjectName(u"config-locked-back"_s);
    _lockedBack->setFlat(true);
    _lockedBack->setMinimumHeight(44);
    // Uses the same _leave as the arrow on the form, so both ways out follow one path through the
    // state.
    connect(_lockedBack, &QPushButton::clicked, this, [this] { vlDetach(_state->_leave()); });
    layout->addWidget(_lockedBack);
    // Equal stretches above and below keep the column in the middle of the page's height.
    outer->addStretch(1);
    outer->addWidget(column, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    _stack->addWidget(_lockedPage);
}

// ---------------------------------------------------------------- form

void ConfigScreen::buildForm()
{
    _formPage = new QWidget;
    _formPage->setObjectName(u"config-form"_s);
    auto *pageLayout = new QVBoxLayout(_formPage);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    // The canvas follows the width of the viewport, so the column adapts to the window and the
    // form scrolls when it is too tall.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the form be dragged with the left button held down, as a touch screen user expects.
    QScroller::grabGesture(scroll->viewport(), QScroller::LeftMouseButtonGesture);
    pageLayout->addWidget(scroll);

    auto *canvas = new QWidget;
    auto *canvasLayout = new QHBoxLayout(canvas);
    auto *column = new QWidget;
    column->setMaximumWidth(formWidth);
    auto *layout = new QVBoxLayout(column);
    layout->setSpacing(16);
    canvasLayout->addWidget(column, 1, Qt::AlignTop);
    scroll->setWidget(canvas);

    auto *header = new QHBoxLayout;
    _back = new QToolButton;
    _back->setObjectName(u"config-back"_s);
    _back->setArrowType(Qt::LeftArrow);
    _back->setMinimumSize(44, 44);
    connect(_back, &QToolButton::clicked, this, [this] { vlDetach(_state->_leave()); });
    header->addWidget(_back, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    _title = new QLabel;
    _title->setObjectName(u"config-title"_s);
    QFont big = _title->font();
    big.setPointSizeF(big.pointSizeF() * 1.7);
    big.setBold(true);
    _title->setFont(big);
    titles->addWidget(_title);
    _subtitle = helpLabel();
    titles->addWidget(_subtitle);
    header->addLayout(titles, 1);
    layout->addLayout(header);

    // The sections appear from top to bottom in the order of these calls. Each has to be built
    // here, as the render methods use its widgets without testing for null.
    layout->addWidget(buildServers());
    layout->addWidget(buildPrinter());
    layout->addWidget(buildVoice());
    layout->addWidget(buildTerminal());
    layout->addWidget(buildSecurity());
    layout->addWidget(buildUpdates());

    _save = new QPushButton;
    _save->setObjectName(u"config-save"_s);
    _save->setFixedHeight(48);
    // The two adjacent literals become one text before arg is applied, so %1 is filled in the
    // joined style sheet. The second rule gives the paler look while render keeps the button
    // disabled.
    _save->setStyleSheet(u"QPushButton { background: %1; color: white; border-radius: 8px; font-weight: bold; }"
                         "QPushButton:disabled { background: #93C5FD; }"_s.arg(accent));
    connect(_save, &QPushButton::clicked, this, [this] { auto saving = _state->_save(); });
    layout->addWidget(_save);
    // Takes up the height left over on a tall page, so the sections stay together at the top.
    layout->addStretch(1);
    _stack->addWidget(_formPage);
}

// ---------------------------------------------------------------- render

void ConfigScreen::render()
{
    // Copies the whole state into the widgets and can be called at any time after construction.
    // All pages are filled, not just the visible one, so a change of page needs no further step.
    const ConfigScreenState &s = *_state;
    const PosText text = s._strings();
    // The order of the tests is a rule: loading comes first, as it is not yet known whether the
    // settings are protected, and the lock comes before the form, so the form is not shown while a
    // PIN is still required.
    if (s._loading)
        _stack->setCurrentWidget(_loadingPage);
    else if (s.isLocked())
        _stack->setCurrentWidget(_lockedPage);
    else
        _stack->setCurrentWidget(_formPage);

    _lockedTitle->setText(text.config(u"settingsLocked"_s));
    _lockedHelp->setText(text.config(u"enterPinHelp"_s));
    _unlock->setText(text.config(u"unlockSettings"_s));
    _lockedBack->setText(u"← "_s + vlTr(u"Voltar"_s));
    _back->setVisible(_ownPage);
    _back->setToolTip(vlTr(u"Voltar"_s));

    _title->setText(text.config(u"title"_s));
    _subtitle->setText(text.config(u"subtitle"_s));
    renderServers(text);
    renderPrinter(text);
    renderVoice(text);
    renderRest(text);
    _save->setText(s._saving ? text.config(u"saving"_s) : text.config(u"saveEnter"_s));
    // A second click cannot start another save while one is running.
    _save->setEnabled(!s._saving);
}

void ConfigScreen::renderServers(const PosText &text)
{
    const ConfigScreenState &s = *_state;
    const QList<ApiConfiguration> list = s._updatedApiConfigurations();
    _apiTitle->setText(text.config(u"apiSection"_s));
    _savedApis->setText(text.config(u"savedApis"_s, {{u"count"_s, list.size()}}));
    // With one entry or none there is nothing to choose: a plain text replaces the drop-down, and
    // deleting is disabled so the last entry stays.
    const bool single = s._apiConfigurations.size() <= 1;
    _singleApi->setText(text.config(u"singleApi"_s));
    _singleApi->setVisible(single);
    _activeLabel->setText(text.config(u"activeApi"_s));
    _activeLabel->setVisible(!single);
    Items apis;
    // The name is trimmed for display: " Shop " with server "host" is listed as "Shop · host".
    for (const ApiConfiguration &entry : list)
        apis.append({entry.id(), entry.label().trimmed() + u" · "_s + entry.normalizedServer()});
    fillCombo(_activeApi, _activeApiItems, apis, s._activeApiId.value_or(QString()));
    // The object name follows the active entry: id "a1" gives "api-a1", and no active entry gives
    // "api-". Code that looks for the widget by name has to use the current id.
    _activeApi->setObjectName(u"api-"_s + s._activeApiId.value_or(QString()));
    _activeApi->setVisible(!single);
    _addApi->setText(u"+ "_s + text.config(u"addApi"_s));
    _deleteApi->setToolTip(text.config(u"deleteApi"_s));
    _deleteApi->setAccessibleName(_deleteApi->toolTip());
    _deleteApi->setEnabled(!single);

    _descriptionLabel->setText(text.config(u"apiName"_s));
    setTextKeepingCursor(_description, s._description);
    // The size of a QString counts UTF-16 units, so a character outside the basic plane, such as
    // an emoji, counts as two.
    _descriptionCounter->setText(text.config(
        u"characters"_s, {{u"current"_s, s._description.size()}, {u"max"_s, ConfigScreenState::maxDescription}}));
    // The state keeps the key of the message, not its text, so an error on show changes language
    // with the rest of the page. A missing key both empties and hides the label.
    _descriptionError->setText(s._descriptionErrorKey ? text.config(*s._descriptionErrorKey) : QString());
    _descriptionError->setVisible(s._descriptionErrorKey.has_value());
    _serverLabel->setText(text.config(u"apiServer"_s));
    setTextKeepingCursor(_server, s._server);
    _serverError->setText(s._serverErrorKey ? text.config(*s._serverErrorKey) : QString());
    _serverError->setVisible(s._serverErrorKey.has_value());
    _useHttps->setText(text.config(u"useHttps"_s));
    _preview->setText(text.config(u"willUse"_s, {{u"url"_s, s._apiPreview()}}));
    _testCountryLabel->setText(text.config(u"testCountry"_s));
    {
        // Selecting the stored country must not be reported as a choice by the user. The items
        // carry the enum's number as their data, hence the conversion to int.
        const QSignalBlocker blocker(_testCountry);
        _testCountry->setCurrentIndex(_testCountry->findData(int(s._testCountry)));
    }
    _testCountry->setObjectName(u"test-country-"_s + settingsEnumName(s._testCountry));
}

void ConfigScreen::renderPrinter(const PosText &text)
{
    const ConfigScreenState &s = *_state;
    _printerTitle->setText(text.config(u"printer"_s));
    checkButton(_printerType, int(s._printerType));
    checkButton(_paperSize, int(s._printerPaperSize));
    // Decides which settings are shown: the picker of paired devices for Bluetooth, the address
    // field for the other types.
    const bool bluetooth = s._printerType == PrinterType::bluetooth;
    _bluetoothPicker->setVisible(bluetooth);
    // While the devices are being read, the indicator takes the place of the label, the list and
    // the refresh button, so a second read cannot be started from here.
    _printersLoading->setVisible(s._loadingPrinters);
    _pairedLabel->setText(text.config(u"pairedPrinter"_s));
    _pairedLabel->setVisible(!s._loadingPrinters);
    Items printers;
    // Shows the address after the name, because two printers may have the same name: "Kitchen" at
    // "A1" reads "Kitchen (A1)". The address is also the stored value.
    for (const BluetoothDevice &device : s._pairedPrinters)
        printers.append({device.address, device.name + u" ("_s + device.address + u')'});
    fillCombo(_pairedPrinter, _pairedItems, printers, s._selectedPrinterMac.value_or(QString()));
    _pairedPrinter->setVisible(!s._loadingPrinters);
    _refreshPrinters->setText(text.config(u"refreshList"_s));
    _refreshPrinters->setVisible(!s._loadingPrinters);
    _printerIpLabel->setText(text.config(u"printerIp"_s));
    _printerIpLabel->setVisible(!bluetooth);
    setTextKeepingCursor(_printerIp, s._printerIp);
    _printerIp->setVisible(!bluetooth);
}

void ConfigScreen::renderVoice(const PosText &text)
{
    const ConfigScreenState &s = *_state;
    _voiceTitle->setText(text.config(u"voiceAi"_s));
    // Text-only answers switch off two groups, the resource and the input mode. Their buttons stay
    // visible but cannot be changed.
    const bool textOnly = s._responseMode == ResponseMode::textOnly;
    // Shows the effective value, which the state works out and which may differ from the stored
    // one. The stored choice is not changed by drawing.
    checkButton(_aiResource, int(s._effectiveAiResource()));
    setGroupEnabled(_aiResource, !textOnly);
    // QButtonGroup returns null for an unknown id, so a button must have been registered under the
    // number of each enum value used here.
    _inputMode->button(int(VoiceInputMode::button))->setText(text.config(u"button"_s));
    _inputMode->button(int(VoiceInputMode::conversation))->setText(text.config(u"conversation"_s));
    checkButton(_inputMode, int(s._effectiveInputMode()));
    // The input mode has one more condition than the resource: with spoken answers and iar chosen,
    // the resource can still be changed but the input mode cannot.
    setGroupEnabled(_inputMode, !textOnly && s._aiResource != AiResource::iar);
    _responseMode->button(int(ResponseMode::voiceAndText))->setText(text.config(u"voiceAndText"_s));
    _responseMode->button(int(ResponseMode::textOnly))->setText(text.config(u"textOnly"_s));
    checkButton(_responseMode, int(s._responseMode));

    _languageLabel->setText(text.config(u"languageAccent"_s));
    Items languages;
    for (const PosLocaleDefinition *definition : PosLocaleCatalog::visibleOptions())
        languages.append({definition->code, text.localeLabel(*definition)});
    fillCombo(_language, _languageItems, languages, s._languageCode);
    _language->setObjectName(u"language-"_s + s._languageCode);

    const QString selected = s._selectedVoiceId();
    _voiceLabel->setText(text.config(u"readingVoice"_s));
    // The first item has an empty id and stands for the device's automatic voice. A state without
    // a chosen voice gives an empty id too and so selects this item.
    Items voices{{QString(), text.config(u"automaticDevice"_s)}};
    for (const ConfigScreenState::VoiceOption &voice : s._voices)
        voices.append({voice.id(), voice.name + u" · "_s + voice.locale});
    fillCombo(_voice, _voiceItems, voices, selected);
    // Built from language, voice and number of voices: "pt" with the automatic voice and three
    // voices gives "voice-pt--3". The name therefore changes when the list arrives.
    _voice->setObjectName(u"voice-"_s + s._languageCode + u'-' + selected + u'-' + QString::number(s._voices.size()));
    // The list is locked while voices are still loading and also when reading aloud is off. The
    // sample button below does not depend on the loading.
    _voice->setEnabled(!s._loadingVoices && s._voiceReadingEnabled());
    _voicesLoading->setVisible(s._loadingVoices);
    _previewVoice->setText(s._previewingVoice ? text.config(u"playing"_s) : text.config(u"listenSample"_s));
    _previewVoice->setIcon(
        style()->standardIcon(s._previewingVoice ? QStyle::SP_BrowserReload : QStyle::SP_MediaVolume));
    // Disabled while a sample plays, so another cannot be started on top of it.
    _previewVoice->setEnabled(!s._previewingVoice && s._voiceReadingEnabled());
    _profile->button(int(AiModelProfile::rapido))->setText(text.config(u"fast"_s));
    _profile->button(int(AiModelProfile::medio))->setText(text.config(u"medium"_s));
    _profile->button(int(AiModelProfile::lento))->setText(text.config(u"slow"_s));
    checkButton(_profile, int(s._aiModelProfile));
}

void ConfigScreen::renderRest(const PosText &text)
{
    const ConfigScreenState &s = *_state;
    _terminalTitle->setText(text.config(u"terminalSection"_s));
    _terminalLabel->setText(text.config(u"terminal"_s));
    // The keys are the numbers of the enum values and the labels come from the language in use. A
    // change of language alters the labels and with them the signature, so the list is filled
    // again.
    const Items terminals{{enumKey(PosTerminal::mesaZero), text.config(u"terminal0"_s)},
                          {enumKey(PosTerminal::restaurante), text.config(u"terminal1"_s)},
                          {enumKey(PosTerminal::restaurante2), text.config(u"terminal2"_s)},
                          {enumKey(PosTerminal::balcao), text.config(u"terminal3"_s)},
                          {enumKey(PosTerminal::varejo), text.config(u"terminal4"_s)}};
    fillCombo(_terminal, _terminalItems, terminals, enumKey(s._terminal));

    _securityTitle->setText(text.config(u"security"_s));
    _biometric->setText(text.config(u"biometricLogin"_s));
    _biometric->setChecked(s._allowBiometricLogin);
    _biometricHelp->setText(text.config(u"biometricLoginHelp"_s));
    // The mode matters just when biometric login is allowed, so the whole row is hidden otherwise.
    _biometricModeRow->setVisible(s._allowBiometricLogin);
    _biometricModeLabel->setText(text.config(u"biometricMode"_s));
    fillCombo(_biometricMode, _biometricItems,
              {{enumKey(BiometricLoginMode::automatic), text.config(u"biometricAutomatic"_s)},
               {enumKey(BiometricLoginMode::button), text.config(u"biometricButton"_s)}},
              enumKey(s._biometricLoginMode));
    {
        // If the user flips the switch and the state keeps its old value, this puts the switch
        // back. Unblocked, that would emit toggled once more, as if the user had flipped it again.
        const QSignalBlocker blocker(_pinSwitch);
        _pinSwitch->setChecked(s._pinEnabled);
    }
    _pinSwitch->setText(text.config(u"protectSettings"_s));
    _pinSwitch->setEnabled(!s._pinBusy);
    _pinHelp->setText(text.config(u"protectSettingsHelp"_s));
    _changePin->setText(text.config(u"changePin"_s));
    // A PIN can be changed just when there is one. Like the switch, the button is disabled while a
    // PIN action is running, so the two cannot overlap.
    _changePin->setVisible(s._pinEnabled);
    _changePin->setEnabled(!s._pinBusy);

    _updatesTitle->setText(text.config(u"updates"_s));
    _showUpdates->setText(text.config(u"showUpdates"_s));
    _showUpdates->setChecked(s._showUpdates);
    _updatesHelp->setText(text.config(u"updatesOff"_s));
}
