/*
 * Checks the card colour table and the parsing of colour text, the filter that turns user-picture
 * text into a web address, and the loader that downloads and scales that picture. The colour and
 * address tests are plain calls over data rows, where an empty expected string stands for no
 * result. The picture tests fetch from small servers started inside each test and treat a null
 * image as the failure result. They share the process-wide VlTimings, which two of them shorten
 * before fetching.
 */
#include "foundation/colours/kanban_colors.h"
#include "foundation/colours/vl_user_image_url.h"
#include "foundation/colours/vl_user_picture_loader.h"
#include "foundation/runtime/vl_timings.h"
#include "picture_server.h"
#include "test_helpers.h"

#include <QBuffer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestColours : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Test mode sends QStandardPaths to separate test folders, away from the user's own files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Qt Test calls this after each test function and data row, so a picture time shortened in one
    // does not carry over into the next.
    void cleanup() { VlTimings::reset(); }

    void paletteTable()
    {
        const auto &table = kanbanCardColors();
        QCOMPARE(table.size(), 140);
        QCOMPARE(table.first().code, u"White"_s);
        QCOMPARE(table.last().hex, u"#000000"_s);
        // Two fewer than the card table: 140 less one name from each of the two pairs below that
        // share a value.
        QCOMPARE(kanbanColumnColors().size(), 138);
        for (const auto &c : table)
            QCOMPARE(c.label, c.code);
        // Ordered by value from white down to black (ties keep their table order).
        for (int i = 1; i < table.size(); ++i)
            QVERIFY2(table[i - 1].hex >= table[i].hex, qPrintable(table[i].code));
        // Fuchsia and Magenta have the same value, so the order check above passes whichever comes
        // first; this pins Fuchsia directly before Magenta, the order the joined label uses too.
        const int fuchsia = int(
            std::find_if(table.begin(), table.end(), [](auto &c) { return c.code == u"Fuchsia"_s; }) - table.begin());
        QCOMPARE(table[fuchsia + 1].code, u"Magenta"_s);
        QCOMPARE(kanbanColorLabels(u"#FF00FF"_s), u"Fuchsia / Magenta"_s);
        QCOMPARE(kanbanColorLabels(u"#00FFFF"_s), u"Cyan / Aqua"_s);
    }

    void colorValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // empty = nothing
        QTest::newRow("hash lower") << u"#1b7485"_s << u"#1B7485"_s;
        QTest::newRow("bare upper") << u"1B7485"_s << u"#1B7485"_s;
        // Blanks around the name, lower case and the "grey" spelling are all accepted.
        QTest::newRow("grey name with blanks") << u"  lightgrey "_s << u"#D3D3D3"_s;
        QTest::newRow("grey alone") << u"grey"_s << u"#808080"_s;
        QTest::newRow("camel name") << u"DarkSlateGray"_s << u"#2F4F4F"_s;
        // The hash is dropped wherever it stands, which leaves the six digits 1B7485.
        QTest::newRow("hash in the middle") << u"1B7#485"_s << u"#1B7485"_s;
        QTest::newRow("not hex") << u"#GGGGGG"_s << QString();
        QTest::newRow("five digits") << u"#12345"_s << QString();
        // Qt itself knows this name as a colour with alpha 0. Here it counts as no colour, in
        // keeping with the alpha of 255 required of each accepted value.
        QTest::newRow("transparent") << u"Transparent"_s << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void colorValue()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const auto value = kanbanColorValue(text);
        if (expected.isEmpty()) {
            QVERIFY(!value);
        } else {
            QVERIFY(value);
            QCOMPARE(kanbanHexText(*value), expected);
            QCOMPARE(value->alpha(), 255);
        }
    }

    void userImageUrl_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // empty = refused
        QTest::newRow("plain https") << u" https://img.example.com/u/1.png "_s << u"https://img.example.com/u/1.png"_s;
        QTest::newRow("plain http") << u"http://img.example.com/a.jpg"_s << u"http://img.example.com/a.jpg"_s;
        // The tag is found in any letter case, and the entity in the address is decoded, so
        // "a=1&amp;b=2" comes out as "a=1&b=2".
        QTest::newRow("html single quotes amp")
            << u"<p><IMG class='x' src='https://h.example/p?a=1&amp;b=2'></p>"_s << u"https://h.example/p?a=1&b=2"_s;
        QTest::newRow("html double quotes")
            << u"<img src=\"https://h.example/x.png\"/>"_s << u"https://h.example/x.png"_s;
        QTest::newRow("relative img prefix")
            << u"<img src='../img/https://h.example/x.png'>"_s << u"https://h.example/x.png"_s;
        QTest::newRow("html without image") << u"<p>nothing</p>"_s << QString();
        QTest::newRow("html empty src") << u"<img src=''>"_s << QString();
        QTest::newRow("ftp") << u"ftp://h.example/x.png"_s << QString();
        QTest::newRow("script") << u"javascript:alert(1)"_s << QString();
        QTest::newRow("file") << u"file:///etc/passwd"_s << QString();
        QTest::newRow("user info") << u"https://user:pw@h.example/x.png"_s << QString();
        QTest::newRow("relative") << u"/img/x.png"_s << QString();
        QTest::newRow("blank inside") << u"https://h.example/a b.png"_s << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void userImageUrl()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const auto url = vlUserImageUrl(text);
        if (expected.isEmpty()) {
            // The message names an address that should have been refused; the inner check avoids
            // reading an empty result while the message is built.
            QVERIFY2(!url, qPrintable(url ? url->toString() : QString()));
        } else {
            QVERIFY(url);
            QCOMPARE(url->toString(), expected);
        }
    }

    // The height follows from the width: 200 by 100 at width 40 is a fifth of each side, so 40 by
    // 20.
    void pictureFetchDecodesAtWidth()
    {
        PictureServer server;
        QVERIFY(server.start());
        server.response = PictureServer::ok(PictureServer::png(200, 100, Qt::red));
        const QImage image = vlRun(VlUserPictureLoader::fetch(server.url(), 40), 10000);
        QCOMPARE(image.size(), QSize(40, 20));
        QCOMPARE(image.pixelColor(5, 5), QColor(Qt::red));
    }

    void pictureFetchFailures_data()
    {
        QTest::addColumn<QByteArray>("response");
        QTest::newRow("not found") << QByteArray(
            "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        QTest::newRow("not a picture") << PictureServer::ok("hello", "text/plain");
        // Three bytes arrive, but the announced length is far above the limit of 204,800 bytes the
        // test sets.
        QTest::newRow("announced too large")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 99999999\r\nConnection: close\r\n\r\nabc");
        // Without a length to read, the limit has to be applied to the bytes as they come: 307,200
        // against 204,800.
        QTest::newRow("body over the limit without length")
            << (QByteArray("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n") + QByteArray(300 * 1024, 'x'));
    }
    void pictureFetchFailures()
    {
        QFETCH(QByteArray, response);
        PictureServer server;
        QVERIFY(server.start());
        server.response = response;
        const QImage image = vlRun(VlUserPictureLoader::fetch(server.url(), 40, 200 * 1024), 10000);
        QVERIFY(image.isNull());
        // Shows that the null image came from the server's answer and not from a request that was
        // never sent.
        QVERIFY(server.requests >= 1);
    }

    void pictureFetchTimesOut()
    {
        // Listens but sends no byte, so only the loader's own time limit can end the download.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        VlTimings::current().productPicture = std::chrono::milliseconds(300);
        const QImage image =
            vlRun(VlUserPictureLoader::fetch(QUrl(u"http://127.0.0.1:%1/x"_s.arg(silent.serverPort())), 40), 5000);
        QVERIFY(image.isNull());
    }

    // A server that never falls silent long enough for the transfer time-out still loses the
    // download once the whole time is up.
    void pictureFetchTricklingIsBounded()
    {
        QTcpServer trickling;
        QVERIFY(trickling.listen(QHostAddress::LocalHost));
        QTimer drip;
        // The sockets belong to the server and may be deleted when the client leaves; QPointer
        // then turns null and the drip skips them.
        QList<QPointer<QTcpSocket>> sockets;
        // The headers give no length, so the client cannot tell where the body ends and keeps
        // reading.
        connect(&trickling, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket *socket = trickling.nextPendingConnection()) {
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\n\r\n");
                sockets.append(socket);
            }
        });
        connect(&drip, &QTimer::timeout, this, [&] {
            for (const auto &socket : std::as_const(sockets))
                if (socket)
                    socket->write("x");
        });
        // A byte each 50 ms is well inside the 400 ms allowed, so a limit on silence alone would
        // not fire.
        drip.start(50);
        VlTimings::current().productPicture = std::chrono::milliseconds(400);
        QElapsedTimer clock;
        clock.start();
        const QImage image =
            vlRun(VlUserPictureLoader::fetch(QUrl(u"http://127.0.0.1:%1/x"_s.arg(trickling.serverPort())), 40), 5000);
        QVERIFY(image.isNull());
        // Well above the 400 ms allowed, to leave room for a slow machine, yet below the 5000
        // given to vlRun.
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        // Without a connection the null image would prove nothing about trickling.
        QVERIFY(!sockets.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestColours)
#include "tst_colours.moc"
