/*
 * Drives the palette, the colour picker and the user picture as a user would, finding their parts
 * by object name, so renaming a part breaks these tests. The palette is tested both as a bare
 * dialog and through the coroutine that hands back the chosen colour. The picker test is one long
 * sequence in which each step starts from the colour the previous one left. The picture tests load
 * from a local PictureServer and wait for the widget's own finished signal.
 */
#include "foundation/colours/kanban_colors.h"
#include "foundation/colours/ui/kanban_color_palette_dialog.h"
#include "foundation/colours/ui/system_color_picker_dialog.h"
#include "foundation/colours/ui/vl_user_image.h"
#include "picture_server.h"
#include "test_helpers.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestColourDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal)); }

    void paletteSwatchesCoverEveryValue()
    {
        KanbanColorPaletteDialog dialog(QString(), u"Cor"_s);
        // The pattern includes the # so that only swatches match, not the field and buttons that
        // share the prefix.
        const auto swatches = dialog.findChildren<QAbstractButton *>(QRegularExpression(u"^kanban-palette-#"_s));
        QCOMPARE(swatches.size(), 138);
        // Two colour names share this value, so they share one swatch whose tip shows both.
        auto *magenta = dialog.findChild<QAbstractButton *>(u"kanban-palette-#FF00FF"_s);
        QVERIFY(magenta);
        QCOMPARE(magenta->toolTip(), u"Fuchsia / Magenta"_s);
    }

    void paletteAnswersSwatchAndUpperCase()
    {
        QWidget host;
        host.show();
        // The marker means "not answered yet" and differs from both a colour and an empty
        // optional.
        std::optional<QString> answer = u"unset"_s;
        // The lambda needs a name because the coroutine reaches its captures through the lambda
        // object, which must outlive every suspension.
        auto task = [&]() -> QCoro::Task<> { answer = co_await showKanbanColorPalette(&host, u"#123456"_s, u"Cor"_s); };
        auto running = task();
        // The dialog can be looked up at once because the task runs up to its first suspension
        // when called.
        auto *dialog = host.findChild<KanbanColorPaletteDialog *>();
        QVERIFY(dialog);
        auto *hex = dialog->findChild<QLineEdit *>(u"kanban-palette-hex"_s);
        QCOMPARE(hex->text(), u"#123456"_s);
        dialog->findChild<QAbstractButton *>(u"kanban-palette-#FF00FF"_s)->click();
        QCOMPARE(hex->text(), u"#FF00FF"_s);
        dialog->findChild<QPushButton *>(u"kanban-palette-save"_s)->click();
        QTRY_VERIFY(answer != std::optional<QString>(u"unset"_s));
        QCOMPARE(answer, std::optional<QString>(u"#FF00FF"_s));

        answer = u"unset"_s;
        auto second = task();
        dialog = nullptr;
        // The first dialog may still be a child of the host, so only a visible one is taken. The
        // cast on the final null gives both returns the same type, which the lambda's deduced
        // return type requires.
        QTRY_VERIFY((dialog = [&] {
            for (auto *d : host.findChildren<KanbanColorPaletteDialog *>())
                if (d->isVisible())
                    return d;
            return static_cast<KanbanColorPaletteDialog *>(nullptr);
        }()));
        hex = dialog->findChild<QLineEdit *>(u"kanban-palette-hex"_s);
        hex->setText(u"#abcdef"_s);
        dialog->findChild<QPushButton *>(u"kanban-palette-save"_s)->click();
        QTRY_COMPARE(answer, std::optional<QString>(u"#ABCDEF"_s));
    }

    void paletteRefusesInvalidAndCancels()
    {
        // Five digits make no complete colour, so saving must show the error and leave the dialog
        // open.
        KanbanColorPaletteDialog dialog(u"#12345"_s, u"Cor"_s);
        dialog.show();
        QSignalSpy finished(&dialog, &QDialog::finished);
        dialog.findChild<QPushButton *>(u"kanban-palette-save"_s)->click();
        QCOMPARE(finished.count(), 0);
        auto *error = dialog.findChild<QLabel *>(u"kanban-palette-hex-error"_s);
        QVERIFY(error->isVisible());
        QVERIFY(!error->text().isEmpty());
        dialog.findChild<QPushButton *>(u"kanban-palette-cancel"_s)->click();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Rejected));
    }

    void pickerFollowsFieldOnlyWhenComplete()
    {
        SystemColorPickerDialog picker(QColor(u"#1B7485"_s), u"Cor"_s);
        picker.show();
        auto *hex = picker.findChild<QLineEdit *>(u"system-color-picker-hex"_s);
        QCOMPARE(hex->text(), u"#1B7485"_s);
        QCOMPARE(kanbanHexText(picker.currentColor()), u"#1B7485"_s);

        hex->clear();
        // On the way the field reads "#FF0", which QColor would accept as a short form of #FFFF00.
        // The unchanged colour shows that the picker waits for all six digits.
        QTest::keyClicks(hex, u"#FF00"_s);
        QCOMPARE(kanbanHexText(picker.currentColor()), u"#1B7485"_s);
        QTest::keyClicks(hex, u"aa"_s);
        QCOMPARE(hex->text(), u"#FF00aa"_s); // left as typed
        QCOMPARE(kanbanHexText(picker.currentColor()), u"#FF00AA"_s);

        // The hue bar and the square rewrite the field.
        auto *hue = picker.findChild<QWidget *>(u"system-color-picker-hue"_s);
        // The left end of the bar is hue 0, which is red.
        QTest::mouseClick(hue, Qt::LeftButton, {}, QPoint(0, hue->height() / 2));
        QCOMPARE(picker.hue(), 0.0);
        auto *square = picker.findChild<QWidget *>(u"system-color-picker-spectrum"_s);
        // The top right corner is full saturation and brightness. With hue 0 that is red, and
        // checking only the first pair leaves room for rounding in the other two.
        QTest::mouseClick(square, Qt::LeftButton, {}, QPoint(square->width() - 1, 0));
        QCOMPARE(hex->text(), kanbanHexText(picker.currentColor()));
        QCOMPARE(hex->text().left(3), u"#FF"_s);
        // Brightness falls towards the bottom, so the last row is practically black at any
        // saturation.
        QTest::mouseClick(square, Qt::LeftButton, {}, QPoint(5, square->height() - 1));
        QVERIFY(picker.value() < 0.01);

        picker.findChild<QAbstractButton *>(u"kanban-palette-#00FFFF"_s)->click();
        QCOMPARE(hex->text(), u"#00FFFF"_s);
        picker.findChild<QPushButton *>(u"system-color-picker-save"_s)->click();
        QVERIFY(picker.answer());
        QCOMPARE(kanbanHexText(*picker.answer()), u"#00FFFF"_s);
    }

    void userImagePlaceholderWithoutRequest()
    {
        PictureServer server;
        QVERIFY(server.start());
        VlUserImage image(u"<p>no picture</p>"_s, 40, u"Ana"_s);
        QVERIFY(!image.isLoading());
        QVERIFY(!image.showsPicture());
        QCOMPARE(image.size(), QSize(40, 40));
        QCOMPARE(image.accessibleName(), u"Ana"_s);
        // Waiting runs the event loop, so a request that had been started would have time to reach
        // the server and be counted.
        QTest::qWait(50);
        QCOMPARE(server.requests, 0);
    }

    void userImageLoadsAndFails()
    {
        PictureServer server;
        QVERIFY(server.start());
        server.response = PictureServer::ok(PictureServer::png(64, 64, Qt::blue));
        VlUserImage image(u"<img src='"_s + server.url().toString() + u"'>"_s, 40, u"Ana"_s);
        // Connecting the spy after construction loses nothing, as the result can only arrive once
        // the event loop runs.
        QSignalSpy done(&image, &VlUserImage::loadFinished);
        QVERIFY(image.isLoading());
        QVERIFY(done.wait(5000));
        QCOMPARE(done.first().first().toBool(), true);
        QVERIFY(image.showsPicture());
        // The 64 pixel picture is drawn into a 40 pixel widget, and (20, 20) is its centre.
        QCOMPARE(image.grab().toImage().pixelColor(20, 20), QColor(Qt::blue));

        server.response = "HTTP/1.1 500 Boom\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        // A bare address is accepted here as well as the img markup used above. The old picture
        // must go at once, before the new reply arrives, and must not come back when that load
        // fails.
        image.setSource(server.url(u"/other.png"_s).toString());
        QVERIFY(!image.showsPicture());
        QVERIFY(done.wait(5000));
        QCOMPARE(done.last().first().toBool(), false);
        QVERIFY(!image.showsPicture());
        QCOMPARE(server.requests, 2);
    }
};

QTEST_MAIN(TestColourDialogs)
#include "tst_colour_dialogs.moc"
