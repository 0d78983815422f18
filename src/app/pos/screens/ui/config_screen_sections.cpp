/*
 * Builds the cards of the settings form, from the servers down to the updates. Each build function
 * gets a card from section(), adds its widgets from top to bottom and returns the card for the
 * caller to place. User input goes straight to the state object, while most labels and drop-downs
 * stay empty here. The handlers listen to signals that Qt sends for user actions, such as
 * activated, textEdited and clicked, so filling a widget from code does not write back into the
 * state.
 */
#include "pos/screens/ui/config_screen.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

// The sections of the settings form, built once; render() fills them from the state.

using namespace Qt::StringLiterals;

namespace {
// Goes into the style sheet of the choice buttons as the border colour of the checked one.
const QString accent = u"#2563EB"_s;
}

// Makes the white card with a bold heading that the build functions start from. The heading label
// is passed back through title without text, and the card has no parent until the caller places
// it.
QFrame *ConfigScreen::section(const QString &objectName, QLabel **title)
{
    auto *card = new QFrame;
    card->setObjectName(objectName);
    // The selector names this one object, so "config-servers" gives a rule for #config-servers. A
    // plain QFrame selector would also match the labels inside, because QLabel derives from
    // QFrame, and draw a border around them too.
    card->setStyleSheet(
        u"#%1 { background: white; border: 1px solid #E5E7EB; border-radius: 12px; }"_s.arg(objectName));
    // Constructing the layout with the card installs it there. The build functions rely on this
    // when they fetch card->layout() and cast it to QVBoxLayout, so another layout type here would
    // break those casts.
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(18, 14, 18, 18);
    layout->setSpacing(8);
    *title = new QLabel;
    QFont font = (*title)->font();
    // The size is relative to the default label font, so a 10 point font gives a 12 point heading.
    font.setPointSizeF(font.pointSizeF() * 1.2);
    font.setBold(true);
    (*title)->setFont(font);
    layout->addWidget(*title);
    return card;
}

// Builds a row of joined buttons of which one at most is checked, and appends it to the given
// layout. The caller connects idClicked and casts the id back to its enum, so the ids must be the
// enum values. An id of -1 must not be used, because Qt then assigns a negative id of its own.
QButtonGroup *ConfigScreen::choice(QVBoxLayout *into, const QList<std::pair<int, QString>> &options)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // A button group is not a widget and does not own its buttons. Making the row its parent ties
    // its lifetime to theirs, so both go when the row is deleted.
    auto *group = new QButtonGroup(row);
    group->setExclusive(true);
    for (const auto &[id, objectName] : options) {
        auto *button = new QPushButton;
        button->setObjectName(objectName);
        button->setCheckable(true);
        button->setMinimumHeight(40);
        button->setStyleSheet(
            u"QPushButton { border: 1px solid #9CA3AF; border-radius: 0; padding: 6px 14px; background: white; "
            "color: #111827; }"
            "QPushButton:checked { background: #DBEAFE; border-color: %1; color: #1E3A8A; font-weight: bold; }"
            "QPushButton:disabled { color: #9CA3AF; }"_s.arg(accent));
        // The id given here is what idClicked later reports and what button(id) looks up.
        group->addButton(button, id);
        // The equal stretch factor shares spare width evenly between the options.
        layout->addWidget(button, 1);
    }
    into->addWidget(row);
    return group;
}

