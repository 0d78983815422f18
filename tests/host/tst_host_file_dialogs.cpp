#include "platform/platform_error.h"
#include "qt_file_dialogs.h"

#include <QtTest>

using namespace Qt::StringLiterals;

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

    void unreadableFileFails()
    {
        QVERIFY_THROWS_EXCEPTION(PlatformError, QtFileDialogs::readPicked(u"/nonexistent/x.pdf"_s, 10));
    }
};

QTEST_GUILESS_MAIN(TestHostFileDialogs)
#include "tst_host_file_dialogs.moc"
