// Every write of the kanban card's tabs against every shape of reply, made as a person makes it
// (the wait check, a user chosen and added or removed, a link or a file added or removed, the
// map's coordinates saved, a thumb on a note): the server's failure, wherever it stands, keeps
// what was typed or chosen, changes nothing the tab shows and gives the server's words; a reply
// without its confirmation is no write; the record echoed back, whatever it says, is written,
// and the server then holds what was sent.
#include "entities/ui/vl_value_list.h"
#include "fake_components.h"
#include "kanban_card_fixture.h"
#include "platform/platform_registry.h"
#include "test_helpers.h"
#include "write_reply_shapes.h"

#include <QCheckBox>
#include <QLabel>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// A write of a tab: where it is made, and the read whose rows show what the server holds of it
// (by one column of each row), before and after it is saved.
struct TabWrite
{
    int tab;
    QString read;
    QString column;
    QStringList before;
    QStringList saved;
};

const QString Url = u"https://example.org/Erro-nenhum"_s;
const QString FileName = u"Exception: proposta.pdf"_s;
const QString Latitude = u"41.1406"_s;

const QHash<QString, TabWrite> &tabWrites()
{
    using S = _KanbanCardDialogState;
    static const QHash<QString, TabWrite> writes{
        {u"Kanban.Wait"_s, {S::Data, {}, {}, {u"No"_s}, {u"Yes"_s}}},
        {u"Kanban.User.Add"_s,
         {S::Users, u"Users"_s, u"UserID"_s, {u"All"_s, u"demo"_s}, {u"All"_s, u"demo"_s, u"ana"_s}}},
        {u"Kanban.User.Delete"_s, {S::Users, u"Users"_s, u"UserID"_s, {u"All"_s, u"demo"_s}, {u"All"_s}}},
        {u"Kanban.Link.Add"_s,
         {S::Links,
          u"Links"_s,
          u"URL"_s,
          {u"https://www.example.com/proposta"_s},
          {u"https://www.example.com/proposta"_s, Url}}},
        {u"Kanban.Link.Delete"_s, {S::Links, u"Links"_s, u"URL"_s, {u"https://www.example.com/proposta"_s}, {}}},
        {u"Kanban.File.Add"_s,
         {S::Files, u"Files"_s, u"Nome_Ficheiro"_s, {u"briefing.pdf"_s}, {u"briefing.pdf"_s, FileName}}},
        {u"Kanban.File.Delete"_s, {S::Files, u"Files"_s, u"Nome_Ficheiro"_s, {u"briefing.pdf"_s}, {}}},
        {u"Kanban.Maps.Save"_s, {S::Maps, u"Maps"_s, u"X"_s, {u"38.7101"_s}, {Latitude}}},
        {u"Kanban.Note.React"_s, {S::Notes, u"Notes"_s, u"Like"_s, {u"1"_s}, {u"0"_s}}},
    };
    return writes;
}

} // namespace

class TestKanbanTabWrites : public QObject, private KanbanCardFixture
{
    Q_OBJECT

    // What the server holds of the card for a write, read through the client as the tab reads it.
    QStringList held(const QString &write)
    {
        const TabWrite &w = tabWrites()[write];
        if (w.read.isEmpty())
            return {kanban.value(Email, u"Wait"_s)};
        const VelmoraRows rows = vlRun(KanbanService(service, session()).call(w.read, Email));
        QStringList values;
        for (const VelmoraRow &row : rows)
            values.append(row.value(w.column));
        return values;
    }

    QLineEdit *line(const QString &name) const { return dialog->findChild<QLineEdit *>(name); }

    // Types a text key by key, accented letters too.
    static void type(QWidget *field, const QString &text)
    {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }

    QCheckBox *waitCheck() const
    {
        for (QCheckBox *box : dialog->findChildren<QCheckBox *>())
            if (box->text() == vlTr(u"Em espera"_s) && box->isVisible())
                return box;
        return nullptr;
    }