// The server card runs from the API selection through the description and address fields to the
// preview and the test country. Edits go to the state keystroke by keystroke, and the labels for
// errors, counter and preview are created without text.
QWidget *ConfigScreen::buildServers()
{
    QFrame *card = section(u"config-servers"_s, &_apiTitle);
    // The cast is unchecked and holds because section() installs a QVBoxLayout. The heading is
    // already in it, so what is added here lands below.
    auto *layout = static_cast<QVBoxLayout *>(card->layout());
    _savedApis = new QLabel;
    _savedApis->setObjectName(u"config-saved-apis"_s);
    layout->addWidget(_savedApis);
    _singleApi = helpLabel();
    _singleApi->setObjectName(u"config-single-api"_s);
    layout->addWidget(_singleApi);
    _activeLabel = new QLabel;
    layout->addWidget(_activeLabel);
    _activeApi = new QComboBox;
    _activeApi->setMinimumHeight(40);
    _activeApi->setProperty("configRole", u"active-api"_s);
    // Hands over the id stored as item data, not the visible text, so whoever fills the box must
    // store the id with the item. Qt also sends activated when the user picks the current entry
    // again.
    connect(_activeApi, &QComboBox::activated, this,
            [this](int index) { _state->_selectApi(_activeApi->itemData(index).toString()); });
    layout->addWidget(_activeApi);

    // The two buttons have no parent while this layout stands alone. They become children of the
    // card when addLayout() joins it to the card's layout below.
    auto *buttons = new QHBoxLayout;
    _addApi = new QPushButton;
    _addApi->setObjectName(u"config-add-api"_s);
    _addApi->setMinimumHeight(40);
    connect(_addApi, &QPushButton::clicked, this, [this] { _state->_addApi(); });
    buttons->addWidget(_addApi);
    _deleteApi = new QToolButton;
    _deleteApi->setObjectName(u"config-delete-api"_s);
    _deleteApi->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    _deleteApi->setMinimumSize(40, 40);
    // With no active API the id passed on is an empty string, so _deleteApi() has to cope with
    // that.
    connect(_deleteApi, &QToolButton::clicked, this, [this] {
        // Copied first: the deletion rebuilds the fields this reads from.
        const QString id = _state->_activeApiId.value_or(QString());
        _state->_deleteApi(id);
    });
    buttons->addWidget(_deleteApi);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    _descriptionLabel = new QLabel;
    layout->addWidget(_descriptionLabel);
    _description = new QLineEdit;
    _description->setObjectName(u"config-description"_s);
    // Limits typed and pasted text to the length the state defines. Text set from code is cut to
    // it as well.
    _description->setMaxLength(ConfigScreenState::maxDescription);
    _description->setMinimumHeight(40);
    // textEdited is not sent for setText(), so redrawing the field from the state cannot loop back
    // into the setter.
    connect(_description, &QLineEdit::textEdited, this, [this](const QString &text) { _state->setDescription(text); });
    layout->addWidget(_description);
    _descriptionCounter = helpLabel();
    _descriptionCounter->setObjectName(u"config-description-counter"_s);
    _descriptionCounter->setAlignment(Qt::AlignRight);
    layout->addWidget(_descriptionCounter);
    _descriptionError = errorLabel(u"config-description-error"_s);
    layout->addWidget(_descriptionError);

    _serverLabel = new QLabel;
    layout->addWidget(_serverLabel);
    _server = new QLineEdit;
    _server->setObjectName(u"config-server"_s);
    // These hints steer the input method, such as an on-screen keyboard, and do not validate.
    // Other characters can still arrive, so setServer() gets the text as typed.
    _server->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    _server->setMinimumHeight(40);
    connect(_server, &QLineEdit::textEdited, this, [this](const QString &text) { _state->setServer(text); });
    layout->addWidget(_server);
    _serverError = errorLabel(u"config-server-error"_s);
    layout->addWidget(_serverError);

    _useHttps = new QCheckBox;
    _useHttps->setObjectName(u"config-use-https"_s);
    // The box starts checked and disabled and has no handler, so a click cannot change the scheme
    // from here.
    _useHttps->setChecked(true);
    _useHttps->setEnabled(false);
    layout->addWidget(_useHttps);
    _preview = new QLabel;
    _preview->setObjectName(u"config-preview"_s);
    // Without this, Qt would guess the format and might render text that looks like markup instead
    // of showing it literally.
    _preview->setTextFormat(Qt::PlainText);
    _preview->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(_preview);
    _testCountryLabel = new QLabel;
    layout->addWidget(_testCountryLabel);
    _testCountry = new QComboBox;
    _testCountry->setMinimumHeight(40);
    // The enum travels as an int in the item data, and the handler below casts it back. An entry
    // added later needs its own enum value stored the same way.
    _testCountry->addItem(u"Pardeno X"_s, int(TestCountry::pardeno));
    connect(_testCountry, &QComboBox::activated, this,
            [this](int index) { _state->setTestCountry(TestCountry(_testCountry->itemData(index).toInt())); });
    layout->addWidget(_testCountry);
    return card;
}

