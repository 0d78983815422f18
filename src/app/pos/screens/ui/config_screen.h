/*
 * Declares a settings page that keeps pointers to its widgets and works on a separate state
 * object. The build functions create the widgets once and wire user input to that state, while the
 * render functions take a PosText and work on the widgets that exist by then. The page also
 * implements the leave guard, so its opener can ask about unsaved changes or a running save before
 * it closes the page.
 */
#pragma once

#include "foundation/ui/vl_leave_question.h"
#include "pos/screens/config_screen_state.h"

#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;
class VlSnackBar;

// The device settings page: servers, printer, voice and AI, terminal, security and updates,
// behind the configuration PIN when one is set. It asks to close (closeRequested) after a
// save and from its back controls; whoever opened it decides how it closes. Settings changed
// and not saved are not dropped without the user's word.
class ConfigScreen : public QWidget, public VlLeaveGuard
{
    Q_OBJECT
public:
    explicit ConfigScreen(QWidget *parent = nullptr);
    ~ConfigScreen() override;

    ConfigScreenState *state() const { return _state; }
    QString lastSnackBar() const;

    bool hasUnsavedChanges() const override;
    bool saving() const override;
    // The answer comes through a coroutine task, so the caller has to await it before closing.
    // Dropping the task would lose the answer, which is why the result is marked nodiscard.
    [[nodiscard]] QCoro::Task<bool> askLeave() override;

Q_SIGNALS:
    void closeRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildLocked();
    void buildForm();
    QWidget *buildServers();
    QWidget *buildPrinter();
    QWidget *buildVoice();
    QWidget *buildTerminal();
    QWidget *buildSecurity();
    QWidget *buildUpdates();
    // Returns a card without a parent and hands back its heading label through title, which must
    // not be null. The caller has to place the card in a layout or give it a parent.
    QFrame *section(const QString &objectName, QLabel **title);
    static QLabel *errorLabel(const QString &objectName);
    static QLabel *helpLabel();
    // The int in a pair becomes the button's id in the group and the string its object name. The
    // buttons come back without text.
    QButtonGroup *choice(QVBoxLayout *into, const QList<std::pair<int, QString>> &options);

    void render();
    void renderServers(const PosText &text);
    void renderPrinter(const PosText &text);
    void renderVoice(const PosText &text);
    void renderRest(const PosText &text);

    // Has no default value, unlike the pointers below, so the constructor must set it. The input
    // handlers of the sections all go through it.
    ConfigScreenState *_state;
    QStackedLayout *_stack = nullptr;
    QWidget *_loadingPage = nullptr;
    QWidget *_lockedPage = nullptr;
    QWidget *_formPage = nullptr;
    VlSnackBar *_snackBar = nullptr;
    bool _ownPage = false;

    // Locked view.
    QLabel *_lockedTitle = nullptr;
    QLabel *_lockedHelp = nullptr;
    QPushButton *_unlock = nullptr;
    QPushButton *_lockedBack = nullptr;

    // Form.
    QToolButton *_back = nullptr;
    QLabel *_title = nullptr;
    QLabel *_subtitle = nullptr;
    QLabel *_apiTitle = nullptr;
    QLabel *_savedApis = nullptr;
    QLabel *_singleApi = nullptr;
    QLabel *_activeLabel = nullptr;
    QComboBox *_activeApi = nullptr;
    QString _activeApiItems;
    QPushButton *_addApi = nullptr;
    QToolButton *_deleteApi = nullptr;
    QLabel *_descriptionLabel = nullptr;
    QLineEdit *_description = nullptr;
    QLabel *_descriptionCounter = nullptr;
    QLabel *_descriptionError = nullptr;
    QLabel *_serverLabel = nullptr;
    QLineEdit *_server = nullptr;
    QLabel *_serverError = nullptr;
    QCheckBox *_useHttps = nullptr;
    QLabel *_preview = nullptr;
    QLabel *_testCountryLabel = nullptr;
    QComboBox *_testCountry = nullptr;

    QLabel *_printerTitle = nullptr;
    // In this and the other button groups the button ids are the enum values cast to int, so a
    // checked id converts straight back to the setting.
    QButtonGroup *_printerType = nullptr;
    QButtonGroup *_paperSize = nullptr;
    // Wraps the progress bar, label, drop-down and refresh button of the Bluetooth choice, so they
    // can be shown or hidden together. The IP field lies outside it.
    QWidget *_bluetoothPicker = nullptr;
    QProgressBar *_printersLoading = nullptr;
    QLabel *_pairedLabel = nullptr;
    QComboBox *_pairedPrinter = nullptr;
    QString _pairedItems;
    QPushButton *_refreshPrinters = nullptr;
    QLabel *_printerIpLabel = nullptr;
    QLineEdit *_printerIp = nullptr;

    QLabel *_voiceTitle = nullptr;
    QButtonGroup *_aiResource = nullptr;
    QButtonGroup *_inputMode = nullptr;
    QButtonGroup *_responseMode = nullptr;
    QLabel *_languageLabel = nullptr;
    QComboBox *_language = nullptr;
    QString _languageItems;
    QLabel *_voiceLabel = nullptr;
    QComboBox *_voice = nullptr;
    QString _voiceItems;
    QProgressBar *_voicesLoading = nullptr;
    QPushButton *_previewVoice = nullptr;
    QButtonGroup *_profile = nullptr;

    QLabel *_terminalTitle = nullptr;
    QLabel *_terminalLabel = nullptr;
    QComboBox *_terminal = nullptr;
    QString _terminalItems;

    QLabel *_securityTitle = nullptr;
    QCheckBox *_biometric = nullptr;
    QLabel *_biometricHelp = nullptr;
    // Holds the mode label and its drop-down, so both can be hidden in one step.
    QWidget *_biometricModeRow = nullptr;
    QLabel *_biometricModeLabel = nullptr;
    QComboBox *_biometricMode = nullptr;
    QString _biometricItems;
    QCheckBox *_pinSwitch = nullptr;
    QLabel *_pinHelp = nullptr;
    QPushButton *_changePin = nullptr;

    QLabel *_updatesTitle = nullptr;
    QCheckBox *_showUpdates = nullptr;
    QLabel *_updatesHelp = nullptr;

    QPushButton *_save = nullptr;
};