    // Picks a user in the tab's user list, as a person taps it and then a name.
    void pickUser(const QString &label)
    {
        auto *list = dialog->findChild<VlValueList *>();
        QVERIFY(list);
        QTest::mouseClick(list, Qt::LeftButton);
        VlValueListDialog *chooser = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((chooser = dialog->findChild<VlValueListDialog *>()) && chooser->isVisible(), 5000);
        const qsizetype at = chooser->visibleLabels().indexOf(label);
        QVERIFY2(at >= 0, qPrintable(chooser->visibleLabels().join(u", "_s)));
        chooser->pick(int(at));
        QTRY_COMPARE(dialog->state()->userToAdd, u"ana"_s);
    }

    // Makes the write through its tab, as a person does.
    void make(const QString &write, FakeComponents &fakes)
    {
        if (write == "Kanban.Wait"_L1) {
            QCheckBox *wait = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((wait = waitCheck()), 5000);
            QVERIFY(!wait->isChecked());
            wait->click();
        } else if (write == "Kanban.User.Add"_L1) {
            pickUser(u"Ana Sousa"_s);
            QTRY_VERIFY(vlEnabled<QPushButton>(dialog.get(), u"kanban-user-add"_s));
            dialog->findChild<QPushButton *>(u"kanban-user-add"_s)->click();
        } else if (write == "Kanban.Link.Add"_L1) {
            type(line(u"kanban-link-url"_s), Url);
            type(line(u"kanban-link-remark"_s), WriteShapes::typed(2));
            dialog->findChild<QPushButton *>(u"kanban-link-add"_s)->click();
        } else if (write == "Kanban.File.Add"_L1) {
            fakes.fileDialogs->filesToOpen.enqueue(PickedFile{FileName, "%PDF-1.4\n% proposta\n"});
            dialog->findChild<QPushButton *>(u"kanban-file-choose"_s)->click();
            QTRY_VERIFY_WITH_TIMEOUT(dialog->state()->chosenFile.has_value(), 5000);
            type(line(u"kanban-file-description"_s), WriteShapes::typed(0));
            QTRY_VERIFY(vlEnabled<QPushButton>(dialog.get(), u"kanban-file-add"_s));
            dialog->findChild<QPushButton *>(u"kanban-file-add"_s)->click();
        } else if (write == "Kanban.Maps.Save"_L1) {
            QLineEdit *latitude = line(u"kanban-map-latitude"_s);
            latitude->clear();
            type(latitude, Latitude);
            dialog->findChild<QPushButton *>(u"kanban-map-save"_s)->click();
        } else if (write == "Kanban.Note.React"_L1) {
            QVERIFY(rowButton(0, u"kanban-note-like"_s)->isChecked());
            rowButton(0, u"kanban-note-dislike"_s)->click();
        } else { // a removal: the row's key, then "Confirmar"
            const QString key = write == "Kanban.User.Delete"_L1   ? u"kanban-user-delete"_s
                                : write == "Kanban.Link.Delete"_L1 ? u"kanban-link-delete"_s
                                                                   : u"kanban-file-delete"_s;
            const int row = write == "Kanban.User.Delete"_L1 ? rowOf(u"demo"_s) : 0;
            rowButton(row, key)->click();
            answer(true);
        }
    }

