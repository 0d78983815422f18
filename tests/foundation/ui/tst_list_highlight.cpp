// The highlighted row of an open list is readable: the drop-down's current row and the row under
// the pointer, and the selected row of the program's lists, are painted and their text pixels
// measured against the row's background. With --pictures DIR the open language list of the
// configuration page is kept as DIR/open-list.png (the picture of docs/).
#include "fake_backoffice.h"
#include "fake_components.h"
#include "fake_platform.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/settings/app_config.h"
#include "foundation/ui/login_screen.h"
#include "foundation/ui/velmora_app.h"
#include "foundation/ui/vl_navigator.h"
#include "foundation/ui/vl_theme.h"
#include "pictures_argument.h"
#include "platform/platform_registry.h"
#include "pos/screens/ui/config_screen.h"
#include "shell/ui/velmora_application_view.h"

#include <QtTest>
#include <QtWidgets>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr auto picturesVariable = "VELMORA_LIST_PICTURES";

// Relative luminance and contrast ratio as accessibility guidelines define them.
double luminance(QRgb pixel)
{
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(pixel)) + 0.7152 * channel(qGreen(pixel)) + 0.0722 * channel(qBlue(pixel));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A row as painted: its background (the colour most of it has), how many of its pixels stand out
// from that as text does, and the strongest contrast among them.
struct RowPaint
{
    QRgb background = 0;
    int textPixels = 0;
    double textContrast = 1;
};

RowPaint measure(const QImage &picture, const QRect &row)
{
    // Clear of the row's edges, where a frame or a focus line may run.
    const QRect inside = row.adjusted(3, 2, -3, -2).intersected(picture.rect());
    QHash<QRgb, int> counts;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[picture.pixel(x, y) | 0xff000000];
    RowPaint paint;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            paint.background = it.key();
        }
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double ratio = contrast(it.key(), paint.background);
        // Anti-aliased edges count as text only where they stand out clearly.
        if (ratio >= 1.5)
            paint.textPixels += it.value();
        paint.textContrast = std::max(paint.textContrast, ratio);
    }
    return paint;
}

QString describe(const RowPaint &paint)
{
    return u"background %1, %2 text pixels, contrast %3"_s.arg(QColor(paint.background).name())
        .arg(paint.textPixels)
        .arg(paint.textContrast, 0, 'f', 2);
}

// The open list of a drop-down: the popup's picture and where each row lies in it.
struct OpenList
{
    QImage picture;
    QList<QRect> rows;
};

OpenList paintOpenList(QComboBox *combo)
{
    QAbstractItemView *view = combo->view();
    QWidget *popup = view->window();
    OpenList list;
    list.picture = popup->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = list.picture.devicePixelRatio();
    for (int row = 0; row < combo->count(); ++row) {
        const QRect rect = view->visualRect(combo->model()->index(row, combo->modelColumn()));
        if (!view->viewport()->rect().intersects(rect))
            continue;
        const QRect inPopup(view->viewport()->mapTo(popup, rect.topLeft()), rect.size());
        list.rows.append(QRect((inPopup.topLeft() * ratio), (inPopup.size() * ratio)));
    }
    return list;
}

// The row under the pointer, as a person moves the mouse over the open list.
void pointAt(QComboBox *combo, int row)
{
    QAbstractItemView *view = combo->view();
    const QRect rect = view->visualRect(combo->model()->index(row, combo->modelColumn()));
    QTest::mouseMove(view->viewport(), rect.center());
    QTRY_COMPARE(view->currentIndex().row(), row);
}

void keepPicture(const QImage &picture, const QString &name)
{
    const QString folder = qEnvironmentVariable(picturesVariable);
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QVERIFY(picture.save(QDir(folder).filePath(name)));
}

// Checks that the highlighted row reads: it stands apart from a plain row, and its text is there
// with the contrast readable text needs.
void verifyHighlightReadable(const OpenList &list, int highlighted, int plain, const QString &what)
{
    const RowPaint marked = measure(list.picture, list.rows.at(highlighted));
    const RowPaint other = measure(list.picture, list.rows.at(plain));
    const QString said = what + u": highlighted "_s + describe(marked) + u"; plain "_s + describe(other);
    QVERIFY2(marked.background != other.background, qPrintable(said));
    QVERIFY2(marked.textPixels >= 20, qPrintable(said));
    QVERIFY2(marked.textContrast >= 4.5, qPrintable(said));
    // The plain row reads too.
    QVERIFY2(other.textPixels >= 20 && other.textContrast >= 4.5, qPrintable(said));
}

} // namespace

// The program's own drop-downs under each look they are drawn with.
class TestListHighlight : public QObject
{
    Q_OBJECT

