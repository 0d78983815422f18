#include "platform/platform_error.h"
#include "qt_file_dialogs.h"
#include "test_helpers.h"

#include <QApplication>
#include <QFileDialog>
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
};

QTEST_MAIN(TestHostFileDialogs)
#include "tst_host_file_dialogs.moc"
