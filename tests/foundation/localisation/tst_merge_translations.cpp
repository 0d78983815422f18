// scripts/merge-translations --check on small catalogues: what it lists for review (a
// translation written exactly as its Portuguese source) and what it counts as wrong.
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Replaces every apostrophe, one inside a text too, so no text passed through here can hold an
// apostrophe of its own.
QByteArray jsonOf(const char *text)
{
    return QByteArray(text).replace('\x27', '\x22'); // single quotes keep the literals readable
}

} // namespace

class TestMergeTranslations : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void check_data()
    {
        QTest::addColumn<QByteArray>("catalogue");
        QTest::addColumn<QByteArray>("kept");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QStringList>("notListed");
        QTest::addColumn<int>("status");
        // The Italian section repeats its source in 'Gravar' and 'PDF' and differs in 'Total',
        // which gives the counts the first two rows expect: 3 texts, 2 as the source.
        const QByteArray catalogue = jsonOf("{'pt': {'Gravar': 'Gravar', 'Total': 'Total', 'PDF': 'PDF'},"
                                            " 'it': {'Gravar': 'Gravar', 'Total': 'Totale', 'PDF': 'PDF'}}");
        // With nothing in the kept file both repeated texts are listed, yet the status stays 0: an
        // unreviewed text is reported, not counted as wrong. The Portuguese section always equals
        // its keys here and must not be listed.
        QTest::newRow("nothing reviewed") << catalogue << QByteArray("{}")
                                          << QStringList{u"it: same as the source, not reviewed: 'Gravar'"_s,
                                                         u"it: same as the source, not reviewed: 'PDF'"_s,
                                                         u"it: 3 texts, 0 missing, 2 as the source (0 reviewed)"_s}
                                          << QStringList{u"'Total'"_s, u"pt: same"_s} << 0;
        // 'PDF' is kept and still equals its source, so it leaves the list and counts as the 1
        // reviewed. 'Total' is kept but now reads 'Totale', so its entry is reported as out of
        // date, again with status 0.
        QTest::newRow("a code kept, a kept text translated since")
            << catalogue << jsonOf("{'it': ['PDF', 'Total']}")
            << QStringList{u"it: same as the source, not reviewed: 'Gravar'"_s,
                           u"it: reviewed as the source, but no longer written so: 'Total'"_s,
                           u"it: 3 texts, 0 missing, 2 as the source (1 reviewed)"_s}
            << QStringList{u"not reviewed: 'PDF'"_s} << 0;
        // 'Riga' has dropped {p0}, which is what turns the status to 1.
        QTest::newRow("a lost placeholder still fails the check")
            << jsonOf("{'pt': {'Linha {p0}': 'Linha {p0}'}, 'it': {'Linha {p0}': 'Riga'}}") << QByteArray("{}")
            << QStringList{u"it: placeholders differ: 'Linha {p0}' -> 'Riga'"_s} << QStringList{u"not reviewed"_s} << 1;
    }
    void check()
    {
        QFETCH(QByteArray, catalogue);
        QFETCH(QByteArray, kept);
        QFETCH(QStringList, listed);
        QFETCH(QStringList, notListed);
        QFETCH(int, status);
        const QString python = QStandardPaths::findExecutable(u"python3"_s);
        if (python.isEmpty())
            QSKIP("no python3 to run the script");
        QTemporaryDir dir;
        QFile catalogueFile(dir.filePath(u"catalogue.json"_s));
        QFile keptFile(dir.filePath(u"kept.json"_s));
        QVERIFY(catalogueFile.open(QIODevice::WriteOnly) && catalogueFile.write(catalogue) > 0);
        QVERIFY(keptFile.open(QIODevice::WriteOnly) && keptFile.write(kept) > 0);
        // Closing flushes what QFile still buffers; without it the script, a separate process,
        // could read an empty or cut file. The names stay usable afterwards, and the files last
        // until dir goes out of scope.
        catalogueFile.close();
        keptFile.close();
        QProcess script;
        // The arguments go as a list with no shell between, so a blank in the temporary path needs
        // no quoting.
        script.start(python, {QStringLiteral(VELMORA_TEST_DATA_DIR "/../../scripts/merge-translations"), u"--check"_s,
                              u"--catalogue"_s, catalogueFile.fileName(), u"--kept"_s, keptFile.fileName()});
        // False after 30 seconds or when the process could not start. The report and the exit code
        // are complete only after this wait.
        QVERIFY(script.waitForFinished(30000));
        const QString report = QString::fromUtf8(script.readAllStandardError());
        for (const QString &line : std::as_const(listed))
            QVERIFY2(report.contains(line), qPrintable(u"no \"%1\" in:\n%2"_s.arg(line, report)));
        for (const QString &text : std::as_const(notListed))
            QVERIFY2(!report.contains(text), qPrintable(u"\"%1\" in:\n%2"_s.arg(text, report)));
        // Compared after the texts, so a wrong report fails first with its whole content in the
        // message; a mismatch here shows only the two numbers.
        QCOMPARE(script.exitCode(), status);
    }
};

QTEST_GUILESS_MAIN(TestMergeTranslations)
#include "tst_merge_translations.moc"
