/*
 * Runs the product picture cache against a local HTTPS server and the on-disk folder it writes to.
 * A test registers answers by path, loads an address through a cache, then checks three things:
 * the bytes or failure that came back, the number of requests the server counted, and the files
 * left in the folder. Comparing request counts with files tells whether a picture came from
 * memory, disk or network. The server and folder are shared by the tests, so init() empties both
 * first, while a test builds its own cache object and so starts with nothing remembered.
 */
#include "fake_backoffice.h"
#include "foundation/runtime/vl_timings.h"
#include "pos/core/file_image_store.h"
#include "pos/core/product_image_cache.h"
#include "test_helpers.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

struct PictureAnswer
{
    // The defaults describe a good PNG answer apart from the empty body, which the cache refuses.
    // The tests fill this by position, so the order of the fields matters: {200, "image/png",
    // body, false, 150} is an answer delayed by 150 ms.
    int status = 200;
    QByteArray contentType = "image/png";
    QByteArray body;
    bool silent = false; // accept the request and never answer
    int delayMs = 0;
};

// A small HTTPS server on 127.0.0.1 that serves pictures by path, with the fake back-office's
// certificate (the test trusts its CA), and counts the requests of each path.
class PictureServer : public QObject
{
public:
    // Listens without naming a port, so the system picks a free one and url() has a usable port
    // only after this has returned true. The TLS configuration is set before listening, so it is
    // in place for the first connection.
    bool start(const QSslConfiguration &configuration)
    {
        _server.setSslConfiguration(configuration);
        connect(&_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (_server.hasPendingConnections()) {
                if (auto *socket = qobject_cast<QSslSocket *>(_server.nextPendingConnection()))
                    serve(socket);
            }
        });
        return _server.listen(QHostAddress::LocalHost);
    }
    QString url(const QString &path) const { return u"https://127.0.0.1:%1%2"_s.arg(_server.serverPort()).arg(path); }
    void answer(const QByteArray &path, PictureAnswer answer) { _answers.insert(path, std::move(answer)); }
    // A path that was never requested counts as 0. Silent and 404 answers count too, because
    // serve() adds the hit before it looks at the answer.
    int hits(const QByteArray &path) const { return _hits.value(path); }
    int totalHits() const
    {
        int total = 0;
        for (int count : _hits)
            total += count;
        return total;
    }
    void reset()
    {
        _answers.clear();
        _hits.clear();
    }

private:
    void serve(QSslSocket *socket)
    {
        // A request may arrive in several pieces, so the bytes gather in a buffer that the lambda
        // keeps alive for as long as the connection to the socket exists. Nothing is answered
        // until the blank line that ends the headers is seen.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QSslSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            // A request line such as "GET /p.png HTTP/1.1" splits into three parts, and part 1 is
            // the path. value(1) gives an empty path instead of failing when the line is
            // malformed.
            const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
            buffer->clear();
            const QByteArray path = requestLine.value(1);
            ++_hits[path];
            // A path without a registered answer gets a 404, so a test that expects no request can
            // leave the path out and the load would fail if one were made.
            const PictureAnswer answer = _answers.value(path, PictureAnswer{404, "text/plain", "missing"});
            // The socket stays open with no reply, which makes the client wait until its own time
            // limit ends the request.
            if (answer.silent)
                return;
            QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status) + " Status\r\n";
            if (!answer.contentType.isEmpty())
                reply += "Content-Type: " + answer.contentType + "\r\n";
            reply += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n";
            reply += answer.body;
            // The client may hang up during the delay, and the socket then deletes itself. The
            // timer has the socket as its context and dies with it, and the guard keeps the lambda
            // from using a dead pointer.
            QPointer<QSslSocket> guard(socket);
            QTimer::singleShot(answer.delayMs, socket, [guard, reply] {
                if (!guard)
                    return;
                guard->write(reply);
                guard->disconnectFromHost();
            });
        });
    }

    QSslServer _server;
    QHash<QByteArray, PictureAnswer> _answers;
    QHash<QByteArray, int> _hits;
};

// Builds test bytes that start with the 8-byte PNG signature and repeat the seed up to the exact
// size: picture("a") is the signature followed by 292 times "a". The seed must not be empty, or
// the loop would never reach the size. Nothing here can be decoded as an image, so these tests
// rely on the cache not decoding what it downloads.
QByteArray picture(const QByteArray &seed, qsizetype size = 300)
{
    QByteArray bytes("\x89PNG\r\n\x1a\n" + seed);
    while (bytes.size() < size)
        bytes += seed;
    return bytes.left(size);
}

