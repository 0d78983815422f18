// The highlighted row of an open list is readable: the drop-down's current row and the row under
// the pointer, and the selected row of the program's lists, are painted and their text pixels
// measured against the row's background. With --pictures DIR the open language list of the
// configuration page is kept as DIR/open-list.png (the picture of docs/).
#include "foundation/ui/vl_theme.h"
#include "pictures_argument.h"
#include "pos/screens/ui/config_screen.h"
#include "program_fixture.h"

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

// A list as painted: its picture and where each row in sight lies in it.
struct PaintedList
{
    QImage picture;
    QHash<int, QRect> rows;
};

// The rows of a view (column 0 of a table: the row's first cell), painted in the window that
// holds the view: for a drop-down, its open list.
PaintedList paintRows(QAbstractItemView *view, int column = 0)
{
    QWidget *holder = view->window();
    PaintedList list;
    list.picture = holder->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = list.picture.devicePixelRatio();
    for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
        const QRect rect = view->visualRect(view->model()->index(row, column, view->rootIndex()));
        // Rows wholly in sight, by height (a row may run past the viewport's right edge).
        if (rect.top() < 0 || rect.bottom() > view->viewport()->height() || rect.isEmpty())
            continue;
        const QRect inHolder(view->viewport()->mapTo(holder, rect.topLeft()), rect.size());
        list.rows.insert(row, QRect((inHolder.topLeft() * ratio), (inHolder.size() * ratio)));
    }
    return list;
}

PaintedList paintOpenList(QComboBox *combo)
{
    return paintRows(combo->view(), combo->modelColumn());
}

// Opens a drop-down's list as a tap does, and waits until it is on screen.
bool openList(QComboBox *combo)
{
    combo->showPopup();
    QWidget *popup = combo->view()->window();
    return QTest::qWaitForWindowExposed(popup) && popup->isVisible();
}

// The row under the pointer, as a person moves the mouse over the open list.
void pointAt(QComboBox *combo, int row)
{
    QAbstractItemView *view = combo->view();
    const QRect rect = view->visualRect(combo->model()->index(row, combo->modelColumn()));
    // From a pixel beside, so that a pointer already resting there still moves.
    QTest::mouseMove(view->viewport(), rect.center() + QPoint(1, 1));
    QTest::mouseMove(view->viewport(), rect.center());
    QTRY_COMPARE(view->currentIndex().row(), row);
}

// The window as a person sees it with the list open over it: the list is a window of its own.
QImage pictureWithList(QWidget *window, QComboBox *combo)
{
    QImage picture = window->grab().toImage();
    QWidget *popup = combo->view()->window();
    QPainter painter(&picture);
    painter.drawPixmap(window->mapFromGlobal(popup->mapToGlobal(QPoint())), popup->grab());
    return picture;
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
void verifyHighlightReadable(const PaintedList &list, int highlighted, int plain, const QString &what)
{
    QVERIFY2(list.rows.contains(highlighted) && list.rows.contains(plain), qPrintable(what + u": rows out of sight"_s));
    const RowPaint marked = measure(list.picture, list.rows.value(highlighted));
    const RowPaint other = measure(list.picture, list.rows.value(plain));
    const QString said = what + u": highlighted "_s + describe(marked) + u"; plain "_s + describe(other);
    QVERIFY2(marked.background != other.background, qPrintable(said));
    QVERIFY2(marked.textPixels >= 20, qPrintable(said));
    QVERIFY2(marked.textContrast >= 4.5, qPrintable(said));
    // The plain row reads too.
    QVERIFY2(other.textPixels >= 20 && other.textContrast >= 4.5, qPrintable(said));
}

} // namespace

// Drop-downs and lists under each look the program draws them with, its palette given as its
// entry gives it.
class TestListHighlight : public QObject
{
    Q_OBJECT

    QWidget *_window = nullptr;

    QWidget *window(const QString &sheet)
    {
        _window = new QWidget;
        _window->setStyleSheet(sheet);
        new QVBoxLayout(_window);
        _window->resize(480, 420);
        return _window;
    }

