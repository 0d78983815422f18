#include "component_plugins.h"
#include "fake_platform.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/vl_translations.h"
#include "platform/platform_error.h"
#include "platform/platform_registry.h"
#include "pos/output/receipt_case.h"
#include "pos/output/ui/pos_invoice_preview_screen.h"
#include "qt_file_dialogs.h"
#include "test_helpers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>
#include <QSettings>
#include <QPushButton>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

QFileDialog *openFileDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QFileDialog *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

QLineEdit *nameField(QFileDialog *dialog)
{
    return dialog->findChild<QLineEdit *>(u"fileNameEdit"_s);
}

// Types a whole path into the dialog's name field and presses Save, as a person does.
void saveAs(QFileDialog *dialog, const QString &path)
{
    QLineEdit *edit = nameField(dialog);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    edit->insert(path);
    QTest::qWait(300);
    if (QCompleter *completer = edit->completer(); completer && completer->popup()->isVisible())
        QTest::keyClick(completer->popup(), Qt::Key_Escape);
    QTimer::singleShot(0, dialog, [dialog] {
        for (QDialogButtonBox *box : dialog->findChildren<QDialogButtonBox *>())
            for (QAbstractButton *button : box->buttons())
                if (box->buttonRole(button) == QDialogButtonBox::AcceptRole && button->isEnabled())
                    QTest::mouseClick(button, Qt::LeftButton);
    });
}

// Presses Save on what the dialog suggests, as it stands.
void pressSave(QFileDialog *dialog)
{
    saveAs(dialog, nameField(dialog)->text());
}

QByteArray onePagePdf()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    QPainter painter(&writer);
    painter.drawText(QPointF(200, 400), u"Fatura"_s);
    painter.end();
    return bytes;
}

QString documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// The remembered folder forgotten, as on a first run.
void forgetTheLastFolder()
{
    QSettings(QSettings::IniFormat, QSettings::UserScope, u"Velmora"_s, u"file-dialogs"_s).clear();
}

} // namespace

