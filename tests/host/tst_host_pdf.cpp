#include "component_plugins.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "platform/platform_error.h"
#include "qt_file_dialogs.h"
#include "shipped_assets.h"
#include "test_helpers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// A PDF of `pages` pages, each saying its number.
QByteArray pdfOf(int pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A5));
    QPainter painter(&writer);
    for (int i = 1; i <= pages; ++i) {
        if (i > 1)
            writer.newPage();
        painter.drawText(QPointF(200, 400), u"Página %1"_s.arg(i));
    }
    painter.end();
    return bytes;
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The dialog of type T the program has open, as a person sees it among the windows.
template <typename T> T *openDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<T *>(w); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

template <typename T> bool noDialogLeft()
{
    return openDialog<T>() == nullptr;
}

// Presses a button of the dialog's button box: the one of `role`.
bool press(QDialog *dialog, QDialogButtonBox::ButtonRole role)
{
    for (QDialogButtonBox *box : dialog->findChildren<QDialogButtonBox *>())
        for (QAbstractButton *button : box->buttons())
            if (box->buttonRole(button) == role && button->isVisible() && button->isEnabled()) {
                QTest::mouseClick(button, Qt::LeftButton);
                return true;
            }
    return false;
}

// Types into the save dialog's file name field: `prefix` before what it suggests, or `replace` for
// all of it.
void typeFileName(QFileDialog *dialog, const QString &prefix, const QString &replace)
{
    auto *edit = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s);
    QVERIFY(edit);
    edit->setFocus();
    if (!replace.isEmpty()) {
        // Pasted whole: typed key by key, the folder's names offered on the way cover the buttons.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        edit->insert(replace);
    } else {
        QTest::keyClick(edit, Qt::Key_Home);
        QTest::keyClicks(edit, prefix);
    }
    // The folder's names offered while typing (they come as the folder is read) are put away, as
    // a person does with Escape.
    QTest::qWait(300);
    if (QCompleter *completer = edit->completer(); completer && completer->popup()->isVisible())
        QTest::keyClick(completer->popup(), Qt::Key_Escape);
    QTRY_VERIFY(!edit->completer() || !edit->completer()->popup()->isVisible());
}

// Takes the file URLs the program hands to the desktop, in place of its PDF viewer.
class DesktopCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};

} // namespace

// The host's PDF component and file dialogs for real, through their real dialogs, answered as a
// person would: typing a file name, pressing Save, Print or Cancel.
class TestHostPdf : public QObject
{
    Q_OBJECT
    QObject _owner;
    PdfPrinting *_pdf = nullptr;
    QTemporaryDir _folder;