// Offers both ways to reach a printer on one card. The Bluetooth controls sit in a widget of their
// own, while the IP label and field are added directly to the card, so the two sets can be shown
// independently.
QWidget *ConfigScreen::buildPrinter()
{
    QFrame *card = section(u"config-printer"_s, &_printerTitle);
    auto *layout = static_cast<QVBoxLayout *>(card->layout());
    _printerType = choice(layout, {{int(PrinterType::bluetooth), u"config-printer-bluetooth"_s},
                                   {int(PrinterType::ip), u"config-printer-ip-type"_s}});
    // The printer type and paper size texts are set once here. The input mode, response mode and
    // profile buttons of the voice card get no text when they are built.
    _printerType->button(int(PrinterType::bluetooth))->setText(u"Bluetooth"_s);
    _printerType->button(int(PrinterType::ip))->setText(u"IP"_s);
    // idClicked reports user clicks, not setChecked(), so render code can check a button without
    // changing the setting. The id is the enum value given to choice() above.
    connect(_printerType, &QButtonGroup::idClicked, this, [this](int id) { _state->setPrinterType(PrinterType(id)); });
    _paperSize = choice(layout, {{int(PrinterPaperSize::mm58), u"config-paper-58"_s},
                                 {int(PrinterPaperSize::mm80), u"config-paper-80"_s}});
    _paperSize->button(int(PrinterPaperSize::mm58))->setText(u"58mm"_s);
    _paperSize->button(int(PrinterPaperSize::mm80))->setText(u"80mm"_s);
    connect(_paperSize, &QButtonGroup::idClicked, this,
            [this](int id) { _state->setPrinterPaperSize(PrinterPaperSize(id)); });

    _bluetoothPicker = new QWidget;
    auto *picker = new QVBoxLayout(_bluetoothPicker);
    picker->setContentsMargins(0, 0, 0, 0);
    _printersLoading = new QProgressBar;
    _printersLoading->setObjectName(u"config-printers-loading"_s);
    // Equal minimum and maximum of 0 make Qt show a busy indicator without a percentage, which
    // suits a wait of unknown length.
    _printersLoading->setRange(0, 0);
    _printersLoading->setTextVisible(false);
    _printersLoading->setFixedHeight(6);
    picker->addWidget(_printersLoading);
    _pairedLabel = new QLabel;
    picker->addWidget(_pairedLabel);
    _pairedPrinter = new QComboBox;
    _pairedPrinter->setObjectName(u"paired-printer"_s);
    _pairedPrinter->setMinimumHeight(40);
    // The address comes from the item data, so the visible text can be any name. An entry without
    // data would hand over an empty string.
    connect(_pairedPrinter, &QComboBox::activated, this,
            [this](int index) { _state->setSelectedPrinterMac(_pairedPrinter->itemData(index).toString()); });
    picker->addWidget(_pairedPrinter);
    _refreshPrinters = new QPushButton;
    _refreshPrinters->setObjectName(u"config-refresh-printers"_s);
    _refreshPrinters->setFlat(true);
    _refreshPrinters->setMinimumHeight(40);
    // The returned object is held until the lambda ends and nothing here reads it. The list
    // therefore has to reach the drop-down through the state.
    connect(_refreshPrinters, &QPushButton::clicked, this, [this] { auto loading = _state->_loadPairedPrinters(); });
    picker->addWidget(_refreshPrinters, 0, Qt::AlignLeft);
    layout->addWidget(_bluetoothPicker);

    _printerIpLabel = new QLabel;
    layout->addWidget(_printerIpLabel);
    _printerIp = new QLineEdit;
    _printerIp->setObjectName(u"config-printer-ip"_s);
    // Only a hint for the input method, as with the server field. Incomplete or malformed
    // addresses still reach setPrinterIp() while the user types.
    _printerIp->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _printerIp->setMinimumHeight(40);
    connect(_printerIp, &QLineEdit::textEdited, this, [this](const QString &text) { _state->setPrinterIp(text); });
    layout->addWidget(_printerIp);
    return card;
}