    static const QStringList &names()
    {
        static const QStringList list{u"Português (Portugal)"_s,
                                      u"English (United Kingdom)"_s,
                                      u"Deutsch"_s,
                                      u"Français"_s,
                                      u"Italiano"_s,
                                      u"Nederlands"_s};
        return list;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale(u"pt_PT"_s));
        VlTheme::useThemeHighlight();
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
        // The sign-in screen draws without the style sheet.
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
        auto *combo = new QComboBox;
        combo->setEditable(editable);
        combo->setStyleSheet(ownSheet);
        combo->setMinimumHeight(40);
        combo->addItems(names());
        combo->setCurrentIndex(2);
        window(pageSheet)->layout()->addWidget(combo);
        static_cast<QVBoxLayout *>(_window->layout())->addStretch(1);
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window));

        QVERIFY(openList(combo));
        QCOMPARE(combo->view()->currentIndex().row(), 2);
        PaintedList list = paintOpenList(combo);
        QCOMPARE(list.rows.size(), combo->count());
        verifyHighlightReadable(list, 2, 0, u"current row"_s);

        pointAt(combo, 4);
        list = paintOpenList(combo);
        verifyHighlightReadable(list, 4, 2, u"row under the pointer"_s);
        combo->hidePopup();
    }

    void selectedRowsRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("ownSheet");
        QTest::addColumn<bool>("focused");
        // The sheets of the program's own lists that show text rows: the value lists, the
        // workspace's result tables and the card's tables. (The lists that draw a border under
        // each row hold widgets of their own, not texts.)
        const QList<std::pair<QString, QString>> lists{
            {u"list"_s, QString()},
            {u"list"_s, u"QListView::item { min-height: 44px; padding: 0 8px; }"_s},
            {u"table"_s, u"QTableView { alternate-background-color: white; background: #f5f8fc; }"
                         u"QTableView::item { padding: 0 10px; }"_s},
            {u"table"_s, u"QTableWidget::item{padding-right:14px;}"_s}};
        for (const auto &[kind, sheet] : lists)
            for (const bool focused : {true, false})
                QTest::addRow("%s %s, %s", qPrintable(kind), sheet.isEmpty() ? "plain" : qPrintable(sheet.left(24)),
                              focused ? "focused" : "not focused")
                    << kind << sheet << focused;
    }

    // A list's chosen row reads whether or not the list has the focus.
    void selectedRowsRead()
    {
        QFETCH(QString, kind);
        QFETCH(QString, ownSheet);
        QFETCH(bool, focused);
        QAbstractItemView *view = nullptr;
        if (kind == u"table"_s) {
            auto *table = new QTableWidget(int(names().size()), 2);
            table->setAlternatingRowColors(true);
            table->setSelectionBehavior(QAbstractItemView::SelectRows);
            for (int row = 0; row < names().size(); ++row) {
                table->setItem(row, 0, new QTableWidgetItem(names().at(row)));
                table->setItem(row, 1, new QTableWidgetItem(QString::number(row * 10)));
            }
            table->setColumnWidth(0, 260);
            view = table;
        } else {
            auto *list = new QListWidget;
            list->addItems(names());
            view = list;
        }
        view->setStyleSheet(ownSheet);
        auto *other = new QLineEdit;
        window(VlTheme::styleSheet())->layout()->addWidget(other);
        _window->layout()->addWidget(view);
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window));
        QApplication::setActiveWindow(_window);
        QVERIFY(QTest::qWaitForWindowActive(_window));
        view->setCurrentIndex(view->model()->index(3, 0));
        view->selectionModel()->select(view->currentIndex(),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        (focused ? static_cast<QWidget *>(view) : other)->setFocus();
        QTRY_VERIFY(focused ? view->hasFocus() : other->hasFocus());
        // Both sides of an alternating table: the chosen row against an odd and an even one.
        const PaintedList list = paintRows(view);
        verifyHighlightReadable(list, 3, 0, u"chosen row"_s);
        verifyHighlightReadable(list, 3, 1, u"chosen row"_s);
    }
};

// The program as it starts: the configuration page opened from the sign-in screen, with its
// open language list, and the sign-in screen's own list of connections.
class TestProgramLists : public ProgramFixture
{
    Q_OBJECT