    QString folder() const { return _folder.path(); }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(_folder.isValid());
        // Through the host's stand-in, as the program does it: the plugin loads on first use.
        _pdf = new LazyPdfPrinting(&_owner);
    }

    void cleanup()
    {
        // A failed check may leave a dialog open; the next test starts without it.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<QDialog *>(w); dialog && dialog->isVisible())
                dialog->reject();
        QTest::qWait(0);
    }

    void shareSavesWhereTheUserSays_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("suggested");
        QTest::addColumn<QString>("typedBefore");
        QTest::addColumn<QString>("typedInstead");
        QTest::addColumn<QString>("saved");
        QTest::newRow("the suggested name, in a folder typed before it")
            << u"pos_FS_A_6.pdf"_s << u"pos_FS_A_6.pdf"_s << u"{folder}/"_s << QString() << u"pos_FS_A_6.pdf"_s;
        QTest::newRow("a name typed without its suffix")
            << u"Orcamento_1041.pdf"_s << u"Orcamento_1041.pdf"_s << QString() << u"{folder}/Orcamento 1041"_s
            << u"Orcamento 1041.pdf"_s;
        QTest::newRow("a suggestion with folders and odd characters")
            << u"../../etc/Fatura:FT*7"_s << u"etc-Fatura_FT_7.pdf"_s << u"{folder}/"_s << QString()
            << u"etc-Fatura_FT_7.pdf"_s;
        QTest::newRow("a document's number with slashes")
            << u"FT A/2026/118"_s << u"FT A-2026-118.pdf"_s << u"{folder}/"_s << QString() << u"FT A-2026-118.pdf"_s;
    }

    void shareSavesWhereTheUserSays()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, suggested);
        QFETCH(QString, typedBefore);
        QFETCH(QString, typedInstead);
        QFETCH(QString, saved);
        QTemporaryDir dir;
        const QByteArray pdf = pdfOf(2);
        auto task = _pdf->share(pdf, fileName);
        QTRY_VERIFY_WITH_TIMEOUT(openDialog<QFileDialog>(), 10000);
        QFileDialog *dialog = openDialog<QFileDialog>();
        QCOMPARE(dialog->findChild<QLineEdit *>(u"fileNameEdit"_s)->text(), suggested);
        typeFileName(dialog, QString(typedBefore).replace(u"{folder}"_s, dir.path()),
                     QString(typedInstead).replace(u"{folder}"_s, dir.path()));
        // Pressed from inside the running event loop, as a tap on Save is.
        QTimer::singleShot(0, dialog, [dialog] { press(dialog, QDialogButtonBox::AcceptRole); });
        QVERIFY(vlRun(std::move(task), 10000));
        QCOMPARE(contentOf(dir.filePath(saved)), pdf);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{saved});
        QTRY_VERIFY(noDialogLeft<QFileDialog>());
        // Then where it went: its name and its folder, closed with OK.
        QTRY_VERIFY_WITH_TIMEOUT(openDialog<QMessageBox>(), 5000);
        QMessageBox *told = openDialog<QMessageBox>();
        QCOMPARE(told->objectName(), u"save-done"_s);
        QVERIFY2(told->text().contains(saved) && told->text().contains(QDir::toNativeSeparators(dir.path())),
                 qPrintable(told->text()));
        QTest::mouseClick(told->button(QMessageBox::Ok), Qt::LeftButton);
        QTRY_VERIFY(noDialogLeft<QMessageBox>());
    }

    void shareCancelledSavesNothing()
    {
        QTemporaryDir dir;
        auto task = _pdf->share(pdfOf(1), u"pos_FS_A_6.pdf"_s);
        QTRY_VERIFY_WITH_TIMEOUT(openDialog<QFileDialog>(), 10000);
        QFileDialog *dialog = openDialog<QFileDialog>();
        typeFileName(dialog, dir.path() + u'/', QString());
        QVERIFY(press(dialog, QDialogButtonBox::RejectRole));
        QVERIFY(!vlRun(std::move(task), 10000));
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
        QTRY_VERIFY(noDialogLeft<QFileDialog>());
    }

    // The file dialogs' save: the bytes land where the user typed, and the path is answered.
    void saveBytesWritesTheChosenFile()
    {
        QTemporaryDir dir;
        QtFileDialogs dialogs;
        const QByteArray bytes("linha 1\nlinha 2\n");
        auto task = dialogs.saveBytes(u"Guardar ficheiro da IA"_s, u"../resposta.csv"_s, bytes);
        QTRY_VERIFY_WITH_TIMEOUT(openDialog<QFileDialog>(), 10000);
        QFileDialog *dialog = openDialog<QFileDialog>();
        QCOMPARE(dialog->findChild<QLineEdit *>(u"fileNameEdit"_s)->text(), u"resposta.csv"_s);
        typeFileName(dialog, dir.path() + u'/', QString());
        QVERIFY(press(dialog, QDialogButtonBox::AcceptRole));
        const std::optional<QString> path = vlRun(std::move(task), 10000);
        QCOMPARE(path, std::optional<QString>(dir.filePath(u"resposta.csv"_s)));
        QCOMPARE(contentOf(*path), bytes);
        QTRY_VERIFY(noDialogLeft<QFileDialog>());
    }

    // Printing where no printer is set up: the print dialog offers a PDF file, and the pages the
    // user asks for reach it.
    void printToAPdfFile_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("printed");
        QTest::newRow("all pages") << 0 << 0 << 3;
        QTest::newRow("pages 2 to 3") << 2 << 3 << 2;
        QTest::newRow("page 1 only") << 1 << 1 << 1;
    }

    void printToAPdfFile()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, printed);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"impressao.pdf"_s);
        auto task = _pdf->print(pdfOf(3), u"Fatura FT A/6"_s);
        QTRY_VERIFY_WITH_TIMEOUT(openDialog<QPrintDialog>(), 10000);
        QPrintDialog *dialog = openDialog<QPrintDialog>();
        // The printer list's last entry is the PDF file; without printers it is the only one.
        auto *printers = dialog->findChild<QComboBox *>(u"printers"_s);
        QVERIFY(printers);
        printers->setFocus();
        QTest::keyClick(printers, Qt::Key_End);
        auto *file = dialog->findChild<QLineEdit *>(u"filename"_s);
        QVERIFY(file);
        QTRY_VERIFY(file->isEnabled());
        file->selectAll();
        QTest::keyClick(file, Qt::Key_Delete);
        QTest::keyClicks(file, path);
        if (from > 0) {
            auto *range = dialog->findChild<QRadioButton *>(u"printRange"_s);
            auto *first = dialog->findChild<QSpinBox *>(u"from"_s);
            auto *last = dialog->findChild<QSpinBox *>(u"to"_s);
            QVERIFY(range && first && last);
            QTest::mouseClick(range, Qt::LeftButton);
            for (auto [box, value] : {std::pair{last, to}, std::pair{first, from}}) {
                box->setFocus();
                box->selectAll();
                QTest::keyClicks(box, QString::number(value));
                QCOMPARE(box->value(), value);
            }
        }
        QVERIFY(press(dialog, QDialogButtonBox::AcceptRole));
        QVERIFY(vlRun(std::move(task), 30000));
        const QByteArray written = contentOf(path);
        QVERIFY2(written.startsWith("%PDF-"), "no PDF file was printed");
        QCOMPARE(vlRun(_pdf->pageCount(written), 10000), printed);
        QTRY_VERIFY(noDialogLeft<QPrintDialog>());
    }

    void printCancelledPrintsNothing()
    {
        QTemporaryDir dir;
        auto task = _pdf->print(pdfOf(1), u"Fatura"_s);
        QTRY_VERIFY_WITH_TIMEOUT(openDialog<QPrintDialog>(), 10000);
        QPrintDialog *dialog = openDialog<QPrintDialog>();
        if (auto *file = dialog->findChild<QLineEdit *>(u"filename"_s)) {
            file->selectAll();
            QTest::keyClicks(file, dir.filePath(u"nada.pdf"_s));
        }
        QVERIFY(press(dialog, QDialogButtonBox::RejectRole));
        QVERIFY(!vlRun(std::move(task), 10000));
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
        QTRY_VERIFY(noDialogLeft<QPrintDialog>());
    }

    // The print dialog proposes, for printing to a file, the document's plain name: the job is
    // named after it, not after a path that a number with slashes would make.
    void printSuggestsThePlainName_data()
    {
        QTest::addColumn<QString>("jobName");
        QTest::addColumn<QString>("docName");
        QTest::newRow("a quote") << u"Orcamento_2026/1041.pdf"_s << u"Orcamento_2026-1041"_s;
        QTest::newRow("an invoice") << u"FT A/2026/118"_s << u"FT A-2026-118"_s;
    }

    void printSuggestsThePlainName()
    {
        QFETCH(QString, jobName);
        QFETCH(QString, docName);
        auto task = _pdf->print(pdfOf(1), jobName);
        QTRY_VERIFY_WITH_TIMEOUT(openDialog<QPrintDialog>(), 10000);
        QPrintDialog *dialog = openDialog<QPrintDialog>();
        QCOMPARE(dialog->printer()->docName(), docName);
        // Where the platform builds the file's name from the job (X11), it is that name.
        if (auto *file = dialog->findChild<QLineEdit *>(u"filename"_s); file && file->text().endsWith(u".pdf"_s))
            QCOMPARE(QFileInfo(file->text()).fileName(), docName + u".pdf"_s);
        QVERIFY(press(dialog, QDialogButtonBox::RejectRole));
        QVERIFY(!vlRun(std::move(task), 10000));
        QTRY_VERIFY(noDialogLeft<QPrintDialog>());
    }

    // The preview writes a private copy under a safe name and hands it to the desktop's viewer.
    void previewWritesAPrivateCopy_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        QTest::newRow("a document's title") << u"Orçamento 1041"_s << u"Orçamento 1041.pdf"_s;
        QTest::newRow("folders in the title") << u"../../tmp/Fatura FS A-6.pdf"_s << u"tmp-Fatura FS A-6.pdf"_s;
        QTest::newRow("no title") << QString() << u"document.pdf"_s;
    }

    void previewWritesAPrivateCopy()
    {
        QFETCH(QString, title);
        QFETCH(QString, name);
        DesktopCatcher desktop;
        QDesktopServices::setUrlHandler(u"file"_s, &desktop, "open");
        const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(u"file"_s); });
        const QString previews = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + u"/previews"_s;
        const QByteArray pdf = pdfOf(1);
        QVERIFY(vlRun(_pdf->preview(pdf, title), 10000));
        const QString path = previews + u'/' + name;
        QCOMPARE(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(path)});
        QCOMPARE(contentOf(path), pdf);
        QCOMPARE(QFileInfo(previews).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup |
                                                      QFile::WriteOther | QFile::ExeGroup | QFile::ExeOther),
                 QFile::Permissions());
        QFile::remove(path);
    }

    void previewThatCannotBeWrittenIsTold()
    {
        const auto catalogue = vlShippedCatalogueIn(u"it-IT"_s);
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        const QString previews = cache + u"/previews"_s;
        QDir(previews).removeRecursively();
        QVERIFY(QDir().mkpath(cache));
        // A file where the private folder goes.
        QFile blocker(previews);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const auto unblock = qScopeGuard([previews] { QFile::remove(previews); });
        std::exception_ptr failure;
        try {
            vlRun(_pdf->preview(pdfOf(1), u"Fatura"_s), 10000);
        } catch (const PlatformError &) {
            failure = std::current_exception();
        }
        QVERIFY(failure);
        QCOMPARE(VelmoraErrorText::forDisplay(failure), u"Impossibile salvare il file %1."_s.arg(previews));
    }

    // Bytes that are no PDF are refused before any dialog opens, in the user's language.
    void unreadablePdfIsRefused()
    {
        const auto catalogue = vlShippedCatalogueIn(u"en-GB"_s);
        std::exception_ptr failure;
        try {
            vlRun(_pdf->share(QByteArray("not a pdf"), u"x.pdf"_s), 10000);
        } catch (const PlatformError &) {
            failure = std::current_exception();
        }
        QVERIFY(failure);
        QCOMPARE(VelmoraErrorText::forDisplay(failure), u"Could not generate the PDF."_s);
        QVERIFY(noDialogLeft<QFileDialog>());
    }
};

QTEST_MAIN(TestHostPdf)
#include "tst_host_pdf.moc"