    QWidget *_window = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale(u"pt_PT"_s));
    }

    void cleanup()
    {
        delete _window;
        _window = nullptr;
    }

    void dropDownRowsRead_data()
    {
        QTest::addColumn<QString>("pageSheet");
        QTest::addColumn<QString>("ownSheet");
        QTest::addColumn<bool>("editable");
        const QString page = VlTheme::styleSheet();
        QTest::newRow("page style") << page << QString() << false;
        QTest::newRow("page style, editable") << page << QString() << true;
        QTest::newRow("no style sheet") << QString() << QString() << false;
        // The payment screen's drop-downs carry a sheet of their own, with a text colour.
        QTest::newRow("own sheet with text colour")
            << page << u"QComboBox { background: white; border-radius: 5px; padding: 0 4px; color: #1d2733; }"_s
            << false;
    }

    // The current row of the open list, then the row under the pointer, each read.
    void dropDownRowsRead()
    {
        QFETCH(QString, pageSheet);
        QFETCH(QString, ownSheet);
        QFETCH(bool, editable);
        _window = new QWidget;
        _window->setStyleSheet(pageSheet);
        auto *layout = new QVBoxLayout(_window);
        auto *combo = new QComboBox;
        combo->setEditable(editable);
        combo->setStyleSheet(ownSheet);
        combo->setMinimumHeight(40);
        for (const QString &name : {u"Português (Portugal)"_s, u"English (United Kingdom)"_s, u"Deutsch"_s,
                                    u"Français"_s, u"Italiano"_s, u"Nederlands"_s})
            combo->addItem(name);
        combo->setCurrentIndex(2);
        layout->addWidget(combo);
        layout->addStretch(1);
        _window->resize(480, 420);
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window));

        combo->showPopup();
        QTRY_VERIFY(combo->view()->window()->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(combo->view()->window()));
        QCOMPARE(combo->view()->currentIndex().row(), 2);
        OpenList list = paintOpenList(combo);
        QCOMPARE(list.rows.size(), combo->count());
        verifyHighlightReadable(list, 2, 0, u"current row"_s);

        pointAt(combo, 4);
        list = paintOpenList(combo);
        verifyHighlightReadable(list, 4, 2, u"row under the pointer"_s);
        combo->hidePopup();
    }
};

// The program's configuration page, opened from the sign-in screen: its open language list.
class TestConfigurationLanguageList : public QObject
{
    Q_OBJECT

    FakeBackoffice *_server = nullptr;
    FakePlatform _platform{};
    VelmoraApplicationView *_view = nullptr;

    VelmoraApp *app() const { return qobject_cast<VelmoraApp *>(_view->content()); }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        PosLocaleController::overrideDeviceLocale(QLocale(u"pt_PT"_s));
    }

    void init()
    {
        PlatformRegistry::instance().clear();
        _platform = FakePlatform::install();
        installFakeComponents();
        _server = new FakeBackoffice;
        _server->seedDemoData();
        QVERIFY(_server->start());
        _server->trustCaForThisProcess();
    }

    void cleanup()
    {
        delete _view;
        _view = nullptr;
        delete _server;
        _server = nullptr;
        PosLocaleController::followDevice();
        PosLocaleController::overrideDeviceLocale(QLocale(u"pt_PT"_s));
        PlatformRegistry::instance().clear();
    }

    void openLanguageListReads_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("pt-PT") << u"pt-PT"_s;
        QTest::newRow("en-GB") << u"en-GB"_s;
        QTest::newRow("it-IT") << u"it-IT"_s;
    }

    void openLanguageListReads()
    {
        QFETCH(QString, language);
        const ApiConfiguration api(u"api_1"_s, u"Loja"_s, u"127.0.0.1:"_s + QString::number(_server->port()), true);
        AppConfig record = AppConfig::defaults().copyWith(u"api_1"_s, {api}, api.server());
        record.speechLocale = language;
        _platform.preferences->values.insert(u"app_config"_s, record.toJsonText());

        _view = new VelmoraApplicationView;
        _view->resize(1280, 800);
        _view->start();
        _view->show();
        QVERIFY(QTest::qWaitForWindowExposed(_view));
        QTRY_VERIFY_WITH_TIMEOUT(app() && app()->ready(), 5000);
        auto *login = qobject_cast<LoginScreen *>(app()->navigator()->widget(0));
        QVERIFY(login);
        auto *configure = login->findChild<QPushButton *>(u"login-configure"_s);
        QTRY_VERIFY_WITH_TIMEOUT(configure->isEnabled(), 5000);
        QTest::mouseClick(configure, Qt::LeftButton);
        ConfigScreen *screen = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((screen = qobject_cast<ConfigScreen *>(app()->navigator()->top())), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(screen->findChild<QWidget *>(u"config-form"_s)->isVisible(), 5000);
        QComboBox *languages = nullptr;
        for (QComboBox *box : screen->findChildren<QComboBox *>())
            if (box->objectName().startsWith(u"language-"_s))
                languages = box;
        QVERIFY(languages);
        QTRY_COMPARE(languages->itemData(languages->currentIndex()).toString(), language);
        auto *scroll = screen->findChild<QScrollArea *>();
        scroll->ensureWidgetVisible(languages, 0, 320);
        QCoreApplication::processEvents();

        languages->showPopup();
        QTRY_VERIFY(languages->view()->window()->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(languages->view()->window()));
        const int current = languages->currentIndex();
        const int other = current == 0 ? 1 : 0;
        OpenList list = paintOpenList(languages);
        QVERIFY(list.rows.size() > 2);
        verifyHighlightReadable(list, list.rows.size() > current ? current : 0, other, u"current row"_s);

        // The pointer over another entry: that row is the one about to be chosen.
        const int pointed = (current + 2) % languages->count();
        pointAt(languages, pointed);
        list = paintOpenList(languages);
        verifyHighlightReadable(list, pointed, current, u"row under the pointer"_s);
        if (language == u"pt-PT"_s)
            keepPicture(_view->grab().toImage(), u"open-list.png"_s);
        else
            keepPicture(_view->grab().toImage(), u"open-list-%1.png"_s.arg(language));
        languages->hidePopup();
    }
};

int main(int argc, char **argv)
{
    QList<char *> arguments = vlTakePicturesArgument(argc, argv, picturesVariable);
    int count = int(arguments.size());
    QApplication app(count, arguments.data());
    int status = 0;
    {
        TestListHighlight lists;
        status |= QTest::qExec(&lists, count, arguments.data());
    }
    {
        TestConfigurationLanguageList configuration;
        status |= QTest::qExec(&configuration, count, arguments.data());
    }
    return status;
}

#include "tst_list_highlight.moc"
