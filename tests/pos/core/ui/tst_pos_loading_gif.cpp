/*
 * Checks the animated loading overlay by rendering it into images and by sending input through it.
 * The tests cover opacity, size and position, the frame kept while the movie reloads, and clicks
 * that must reach the widgets below. Frames arrive over time, so the tests wait for a frame before
 * they measure or paint anything.
 */
#include "pos/core/ui/pos_loading_gif.h"

#include <QMovie>
#include <QtTest>
#include <QtWidgets>

using namespace Qt::StringLiterals;

class TestPosLoadingGif : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void loadsAndAnimates()
    {
        PosLoadingGif gif(430);
        QVERIFY(gif.movie()->isValid());
        QVERIFY(gif.movie()->frameCount() > 1);
        QCOMPARE(gif.sizeHint(), QSize(430, 430));
        QVERIFY(gif.testAttribute(Qt::WA_TransparentForMouseEvents));

        gif.resize(500, 500);
        gif.show();
        QVERIFY(QTest::qWaitForWindowExposed(&gif));
        QSet<int> frames;
        connect(gif.movie(), &QMovie::frameChanged, &gif, [&](int frame) { frames.insert(frame); });
        QTRY_VERIFY_WITH_TIMEOUT(frames.size() >= 3, 5000);
        QVERIFY(!gif.currentFrame().isNull());

        // Drawn at 80 % opacity: no pixel of the painted picture is fully opaque.
        QImage shot(gif.size(), QImage::Format_ARGB32_Premultiplied);
        // The image starts transparent and the empty render flags leave out the window background,
        // which would otherwise be painted opaque and hide the picture's own alpha.
        shot.fill(Qt::transparent);
        gif.render(&shot, {}, {}, QWidget::RenderFlags());
        int maxAlpha = 0;
        for (int y = 0; y < shot.height(); y += 3)
            for (int x = 0; x < shot.width(); x += 3)
                maxAlpha = qMax(maxAlpha, qAlpha(shot.pixel(x, y)));
        QVERIFY(maxAlpha > 0);
        // 0.8 × 255 is 204, and the extra 1 allows for rounding, so 205 is the highest alpha
        // accepted.
        QVERIFY2(maxAlpha <= 0.8 * 255 + 1, qPrintable(QString::number(maxAlpha)));
    }

    void fitsCentredWithoutCropping_data()
    {
        QTest::addColumn<QSize>("space");
        QTest::addColumn<qreal>("size");
        QTest::newRow("wide space") << QSize(1280, 800) << qreal(430);
        QTest::newRow("tall space") << QSize(500, 900) << qreal(300);
        // The picture keeps its size when the space is too small. In 200×200 the centre is (100,
        // 100), so a 430 square runs from -115 to 315 on both axes and sticks out past the widget.
        QTest::newRow("space smaller than the picture") << QSize(200, 200) << qreal(430);
    }
    void fitsCentredWithoutCropping()
    {
        QFETCH(QSize, space);
        QFETCH(qreal, size);
        PosLoadingGif gif(size);
        gif.resize(space);
        gif.show();
        QVERIFY(QTest::qWaitForWindowExposed(&gif));
        QTRY_VERIFY(!gif.currentFrame().isNull());
        const QRectF picture = gif.pictureRect();
        // The asset is square: it fills the size×size square, neither cut nor stretched.
        QCOMPARE(picture.size(), QSizeF(size, size));
        QCOMPARE(picture.center(), QRectF(gif.rect()).center());
    }

    void keepsTheLastFrameWhileReloading()
    {
        PosLoadingGif gif(200);
        gif.resize(300, 300);
        gif.show();
        QVERIFY(QTest::qWaitForWindowExposed(&gif));
        QTRY_VERIFY(gif.movie()->currentFrameNumber() >= 2);
        // Counts the pixels with any paint on them, sampling every second row and column. Zero
        // means that the overlay was blank at that moment.
        const auto paintedPixels = [&gif] {
            QImage shot(gif.size(), QImage::Format_ARGB32_Premultiplied);
            shot.fill(Qt::transparent);
            gif.render(&shot, {}, {}, QWidget::RenderFlags());
            int count = 0;
            for (int y = 0; y < shot.height(); y += 2)
                for (int x = 0; x < shot.width(); x += 2)
                    count += qAlpha(shot.pixel(x, y)) > 0 ? 1 : 0;
            return count;
        };
        QVERIFY(paintedPixels() > 0);

        // A new size reloads the picture; at no moment is the overlay blank.
        gif.setPictureSize(260);
        QVERIFY(!gif.currentFrame().isNull());
        QVERIFY(paintedPixels() > 0);
        QCOMPARE(gif.pictureRect().size(), QSizeF(260, 260));
        // The reload may start the movie at any frame number, so the test waits for a change from
        // this one and not for a particular frame.
        const int restarted = gif.movie()->currentFrameNumber();
        QTRY_VERIFY(gif.movie()->currentFrameNumber() != restarted); // and it animates on

        // Hidden and shown again (the POS clears and sets its busy flag): the old frame shows
        // until the animation goes on.
        const QImage before = gif.currentFrame();
        gif.hide();
        // Reloading while hidden must leave the current frame as it was, so that there is
        // something to paint as soon as the widget is shown again.
        gif.reload();
        QCOMPARE(gif.currentFrame(), before);
        gif.show();
        QVERIFY(paintedPixels() > 0);
        QTRY_VERIFY(gif.movie()->state() == QMovie::Running);
    }

    void clicksAndTouchesReachWhatLiesBelow()
    {
        QWidget screen;
        screen.resize(800, 600);
        auto *button = new QPushButton(u"Pagar"_s, &screen);
        button->setGeometry(350, 250, 100, 100);
        auto *overlay = new PosLoadingGif(430, &screen);
        overlay->setGeometry(screen.rect());
        overlay->raise();
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // childAt() skips widgets that are transparent for mouse events, so it finds the button
        // although the overlay is raised above it.
        QCOMPARE(screen.childAt(400, 300), button);

        QSignalSpy clicked(button, &QPushButton::clicked);
        // The click goes to the window, not to the button, so that Qt itself picks the receiver.
        // Sent to the button directly, it would arrive even if the overlay blocked input. The
        // point (400, 300) is the middle of both the button and the overlay.
        QTest::mouseClick(screen.windowHandle(), Qt::LeftButton, {}, QPoint(400, 300));
        QTRY_COMPARE(clicked.size(), 1);

        QPointingDevice *touch = QTest::createTouchDevice();
        // Each touch sequence is sent when its temporary object is destroyed at the end of the
        // statement, so the press goes out before the release. Qt turns a touch that no widget
        // accepts into mouse events, which gives the second click.
        QTest::touchEvent(screen.windowHandle(), touch).press(0, QPoint(400, 300));
        QTest::touchEvent(screen.windowHandle(), touch).release(0, QPoint(400, 300));
        QTRY_COMPARE(clicked.size(), 2);
    }
};

QTEST_MAIN(TestPosLoadingGif)
#include "tst_pos_loading_gif.moc"