    void startProgram(const QString &language, int connections)
    {
        storeSettings(language, connections);
        ProgramFixture::startProgram();
    }

private Q_SLOTS:
    void initTestCase() { setUpProcess(); }
    void init() { setUpProgram(); }
    void cleanup() { tearDownProgram(); }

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
        startProgram(language, 1);
        QTest::mouseClick(login()->findChild<QPushButton *>(u"login-configure"_s), Qt::LeftButton);
        ConfigScreen *screen = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((screen = qobject_cast<ConfigScreen *>(app()->navigator()->top())), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(screen->findChild<QWidget *>(u"config-form"_s)->isVisible(), 5000);
        QComboBox *languages = nullptr;
        for (QComboBox *box : screen->findChildren<QComboBox *>())
            if (box->objectName().startsWith(u"language-"_s))
                languages = box;
        QVERIFY(languages);
        QTRY_COMPARE(languages->currentData().toString(), language);
        auto *scroll = screen->findChild<QScrollArea *>();
        // The list's label in sight above it, as a person scrolls to it.
        scroll->ensureWidgetVisible(languages, 0, 160);
        QCoreApplication::processEvents();

        QVERIFY(openList(languages));
        const int current = languages->currentIndex();
        verifyHighlightReadable(paintOpenList(languages), current, current > 0 ? current - 1 : current + 1,
                                u"current row"_s);
        keepPicture(pictureWithList(_view, languages),
                    language == u"pt-PT"_s ? u"open-list.png"_s : u"open-list-%1.png"_s.arg(language));

        // The pointer over another entry: that row is the one about to be chosen.
        const int pointed = current + 2 < languages->count() ? current + 2 : current - 2;
        pointAt(languages, pointed);
        verifyHighlightReadable(paintOpenList(languages), pointed, current, u"row under the pointer"_s);
        languages->hidePopup();
        // Looking chose nothing.
        QCOMPARE(screen->state()->_languageCode, language);
    }

    // The sign-in screen draws its fields without the style sheet; its list of saved connections
    // reads by the program's palette alone.
    void signInConnectionListReads()
    {
        startProgram(u"pt-PT"_s, 3);
        auto *connections = login()->findChild<QComboBox *>(u"login-connection"_s);
        QVERIFY(connections);
        QTRY_VERIFY_WITH_TIMEOUT(connections->isVisible() && connections->count() == 3, 5000);
        QVERIFY(openList(connections));
        const int current = connections->currentIndex();
        const int other = current > 0 ? current - 1 : current + 1;
        verifyHighlightReadable(paintOpenList(connections), current, other, u"current row"_s);
        pointAt(connections, other);
        verifyHighlightReadable(paintOpenList(connections), other, current, u"row under the pointer"_s);
        connections->hidePopup();
    }
};

// "--pictures DIR" keeps the open language list in DIR; the other arguments are Qt Test's. The
// program's lists run first, so that the palette they meet is the one the program's entry gave.
int main(int argc, char **argv)
{
    QList<char *> arguments = vlTakePicturesArgument(argc, argv, picturesVariable);
    // A tablet's screen held in landscape: on the offscreen platform's own 800 px wide screen a
    // list would be pushed aside from its drop-down.
    QString screenFile;
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        screenFile = QDir::temp().filePath(u"velmora-list-screen-%1.json"_s.arg(QCoreApplication::applicationPid()));
        QFile screen(screenFile);
        if (screen.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
            screen.write(R"({"screens": [{"name": "tablet", "x": 0, "y": 0, "width": 1280, "height": 800,)"
                         R"( "logicalDpiX": 96, "logicalDpiY": 96, "dpr": 1}]})") > 0) {
            screen.close();
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screenFile));
        }
    }
    int count = int(arguments.size());
    int status = 0;
    {
        QApplication app(count, arguments.data());
        {
            TestProgramLists program;
            status |= QTest::qExec(&program, count, arguments.data());
        }
        {
            TestListHighlight lists;
            status |= QTest::qExec(&lists, count, arguments.data());
        }
    }
    if (!screenFile.isEmpty())
        QFile::remove(screenFile);
    return status;
}

#include "tst_list_highlight.moc"