// Groups the speech service, the input and response modes, the language, the voice and the model
// profile. Language and voice are drop-downs whose entries are not added here; the rest are button
// rows with fixed options.
QWidget *ConfigScreen::buildVoice()
{
    QFrame *card = section(u"config-voice"_s, &_voiceTitle);
    auto *layout = static_cast<QVBoxLayout *>(card->layout());
    _aiResource = choice(layout, {{int(AiResource::openai), u"config-ai-openai"_s},
                                  {int(AiResource::googleSpeech), u"config-ai-google"_s},
                                  {int(AiResource::iar), u"config-ai-iar"_s}});
    _aiResource->button(int(AiResource::openai))->setText(u"OpenAI"_s);
    _aiResource->button(int(AiResource::googleSpeech))->setText(u"Google Speech"_s);
    _aiResource->button(int(AiResource::iar))->setText(u"IAR"_s);
    connect(_aiResource, &QButtonGroup::idClicked, this, [this](int id) { _state->setAiResource(AiResource(id)); });
    _inputMode = choice(layout, {{int(VoiceInputMode::button), u"config-input-button"_s},
                                 {int(VoiceInputMode::conversation), u"config-input-conversation"_s}});
    connect(_inputMode, &QButtonGroup::idClicked, this, [this](int id) { _state->setInputMode(VoiceInputMode(id)); });
    _responseMode = choice(layout, {{int(ResponseMode::voiceAndText), u"config-response-voice"_s},
                                    {int(ResponseMode::textOnly), u"config-response-text"_s}});
    connect(_responseMode, &QButtonGroup::idClicked, this,
            [this](int id) { _state->setResponseMode(ResponseMode(id)); });

    _languageLabel = new QLabel;
    layout->addWidget(_languageLabel);
    _language = new QComboBox;
    _language->setMinimumHeight(40);
    connect(_language, &QComboBox::activated, this, [this](int index) {
        // Copied first: the language change redraws this drop-down.
        const QString code = _language->itemData(index).toString();
        _state->setLanguageCode(code);
    });
    layout->addWidget(_language);

    _voiceLabel = new QLabel;
    layout->addWidget(_voiceLabel);
    _voice = new QComboBox;
    _voice->setMinimumHeight(40);
    // Sizes the box by the minimum length set on the next line, 24 characters plus room for an
    // icon, instead of by its longest entry. A long voice name then cannot widen the whole form.
    _voice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    _voice->setMinimumContentsLength(24);
    connect(_voice, &QComboBox::activated, this, [this](int index) {
        // Held in a local copy, as with the language code, so the id stays valid even if the
        // entries are replaced during the call.
        const QString id = _voice->itemData(index).toString();
        _state->_selectVoice(id);
    });
    layout->addWidget(_voice);
    _voicesLoading = new QProgressBar;
    _voicesLoading->setObjectName(u"config-voices-loading"_s);
    _voicesLoading->setRange(0, 0);
    _voicesLoading->setTextVisible(false);
    _voicesLoading->setFixedHeight(2);
    layout->addWidget(_voicesLoading);
    _previewVoice = new QPushButton;
    _previewVoice->setObjectName(u"config-preview-voice"_s);
    _previewVoice->setMinimumHeight(40);
    // The result is kept until the handler returns and is not checked, so a failed preview cannot
    // be noticed here.
    connect(_previewVoice, &QPushButton::clicked, this, [this] { auto speaking = _state->_previewVoice(); });
    layout->addWidget(_previewVoice, 0, Qt::AlignLeft);
    _profile = choice(layout, {{int(AiModelProfile::rapido), u"config-profile-fast"_s},
                               {int(AiModelProfile::medio), u"config-profile-medium"_s},
                               {int(AiModelProfile::lento), u"config-profile-slow"_s}});
    connect(_profile, &QButtonGroup::idClicked, this,
            [this](int id) { _state->setAiModelProfile(AiModelProfile(id)); });
    return card;
}

