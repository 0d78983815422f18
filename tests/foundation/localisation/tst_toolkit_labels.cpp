/*
 * Opens a real dialog with a line edit and an OK/Cancel box, switches the interface language
 * through PosLocaleController and reads back the button texts, the menu texts and the layout
 * direction. A second, table-driven test asks a VlToolkitTranslator directly for single labels.
 * The dialog test rests on process-wide state that initTestCase prepares first: a fixed device
 * locale, the loaded catalogues and the installed toolkit labels.
 */
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/vl_toolkit_labels.h"
#include "foundation/localisation/vl_translations.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

#include "test_helpers.h"

using namespace Qt::StringLiterals;

// Qt's own dialog buttons and text-editing menu follow the interface language, and the layout
// turns right to left at once for a right-to-left language, with the shipped catalogues.
class TestToolkitLabels : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        PosLocaleController::overrideDeviceLocale(QLocale(QLocale::Portuguese, QLocale::Portugal));
        vlRun(VlTranslations::load());
        // Stops the run early if the catalogues did not load: when initTestCase fails, Qt Test
        // does not run the test functions.
        QVERIFY(VlTranslations::contains(u"Cancelar"_s));
        VlToolkitLabels::install();
    }
    void cleanupTestCase() { PosLocaleController::followDevice(); }

    void switchingToArabicRelaysOutAtOnce()
    {
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
        QDialog dialog;
        auto *layout = new QVBoxLayout(&dialog);
        auto *edit = new QLineEdit(&dialog);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        layout->addWidget(edit);
        layout->addWidget(buttons);
        dialog.resize(400, 200);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), u"Cancelar"_s);
        QCOMPARE(dialog.layoutDirection(), Qt::LeftToRight);

        PosLocaleController::useConfiguredCode(u"ar"_s);
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::RightToLeft);
        QCOMPARE(dialog.layoutDirection(), Qt::RightToLeft);
        const QString cancel = vlTr(u"Cancelar"_s, {.languageCode = u"ar"_s, .values = {}});
        QVERIFY(VlTranslations::hasTranslation(u"Cancelar"_s, u"ar"_s));
        QCOMPARE(cancel, u"إلغاء"_s);
        // The direction is compared straight after the switch, but the button text is polled for
        // up to two seconds, since it may change only once events have run. After Cancel has
        // changed, OK is compared without waiting.
        QTRY_COMPARE_WITH_TIMEOUT(buttons->button(QDialogButtonBox::Cancel)->text(), cancel, 2000);
        QCOMPARE(buttons->button(QDialogButtonBox::Ok)->text(), vlTr(u"OK"_s, {.languageCode = u"ar"_s, .values = {}}));
        // Laid out right to left: the buttons now sit on the left of the box.
        dialog.layout()->activate();
        // mapTo gives the button's left edge in dialog coordinates; in a dialog 400 wide it must
        // lie below 200.
        QTRY_VERIFY_WITH_TIMEOUT(
            buttons->button(QDialogButtonBox::Ok)->mapTo(&dialog, QPoint()).x() < dialog.width() / 2, 2000);

        // The caller owns the menu that createStandardContextMenu returns. It is built after the
        // switch, so its actions start out in Arabic.
        QScopedPointer<QMenu> menu(edit->createStandardContextMenu());
        QStringList texts;
        // An action's text can carry its shortcut after a tab; only the part before the tab is the
        // label.
        for (QAction *action : menu->actions())
            texts << action->text().section(u'\t', 0, 0);
        QVERIFY2(texts.contains(vlTr(u"Copy"_s, {.languageCode = u"ar"_s, .values = {}})),
                 qPrintable(texts.join(u'|')));

        // The dialog stays open for this switch, so direction and texts must also turn back.
        PosLocaleController::useConfiguredCode(u"de-DE"_s);
        QCOMPARE(dialog.layoutDirection(), Qt::LeftToRight);
        QTRY_COMPARE_WITH_TIMEOUT(buttons->button(QDialogButtonBox::Cancel)->text(), u"Abbrechen"_s, 2000);
    }

    void languageWithoutEntryShowsEnglish_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QByteArray>("context");
        QTest::addColumn<QByteArray>("label");
        QTest::addColumn<QString>("expected");
        // The shipped catalogue's own entries.
        QTest::newRow("ja cancel") << u"ja"_s << QByteArray("QPlatformTheme") << QByteArray("Cancel")
                                   << u"キャンセル"_s;
        // The source label carries the & of its mnemonic, the expected texts do not.
        QTest::newRow("de step up") << u"de"_s << QByteArray("QAbstractSpinBox") << QByteArray("&Step up")
                                    << u"Erhöhen"_s;
        // Languages without an entry show the English catalogue's text.
        QTest::newRow("ja step up") << u"ja"_s << QByteArray("QAbstractSpinBox") << QByteArray("&Step up")
                                    << u"Step up"_s;
        QTest::newRow("lb discard") << u"lb"_s << QByteArray("QPlatformTheme") << QByteArray("Discard") << u"Discard"_s;
        // Not ours to translate.
        QTest::newRow("file dialog") << u"ja"_s << QByteArray("QFileDialog") << QByteArray("Cancel") << QString();
    }
    void languageWithoutEntryShowsEnglish()
    {
        QFETCH(QString, language);
        QFETCH(QByteArray, context);
        QFETCH(QByteArray, label);
        QFETCH(QString, expected);
        VlToolkitTranslator translator;
        translator.setLanguageCode(language);
        // Context counts as well as label: "Cancel" in ja has a text under QPlatformTheme and none
        // under QFileDialog. A null string is how a QTranslator lets Qt ask the next one.
        QCOMPARE(translator.translate(context.constData(), label.constData()), expected);
    }
};

// Creates a QApplication, which the widgets need.
QTEST_MAIN(TestToolkitLabels)
#include "tst_toolkit_labels.moc"
