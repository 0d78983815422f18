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
#include <QPushButton>
#include <QSettings>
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

// Presses the dialog's Save, from inside the event loop as a tap is.
void pressSaveButton(QFileDialog *dialog)
{
    QTimer::singleShot(0, dialog, [dialog] {
        for (QDialogButtonBox *box : dialog->findChildren<QDialogButtonBox *>())
            for (QAbstractButton *button : box->buttons())
                if (box->buttonRole(button) == QDialogButtonBox::AcceptRole && button->isEnabled())
                    QTest::mouseClick(button, Qt::LeftButton);
    });
}

void typeName(QFileDialog *dialog, const QString &text)
{
    // The folder's listing comes from a thread; a person reads it before typing.
    QTest::qWait(500);
    QLineEdit *edit = nameField(dialog);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    edit->insert(text);
    QTest::qWait(300);
    if (QCompleter *completer = edit->completer(); completer && completer->popup()->isVisible())
        QTest::keyClick(completer->popup(), Qt::Key_Escape);
}

// Saves under a path as a person does: the whole path typed, Save pressed.
void saveAs(QFileDialog *dialog, const QString &path)
{
    typeName(dialog, path);
    pressSaveButton(dialog);
}

// Presses Save on what the dialog suggests, as it stands.
void pressSave(QFileDialog *dialog)
{
    typeName(dialog, nameField(dialog)->text());
    pressSaveButton(dialog);
}

// Types into the dialog's name field key by key, as a person does, and closes the completer's
// list if it opened.
[[nodiscard]] bool typeByKeys(QFileDialog *dialog, const QString &text)
{
    // In the active dialog with the field in focus, as a person types: the dialog follows what is
    // typed (its list's selection) only while the field has focus.
    QLineEdit *edit = nameField(dialog);
    dialog->activateWindow();
    if (!QTest::qWaitForWindowActive(dialog))
        return false;
    edit->setFocus();
    if (!QTest::qWaitFor([edit] { return edit->hasFocus(); }, 5000))
        return false;
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    for (const QChar letter : text) {
        if (letter.unicode() < 0x80)
            QTest::keyClick(edit, letter.toLatin1());
        else // a letter of its own key, as on a Portuguese keyboard's "ç"
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key(letter.toUpper().unicode()), QString(letter),
                                Qt::NoModifier);
    }
    if (QCompleter *completer = edit->completer(); completer && completer->popup()->isVisible())
        QTest::keyClick(completer->popup(), Qt::Key_Escape);
    return true;
}

// A click on the dialog's Save where it stands, whether or not Save takes it.
void clickSave(QFileDialog *dialog)
{
    for (QDialogButtonBox *box : dialog->findChildren<QDialogButtonBox *>())
        for (QAbstractButton *button : box->buttons())
            if (box->buttonRole(button) == QDialogButtonBox::AcceptRole)
                QTest::mouseClick(button, Qt::LeftButton);
}

QMessageBox *shownMessage()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            return box;
    return nullptr;
}

// The interface in `language` until the guard answered ends; then no message nor dialog is left
// open for the next row, whatever failed, and the interface follows the device again.
[[nodiscard]] auto speaking(const QString &language)
{
    PosLocaleController::useConfiguredCode(language);
    vlRun(VlTranslations::load());
    return qScopeGuard([] {
        while (QMessageBox *box = shownMessage())
            box->reject();
        while (QFileDialog *left = openFileDialog())
            left->reject();
        PosLocaleController::followDevice();
    });
}

// The save dialogs open in `folder` from now on, as when the user last saved there.
void startSavesIn(const QString &folder)
{
    QSettings(QSettings::IniFormat, QSettings::UserScope, u"Velmora"_s, u"file-dialogs"_s)
        .setValue(u"save/folder"_s, folder);
}

// The word a PDF save gives once the file is written, read and closed with its OK as a person
// does; its text, or nothing when none came.
QString answerSaveNotice()
{
    if (!QTest::qWaitFor([] { return shownMessage() && shownMessage()->objectName() == u"save-done"_s; }, 5000))
        return {};
    QMessageBox *box = shownMessage();
    const QString text = box->text();
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    if (!QTest::qWaitFor([] { return !shownMessage(); }, 5000))
        return {};
    return text;
}