// A single drop-down for the terminal, left without entries here.
QWidget *ConfigScreen::buildTerminal()
{
    QFrame *card = section(u"config-terminal-section"_s, &_terminalTitle);
    auto *layout = static_cast<QVBoxLayout *>(card->layout());
    _terminalLabel = new QLabel;
    layout->addWidget(_terminalLabel);
    _terminal = new QComboBox;
    _terminal->setObjectName(u"config-terminal"_s);
    _terminal->setMinimumHeight(40);
    // Whoever fills the box must store the enum value as item data. toInt() gives 0 for an entry
    // without a number, which would then be taken as PosTerminal(0).
    connect(_terminal, &QComboBox::activated, this,
            [this](int index) { _state->setTerminal(PosTerminal(_terminal->itemData(index).toInt())); });
    layout->addWidget(_terminal);
    return card;
}

// Biometric login and the configuration PIN share this card, split by a line. The biometric box
// writes its new value directly, while the PIN box starts a flow and takes back its own tick
// first.
QWidget *ConfigScreen::buildSecurity()
{
    QFrame *card = section(u"config-security"_s, &_securityTitle);
    auto *layout = static_cast<QVBoxLayout *>(card->layout());
    _biometric = new QCheckBox;
    _biometric->setObjectName(u"config-biometric"_s);
    connect(_biometric, &QCheckBox::clicked, this, [this](bool on) { _state->setAllowBiometricLogin(on); });
    layout->addWidget(_biometric);
    _biometricHelp = helpLabel();
    layout->addWidget(_biometricHelp);
    _biometricModeRow = new QWidget;
    auto *modeLayout = new QVBoxLayout(_biometricModeRow);
    modeLayout->setContentsMargins(0, 0, 0, 0);
    _biometricModeLabel = new QLabel;
    modeLayout->addWidget(_biometricModeLabel);
    _biometricMode = new QComboBox;
    _biometricMode->setObjectName(u"config-biometric-mode"_s);
    _biometricMode->setMinimumHeight(40);
    // The mode is cast back from the int in the item data, under the same rule as the terminal: an
    // entry without a number would count as value 0.
    connect(_biometricMode, &QComboBox::activated, this, [this](int index) {
        _state->setBiometricLoginMode(BiometricLoginMode(_biometricMode->itemData(index).toInt()));
    });
    modeLayout->addWidget(_biometricMode);
    layout->addWidget(_biometricModeRow);
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(u"color: #E5E7EB;"_s);
    layout->addWidget(divider);
    _pinSwitch = new QCheckBox;
    _pinSwitch->setObjectName(u"config-pin-switch"_s);
    // Qt has already flipped the box when clicked arrives. With the PIN off, a click ticks the box
    // and passes on as true; the handler unticks it again and then starts the flow with true.
    connect(_pinSwitch, &QCheckBox::clicked, this, [this](bool on) {
        // The switch shows the stored state until the PIN flow has answered.
        const QSignalBlocker blocker(_pinSwitch);
        _pinSwitch->setChecked(_state->_pinEnabled);
        // Uses the value from the signal. Reading the box at this point would give the stored
        // state, not what the user asked for.
        auto flow = _state->_setConfigurationPinEnabled(on);
    });
    layout->addWidget(_pinSwitch);
    _pinHelp = helpLabel();
    layout->addWidget(_pinHelp);
    _changePin = new QPushButton;
    _changePin->setObjectName(u"config-change-pin"_s);
    _changePin->setMinimumHeight(40);
    // Starts the change and returns without looking at the result, so the handler itself does not
    // report whether a new PIN was set.
    connect(_changePin, &QPushButton::clicked, this, [this] { auto flow = _state->_changeConfigurationPin(); });
    layout->addWidget(_changePin, 0, Qt::AlignLeft);
    return card;
}

// The last card has one switch and its help text. The click value goes straight to the state, with
// no confirmation step like the one for the PIN.
QWidget *ConfigScreen::buildUpdates()
{
    QFrame *card = section(u"config-updates"_s, &_updatesTitle);
    auto *layout = static_cast<QVBoxLayout *>(card->layout());
    _showUpdates = new QCheckBox;
    _showUpdates->setObjectName(u"config-show-updates"_s);
    connect(_showUpdates, &QCheckBox::clicked, this, [this](bool on) { _state->setShowUpdates(on); });
    layout->addWidget(_showUpdates);
    _updatesHelp = helpLabel();
    layout->addWidget(_updatesHelp);
    return card;
}