// Reading a chosen file: a largest size is enforced before the file is read whole.
class TestHostFileDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readPicked_data()
    {
        QTest::addColumn<int>("fileSize");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<bool>("oversized");
        QTest::newRow("no limit") << 300 << qint64(-1) << false;
        QTest::newRow("exactly the limit") << 100 << qint64(100) << false;
        QTest::newRow("one byte over") << 101 << qint64(100) << true;
        QTest::newRow("empty file") << 0 << qint64(100) << false;
        QTest::newRow("limit zero") << 1 << qint64(0) << true;
    }

    void readPicked()
    {
        QFETCH(int, fileSize);
        QFETCH(qint64, maxBytes);
        QFETCH(bool, oversized);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"Fatura.PDF"_s);
        const QByteArray content(fileSize, 'x');
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        const PickedFile picked = QtFileDialogs::readPicked(path, maxBytes);
        QCOMPARE(picked.name, u"Fatura.PDF"_s);
        QCOMPARE(picked.byteSize(), qint64(fileSize));
        QCOMPARE(picked.oversized(maxBytes), oversized);
        QCOMPARE(picked.bytes, oversized ? QByteArray() : content);
    }

    void deviceWithoutSizeIsCutAtTheLimit()
    {
        // A device reports size 0 and never ends: only limit + 1 bytes may be read.
        if (!QFile::exists(u"/dev/zero"_s))
            QSKIP("no /dev/zero");
        const PickedFile picked = QtFileDialogs::readPicked(u"/dev/zero"_s, 4096);
        QVERIFY(picked.oversized(4096));
        QVERIFY(picked.bytes.isEmpty());
    }

    // The dialog's answer reaches the waiting caller, and the dialog goes away afterwards.
    void openFileAnswersTheChoice_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("chosen") << true;
        QTest::newRow("cancelled") << false;
    }

    void openFileAnswersTheChoice()
    {
        QFETCH(bool, accept);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"Nota.txt"_s);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("ola");
        }
        QtFileDialogs dialogs;
        auto task = dialogs.openFile({}, 100);
        const auto open = [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<QFileDialog *>(w); d && d->isVisible())
                    return d;
            return static_cast<QFileDialog *>(nullptr);
        };
        QTRY_VERIFY_WITH_TIMEOUT(open(), 5000);
        QFileDialog *dialog = open();
        // Answered from inside the event loop, as a tap on "Open" is.
        QTimer::singleShot(0, dialog, [dialog, accept, path] {
            if (accept) {
                dialog->selectFile(path);
                static_cast<QDialog *>(dialog)->accept();
            } else {
                dialog->reject();
            }
        });
        const std::optional<PickedFile> picked = vlRun(std::move(task), 5000);
        QCOMPARE(picked.has_value(), accept);
        if (accept) {
            QCOMPARE(picked->name, u"Nota.txt"_s);
            QCOMPARE(picked->bytes, QByteArray("ola"));
        }
        QTRY_VERIFY(!open());
    }

    void unreadableFileFails()
    {
        QVERIFY_THROWS_EXCEPTION(PlatformError, QtFileDialogs::readPicked(u"/nonexistent/x.pdf"_s, 10));
    }

    // Both saves of the program (the file dialogs' and the PDF's) open in the documents folder the
    // first time, then where the user last saved, whichever of the two saved there.
    void saveStartsInDocumentsThenTheLastFolder()
    {
        forgetTheLastFolder();
        QVERIFY(QDir().mkpath(documentsFolder()));
        QtFileDialogs dialogs;
        LazyPdfPrinting pdf;
        QTemporaryDir first;
        QTemporaryDir second;

        auto saving = dialogs.saveBytes(u"Guardar"_s, u"resposta.csv"_s, QByteArray("a;b\n"));
        QTRY_VERIFY_WITH_TIMEOUT(openFileDialog(), 10000);
        QFileDialog *dialog = openFileDialog();
        QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(documentsFolder()).canonicalPath());
        saveAs(dialog, first.filePath(u"resposta.csv"_s));
        QCOMPARE(vlRun(std::move(saving), 10000), std::optional<QString>(first.filePath(u"resposta.csv"_s)));
        QTRY_VERIFY(!openFileDialog());

        auto sharing = pdf.share(onePagePdf(), u"FT A/2026/118"_s);
        QTRY_VERIFY_WITH_TIMEOUT(openFileDialog(), 10000);
        dialog = openFileDialog();
        QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(first.path()).canonicalPath());
        QCOMPARE(nameField(dialog)->text(), u"FT A-2026-118.pdf"_s);
        saveAs(dialog, second.filePath(u"FT A-2026-118.pdf"_s));
        QVERIFY(vlRun(std::move(sharing), 10000));
        QVERIFY(QFile::exists(second.filePath(u"FT A-2026-118.pdf"_s)));
        QTRY_VERIFY(!openFileDialog());

        // The next run too: the folder is read back from the settings.
        auto again = dialogs.saveBytes(u"Guardar"_s, u"resposta.csv"_s, QByteArray("c\n"));
        QTRY_VERIFY_WITH_TIMEOUT(openFileDialog(), 10000);
        dialog = openFileDialog();
        QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(second.path()).canonicalPath());
        QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
        QVERIFY(!vlRun(std::move(again), 10000).has_value());
        QTRY_VERIFY(!openFileDialog());

        // A remembered folder that is gone gives way to the documents folder.
        second.remove();
        auto gone = dialogs.saveBytes(u"Guardar"_s, u"resposta.csv"_s, QByteArray("c\n"));
        QTRY_VERIFY_WITH_TIMEOUT(openFileDialog(), 10000);
        dialog = openFileDialog();
        QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(documentsFolder()).canonicalPath());
        QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
        QVERIFY(!vlRun(std::move(gone), 10000).has_value());
    }

    void suggestedNameIsOneFileNameTheFolderTakes_data()
    {
        QTest::addColumn<QString>("suggested");
        QTest::addColumn<QString>("expectedStart");
        QTest::addColumn<int>("length"); // the most bytes the name may have; 0: the name is expectedStart
        const QString customer = u"Sociedade de Transportes e Logística do Norte e Centro, Lda. "_s;
        QTest::newRow("a number with slashes") << u"FT A/2026/118"_s << u"FT A-2026-118.pdf"_s << 0;
        QTest::newRow("a quote's name") << u"Orcamento_2026/1041.pdf"_s << u"Orcamento_2026-1041.pdf"_s << 0;
        QTest::newRow("folders before it") << u"../../etc/Fatura:FT*7"_s << u"etc-Fatura_FT_7.pdf"_s << 0;
        QTest::newRow("longer than the file system takes")
            << u"FT A/2026/118 "_s + customer.repeated(6) << u"FT A-2026-118 Sociedade de Transportes"_s << 255;
        QTest::newRow("long, in letters of two bytes")
            << u"Fatura "_s + QString(300, QChar(0x00E7)) << u"Fatura \u00E7\u00E7"_s << 255;
    }

    // The PDF's save dialog suggests the name whole, within the folder's limit, and Save then
    // saves it (a name over the limit made Save do nothing and say nothing).
    void suggestedNameIsOneFileNameTheFolderTakes()
    {
        QFETCH(QString, suggested);
        QFETCH(QString, expectedStart);
        QFETCH(int, length);
        QTemporaryDir dir;
        QSettings(QSettings::IniFormat, QSettings::UserScope, u"Velmora"_s, u"file-dialogs"_s)
            .setValue(u"save/folder"_s, dir.path());
        LazyPdfPrinting pdf;
        const QByteArray bytes = onePagePdf();
        auto sharing = pdf.share(bytes, suggested);
        QTRY_VERIFY_WITH_TIMEOUT(openFileDialog(), 10000);
        QFileDialog *dialog = openFileDialog();
        const QString name = nameField(dialog)->text();
        if (length == 0) {
            QCOMPARE(name, expectedStart);
        } else {
            QVERIFY2(name.startsWith(expectedStart), qPrintable(name));
            QVERIFY2(name.endsWith(u".pdf"_s), qPrintable(name));
            const qsizetype bytes = QFile::encodeName(name).size();
            QVERIFY2(bytes <= length && bytes > length - 8, qPrintable(QString::number(bytes)));
        }
        pressSave(dialog);
        QVERIFY2(vlRun(std::move(sharing), 10000), "Save did not save");
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{name});
        QFile saved(dir.filePath(name));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), bytes);
    }

    // A name typed longer than the folder takes is told, and nothing is saved; a shorter one then
    // saves.
    void typedNameTooLongIsTold()
    {
        QTemporaryDir dir;
        QtFileDialogs dialogs;
        auto saving = dialogs.saveBytes(u"Guardar"_s, u"resposta.csv"_s, QByteArray("x\n"));
        QTRY_VERIFY_WITH_TIMEOUT(openFileDialog(), 10000);
        QFileDialog *dialog = openFileDialog();
        saveAs(dialog, dir.filePath(QString(300, u'a') + u".csv"_s));
        QMessageBox *told = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((told = dialog->findChild<QMessageBox *>(u"save-name-too-long"_s)) &&
                                     told->isVisible(),
                                 5000);
        QVERIFY(!told->text().isEmpty());
        QVERIFY(dialog->isVisible());
        told->accept();
        saveAs(dialog, dir.filePath(u"curto.csv"_s));
        QCOMPARE(vlRun(std::move(saving), 10000), std::optional<QString>(dir.filePath(u"curto.csv"_s)));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"curto.csv"_s});
        QTRY_VERIFY(!openFileDialog());
    }

    // On the invoice page, a PDF the file system refuses reads as a save that failed, in the
    // user's words, not as a PDF that could not be made.
    void invoiceSaveThatFailsReadsAsASaveFailure_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("said");
        QTest::newRow("en") << u"en-GB"_s << u"The PDF was not saved: "_s;
        QTest::newRow("pt") << u"pt-PT"_s << u"O PDF não foi guardado: "_s;
        QTest::newRow("de") << u"de-DE"_s << u"Das PDF wurde nicht gespeichert: "_s;
    }

    void invoiceSaveThatFailsReadsAsASaveFailure()
    {
        QFETCH(QString, language);
        QFETCH(QString, said);
        PlatformRegistry::instance().clear();
        [[maybe_unused]] const FakePlatform platform = FakePlatform::install();
        PlatformRegistry::instance().set(QLatin1String(PlatformComponent::PdfPrinting), new LazyPdfPrinting(this));
        PosLocaleController::useConfiguredCode(language);
        vlRun(VlTranslations::load());
        const auto restore = qScopeGuard([] {
            PosLocaleController::followDevice();
            PlatformRegistry::instance().clear();
        });
        PosInvoice invoice = ReceiptCase::load(u"simplified_invoice"_s).invoice;
        PosInvoicePreviewScreen screen(invoice, GlobalData(u"DEMO1"_s, u"11111111-2222-3333-4444-555555555555"_s,
                                                           u"PT"_s, u"PT"_s, u"demo"_s, u"1"_s, u"Café Central"_s,
                                                           QString(), QString(), u"1"_s, QString(),
                                                           u"https://127.0.0.1"_s));
        screen.resize(1024, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        screen.findChild<QPushButton *>(u"pill-pdf"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(openFileDialog(), 10000);
        // No file can be made in /proc, whoever the user is.
        saveAs(openFileDialog(), u"/proc/fatura.pdf"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!screen.lastSnackBar().isEmpty(), 10000);
        QVERIFY2(screen.lastSnackBar().startsWith(said), qPrintable(screen.lastSnackBar()));
        QVERIFY2(screen.lastSnackBar().contains(u"/proc/fatura.pdf"_s), qPrintable(screen.lastSnackBar()));
        QTRY_VERIFY(!openFileDialog());
    }
};

// The dialogs start in the user's documents folder: a home of the test's own, so that neither
// the real documents folder nor remembered settings are read or written.
int main(int argc, char **argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", QFile::encodeName(home.path()));
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DOCUMENTS_DIR");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    TestHostFileDialogs test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_host_file_dialogs.moc"