// Saves through one of the program's two save dialogs: the PDF component's or the file dialogs'.
QCoro::Task<bool> saveThrough(bool pdfDialog, QByteArray bytes)
{
    if (pdfDialog) {
        LazyPdfPrinting pdf;
        auto sharing = pdf.share(bytes, u"Fatura"_s);
        co_return co_await std::move(sharing);
    }
    QtFileDialogs files;
    auto saving = files.saveBytes(u"Guardar"_s, u"resposta.csv"_s, bytes);
    const std::optional<QString> saved = co_await std::move(saving);
    co_return saved.has_value();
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
        const QString documents = documentsFolder();
        QVERIFY(QDir().mkpath(documents + u"/Faturas"_s));
        QtFileDialogs dialogs;
        LazyPdfPrinting pdf;

        auto saving = dialogs.saveBytes(u"Guardar"_s, u"resposta.csv"_s, QByteArray("a;b\n"));
        QTRY_VERIFY_WITH_TIMEOUT(openFileDialog(), 10000);
        QFileDialog *dialog = openFileDialog();
        QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(documents).canonicalPath());
        // Into a folder of the documents, typed before the name.
        typeName(dialog, u"Faturas/resposta.csv"_s);
        pressSaveButton(dialog);
        QCOMPARE(vlRun(std::move(saving), 10000), std::optional<QString>(documents + u"/Faturas/resposta.csv"_s));
        QTRY_VERIFY(!openFileDialog());

        auto sharing = pdf.share(onePagePdf(), u"FT A/2026/118"_s);
        QTRY_VERIFY_WITH_TIMEOUT(openFileDialog(), 10000);
        dialog = openFileDialog();
        QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(documents + u"/Faturas"_s).canonicalPath());
        QCOMPARE(nameField(dialog)->text(), u"FT A-2026-118.pdf"_s);
        pressSave(dialog);
        QVERIFY(vlRun(std::move(sharing), 10000));
        QVERIFY(QFile::exists(documents + u"/Faturas/FT A-2026-118.pdf"_s));
        QVERIFY(answerSaveNotice().contains(u"FT A-2026-118.pdf"_s));
        QTRY_VERIFY(!openFileDialog());

        // A remembered folder that is gone gives way to the documents folder.
        QVERIFY(QDir(documents + u"/Faturas"_s).removeRecursively());
        auto gone = dialogs.saveBytes(u"Guardar"_s, u"resposta.csv"_s, QByteArray("c\n"));
        QTRY_VERIFY_WITH_TIMEOUT(openFileDialog(), 10000);
        dialog = openFileDialog();
        QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(documents).canonicalPath());
        QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
        QVERIFY(!vlRun(std::move(gone), 10000).has_value());
        QTRY_VERIFY(!openFileDialog());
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
            const qsizetype onDisk = QFile::encodeName(name).size();
            QVERIFY2(onDisk <= length && onDisk > length - 8, qPrintable(QString::number(onDisk)));
        }
        pressSave(dialog);
        QVERIFY2(vlRun(std::move(sharing), 10000), "Save did not save");
        QVERIFY(answerSaveNotice().contains(name));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{name});
        QFile saved(dir.filePath(name));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), bytes);
    }

    // A name typed longer than the folder takes: Save, pressed as a person presses it, says so in
    // the interface language and writes nothing; the dialog stays, and a shorter name then saves.
    void typedNameTooLongIsTold_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("pdfDialog");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("fitting");
        QTest::newRow("a file, 300 letters, pt-PT")
            << u"pt-PT"_s << false << QString(296, u'a') + u".csv"_s
            << u"O nome do ficheiro é demasiado longo para esta pasta. Escolha um nome mais curto."_s << u"curto.csv"_s;
        QTest::newRow("a PDF, 300 letters, de-DE")
            << u"de-DE"_s << true << QString(300, u'b')
            << u"Der Dateiname ist für diesen Ordner zu lang. Wählen Sie einen kürzeren Namen."_s << u"kurz.pdf"_s;
        // 150 letters, so Qt, which counts letters, lets Save through: the file system counts bytes.
        QTest::newRow("a PDF, 300 bytes in letters of two, pt-BR")
            << u"pt-BR"_s << true << QString(150, QChar(0x00E7))
            << u"O nome do arquivo é longo demais para esta pasta. Escolha um nome mais curto."_s << u"curta.pdf"_s;
    }

    void typedNameTooLongIsTold()
    {
        QFETCH(QString, language);
        QFETCH(bool, pdfDialog);
        QFETCH(QString, typed);
        QFETCH(QString, told);
        QFETCH(QString, fitting);
        const auto restore = speaking(language);
        QTemporaryDir dir;
        startSavesIn(dir.path());
        const QByteArray bytes = pdfDialog ? onePagePdf() : QByteArray("a;b\n");
        auto saving = saveThrough(pdfDialog, bytes);
        QTRY_VERIFY_WITH_TIMEOUT(openFileDialog(), 10000);
        QFileDialog *dialog = openFileDialog();
        QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());

        QVERIFY(typeByKeys(dialog, typed));
        QVERIFY(QFile::encodeName(nameField(dialog)->text()).size() >= 300);
        clickSave(dialog);
        QTRY_VERIFY2_WITH_TIMEOUT(shownMessage(), "Save said nothing", 5000);
        QMessageBox *box = shownMessage();
        QCOMPARE(box->text(), told);
        QVERIFY(dialog->isVisible());
        QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());

        // Read, the message goes; the name is made shorter and Save saves it.
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        QTRY_VERIFY(!shownMessage());
        QVERIFY(typeByKeys(dialog, fitting));
        QTimer::singleShot(0, dialog, [dialog] { clickSave(dialog); });
        QVERIFY2(vlRun(std::move(saving), 10000), "Save did not save");
        if (pdfDialog)
            QVERIFY(answerSaveNotice().contains(fitting));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{fitting});
        QFile saved(dir.filePath(fitting));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), bytes);
        QTRY_VERIFY(!openFileDialog());
    }

    // A PDF saved under a name typed with a dot in it ("Sig. Rossi", "Fattura n. 12") is a PDF:
    // ".pdf" is added unless the name ends in it, in any case; then the user is told, in the
    // interface language, the file's name and its folder.
    void typedPdfNameIsSavedAsAPdf_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::newRow("it, a bill with marks")
            << u"it-IT"_s << u"Conto «Rossi» & C.: tavolo #6 è ok?"_s << u"Conto «Rossi» & C.: tavolo #6 è ok?.pdf"_s;
        QTest::newRow("it, a title") << u"it-IT"_s << u"Sig. Rossi"_s << u"Sig. Rossi.pdf"_s;
        QTest::newRow("it, a number") << u"it-IT"_s << u"Fattura n. 12"_s << u"Fattura n. 12.pdf"_s;
        QTest::newRow("fr, an initial") << u"fr-FR"_s << u"M. Dupont"_s << u"M. Dupont.pdf"_s;
        QTest::newRow("fr, no dot") << u"fr-FR"_s << u"Facture table 7"_s << u"Facture table 7.pdf"_s;
        QTest::newRow("pt, the suffix in capitals") << u"pt-PT"_s << u"Fatura n. 12.PDF"_s << u"Fatura n. 12.PDF"_s;
    }
    void typedPdfNameIsSavedAsAPdf()
    {
        QFETCH(QString, language);
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        const auto restore = speaking(language);
        QTemporaryDir dir;
        startSavesIn(dir.path());
        const QByteArray bytes = onePagePdf();
        auto saving = saveThrough(true, bytes);
        QTRY_VERIFY_WITH_TIMEOUT(openFileDialog(), 10000);
        QFileDialog *dialog = openFileDialog();
        QVERIFY(typeByKeys(dialog, typed));
        QCOMPARE(nameField(dialog)->text(), typed);
        QTimer::singleShot(0, dialog, [dialog] { clickSave(dialog); });
        QVERIFY2(vlRun(std::move(saving), 10000), "Save did not save");
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{saved});
        QCOMPARE(QFile(dir.filePath(saved)).size(), bytes.size());

        // Told where it went, so that a save is not taken for a cancel.
        const QString told = vlTr(u"O PDF foi guardado como {p0} na pasta {p1}."_s,
                                  {.languageCode = std::nullopt,
                                   .values = {{u"p0"_s, saved}, {u"p1"_s, QDir::toNativeSeparators(dir.path())}}});
        QVERIFY(language == u"pt-PT"_s || !told.startsWith(u"O PDF foi guardado"_s));
        QCOMPARE(answerSaveNotice(), told);
    }

    // A "/" in the name typed names a folder; one that does not exist is told before anything is
    // written, in the interface language and in words that say what to do; the dialog stays, and
    // the name without it then saves. Both save dialogs do so.
    void typedFolderThatIsNotThereIsTold_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("pdfDialog");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("missing"); // the folder named, under the dialog's own
        QTest::addColumn<QString>("told");    // the words that say what to do
        QTest::addColumn<QString>("fixed");
        QTest::addColumn<QString>("saved");
        QTest::newRow("a PDF, fr") << u"fr-FR"_s << true << u"Facture/table 7"_s << u"Facture"_s
                                   << u"Choisissez un dossier existant ou saisissez le nom du fichier sans « / »."_s
                                   << u"Facture table 7"_s << u"Facture table 7.pdf"_s;
        QTest::newRow("a file, pt") << u"pt-PT"_s << false << u"Respostas/maio.csv"_s << u"Respostas"_s
                                    << u"Escolha uma pasta que exista, ou escreva o nome do ficheiro sem \"/\"."_s
                                    << u"Respostas maio.csv"_s << u"Respostas maio.csv"_s;
    }
    void typedFolderThatIsNotThereIsTold()
    {
        QFETCH(QString, language);
        QFETCH(bool, pdfDialog);
        QFETCH(QString, typed);
        QFETCH(QString, missing);
        QFETCH(QString, told);
        QFETCH(QString, fixed);
        QFETCH(QString, saved);
        const auto restore = speaking(language);
        QTemporaryDir dir;
        startSavesIn(dir.path());
        const QByteArray bytes = pdfDialog ? onePagePdf() : QByteArray("a;b\n");
        auto saving = saveThrough(pdfDialog, bytes);
        QTRY_VERIFY_WITH_TIMEOUT(openFileDialog(), 10000);
        QFileDialog *dialog = openFileDialog();
        QVERIFY(typeByKeys(dialog, typed));
        clickSave(dialog);
        QTRY_VERIFY2_WITH_TIMEOUT(shownMessage(), "Save said nothing", 5000);
        QMessageBox *box = shownMessage();
        QCOMPARE(box->objectName(), u"save-folder-missing"_s);
        QVERIFY2(box->text().contains(QDir::toNativeSeparators(dir.filePath(missing))), qPrintable(box->text()));
        QVERIFY2(box->text().endsWith(told), qPrintable(box->text()));
        QVERIFY(dialog->isVisible());
        QVERIFY(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());

        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        QTRY_VERIFY(!shownMessage());
        QVERIFY(typeByKeys(dialog, fixed));
        QTimer::singleShot(0, dialog, [dialog] { clickSave(dialog); });
        QVERIFY2(vlRun(std::move(saving), 10000), "Save did not save");
        if (pdfDialog)
            QVERIFY(answerSaveNotice().contains(saved));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{saved});
    }

    // Every language the program speaks has the message in its own words.
    void tooLongMessageIsInEveryLanguage()
    {
        vlRun(VlTranslations::load());
        for (const QString &source :
             {u"O nome do ficheiro é demasiado longo para esta pasta. Escolha um nome mais curto."_s,
              u"A pasta {p0} não existe. Escolha uma pasta que exista, ou escreva o nome do ficheiro sem \"/\"."_s,
              u"O PDF foi guardado como {p0} na pasta {p1}."_s}) {
            for (const QString &code : {u"pt"_s, u"pt-BR"_s, u"en"_s, u"es"_s, u"es-419"_s, u"fr"_s, u"de"_s, u"it"_s,
                                        u"nl"_s, u"ca"_s, u"gl"_s, u"eu"_s, u"ga"_s}) {
                QVERIFY2(VlTranslations::hasTranslation(source, code), qPrintable(code));
                const QString said = vlTr(source, {.languageCode = code, .values = {}});
                QVERIFY2(code == u"pt"_s || said != source, qPrintable(code));
            }
        }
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
        PosInvoicePreviewScreen screen(invoice,
                                       GlobalData(u"DEMO1"_s, u"11111111-2222-3333-4444-555555555555"_s, u"PT"_s,
                                                  u"PT"_s, u"demo"_s, u"1"_s, u"Café Central"_s, QString(), QString(),
                                                  u"1"_s, QString(), u"https://127.0.0.1"_s));
        screen.resize(1024, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        screen.findChild<QPushButton *>(u"pill-pdf"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(openFileDialog(), 10000);
        // No file can be made in /sys, whoever the user is.
        saveAs(openFileDialog(), u"/sys/fatura.pdf"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!screen.lastSnackBar().isEmpty(), 10000);
        QVERIFY2(screen.lastSnackBar().startsWith(said), qPrintable(screen.lastSnackBar()));
        QVERIFY2(screen.lastSnackBar().contains(u"/sys/fatura.pdf"_s), qPrintable(screen.lastSnackBar()));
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