    // After a failure: what the person typed or chose is still there, and the tab shows what the
    // server holds, unchanged.
    void keptAsBefore(const QString &write)
    {
        const TabWrite &w = tabWrites()[write];
        if (write == "Kanban.Wait"_L1) {
            QVERIFY(!dialog->state()->waiting);
            QTRY_VERIFY(waitCheck() && !waitCheck()->isChecked());
        } else if (write == "Kanban.User.Add"_L1) {
            QCOMPARE(dialog->state()->userToAdd, u"ana"_s);
            QVERIFY(rowOf(u"ana"_s) < 0);
        } else if (write == "Kanban.Link.Add"_L1) {
            QTRY_COMPARE(line(u"kanban-link-url"_s)->text(), Url);
            QCOMPARE(line(u"kanban-link-remark"_s)->text(), WriteShapes::typed(2));
        } else if (write == "Kanban.File.Add"_L1) {
            QCOMPARE(dialog->state()->chosenFile.value_or(PickedFile{}).name, FileName);
            QTRY_COMPARE(dialog->findChild<QPushButton *>(u"kanban-file-choose"_s)->text(), FileName);
            QCOMPARE(line(u"kanban-file-description"_s)->text(), WriteShapes::typed(0));
        } else if (write == "Kanban.Maps.Save"_L1) {
            QTRY_COMPARE(line(u"kanban-map-latitude"_s)->text(), Latitude);
            QVERIFY(dialog->state()->hasUnsavedChanges());
        } else if (write == "Kanban.Note.React"_L1) {
            QVERIFY(rowButton(0, u"kanban-note-like"_s)->isChecked());
            QVERIFY(!rowButton(0, u"kanban-note-dislike"_s)->isChecked());
        }
        if (listsRows(w))
            QCOMPARE(shownRows(), w.before.size());
    }

    // Whether the write's tab lists what the server holds as rows of its table.
    static bool listsRows(const TabWrite &w)
    {
        using S = _KanbanCardDialogState;
        return w.tab == S::Users || w.tab == S::Links || w.tab == S::Files;
    }
    qsizetype shownRows() const { return table() ? table()->rowCount() : 0; }

private Q_SLOTS:
    void initTestCase() { KanbanFixture::initTestCase(); }
    void init() { KanbanFixture::init(); }
    void cleanup() { KanbanCardFixture::cleanup(); }

    void aTabWriteIsJudgedByItsReply_data()
    {
        WriteShapes::addRows(QStringList{u"Kanban.Wait"_s, u"Kanban.User.Add"_s, u"Kanban.User.Delete"_s,
                                         u"Kanban.Link.Add"_s, u"Kanban.Link.Delete"_s, u"Kanban.File.Add"_s,
                                         u"Kanban.File.Delete"_s, u"Kanban.Maps.Save"_s, u"Kanban.Note.React"_s});
    }
    void aTabWriteIsJudgedByItsReply()
    {
        QFETCH(QString, write);
        QFETCH(int, shape);
        const auto kind = WriteShapes::Shape(shape);
        const TabWrite &w = tabWrites()[write];
        FakeComponents fakes = installFakeComponents();
        QCOMPARE(held(write), w.before);
        WriteShapes::install(*server, write, kind);
        // (The Data tab holds fields rather than rows: it is reached from another tab.)
        open(w.tab == _KanbanCardDialogState::Data ? int(_KanbanCardDialogState::Users) : w.tab);
        dialog->findChild<QTabBar *>()->setCurrentIndex(w.tab);
        make(write, fakes);
        QTRY_COMPARE_WITH_TIMEOUT(server->requestsFor(write).size(), 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->state()->busy, 5000);
        // A kanban write's reply must carry its confirmation.
        const std::optional<QString> shown =
            WriteShapes::shown(kind, u"O servidor não confirmou a operação. Atualize antes de repetir."_s);
        if (!shown) {
            QVERIFY2(!dialog->state()->error, qPrintable(dialog->state()->error.value_or(QString())));
            QCOMPARE(held(write), w.saved);
            if (listsRows(w))
                QTRY_COMPARE(shownRows(), w.saved.size());
            if (write == "Kanban.Wait"_L1)
                QTRY_VERIFY(waitCheck() && waitCheck()->isChecked());
            return;
        }
        QVERIFY(dialog->state()->error.has_value());
        QVERIFY2(dialog->state()->error->contains(*shown), qPrintable(*dialog->state()->error));
        QTRY_VERIFY(dialog->findChild<QLabel *>(u"kanban-card-error"_s)->text().contains(*shown));
        keptAsBefore(write);
        QCOMPARE(held(write), w.before);
    }
};

QTEST_MAIN(TestKanbanTabWrites)
#include "tst_kanban_tab_writes.moc"
