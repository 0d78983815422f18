/*
 * Drives the configuration PIN dialogs as a user would: it starts the dialog's task, finds the
 * open window, fills in its fields, clicks the confirm button and reads the error shown. The task
 * is awaited last, because it ends only once the dialog has been accepted or rejected. The helpers
 * find things by what is on screen, so button text, error colour and field order are part of what
 * these tests depend on.
 */
#include "fake_platform.h"
#include "platform/platform_registry.h"
#include "pos/core/configuration_pin_service.h"
#include "pos/core/ui/configuration_pin_dialog.h"
#include "test_helpers.h"

#include <QtTest>
#include <QtWidgets>

using namespace Qt::StringLiterals;

namespace {

// Returns the first visible dialog, so a test should have just one open. Callers check for null
// before using it.
QDialog *openDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible())
            return d;
    }
    return nullptr;
}

// An error label is recognised by "red" in its style sheet, so restyling errors makes this return
// an empty string.
QString visibleError(QDialog *dialog)
{
    for (QLabel *label : dialog->findChildren<QLabel *>()) {
        if (label->isVisible() && label->styleSheet().contains(u"red"_s))
            return label->text();
    }
    return {};
}

void type(QDialog *dialog, int fieldIndex, const QString &text)
{
    auto fields = dialog->findChildren<QLineEdit *>();
    fields.at(fieldIndex)->setText(text);
}

// Does nothing if no button has this exact text; the checks that follow then fail instead.
void confirm(QDialog *dialog)
{
    for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
        if (b->text() == u"Confirmar"_s)
            b->click();
    }
}

} // namespace

class TestConfigurationPinDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        PlatformRegistry::instance().clear();
        FakePlatform::install();
    }

    void verifyShowsErrorsThenAccepts()
    {
        ConfigurationPinService service;
        vlRun(service.setPin(u"1234"_s));
        QWidget window;
        window.show();
        auto task = ConfigurationPinDialog::verify(&window, &service);
        QDialog *dialog = openDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), u"PIN da configuração"_s);
        type(dialog, 0, u"12"_s);
        confirm(dialog);
        QCOMPARE(visibleError(dialog), u"O PIN deve ter exatamente 4 dígitos."_s);
        type(dialog, 0, u"9999"_s);
        confirm(dialog);
        // The stored PIN is checked asynchronously, so this error needs waiting for, while the
        // length error above is there as soon as the click returns.
        QTRY_COMPARE(visibleError(dialog), u"PIN incorreto."_s);
        QCOMPARE(dialog->findChildren<QLineEdit *>().first()->text(), QString());
        type(dialog, 0, u"1234"_s);
        confirm(dialog);
        QVERIFY(vlRun(std::move(task), 5000));
    }

    void createRefusesMismatchAndCancelKeepsPin()
    {
        ConfigurationPinService service;
        vlRun(service.setPin(u"1111"_s));
        QWidget window;
        window.show();
        auto task = ConfigurationPinDialog::create(&window, &service);
        QDialog *dialog = openDialog();
        QVERIFY(dialog);
        type(dialog, 0, u"2222"_s);
        type(dialog, 1, u"2223"_s);
        confirm(dialog);
        QCOMPARE(visibleError(dialog), u"Os PIN não coincidem."_s);
        // Cancelling ends the task with false, and the PIN set at the start must still be the
        // valid one.
        dialog->reject();
        QVERIFY(!vlRun(std::move(task), 5000));
        QCOMPARE(vlRun(service.verify(u"1111"_s)).status, ConfigurationPinStatus::valid);
    }

    void lockedShowsWholeSeconds()
    {
        ConfigurationPinTexts texts;
        QCOMPARE(texts.pinLocked(1), u"Aguarde 1 segundos antes de tentar novamente."_s);
    }
};

QTEST_MAIN(TestConfigurationPinDialog)
#include "tst_configuration_pin_dialog.moc"
