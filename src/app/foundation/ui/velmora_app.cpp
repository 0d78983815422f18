#include "velmora_app.h"

#include "app_startup_splash.h"
#include "foundation/localisation/pos_locale_catalog.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/pos_translation_assets.h"
#include "foundation/localisation/vl_toolkit_labels.h"
#include "foundation/runtime/startup_trace.h"
#include "foundation/service/velmora_service.h"
#include "login_screen.h"
#include "velmora_device_policy.h"
#include "vl_navigator.h"
#include "vl_theme.h"

#include <QApplication>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Shown instead of the pages when the device policy refuses the window's size.
class TabletOnlyScreen : public QWidget
{
public:
    explicit TabletOnlyScreen(QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(u"tablet-only-screen"_s);
        auto *outer = new QVBoxLayout(this);
        auto *box = new QWidget;
        box->setMaximumWidth(520);
        auto *column = new QVBoxLayout(box);
        auto *logo = new QLabel;
        logo->setPixmap(
            QPixmap(u":/assets/logo-pardeno.png"_s).scaled(128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        logo->setAlignment(Qt::AlignCenter);
        _title = new QLabel;
        _title->setAlignment(Qt::AlignCenter);
        QFont font = _title->font();
        font.setPointSizeF(font.pointSizeF() * 1.6);
        font.setBold(true);
        _title->setFont(font);
        _message = new QLabel;
        _message->setAlignment(Qt::AlignCenter);
        _message->setWordWrap(true);
        column->addWidget(logo);
        column->addWidget(_title);
        column->addWidget(_message);
        outer->addStretch(1);
        outer->addWidget(box, 0, Qt::AlignCenter);
        outer->addStretch(1);
    }
    void setLocale(const QLocale &locale)
    {
        _title->setText(VelmoraDevicePolicy::title(locale));
        _message->setText(VelmoraDevicePolicy::message(locale));
    }

private:
    QLabel *_title;
    QLabel *_message;
};

} // namespace

VelmoraApp::VelmoraApp(QWidget *parent)
    : QWidget(parent), _service(new VelmoraService(this)), _layers(new QStackedLayout(this)),
      _navigator(new VlNavigator)
{
    setObjectName(u"velmora-app"_s);
    _layers->addWidget(_navigator);
    _navigator->showPage(new AppStartupSplash);
    // The sign-in screen draws the theme by itself; every other page opens under the style sheet.
    connect(_navigator, &VlNavigator::pageAboutToShow, this, [this](QWidget *page) {
        if (!qobject_cast<LoginScreen *>(page) && !qobject_cast<AppStartupSplash *>(page))
            applyTheme();
    });
    connect(&PosLocaleController::instance(), &PosLocaleController::currentChanged, this, &VelmoraApp::rebuild);
    rebuild();
    QMetaObject::invokeMethod(this, &VelmoraApp::start, Qt::QueuedConnection);
}

VelmoraApp::~VelmoraApp()
{
    _service->close();
}

void VelmoraApp::start()
{
    if (_ready)
        return;
    auto run = [](QPointer<VelmoraApp> self) -> QCoro::Task<> {
        try {
            co_await PosTranslationAssets::load();
            vlStartupMark("translations");
        } catch (...) {
            // Not shown: the interface follows the device with whatever texts are there.
            try {
                PosLocaleController::followDevice();
            } catch (...) {
            }
        }
        if (!self)
            co_return;
        self->_ready = true;
        self->showSignIn();
    };
    auto task = run(QPointer<VelmoraApp>(this));
}

void VelmoraApp::showSignIn()
{
    QWidget *splash = _navigator->widget(0);
    // Made in its place: moved there afterwards, the whole form would be polished a second
    // time (see LoginScreen::build).
    auto *login = new LoginScreen(_service, _navigator);
    _navigator->insertWidget(0, login);
    _navigator->pop(splash);
    _navigator->setCurrentIndex(_navigator->count() - 1);
    rebuild();
    vlStartupMark("sign-in-screen");
    Q_EMIT readyChanged();
}

void VelmoraApp::rebuild()
{
    // The language in force, read as the catalogue reads it: both of the controller's values are
    // set before it tells anyone, so this is never the previous language's.
    const PosLocaleDefinition &definition = PosLocaleCatalog::resolve(VlToolkitLabels::currentCode());
    // Dates, the calendar and number input follow the interface language's own locale (Qt has
    // its month and weekday names for every language); only Qt's own labels depend on its
    // translation files, and VlToolkitLabels loads those for PosLocaleCatalog::toolkitLocale.
    QLocale::setDefault(definition.locale);
    // Widgets already open read month and weekday names from the locale they were made with;
    // each window without a locale of its own takes the new default down to its children.
    for (QWidget *top : QApplication::topLevelWidgets())
        if (!top->testAttribute(Qt::WA_SetLocale))
            top->unsetLocale();
    QApplication::setLayoutDirection(definition.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    setLayoutDirection(definition.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    if (window() == this || window())
        window()->setWindowTitle(u"Velmora Desk"_s);
    for (int i = 0; i < _navigator->count(); ++i) {
        QWidget *page = _navigator->widget(i);
        if (page->metaObject()->indexOfSlot("retranslate()") >= 0)
            QMetaObject::invokeMethod(page, "retranslate");
    }
    if (_tabletOnly)
        static_cast<TabletOnlyScreen *>(_tabletOnly)->setLocale(definition.locale);
}

void VelmoraApp::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (VelmoraDevicePolicy::allows(QSizeF(size()))) {
        _layers->setCurrentWidget(_navigator);
        return;
    }
    if (!_tabletOnly) {
        _tabletOnly = new TabletOnlyScreen;
        _layers->addWidget(_tabletOnly);
    }
    static_cast<TabletOnlyScreen *>(_tabletOnly)
        ->setLocale(PosLocaleCatalog::resolveLocale(PosLocaleController::current().value_or(QLocale::system())).locale);
    _layers->setCurrentWidget(_tabletOnly);
}

void VelmoraApp::applyTheme()
{
    if (!styleSheet().isEmpty())
        return;
    setStyleSheet(VlTheme::styleSheet());
}