// Turns the outcome of a call into text that a data row can hold. A fetch failure becomes one of
// two fixed marks, another PosException gives its message, and a call that returns normally gives
// "<accepted>". Exceptions of other types pass through and fail the test.
template <typename Call> QString failureOf(Call call)
{
    try {
        call();
    } catch (const ProductImageFetchException &error) {
        return error.timedOut() ? u"<timed out>"_s : u"<network>"_s;
    } catch (const PosException &error) {
        return error.message();
    }
    return u"<accepted>"_s;
}

// Hidden and system files are listed too, so a leftover temporary file shows up even if its name
// starts with a dot. A missing folder also gives an empty list, so an empty result does not prove
// that the folder exists.
QStringList filesIn(const QString &directory)
{
    return QDir(directory).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Goes into the key only. The pictures are still fetched from the address given to load(), so this
// host is not contacted.
const QString scope = u"https://img.example/fotos|EMP"_s;

} // namespace

class TestProductImageCache : public QObject
{
    Q_OBJECT
    FakeBackoffice _backoffice;
    PictureServer _pictures;
    QString _directory;

    // Runs the load to its end and returns the bytes. A failure comes out as an exception, which
    // is what failureOf() relies on.
    QByteArray load(ProductImageCache &cache, const QString &address, const QString &scopeText = scope)
    {
        return vlRun(cache.load(scopeText, address));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Test mode must be on before the default directory is asked for, since it moves the
        // standard locations away from the user's real data. init() deletes the stored pictures in
        // that folder, so the wrong order could wipe real ones.
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal));
        QVERIFY2(_backoffice.start(), qPrintable(_backoffice.errorString()));
        // The picture server uses the back-office's certificate, so the back-office has to be
        // started first and its CA trusted, or the TLS handshakes of the downloads would fail.
        _backoffice.trustCaForThisProcess();
        QVERIFY(_pictures.start(_backoffice.serverSslConfiguration()));
        _directory = FileImageStore::defaultDirectory();
        QVERIFY(_directory.startsWith(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
        QVERIFY(_directory.endsWith(u"/pos_product_images_v1"_s));
    }

    void init()
    {
        // Undoes the shortened time limit that slowServerTimesOut() sets, so that it does not leak
        // into the tests that run after it.
        VlTimings::reset();
        _pictures.reset();
        vlRun(FileImageStore().clearAll());
    }

    void keyIsTheDigestOfScopeAndAddress()
    {
        const QByteArray json = "[\"imgs/\xc3\xa7\xc3\xa3o|EMP\",\"https://h/a b.png\"]";
        const QString expected =
            QString::fromLatin1(QCryptographicHash::hash(json, QCryptographicHash::Sha256).toHex());
        QCOMPARE(ProductImageCache::keyFor(u"imgs/ção|EMP"_s, u"https://h/a b.png"_s), expected);
        // SHA-256 gives 32 bytes, written as 64 hexadecimal digits.
        QCOMPARE(expected.size(), 64);
        QVERIFY(ProductImageCache::keyFor(u"A"_s, u"https://h/a.png"_s) !=
                ProductImageCache::keyFor(u"B"_s, u"https://h/a.png"_s));
    }

    void badAddressesAreRefused_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("user and password") << u"https://u:p@127.0.0.1/a.png"_s;
        QTest::newRow("file transfer") << u"ftp://127.0.0.1/a.png"_s;
        QTest::newRow("no host") << u"https:///a.png"_s;
        QTest::newRow("relative") << u"fotos/a.png"_s;
        QTest::newRow("local file") << u"file:///etc/passwd"_s;
        QTest::newRow("empty") << QString();
    }
    // The refusal has to come before any request or file, so the server count and the folder are
    // checked as well as the message.
    void badAddressesAreRefused()
    {
        QFETCH(QString, address);
        ProductImageCache cache;
        QCOMPARE(failureOf([&] { load(cache, address); }), u"URL de imagem inválida"_s);
        QCOMPARE(_pictures.totalHits(), 0);
        QCOMPARE(filesIn(_directory), QStringList());
    }

    void answersThatAreNotPictures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<QString>("expected");
        // Type, size and status are judged separately: a 404 or 500 is refused even though it is
        // labelled image/png and has a body. The size limit is inclusive, at 10 × 1024 × 1024 =
        // 10485760 bytes, so 10485761 is the first size refused.
        const QString refused = u"Resposta de imagem inválida"_s;
        QTest::newRow("HTML") << 200 << QByteArray("text/html; charset=utf-8") << qsizetype(300) << refused;
        QTest::newRow("no content type") << 200 << QByteArray() << qsizetype(300) << refused;
        QTest::newRow("empty body") << 200 << QByteArray("image/png") << qsizetype(0) << refused;
        QTest::newRow("one byte over 10 MiB") << 200 << QByteArray("image/jpeg") << qsizetype(10485761) << refused;
        QTest::newRow("not found") << 404 << QByteArray("image/png") << qsizetype(300) << refused;
        QTest::newRow("server error") << 500 << QByteArray("image/png") << qsizetype(300) << refused;
        QTest::newRow("content type in capitals")
            << 200 << QByteArray("IMAGE/PNG") << qsizetype(300) << u"<accepted>"_s;
        QTest::newRow("exactly 10 MiB") << 200 << QByteArray("image/webp") << qsizetype(10485760) << u"<accepted>"_s;
    }
    void answersThatAreNotPictures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(qsizetype, size);
        QFETCH(QString, expected);
        const QByteArray body = size ? picture("x", size) : QByteArray();
        _pictures.answer("/p.png", {status, contentType, body});
        ProductImageCache cache;
        const QString address = _pictures.url(u"/p.png"_s);
        const QString key = ProductImageCache::keyFor(scope, address);
        QByteArray bytes;
        QCOMPARE(failureOf([&] { bytes = load(cache, address); }), expected);
        if (expected == u"<accepted>"_s) {
            QCOMPARE(bytes, body);
            QCOMPARE(filesIn(_directory), QStringList{key});
            return;
        }
        // Nothing is kept, and the next load asks again.
        QCOMPARE(filesIn(_directory), QStringList());
        QVERIFY(!cache.remembers(key));
        _pictures.answer("/p.png", {200, "image/png", picture("ok")});
        QCOMPARE(load(cache, address), picture("ok"));
        // One request for the refused answer and one for the good one. A third would mean that the
        // cache had retried by itself.
        QCOMPARE(_pictures.hits("/p.png"), 2);
    }

    void slowServerTimesOut()
    {
        // The server accepts the request and stays silent, so only this 300 ms limit can end the
        // load. The second load uses the same cache, which shows that a timed-out download does
        // not stay behind as pending and block its address.
        VlTimings::current().productPicture = std::chrono::milliseconds(300);
        _pictures.answer("/slow.png", {200, "image/png", picture("s"), true});
        ProductImageCache cache;
        const QString address = _pictures.url(u"/slow.png"_s);
        QCOMPARE(failureOf([&] { load(cache, address); }), u"<timed out>"_s);
        _pictures.answer("/slow.png", {200, "image/png", picture("s")});
        QCOMPARE(load(cache, address), picture("s"));
    }

    void unreachableServerFails()
    {
        // Listening for a moment yields a port that was free, and closing it again leaves nobody
        // there to answer. The connection is refused, which must be reported as a network failure
        // and not as a timeout.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        ProductImageCache cache;
        QCOMPARE(failureOf([&] { load(cache, u"https://127.0.0.1:%1/a.png"_s.arg(port)); }), u"<network>"_s);
    }

    void httpAddressIsFetchedOverTls()
    {
        _pictures.answer("/h.png", {200, "image/gif", picture("h")});
        ProductImageCache cache;
        // The port stays the same and speaks TLS only, so the load can succeed only if the cache
        // switches the scheme to https itself. The key still comes from the address as given, with
        // http, as the file name shows.
        const QString address = _pictures.url(u"/h.png"_s).replace(u"https://"_s, u"http://"_s);
        QCOMPARE(load(cache, address), picture("h"));
        QCOMPARE(filesIn(_directory), QStringList{ProductImageCache::keyFor(scope, address)});
    }

    void laterReadsComeFromMemoryThenDisk()
    {
        _pictures.answer("/a.png", {200, "image/png", picture("a")});
        const QString address = _pictures.url(u"/a.png"_s);
        const QString key = ProductImageCache::keyFor(scope, address);
        {
            ProductImageCache cache;
            QCOMPARE(load(cache, address), picture("a"));
            QVERIFY(cache.remembers(key));
            // Remembered: neither the network nor the disk is asked.
            QVERIFY(QFile::remove(_directory + u'/' + key));
            QCOMPARE(load(cache, address), picture("a"));
            QCOMPARE(_pictures.hits("/a.png"), 1);
            QCOMPARE(filesIn(_directory), QStringList());
            // The same address under another scope has another key, so neither memory nor disk can
            // answer and this makes the second request.
            QCOMPARE(load(cache, address, u"other|EMP"_s), picture("a"));
        }
        // A new cache has an empty memory, so this read has to come from the file. The file of the
        // first scope was removed above, which is why one name is left.
        ProductImageCache restarted;
        QCOMPARE(load(restarted, address, u"other|EMP"_s), picture("a"));
        QCOMPARE(_pictures.hits("/a.png"), 2); // once per scope, the second read of a scope from disk
        QCOMPARE(filesIn(_directory), QStringList{ProductImageCache::keyFor(u"other|EMP"_s, address)});
    }

    void overlappingLoadsShareOneDownload()
    {
        // The 150 ms delay keeps the first download open while the second load starts. QCoro tasks
        // begin running when they are called, so both loads are under way before the first
        // co_await.
        _pictures.answer("/o.png", {200, "image/png", picture("o"), false, 150});
        ProductImageCache cache;
        const QString address = _pictures.url(u"/o.png"_s);
        // The coroutine reads its captures through the lambda object, so the lambda is kept in a
        // variable that outlives the run instead of being called as a temporary.
        auto both = [&]() -> QCoro::Task<bool> {
            auto first = cache.load(scope, address);
            auto second = cache.load(scope, address);
            const QByteArray a = co_await std::move(first);
            const QByteArray b = co_await std::move(second);
            co_return a == picture("o") && b == a;
        };
        QVERIFY(vlRun(both()));
        QCOMPARE(_pictures.hits("/o.png"), 1);
    }

    void leastRecentlyUsedBound()
    {
        ProductImageCache cache;
        auto address = [this](int i) { return _pictures.url(u"/p%1.png"_s.arg(i)); };
        for (int i = 0; i <= 65; ++i)
            _pictures.answer("/p" + QByteArray::number(i) + ".png", {200, "image/png", picture(QByteArray::number(i))});
        auto key = [&](int i) { return ProductImageCache::keyFor(scope, address(i)); };

        // 64 pictures, the first used again, then a 65th: the second one goes.
        for (int i = 0; i < 64; ++i)
            load(cache, address(i));
        QCOMPARE(cache.rememberedCount(), 64);
        QCOMPARE(load(cache, address(0)), picture("0"));
        load(cache, address(64));
        QCOMPARE(cache.rememberedCount(), 64);
        QVERIFY(cache.remembers(key(0)));
        QVERIFY(!cache.remembers(key(1)));
        QVERIFY(cache.remembers(key(64)));

        // A forgotten picture comes back from disk, not from the network.
        QCOMPARE(load(cache, address(1)), picture("1"));
        QCOMPARE(_pictures.hits("/p1.png"), 1);
        // Reading picture 1 back puts it in memory again, which pushes out picture 2, by then the
        // least recently used. The 65 requests are pictures 0 to 64, once each; number 65 has an
        // answer but is never loaded.
        QVERIFY(!cache.remembers(key(2)));
        QCOMPARE(_pictures.totalHits(), 65);
    }

    // What an interrupted write can leave behind never passes for a picture.
    void interruptedWritesLeaveNoBrokenPicture()
    {
        _pictures.answer("/c.png", {200, "image/png", picture("complete", 4000)});
        _pictures.answer("/d.png", {200, "image/png", picture("new", 4000)});
        const QString address = _pictures.url(u"/c.png"_s);
        const QString key = ProductImageCache::keyFor(scope, address);
        const QString other = ProductImageCache::keyFor(scope, _pictures.url(u"/d.png"_s));
        // Writes straight into the folder, past the store, to plant the damaged files. The folder
        // is there because the clearing in init() leaves it in place. A failing QVERIFY in here
        // leaves just the lambda, and the test itself goes on.
        auto write = [this](const QString &name, const QByteArray &bytes) {
            QFile file(_directory + u'/' + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        // A temporary file cut short, as a crash before the rename leaves it, and an empty final file.
        write(key + u".1765712345678901.tmp"_s, picture("complete", 4000).left(1000));
        write(key + u".Ab12Cd"_s, picture("complete", 4000).left(10));
        // This file has the exact name that a load looks for, so it is its emptiness that must
        // make the cache download the picture again.
        write(other, QByteArray());
        // A good picture whose replacement was interrupted keeps its old bytes.
        const QString kept = ProductImageCache::keyFor(scope, _pictures.url(u"/e.png"_s));
        write(kept, picture("old", 500));
        write(kept + u".1765712345678902.tmp"_s, picture("newer", 500).left(100));

        ProductImageCache cache;
        QCOMPARE(load(cache, address), picture("complete", 4000));
        QCOMPARE(load(cache, _pictures.url(u"/d.png"_s)), picture("new", 4000));
        QCOMPARE(load(cache, _pictures.url(u"/e.png"_s)), picture("old", 500));
        // The requests are for /c.png and /d.png. /e.png has no registered answer, so asking for
        // it would have brought a 404 and a failed load instead of the old bytes.
        QCOMPARE(_pictures.totalHits(), 2);
        QFile stored(_directory + u'/' + key);
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), picture("complete", 4000));
    }

    void storeWritesWholeFilesOnly()
    {
        FileImageStore store;
        const QString key = ProductImageCache::keyFor(scope, u"https://h/a.png"_s);
        vlRun(store.write(key, picture("one", 2000)));
        // The second picture is shorter on purpose: writing 1000 bytes over the start of the old
        // 2000 would leave a tail, and the comparison below would fail.
        vlRun(store.write(key, picture("two", 1000)));
        QCOMPARE(vlRun(store.read(key)).value_or(QByteArray("<none>")), picture("two", 1000));
        QCOMPARE(filesIn(_directory), QStringList{key}); // no temporary file stays behind
        // A key that was never written reads as an empty optional, not as an exception.
        QVERIFY(!vlRun(store.read(ProductImageCache::keyFor(scope, u"https://h/b.png"_s))));
        // Keys never reach outside the folder.
        QVERIFY_THROWS_EXCEPTION(PosArgumentException, vlRun(store.write(u"../escape"_s, "x")));
        // Reading checks its key as well: a path is refused with an exception instead of being
        // reported as a missing picture.
        QVERIFY_THROWS_EXCEPTION(PosArgumentException, vlRun(store.read(u"/etc/passwd"_s)));
    }

    void clearAllEmptiesMemoryAndDisk()
    {
        _pictures.answer("/a.png", {200, "image/png", picture("a")});
        _pictures.answer("/b.png", {200, "image/png", picture("b")});
        ProductImageCache cache;
        load(cache, _pictures.url(u"/a.png"_s));
        load(cache, _pictures.url(u"/b.png"_s));
        QCOMPARE(filesIn(_directory).size(), 2);
        vlRun(cache.clearAll());
        QVERIFY(QDir(_directory).exists());
        QCOMPARE(filesIn(_directory), QStringList());
        QCOMPARE(cache.rememberedCount(), 0);
        load(cache, _pictures.url(u"/a.png"_s));
        // The second request proves that both places were emptied, since a copy left in memory or
        // on disk would have answered without it.
        QCOMPARE(_pictures.hits("/a.png"), 2);

        // With the folder gone altogether, clearing still leaves it there and empty.
        QVERIFY(QDir(_directory).removeRecursively());
        vlRun(cache.clearAll());
        QVERIFY(QDir(_directory).exists());
    }

    void clearAllDuringALoad()
    {
        // The 200 ms delay keeps the download open when clearAll() starts. Clearing neither
        // cancels the load nor makes it fail, and the picture is stored when it arrives.
        _pictures.answer("/late.png", {200, "image/png", picture("late"), false, 200});
        ProductImageCache cache;
        const QString address = _pictures.url(u"/late.png"_s);
        auto flow = [&]() -> QCoro::Task<QByteArray> {
            auto pending = cache.load(scope, address);
            co_await cache.clearAll();
            co_return co_await std::move(pending);
        };
        QCOMPARE(vlRun(flow()), picture("late"));
        // The load that was running still ends and keeps its picture.
        QVERIFY(cache.remembers(ProductImageCache::keyFor(scope, address)));
        QCOMPARE(filesIn(_directory), QStringList{ProductImageCache::keyFor(scope, address)});
    }
};

// No widgets are used, so a core application without a display is enough. The .moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestProductImageCache)
#include "tst_product_image_cache.moc"
