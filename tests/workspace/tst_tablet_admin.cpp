// The administration screen against the stateful fake "Admin" over TLS: types and series,
// the short form, the series dialog with its read-back, the user settings form, and the
// value-list field they pick with.
#include "entities/ui/vl_value_list.h"
#include "fake_backoffice.h"
#include "fake_tablet_admin.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/service/velmora_service.h"
#include "hang_guard.h"
#include "test_helpers.h"
#include "thread_work.h"
#include "workspace/document_series_form.h"
#include "workspace/screen_factories.h"
#include "workspace/tablet_admin.h"
#include "workspace/ui/document_series_dialog.h"
#include "workspace/ui/tablet_admin_edit_dialog.h"
#include "workspace/ui/tablet_admin_screen.h"
#include "workspace/ui/user_config_form.h"
#include "workspace/user_config_values.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QToolButton>
#include <QUuid>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

using Fields = QList<QPair<QString, QString>>;

// The Sessao is a new UUID on each call, so two sessions made here do not share one. The language
// code decides which language the screen's texts come in, whatever the interface language is.
VelmoraSession demoSession(const QString &language = u"PT"_s)
{
    return VelmoraSession::fromRow({{u"Sessao"_s, QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                    {u"Empresa"_s, u"DEMO1"_s},
                                    {u"Utilizador"_s, u"demo"_s},
                                    {u"Codigo_Lingua"_s, language}},
                                   u"demo"_s);
}

// Turns the ordered pairs into a row. The tests keep Fields as a list because requests are
// compared field by field in their order, while a row is what the code under test takes.
VelmoraRow rowOf(const Fields &fields)
{
    VelmoraRow row;
    for (const auto &[name, value] : fields)
        row.insert(name, value);
    return row;
}

} // namespace

// Each test runs with its own server, fake and service, made in init() and deleted in cleanup().
// The fake stays reachable through _admin while a test runs, so a setter called halfway through
// changes what the server answers from then on. Screens and dialogs are locals of the tests and
// are gone before the service they use is deleted.
class TestTabletAdmin : public QObject
{
    Q_OBJECT

    FakeBackoffice *_server = nullptr;
    // Held by value and assigned anew in init(), so types, series or configuration changed by one
    // test do not reach the next.
    FakeTabletAdmin _admin;
    VelmoraService *_service = nullptr;

    // Picks the recorded "Admin" requests whose Operation field matches. The result is a copy, so
    // a size taken before a step can be compared with the size after it to show that the step sent
    // nothing more.
    QList<FakeSoapRequest> adminRequests(const QString &operation) const
    {
        QList<FakeSoapRequest> found;
        for (const FakeSoapRequest &request : _server->requestsFor(u"Admin"_s))
            if (request.field(u"Operation"_s) == operation)
                found.append(request);
        return found;
    }

    // Shows the screen because many checks ask isVisible(), which is false for children of a
    // hidden window. It returns without waiting: the screen starts its first read by itself, and
    // callers wait until the controller is no longer busy.
    std::unique_ptr<TabletAdminScreen> openScreen(bool typesAndSeries, int width = 1100,
                                                  const QString &language = u"PT"_s)
    {
        auto screen = std::make_unique<TabletAdminScreen>(_service, demoSession(language), typesAndSeries);
        screen->resize(width, 700);
        screen->show();
        return screen;
    }

    // Opens the types screen with FT chosen and its series read.
    std::unique_ptr<TabletAdminScreen> openWithType(const QString &type)
    {
        auto screen = openScreen(true);
        TabletAdminController *c = screen->controller();
        // The QTRY macros leave by a plain return on failure, which would not compile in a
        // function that returns a value, so they sit in a lambda of their own. A time-out
        // therefore ends just the lambda: the failure is recorded and the helper goes on.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!c->busy() && !c->types().isEmpty(), 5000); }();
        c->chooseType(type);
        // Waits for a non-empty list, so the type given must have at least one series in the fake.
        // With none, this would run into its time-out.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!c->busy() && !c->series().isEmpty(), 5000); }();
        return screen;
    }

    // Dialogs are deleted once they end: callers hold them guarded.
    template <typename T> static QPointer<T> waitChild(QObject *parent, const QString &name)
    {
        // The lookup is repeated on each poll and the child must also be visible. An ended dialog
        // of the same name that still awaits deletion is thus passed over until the new one is up.
        // After a time-out the result may be null.
        QPointer<T> found;
        [&] { QTRY_VERIFY_WITH_TIMEOUT((found = parent->findChild<T *>(name)) && found->isVisible(), 5000); }();
        return found;
    }

    // Chooses an item in a field's dialog, as a tap would.
    static void pickLabel(VlValueList *field, const QString &label)
    {
        // The result of choose() is held in a local until the dialog has gone, as the choice is
        // still running while the steps below drive the dialog.
        auto choosing = field->choose();
        QTRY_VERIFY(field->openDialog() && field->openDialog()->isVisible());
        VlValueListDialog *dialog = field->openDialog();
        // pick() takes a position in the list, not a label. A label that is not shown gives -1,
        // and the check below leaves the helper before that reaches pick(). Such a failure returns
        // to the caller, which carries on.
        const auto row = dialog->visibleLabels().indexOf(label);
        QVERIFY2(row >= 0, qPrintable(label));
        dialog->pick(int(row));
        QTRY_VERIFY(!field->openDialog());
    }

    // A dialog may be hidden and still await deletion, or be deleted already, which leaves the
    // guarded pointer null. Both count as ended.
    template <typename T> static bool ended(const QPointer<T> &dialog) { return !dialog || !dialog->isVisible(); }

private Q_SLOTS:
    void initTestCase()
    {
        // Moves the standard paths to Qt's test locations, so a run does not read or write the
        // real settings of the person running it.
        QStandardPaths::setTestModeEnabled(true);
        // The expected texts are Portuguese and amounts are typed with a decimal comma, so the
        // default, the device and the configured language are set here and do not depend on the
        // machine.
        QLocale::setDefault(QLocale(u"pt_PT"_s));
        PosLocaleController::overrideDeviceLocale(QLocale(u"pt_PT"_s));
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
        // The translations come from the application's own asset. Without it the English texts
        // expected further down could not be found, so a failure to open it stops here.
        QFile asset(VlTranslations::assetPath);
        QVERIFY(asset.open(QIODevice::ReadOnly));
        VlTranslations::loadFromJson(asset.readAll());
        // Three seconds is longer than the delays of 400 and 600 ms that the tests ask of the
        // server, and shorter than the 5000 ms they mostly wait, so a request without a reply ends
        // before the wait does.
        VlTimings::current().serviceRequest = std::chrono::milliseconds(3000);
        // Short enough to keep the picture test quick, yet long enough for that test to see the
        // old preview still in place right after typing.
        VlTimings::current().userPicturePreview = std::chrono::milliseconds(120);
    }

    void init()
    {
        // The fake is reset before it is installed in the new server, and the service address is
        // read after start(), once the server is running.
        _admin = FakeTabletAdmin();
        _server = new FakeBackoffice;
        _admin.install(*_server);
        QVERIFY(_server->start());
        // The server speaks TLS with a certificate of its own, so this process has to accept its
        // authority before the service makes its first request.
        _server->trustCaForThisProcess();
        _service = new VelmoraService;
        _service->setUri(QUrl(_server->serviceUrl()));
        // Gives the support user a known name for supportUserHasLevelZero(). cleanup() takes it
        // back with an empty optional.
        UserConfigValues::setSupportUserName(u"suporte"_s);
    }

    // Runs after each test, failed ones included. The service is deleted before the server it
    // talks to, and init() makes both anew.
    void cleanup()
    {
        delete _service;
        delete _server;
        UserConfigValues::setSupportUserName(std::nullopt);
    }

    // --- The read-back rule -------------------------------------------------------------

    void seriesValuesMatch_data()
    {
        // "requested" is what a save sent and "stored" is what the read-back returned. Amounts,
        // whole numbers and flags are compared by meaning, other fields as text.
        QTest::addColumn<Fields>("requested");
        QTest::addColumn<Fields>("stored");
        QTest::addColumn<bool>("match");
        // The typed comma and the stored point mean the same: 10,5 and 10.5000 are both 105000
        // ten-thousandths.
        QTest::newRow("decimal comma against four decimals")
            << Fields{{u"Valor_Minimo"_s, u"10,5"_s}} << Fields{{u"Valor_Minimo"_s, u"10.5000"_s}} << true;
        // The amounts are 0.0001 apart, which is the smallest step four decimals can show, and
        // that is enough to refuse the match.
        QTest::newRow("amounts differ in the fourth decimal")
            << Fields{{u"Valor_Maximo"_s, u"10.5001"_s}} << Fields{{u"Valor_Maximo"_s, u"10.5"_s}} << false;
        // A fifth decimal makes the stored text unreadable as an amount, even when the decimals
        // are all zeros, so 1 and 1.00000 do not match.
        QTest::newRow("five decimals stored do not read")
            << Fields{{u"Valor_Maximo"_s, u"1"_s}} << Fields{{u"Valor_Maximo"_s, u"1.00000"_s}} << false;
        QTest::newRow("leading zeros of an order")
            << Fields{{u"Ordem"_s, u"0010"_s}} << Fields{{u"Ordem"_s, u"10"_s}} << true;
        // Thirty digits do not fit a 64-bit integer. The two must still match, so the comparison
        // cannot rest on converting them to one.
        QTest::newRow("integers beyond 64 bits")
            << Fields{{u"Fim_Serie"_s, u"123456789012345678901234567890"_s}}
            << Fields{{u"Fim_Serie"_s, u"123456789012345678901234567890"_s}} << true;
        // These are 2^64 and 2^64 + 1. As doubles both would round to the same number and match
        // wrongly, so the digits themselves have to decide.
        QTest::newRow("big integers one apart") << Fields{{u"Fim_Serie"_s, u"18446744073709551616"_s}}
                                                << Fields{{u"Fim_Serie"_s, u"18446744073709551617"_s}} << false;
        // Flags are sent as 1 or 0, but the server may store them as True, and that reads as 1.
        QTest::newRow("stored True is 1") << Fields{{u"Activo"_s, u"1"_s}} << Fields{{u"Activo"_s, u"True"_s}} << true;
        QTest::newRow("stored 0 is not 1") << Fields{{u"Stock"_s, u"1"_s}} << Fields{{u"Stock"_s, u"0"_s}} << false;
        // The stored row has no Data at all and still matches. Any other requested field that is
        // missing is a mismatch, as the next row shows.
        QTest::newRow("Data is ignored") << Fields{{u"Serie"_s, u"A"_s}, {u"Data"_s, u"x"_s}}
                                         << Fields{{u"Serie"_s, u"A"_s}} << true;
        // A missing field is not taken as 0, even though the requested value is 0.
        QTest::newRow("a field the row lacks") << Fields{{u"Zero"_s, u"0"_s}} << Fields{} << false;
        // Neither side reads as a number here. That alone must not make them equal, so the texts
        // are compared and "abc" differs from an empty one.
        QTest::newRow("text against empty read-back")
            << Fields{{u"Proximo_Numero"_s, u"abc"_s}} << Fields{{u"Proximo_Numero"_s, QString()}} << false;
        // When neither side is a number the texts are compared without the blanks around them.
        QTest::newRow("same non-number text")
            << Fields{{u"Proximo_Numero"_s, u"abc"_s}} << Fields{{u"Proximo_Numero"_s, u" abc "_s}} << true;
        QTest::newRow("number against text") << Fields{{u"Ordem"_s, u"1"_s}} << Fields{{u"Ordem"_s, u"um"_s}} << false;
        // Serie is plain text and its case counts: "a" and "A" are two different series.
        QTest::newRow("other fields as text") << Fields{{u"Serie"_s, u"a"_s}} << Fields{{u"Serie"_s, u"A"_s}} << false;
    }

    void seriesValuesMatch()
    {
        QFETCH(Fields, requested);
        QFETCH(Fields, stored);
        QFETCH(bool, match);
        // The requested row comes first and the stored one second. The order matters, since fields
        // are looked for in the stored row by what was requested.
        QCOMPARE(TabletAdmin::documentSeriesValuesMatch(rowOf(requested), rowOf(stored)), match);
    }

    // The screen speaks the session's language, composed texts included.
    void translationFollowsTheSession()
    {
        // The process runs in Portuguese while this session asks for EN, so an English answer can
        // come only from the session's language.
        const VelmoraSession english =
            VelmoraSession::fromRow({{u"Sessao"_s, QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                     {u"Empresa"_s, u"DEMO1"_s},
                                     {u"Codigo_Lingua"_s, u"EN"_s}},
                                    u"demo"_s);
        TabletAdminController controller(_service, english, true);
        QCOMPARE(controller.t(u"Nova série"_s), u"New series"_s);
        // t() is given the finished sentence with FT already in it, not a pattern with a gap, and
        // still has to find the translation and carry the type over.
        QCOMPARE(controller.t(u"Séries de FT"_s), u"Series of FT"_s);
        // Two values are carried over at once, the series B and the type FT, each into its own
        // place in the English sentence.
        QCOMPARE(controller.t(u"Comunicar B do documento FT à AT?"_s), u"Send series B of document FT to the AT?"_s);
        QCOMPARE(controller.t(u"O servidor não confirmou a alteração."_s), u"The server did not confirm the change."_s);
    }

    void confirmation_data()
    {
        // Each value becomes the Confirmado field of one row, so the list stands for the rows of a
        // reply.
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("1") << QStringList{u"1"_s} << true;
        // One true row is enough, even after a row that says 0, and the case of the word does not
        // matter.
        QTest::newRow("TRUE in any row") << QStringList{u"0"_s, u"TRUE"_s} << true;
        QTest::newRow("0") << QStringList{u"0"_s} << false;
        QTest::newRow("yes is not a flag") << QStringList{u"yes"_s} << false;
        // An empty reply counts as not confirmed, so a server that answers nothing is not mistaken
        // for success.
        QTest::newRow("no rows") << QStringList{} << false;
    }

    void confirmation()
    {
        QFETCH(QStringList, values);
        QFETCH(bool, confirmed);
        VelmoraRows rows;
        for (const QString &value : values)
            rows.append(rowOf({{u"Confirmado"_s, value}}));
        QCOMPARE(TabletAdmin::confirmed(rows), confirmed);
    }

    // --- The series dialog's checks and values ---------------------------------------------

    void seriesValidation_data()
    {
        // An empty message means that the value is accepted. "create" chooses between a new series
        // and an existing one, for which some checks do not apply.
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QString serie = u"Indique uma série com até 10 letras ou números."_s;
        const QString invalid = u"Valor inválido."_s;
        const QString amount = u"Indique um valor igual ou superior a zero."_s;
        QTest::newRow("empty series") << true << u"Serie"_s << QString() << serie;
        // Eleven characters, one more than the ten allowed.
        QTest::newRow("11 characters") << true << u"Serie"_s << u"ABCDEFGHIJK"_s << serie;
        QTest::newRow("blank inside") << true << u"Serie"_s << u"A 1"_s << serie;
        QTest::newRow("dot inside") << true << u"Serie"_s << u"A.1"_s << serie;
        // The hyphen and the underscore are accepted besides letters and digits, though the
        // message speaks of letters and numbers alone.
        QTest::newRow("A-1_b") << true << u"Serie"_s << u"A-1_b"_s << QString();
        // When altering, the series name cannot be edited, so even an empty text raises no error.
        QTest::newRow("series fixed when altering") << false << u"Serie"_s << QString() << QString();
        QTest::newRow("order 0") << true << u"Ordem"_s << u"0"_s << QString();
        // One above 32767, the largest signed 16-bit number. The order may be 0, as the row above
        // shows.
        QTest::newRow("order 32768") << true << u"Ordem"_s << u"32768"_s << invalid;
        // Unlike the order, the next number has to be at least 1.
        QTest::newRow("next 0") << true << u"Proximo_Numero"_s << u"0"_s << invalid;
        // One above 2147483647, the largest signed 32-bit number. The limit also holds when
        // altering.
        QTest::newRow("next 2147483648") << false << u"Proximo_Numero"_s << u"2147483648"_s << invalid;
        QTest::newRow("next signed") << false << u"Proximo_Numero"_s << u"-1"_s << invalid;
        // One above the largest signed 64-bit number, so the end of a series has a wider range
        // than its next number.
        QTest::newRow("end beyond 64 bits") << true << u"Fim_Serie"_s << u"9223372036854775808"_s << invalid;
        QTest::newRow("minimum 12,5") << true << u"Valor_Minimo"_s << u"12,5"_s << QString();
        QTest::newRow("minimum negative") << true << u"Valor_Minimo"_s << u"-1"_s << amount;
        // Four decimals are the limit. A fifth gets the amount message rather than the general
        // one.
        QTest::newRow("five decimals") << true << u"Valor_Maximo"_s << u"1.00001"_s << amount;
        // In ten-thousandths this would be 9223372036854780000, above the signed 64-bit maximum of
        // 9223372036854775807. Being too large gives the general message, unlike a negative
        // amount.
        QTest::newRow("amount too large") << true << u"Valor_Maximo"_s << u"922337203685478"_s << invalid;
    }

    void seriesValidation()
    {
        QFETCH(bool, create);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        // A new series starts from an empty row. An altered one needs a row that already has its
        // Serie.
        const DocumentSeriesForm form(create ? VelmoraRow() : rowOf({{u"Serie"_s, u"A"_s}}), create);
        // The other fields hold a valid numbering, 1 to 999999 with 1 next, so a refusal can come
        // only from the field under test. The insert below puts the tested text in place of its
        // default.
        QHash<QString, QString> texts{
            {u"Inicio_Serie"_s, u"1"_s}, {u"Fim_Serie"_s, u"999999"_s}, {u"Proximo_Numero"_s, u"1"_s}};
        texts.insert(field, text);
        QCOMPARE(form.validate(field, text, texts).value_or(QString()), message);
    }

    void seriesNumberingRange()
    {
        // The start 10 lies above the end 5, and the next number 7 is below the start and above
        // the end. Each value is fine alone; they fail only together.
        const QHash<QString, QString> texts{
            {u"Inicio_Serie"_s, u"10"_s}, {u"Fim_Serie"_s, u"5"_s}, {u"Proximo_Numero"_s, u"7"_s}};
        const DocumentSeriesForm creating({}, true);
        for (const QString &field : {u"Inicio_Serie"_s, u"Fim_Serie"_s, u"Proximo_Numero"_s})
            QCOMPARE(creating.validate(field, texts.value(field), texts).value_or(QString()),
                     u"Numeração da série inválida."_s);
        // The range is fixed once a series exists, so the same three texts pass when altering, the
        // next number included.
        const DocumentSeriesForm altering(rowOf({{u"Serie"_s, u"A"_s}}), false);
        for (const QString &field : {u"Inicio_Serie"_s, u"Fim_Serie"_s, u"Proximo_Numero"_s})
            QVERIFY(!altering.validate(field, texts.value(field), texts));
    }

    void seriesDialogStartValues()
    {
        // The save callback does nothing, since this test looks only at what the dialog shows when
        // it opens.
        DocumentSeriesDialog creating({}, true, [](VelmoraFields) -> QCoro::Task<> { co_return; });
        QCOMPARE(creating.lineEdit(u"Fim_Serie"_s)->text(), u"999999"_s);
        QCOMPARE(creating.flagList(u"Componente"_s)->shownText(), u"Sim"_s);
        // A new series has none of the values that the server fills in, so each read-only field
        // shows a dash instead of an empty space.
        for (const auto &field : DocumentSeriesForm::readOnlyFields())
            QCOMPARE(creating.readOnlyText(field.name), u"—"_s);
        DocumentSeriesDialog altering(
            rowOf({{u"Serie"_s, u"A"_s}, {u"Stock"_s, u"true"_s}, {u"Codigo_AT"_s, u"AAJF"_s}}), false,
            [](VelmoraFields) -> QCoro::Task<> { co_return; });
        // The name and the start of an existing series are locked, while its next number can still
        // be changed.
        QVERIFY(altering.lineEdit(u"Serie"_s)->isReadOnly());
        QVERIFY(altering.lineEdit(u"Inicio_Serie"_s)->isReadOnly());
        QVERIFY(!altering.lineEdit(u"Proximo_Numero"_s)->isReadOnly());
        // The stored word "true" is read as a flag and shown as "Sim".
        QCOMPARE(altering.flagList(u"Stock"_s)->shownText(), u"Sim"_s);
        // A flag the row lacks is off, though a new series would start with it on.
        QCOMPARE(altering.flagList(u"Componente"_s)->shownText(), u"Não"_s);
        QCOMPARE(altering.readOnlyText(u"Codigo_AT"_s), u"AAJF"_s);
        // The row has no Estado_AT, which shows as a dash just as in a new series, beside the
        // Codigo_AT that it does have.
        QCOMPARE(altering.readOnlyText(u"Estado_AT"_s), u"—"_s);
    }

    // Invalid values stay in the dialog and nothing is sent.
    void seriesDialogRefusesBeforeSending()
    {
        int saves = 0;
        DocumentSeriesDialog dialog({}, true, [&saves](VelmoraFields) -> QCoro::Task<> {
            ++saves;
            co_return;
        });
        dialog.lineEdit(u"Inicio_Serie"_s)->setText(u"10"_s);
        dialog.lineEdit(u"Fim_Serie"_s)->setText(u"5"_s);
        // vlRun() waits until submit() has ended, so the count of saves checked next is final.
        vlRun(dialog.submit());
        QCOMPARE(saves, 0);
        // The series name was left empty and the range is reversed, 10 to 5. Both errors show
        // after one attempt, so the check does not stop at the first field that fails.
        QCOMPARE(dialog.fieldError(u"Serie"_s), u"Indique uma série com até 10 letras ou números."_s);
        QCOMPARE(dialog.fieldError(u"Fim_Serie"_s), u"Numeração da série inválida."_s);
    }

    // The values of a create and of an alter, as they reach the server.
    void seriesDialogRequests()
    {
        auto screen = openWithType(u"FT"_s);
        // Create.
        screen->edit({}, true, true);
        auto dialog = waitChild<DocumentSeriesDialog>(screen.get(), u"document-series-dialog"_s);
        dialog->lineEdit(u"Serie"_s)->setText(u"C"_s);
        dialog->lineEdit(u"Valor_Minimo"_s)->setText(u"12,5"_s);
        // Goes through the field's own dialog, so the flag is sent as the value behind the label:
        // "Sim" becomes 1.
        pickLabel(dialog->flagList(u"Stock"_s), u"Sim"_s);
        dialog->findChild<QPushButton *>(u"document-series-save"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(ended(dialog), 5000);
        const auto creates = adminRequests(u"Series.Create"_s);
        // Checked before first() is called below, since first() on an empty list would end the run
        // instead of failing the test.
        QCOMPARE(creates.size(), 1);
        // The comparison covers the order as well as the values. The typed 12,5 goes out as 12.5,
        // fields left alone go out with their start values, and there is no Data because the
        // series has not been stored yet.
        const Fields createFields{{u"Operation"_s, u"Series.Create"_s},
                                  {u"Serie"_s, u"C"_s},
                                  {u"Inicio_Serie"_s, u"1"_s},
                                  {u"Fim_Serie"_s, u"999999"_s},
                                  {u"Proximo_Numero"_s, u"1"_s},
                                  {u"Valor_Minimo"_s, u"12.5"_s},
                                  {u"Valor_Maximo"_s, u"0"_s},
                                  {u"Ordem"_s, u"1"_s},
                                  {u"Stock"_s, u"1"_s},
                                  {u"Componente"_s, u"1"_s},
                                  {u"Vendedor"_s, u"0"_s},
                                  {u"Zero"_s, u"1"_s},
                                  {u"Activo"_s, u"1"_s},
                                  {u"Tipo_Documento"_s, u"FT"_s}};
        QCOMPARE(creates.first().fields, createFields);
        // The screen re-read the series after the dialog closed.
        QTRY_VERIFY_WITH_TIMEOUT(screen->findChild<QWidget *>(u"tablet-admin-series-C"_s), 5000);

        // Alter series B: the numbering range stays out, Data goes back as read.
        VelmoraRow b;
        // The row is taken from what the screen read, because the alter must send back the Data
        // that came with it.
        for (const VelmoraRow &row : screen->controller()->series())
            if (row.value(u"Serie"_s) == "B"_L1)
                b = row;
        // With a row given and no third argument, the same dialog opens to alter the series rather
        // than to create one.
        screen->edit(b, true);
        dialog = waitChild<DocumentSeriesDialog>(screen.get(), u"document-series-dialog"_s);
        dialog->lineEdit(u"Proximo_Numero"_s)->setText(u"40"_s);
        dialog->findChild<QPushButton *>(u"document-series-save"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(ended(dialog), 5000);
        const auto updates = adminRequests(u"Series.Update"_s);
        QCOMPARE(updates.size(), 1);
        // Inicio_Serie and Fim_Serie are absent. Data stands before Tipo_Documento here, while the
        // short form sends these two the other way round, so the order differs between the
        // dialogs.
        const Fields updateFields{{u"Operation"_s, u"Series.Update"_s},
                                  {u"Serie"_s, u"B"_s},
                                  {u"Proximo_Numero"_s, u"40"_s},
                                  {u"Valor_Minimo"_s, u"0"_s},
                                  {u"Valor_Maximo"_s, u"0"_s},
                                  {u"Ordem"_s, u"1"_s},
                                  {u"Stock"_s, u"1"_s},
                                  {u"Componente"_s, u"1"_s},
                                  {u"Vendedor"_s, u"0"_s},
                                  {u"Zero"_s, u"1"_s},
                                  {u"Activo"_s, u"1"_s},
                                  {u"Data"_s, b.value(u"Data"_s)},
                                  {u"Tipo_Documento"_s, u"FT"_s}};
        QCOMPARE(updates.first().fields, updateFields);
    }

    // A create the server confirms but stores with another next number is not taken as done.
    void seriesReadBackMismatchStaysInDialog()
    {
        // A save is done only when the server confirms it and the stored series, read again,
        // matches what was sent. The two halves of this test break one condition each.
        auto screen = openWithType(u"FT"_s);
        // The dialog asks for next number 1 and the fake stores 500, so the confirmation is
        // positive but the read-back differs.
        _admin.setStoredNextNumber(u"500"_s);
        screen->edit({}, true, true);
        auto dialog = waitChild<DocumentSeriesDialog>(screen.get(), u"document-series-dialog"_s);
        dialog->lineEdit(u"Serie"_s)->setText(u"Z"_s);
        dialog->findChild<QPushButton *>(u"document-series-save"_s)->click();
        QTRY_COMPARE_WITH_TIMEOUT(dialog->errorText(),
                                  u"O servidor não confirmou todos os campos da série. Atualize antes de repetir."_s,
                                  5000);
        // The dialog stays open, no longer busy and with its values kept, so the user can go on
        // from where they were.
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->busy());
        QCOMPARE(dialog->lineEdit(u"Serie"_s)->text(), u"Z"_s);
        // Unconfirmed: the dialog says so and reads nothing back.
        _admin.setStoredNextNumber(std::nullopt);
        // The stored value is normal again and now the confirmation fails. The error text differs
        // from the earlier one, so the wait below cannot be met by the message still on show.
        _admin.setConfirmChanges(false);
        const auto reads = adminRequests(u"Series.Query"_s).size();
        dialog->lineEdit(u"Serie"_s)->setText(u"Y"_s);
        dialog->findChild<QPushButton *>(u"document-series-save"_s)->click();
        QTRY_COMPARE_WITH_TIMEOUT(dialog->errorText(), u"O servidor não confirmou a alteração."_s, 5000);
        // The count of series reads has not moved: without a confirmation there is nothing to
        // compare, and the save ends there.
        QCOMPARE(adminRequests(u"Series.Query"_s).size(), reads);
        dialog->findChild<QPushButton *>(u"document-series-cancel"_s)->click();
        QTRY_VERIFY(ended(dialog));
    }

    // While the save runs, every field and both buttons are off and the dialog will not close.
    void seriesDialogBusy()
    {
        auto screen = openWithType(u"FT"_s);
        screen->edit({}, true, true);
        auto dialog = waitChild<DocumentSeriesDialog>(screen.get(), u"document-series-dialog"_s);
        dialog->lineEdit(u"Serie"_s)->setText(u"D"_s);
        // Applies to the next request, so it is set after the series were read and just before the
        // save. The 600 ms leave time to look at the busy state.
        _server->failNext(FakeSoapReply::withMode(FakeSoapReply::Mode::Delay, 600));
        dialog->findChild<QPushButton *>(u"document-series-save"_s)->click();
        QTRY_VERIFY(dialog->busy());
        QVERIFY(!dialog->lineEdit(u"Ordem"_s)->isEnabled());
        QVERIFY(!dialog->flagList(u"Stock"_s)->isEnabled());
        QVERIFY(!dialog->findChild<QPushButton *>(u"document-series-cancel"_s)->isEnabled());
        // reject() is also what the Escape key calls. While the save runs it must leave the dialog
        // open, or the result would have nowhere to show.
        dialog->reject();
        QVERIFY(dialog->isVisible());
        // Once the delayed reply has come, the save finishes and the dialog closes by itself.
        QTRY_VERIFY_WITH_TIMEOUT(ended(dialog), 5000);
    }

    // --- Types and series against the fake -------------------------------------------------------

    void typeMissingFromRereadIsCleared()
    {
        auto screen = openWithType(u"FT"_s);
        QVERIFY(screen->findChild<QWidget *>(u"tablet-admin-series-A"_s));
        // FT is the first of the fake's types and the one chosen on the screen, so taking the
        // first away removes the chosen type from the next read.
        auto types = _admin.types();
        types.removeFirst();
        _admin.setTypes(types);
        screen->findChild<QToolButton *>(u"tablet-admin-refresh"_s)->click();
        // The controller must not keep a choice that the server no longer lists. With the choice
        // go its series, and the screen asks for a document again.
        QTRY_VERIFY_WITH_TIMEOUT(!screen->controller()->busy() && !screen->controller()->chosenType(), 5000);
        auto *noType = screen->findChild<QLabel *>(u"tablet-admin-no-type"_s);
        QVERIFY(noType->isVisible());
        QCOMPARE(noType->text(), u"Escolha um documento."_s);
        QVERIFY(screen->controller()->series().isEmpty());
    }

    void unconfirmedChangeIsAnErrorWithoutReread()
    {
        auto screen = openWithType(u"FT"_s);
        _admin.setConfirmChanges(false);
        const auto reads = adminRequests(u"Types.Query"_s).size();
        const VelmoraRow type = screen->controller()->types().first();
        // Calls the controller without the dialog. The result is false when the change was not
        // done, and the reason shows on the screen rather than in a dialog.
        const bool ok = vlRun(screen->controller()->saveShortForm(type, TabletAdminShortForm::of(type, false, false),
                                                                  rowOf({{u"Ordem"_s, u"9"_s},
                                                                         {u"Observacoes"_s, QString()},
                                                                         {u"Texto_E_Mail"_s, QString()},
                                                                         {u"Activo"_s, u"1"_s}})));
        QVERIFY(!ok);
        QCOMPARE(screen->findChild<QLabel *>(u"tablet-admin-error"_s)->text(),
                 u"O servidor não confirmou a alteração."_s);
        // The types are not read again, as an unconfirmed change gives no reason to expect new
        // values.
        QCOMPARE(adminRequests(u"Types.Query"_s).size(), reads);
        // The Type.Update carried its fields in order, Operation first and the empty ones too.
        const Fields sent{{u"Operation"_s, u"Type.Update"_s}, {u"Ordem"_s, u"9"_s},  {u"Observacoes"_s, QString()},
                          {u"Texto_E_Mail"_s, QString()},     {u"Activo"_s, u"1"_s}, {u"Tipo_Documento"_s, u"FT"_s},
                          {u"Data"_s, type.value(u"Data"_s)}};
        QCOMPARE(adminRequests(u"Type.Update"_s).last().fields, sent);
    }

    void sendNeedsFiscalActiveSeriesAndConfirmation()
    {
        // Sending asks for a fiscal and active series and then for a yes from the user. The test
        // takes an inactive one, a cancelled one, a sent one and one that is not fiscal.
        auto screen = openWithType(u"FT"_s);
        // Series 2025 is inactive.
        QVERIFY(!screen->findChild<QPushButton *>(u"tablet-admin-series-send-2025"_s)->isEnabled());
        auto *sendB = screen->findChild<QPushButton *>(u"tablet-admin-series-send-B"_s);
        QVERIFY(sendB->isEnabled());

        sendB->click();
        auto confirm = waitChild<QDialog>(screen.get(), u"tablet-admin-send-confirm"_s);
        // The question is the last label of the dialog, and it names both the series and the type
        // that would be sent.
        QVERIFY(confirm->findChildren<QLabel *>().last()->text().contains(u"Comunicar B do documento FT à AT?"_s));
        confirm->findChild<QPushButton *>(u"tablet-admin-send-cancel"_s)->click();
        QTRY_VERIFY(ended(confirm));
        // Gives a request sent by mistake the time to reach the server. Without the pause the
        // check below could pass just because it looked too early.
        QTest::qWait(50);
        QVERIFY(adminRequests(u"Series.Send"_s).isEmpty());

        screen->findChild<QPushButton *>(u"tablet-admin-series-send-B"_s)->click();
        confirm = waitChild<QDialog>(screen.get(), u"tablet-admin-send-confirm"_s);
        confirm->findChild<QPushButton *>(u"tablet-admin-send-ok"_s)->click();
        QTRY_COMPARE_WITH_TIMEOUT(adminRequests(u"Series.Send"_s).size(), 1, 5000);
        // The request carries the Data of the series as it was read, so the server is told which
        // state of the series is meant.
        const Fields sent{{u"Operation"_s, u"Series.Send"_s},
                          {u"Tipo_Documento"_s, u"FT"_s},
                          {u"Serie"_s, u"B"_s},
                          {u"Data"_s, u"2026-11-28 09:12:55"_s}};
        QCOMPARE(adminRequests(u"Series.Send"_s).first().fields, sent);
        // Confirmed: the series is read again and shows its AT code.
        QTRY_VERIFY_WITH_TIMEOUT(!screen->controller()->busy() && screen->controller()->series().size() == 3, 5000);
        // The row is looked up again on each poll, so the text is read from the row that stands
        // after the re-read and not from one it replaced.
        QTRY_VERIFY_WITH_TIMEOUT(screen->findChild<QWidget *>(u"tablet-admin-series-B"_s)
                                     ->findChild<QLabel *>(u"tablet-admin-series-subtitle"_s)
                                     ->text()
                                     .contains(u"JFFTB7Q Comunicada"_s),
                                 5000);

        // A series that is not fiscal cannot be sent.
        screen->controller()->chooseType(u"GT"_s);
        QTRY_VERIFY_WITH_TIMEOUT(screen->findChild<QPushButton *>(u"tablet-admin-series-send-G1"_s), 5000);
        QVERIFY(!screen->findChild<QPushButton *>(u"tablet-admin-series-send-G1"_s)->isEnabled());
    }

    void faultShowsItsTextAndKeepsTheData()
    {
        // What the service client makes of the fault is what the screen shows.
        QString expected;
        // The first planned fault is used up by the direct call below. The screen gets a second
        // one later, set after its own first reads so that these still succeed.
        _server->failNext(FakeSoapReply::fault(u"Base de dados indisponível"_s));
        try {
            vlRun(_service->execute(demoSession(), u"Admin"_s));
        } catch (const VelmoraException &e) {
            expected = VelmoraErrorText::forDisplay(e);
        }
        // Without an exception the text would still be empty, and the comparison with the screen
        // would prove nothing.
        QVERIFY(!expected.isEmpty());
        auto screen = openWithType(u"FT"_s);
        _server->failNext(FakeSoapReply::fault(u"Base de dados indisponível"_s));
        screen->findChild<QToolButton *>(u"tablet-admin-refresh"_s)->click();
        auto *error = screen->findChild<QLabel *>(u"tablet-admin-error"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->controller()->busy() && error->isVisible(), 5000);
        QCOMPARE(error->text(), expected);
        // A failed refresh leaves the last good data in place: five types and three series in the
        // controller, and five rows in the list.
        QCOMPARE(screen->controller()->types().size(), 5);
        QCOMPARE(screen->controller()->series().size(), 3);
        QCOMPARE(screen->findChild<QListWidget *>(u"tablet-admin-types"_s)->count(), 5);
    }

    void busyRefusesBackAndLateResultsChangeNothing()
    {
        auto screen = openWithType(u"FT"_s);
        QSignalSpy back(screen.get(), &TabletAdminScreen::backRequested);
        _server->failNext(FakeSoapReply::withMode(FakeSoapReply::Mode::Delay, 400));
        screen->controller()->load();
        // Checked straight after load(), without a wait: the controller is busy at once, so there
        // is no gap in which a second action could start.
        QVERIFY(screen->controller()->busy());
        QVERIFY(!screen->requestBack());
        QVERIFY(!screen->findChild<QPushButton *>(u"tablet-admin-new-series"_s)->isEnabled());
        QVERIFY(!screen->findChild<QToolButton *>(u"tablet-admin-type-edit-FT"_s)->isEnabled());
        // The refusal shows twice: requestBack() returned false and the signal was not sent.
        QCOMPARE(back.size(), 0);
        // The screen closes while the read runs: its reply changes nothing and reads no more.
        auto types = _admin.types();
        // A list without FT, if it were applied, would show both in the count of types and in the
        // chosen type checked below.
        types.removeFirst();
        _admin.setTypes(types);
        TabletAdminController *controller = screen->controller();
        // From here on the controller takes no more results, though it still exists and can be
        // asked about its state.
        controller->detach();
        const auto seriesReads = adminRequests(u"Series.Query"_s).size();
        // Longer than the 400 ms delay, so the late reply has come by the time the checks run.
        QTest::qWait(700);
        QCOMPARE(adminRequests(u"Types.Query"_s).size(), 3);
        QCOMPARE(controller->types().size(), 5);
        QCOMPARE(controller->chosenType(), std::optional<QString>(u"FT"_s));
        // The late reply does not even clear the busy flag, since after detach() the controller's
        // state is left as it was.
        QVERIFY(controller->busy());
        QCOMPARE(adminRequests(u"Series.Query"_s).size(), seriesReads);
    }

    void layoutBreakpoint()
    {
        // At 700 pixels the list stands above the details with a fixed height of 200. At 1000 they
        // stand side by side and the list has a fixed width of 330, so the change lies between the
        // two.
        auto narrow = openScreen(true, 700);
        QTRY_VERIFY(!narrow->sideBySide());
        QCOMPARE(narrow->findChild<QListWidget *>(u"tablet-admin-types"_s)->height(), 200);
        narrow->resize(1000, 700);
        QTRY_VERIFY(narrow->sideBySide());
        QCOMPARE(narrow->findChild<QListWidget *>(u"tablet-admin-types"_s)->width(), 330);
    }

    // --- The short form -------------------------------------------------------------------------

    void shortFormNewSeries()
    {
        // The button opens the short form, which has fewer fields than the series dialog opened by
        // edit() with its third argument set.
        auto screen = openWithType(u"GT"_s);
        screen->findChild<QPushButton *>(u"tablet-admin-new-series"_s)->click();
        auto dialog = waitChild<TabletAdminEditDialog>(screen.get(), u"tablet-admin-edit-dialog"_s);
        QCOMPARE(dialog->lineEdit(u"Serie"_s)->text(), QString());
        QVERIFY(!dialog->lineEdit(u"Serie"_s)->isReadOnly());
        QCOMPARE(dialog->lineEdit(u"Inicio_Serie"_s)->text(), u"1"_s);
        QCOMPARE(dialog->lineEdit(u"Fim_Serie"_s)->text(), u"999999"_s);
        QCOMPARE(dialog->lineEdit(u"Proximo_Numero"_s)->text(), u"1"_s);
        QVERIFY(dialog->activeSwitch()->isChecked());
        QTest::keyClicks(dialog->lineEdit(u"Serie"_s), u"G2"_s);
        dialog->findChild<QPushButton *>(u"tablet-admin-edit-save"_s)->click();
        QTRY_COMPARE_WITH_TIMEOUT(adminRequests(u"Series.Create"_s).size(), 1, 5000);
        // Data is sent though empty, whereas the series dialog leaves it out of a create.
        // Tipo_Documento and Data close the request.
        const Fields sent{{u"Operation"_s, u"Series.Create"_s}, {u"Serie"_s, u"G2"_s},
                          {u"Inicio_Serie"_s, u"1"_s},          {u"Fim_Serie"_s, u"999999"_s},
                          {u"Proximo_Numero"_s, u"1"_s},        {u"Activo"_s, u"1"_s},
                          {u"Tipo_Documento"_s, u"GT"_s},       {u"Data"_s, QString()}};
        QCOMPARE(adminRequests(u"Series.Create"_s).first().fields, sent);
        QTRY_VERIFY_WITH_TIMEOUT(screen->findChild<QWidget *>(u"tablet-admin-series-G2"_s), 5000);
    }

    void shortFormExistingSeries()
    {
        auto screen = openWithType(u"GT"_s);
        screen->findChild<QToolButton *>(u"tablet-admin-series-edit-G1"_s)->click();
        auto dialog = waitChild<TabletAdminEditDialog>(screen.get(), u"tablet-admin-edit-dialog"_s);
        QVERIFY(dialog->lineEdit(u"Serie"_s)->isReadOnly());
        QCOMPARE(dialog->lineEdit(u"Serie"_s)->text(), u"G1"_s);
        // lineEdit() gives null for a field that the form does not have: the short form of an
        // existing series has no next number.
        QVERIFY(!dialog->lineEdit(u"Proximo_Numero"_s));
        dialog->activeSwitch()->setChecked(false);
        dialog->findChild<QPushButton *>(u"tablet-admin-edit-save"_s)->click();
        QTRY_COMPARE_WITH_TIMEOUT(adminRequests(u"Series.Update"_s).size(), 1, 5000);
        // Only the name, the flag, the type and Data go out. The numbers of the series are not
        // sent, so turning it off cannot change them.
        const Fields sent{{u"Operation"_s, u"Series.Update"_s},
                          {u"Serie"_s, u"G1"_s},
                          {u"Activo"_s, u"0"_s},
                          {u"Tipo_Documento"_s, u"GT"_s},
                          {u"Data"_s, u"2026-10-15 11:00:00"_s}};
        QCOMPARE(adminRequests(u"Series.Update"_s).first().fields, sent);
        // The busy check comes first, so the flag is read from the list only when no read is
        // running. G1 is the first series of GT.
        QTRY_VERIFY_WITH_TIMEOUT(!screen->controller()->busy() &&
                                     !TabletAdmin::flag(screen->controller()->series().first().value(u"Activo"_s)),
                                 5000);
    }

    // A type's values as the server sent them, longer than its fields take: each field shows
    // its value's start and "…", read-only, and "Gravar" answers the values whole. Notes of
    // megabytes show at once.
    void shortFormHoldsLongValuesWhole()
    {
        TabletAdminShortForm form;
        const QString name = u"Guia de transporte de mercadorias"_s;
        // "palavra " has 8 characters, repeated 262144 times, which with "fim" makes 2097155
        // characters.
        const QString notes = u"palavra "_s.repeated(256 * 1024) + u"fim"_s;
        form.fields = {{u"Descricao"_s, name}, {u"Observacoes"_s, notes}};
        // Started before the dialog is built and read after it has been painted by grab(), so it
        // covers the building, the layout and the first drawing. The limit is one second,
        // stretched when a sanitizer slows the run.
        VlThreadWork work;
        TabletAdminEditDialog dialog(form, u"GT"_s, [](const QString &text) { return text; });
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        (void)dialog.grab();
        QVERIFY2(work.ms() < 1000 * vlSanitizerSlowdown, qPrintable(u"%1 ms"_s.arg(work.ms())));
        QLineEdit *line = dialog.lineEdit(u"Descricao"_s);
        QVERIFY(line->text().endsWith(u'…'));
        // With the closing "…" taken off, the text must be the exact start of the name and not
        // some reworded form of it.
        QVERIFY(name.startsWith(line->text().chopped(1)));
        QVERIFY(line->isReadOnly());
        auto *text = dialog.findChild<QPlainTextEdit *>(u"tablet-admin-edit-Observacoes"_s);
        QVERIFY(text && text->toPlainText().endsWith(u'…'));
        QVERIFY(text->isReadOnly());
        // The answer comes from the original values, not from the shortened texts on show.
        // Otherwise saving an untouched form would cut the stored notes.
        const VelmoraFields answered = dialog.answer();
        QCOMPARE(answered.value(u"Descricao"_s), name);
        QCOMPARE(answered.value(u"Observacoes"_s), notes);
    }

    // --- User settings ----------------------------------------------------------------------------

    void colourList_data()
    {
        // "currentItem" says whether the list needs an extra entry for a colour that is not among
        // the named ones.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("currentItem");
        // An empty colour starts as #228B62. It matches no named colour, so it gets the extra
        // entry.
        QTest::newRow("no colour") << QString() << u"#228B62"_s << true;
        QTest::newRow("lower-case name") << u"steelblue"_s << u"SteelBlue"_s << false;
        // #4682b4 is the value of SteelBlue, so the named entry is selected and no extra one is
        // needed.
        QTest::newRow("hex of a named colour") << u"#4682b4"_s << u"SteelBlue"_s << false;
        // Text that is no colour at all is still kept and offered as the current one, so opening
        // the form does not lose it.
        QTest::newRow("not a colour") << u"azulado"_s << u"azulado"_s << true;
    }

    void colourList()
    {
        QFETCH(QString, stored);
        QFETCH(QString, selected);
        QFETCH(bool, currentItem);
        const QString color = UserConfigValues::startColor(rowOf({{u"Color"_s, stored}}));
        const auto list = UserConfigValues::colourList(color);
        QCOMPARE(list.selected, selected);
        // There are 140 named colours, and the current one makes 141 when it is added at the end.
        QCOMPARE(list.items.size(), currentItem ? 141 : 140);
        if (currentItem)
            QCOMPARE(list.items.last().text, u"Cor atual"_s);
    }

    void colourChoice()
    {
        // The same colour chosen again keeps the stored text; another one is stored as #RRGGBB.
        QCOMPARE(UserConfigValues::chooseColour(u"steelblue"_s, u"SteelBlue"_s), u"steelblue"_s);
        QCOMPARE(UserConfigValues::chooseColour(u"steelblue"_s, u"Tomato"_s), u"#FF6347"_s);
        // The rule for choosing the same entry again holds even for text that is not a colour.
        QCOMPARE(UserConfigValues::chooseColour(u"azulado"_s, u"azulado"_s), u"azulado"_s);
    }

    void imageLink_data()
    {
        // "row" is the link as stored and "typed" is what the field now holds.
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        // An empty field is accepted even when a link is stored, since that is how a picture is
        // removed.
        QTest::newRow("empty") << u"https://x.pt/a.png"_s << QString() << true;
        // Stored markup is no http address, but it passes as long as it is unchanged. The blanks
        // around the typed text do not count as a change.
        QTest::newRow("unchanged markup")
            << u"<img src=\"https://x.pt/a.png\">"_s << u" <img src=\"https://x.pt/a.png\"> "_s << true;
        // The same markup is refused when it is not what the row already holds.
        QTest::newRow("changed markup") << QString() << u"<img src=\"https://x.pt/a.png\">"_s << false;
        QTest::newRow("not an address") << QString() << u"foto.png"_s << false;
        QTest::newRow("https") << QString() << u"https://cafe-central.pt/eu.png"_s << true;
    }

    void imageLink()
    {
        QFETCH(QString, row);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        const auto error = UserConfigValues::imageError(typed, row);
        QCOMPARE(!error.has_value(), accepted);
        if (error)
            QCOMPARE(*error, u"Indique um link http:// ou https:// para a imagem."_s);
    }

    void userFormSavesInOrderAndRereads()
    {
        auto screen = openScreen(false);
        UserConfigForm *form = nullptr;
        // The form exists only once the configuration has been read, so it is looked for again on
        // each poll, and the controller must have finished too.
        QTRY_VERIFY_WITH_TIMEOUT((form = screen->userConfigForm()) && !screen->controller()->busy(), 5000);
        QCOMPARE(form->colorList()->value(), std::optional<QString>(u"SteelBlue"_s));
        QVERIFY(form->levelList()->isEnabled());
        QCOMPARE(form->languageList()->shownText(), u"Português (pt-PT)"_s);
        // The choices are made by their labels, but the values behind them are sent: "English
        // (en-GB)" goes out as EN and Tomato as #FF6347.
        pickLabel(form->levelList(), u"3"_s);
        pickLabel(form->languageList(), u"English (en-GB)"_s);
        pickLabel(form->colorList(), u"Tomato"_s);
        form->emailEdit()->setText(u"ana@cafe-central.pt"_s);
        // The blanks around the link are typed on purpose by the test: the request below must
        // carry it without them.
        form->imageEdit()->setText(u" https://cafe-central.pt/ana.png "_s);
        form->saveButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(adminRequests(u"Config.Update"_s).size(), 1, 5000);
        // The Stamp goes back as it was read, here CFG-1, and the fake gives the stored
        // configuration a new one, CFG-2.
        const Fields sent{{u"Operation"_s, u"Config.Update"_s},
                          {u"Nivel"_s, u"3"_s},
                          {u"Codigo_Lingua"_s, u"EN"_s},
                          {u"Color"_s, u"#FF6347"_s},
                          {u"E_Mail"_s, u"ana@cafe-central.pt"_s},
                          {u"Imagem"_s, u"https://cafe-central.pt/ana.png"_s},
                          {u"Stamp"_s, u"CFG-1"_s}};
        QCOMPARE(adminRequests(u"Config.Update"_s).first().fields, sent);
        // The new Stamp gives a fresh form with the stored values.
        QTRY_VERIFY_WITH_TIMEOUT(screen->userConfigForm() && screen->userConfigForm() != form &&
                                     screen->userConfigForm()->row().value(u"Stamp"_s) == "CFG-2"_L1,
                                 5000);
        QCOMPARE(screen->userConfigForm()->color(), u"#FF6347"_s);
    }

    void userFormWithoutAdministration()
    {
        // Takes away the right to administer before the screen opens, so the first read already
        // brings the restricted configuration.
        auto row = _admin.configuration();
        for (auto &entry : row)
            if (entry.first == "PodeAdministrar"_L1)
                entry.second = u"0"_s;
        _admin.setConfiguration(row);
        auto screen = openScreen(false);
        UserConfigForm *form = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((form = screen->userConfigForm()) && !screen->controller()->busy(), 5000);
        QVERIFY(!form->levelList()->isEnabled());
        QVERIFY(!form->languageList()->isEnabled());
        QVERIFY(form->colorList()->isEnabled());
        QVERIFY(form->emailEdit()->isEnabled());
        pickLabel(form->colorList(), u"Gold"_s);
        form->saveButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(adminRequests(u"Config.Update"_s).size(), 1, 5000);
        // The locked fields are sent too, with their stored values 2 and PT, so the request has
        // its usual fields and asks for no change of level or language.
        const auto sent = adminRequests(u"Config.Update"_s).first();
        QCOMPARE(sent.field(u"Nivel"_s), u"2"_s);
        QCOMPARE(sent.field(u"Codigo_Lingua"_s), u"PT"_s);
        QCOMPARE(sent.field(u"Color"_s), u"#FFD700"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->controller()->busy() &&
                                     screen->controller()->configuration()->value(u"Stamp"_s) == "CFG-2"_L1,
                                 5000);

        // A forged change of level is refused by the server and shown; the form keeps its values.
        form = screen->userConfigForm();
        form->emailEdit()->setText(u"outro@cafe-central.pt"_s);
        // Goes past the form, whose level list is locked, and asks the controller directly for
        // level 5. This shows that the refusal comes from the server.
        const bool ok = vlRun(screen->controller()->saveConfiguration(rowOf({{u"Nivel"_s, u"5"_s},
                                                                             {u"Codigo_Lingua"_s, u"PT"_s},
                                                                             {u"Color"_s, u"#FFD700"_s},
                                                                             {u"E_Mail"_s, QString()},
                                                                             {u"Imagem"_s, QString()}})));
        QVERIFY(!ok);
        QCOMPARE(screen->findChild<QLabel *>(u"tablet-admin-error"_s)->text(),
                 u"Sem permissão para alterar o nível ou a língua."_s);
        // No new Stamp came back, so the form is the same object and still holds the address typed
        // before.
        QCOMPARE(screen->userConfigForm(), form);
        QCOMPARE(form->emailEdit()->text(), u"outro@cafe-central.pt"_s);
        // The second entry of the fake's configuration is the level. It is still 2, so the refused
        // request stored nothing.
        QCOMPARE(_admin.configuration().at(1).second, u"2"_s);
    }

    void supportUserHasLevelZero()
    {
        // " Suporte " has to match the name "suporte" set in init(), so blanks and case do not
        // count. The stored level 4 and the right to administer are both overruled.
        const VelmoraRow row = rowOf({{u"Utilizador"_s, u" Suporte "_s},
                                      {u"Nivel"_s, u"4"_s},
                                      {u"PodeAdministrar"_s, u"1"_s},
                                      {u"Stamp"_s, u"S"_s}});
        VelmoraFields saved;
        UserConfigForm form(
            row, {}, [](const QString &t) { return t; }, [&saved](VelmoraFields v) { saved = v; });
        QCOMPARE(form.levelList()->shownText(), u"0"_s);
        QVERIFY(!form.levelList()->isEnabled());
        QCOMPARE(form.findChild<QLabel *>(u"user-config-level-help"_s)->text(),
                 u"Este utilizador tem sempre o nível 0."_s);
        form.submit();
        // The level sent is 0 as shown, not the 4 from the row.
        QCOMPARE(saved.value(u"Nivel"_s), u"0"_s);
        // A level outside 1 to 5 shows none, and is sent back as it was.
        const VelmoraRow odd =
            rowOf({{u"Utilizador"_s, u"rui"_s}, {u"Nivel"_s, u"9"_s}, {u"PodeAdministrar"_s, u"1"_s}});
        UserConfigForm oddForm(
            odd, {}, [](const QString &t) { return t; }, [&saved](VelmoraFields v) { saved = v; });
        QCOMPARE(oddForm.levelList()->shownText(), QString());
        oddForm.submit();
        QCOMPARE(saved.value(u"Nivel"_s), u"9"_s);
    }

    void userFormPictureLink()
    {
        // The stored picture is markup, which would be refused if typed, so the test can show that
        // an unchanged value is let through.
        const VelmoraRow row = rowOf({{u"Utilizador"_s, u"rui"_s}, {u"Imagem"_s, u"<img src=\"x\">"_s}});
        int saves = 0;
        UserConfigForm form(
            row, {}, [](const QString &t) { return t; }, [&saves](VelmoraFields) { ++saves; });
        // The unchanged link passes as it is.
        form.submit();
        QCOMPARE(saves, 1);
        // One more letter makes the markup a changed value, and the error appears while typing,
        // before any attempt to save.
        QTest::keyClicks(form.imageEdit(), u"y"_s);
        QCOMPARE(form.imageErrorText(), u"Indique um link http:// ou https:// para a imagem."_s);
        form.submit();
        // The count is still 1, so the second submit() did not call the save.
        QCOMPARE(saves, 1);
        // The preview follows the last keystroke after the pause.
        form.imageEdit()->clear();
        QTest::keyClicks(form.imageEdit(), u"https://x.pt/a.png"_s);
        // Read before the pause of 120 ms is over: the preview still shows the stored picture and
        // has not followed the cleared field or the half-typed address.
        QCOMPARE(form.previewImage(), u"<img src=\"x\">"_s);
        QTRY_COMPARE_WITH_TIMEOUT(form.previewImage(), u"https://x.pt/a.png"_s, 2000);
        form.findChild<QPushButton *>(u"user-config-image-clear"_s)->click();
        // The clear button waits for the same pause as typing does, so the old picture stays for a
        // moment before it goes.
        QCOMPARE(form.previewImage(), u"https://x.pt/a.png"_s);
        QTRY_COMPARE_WITH_TIMEOUT(form.previewImage(), QString(), 2000);
    }

    // The form speaks the session's language, its picture link's refusal included, whatever the
    // interface's.
    void pictureLinkRefusalInTheSessionsLanguage()
    {
        // Sets the interface language back even when a check leaves the test early, as the tests
        // that follow expect Portuguese texts.
        const auto back = qScopeGuard([] { PosLocaleController::useConfiguredCode(u"pt-PT"_s); });
        // German for the interface and English for the session: neither is the Portuguese of the
        // source texts, so each wrong source of the language would give a different text.
        PosLocaleController::useConfiguredCode(u"de-DE"_s);
        auto screen = openScreen(false, 1100, u"EN"_s);
        UserConfigForm *form = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((form = screen->userConfigForm()) && !screen->controller()->busy(), 5000);
        // Asks for the English text by its code, without regard to the interface language, to have
        // the expected value at hand.
        const auto en = [](const QString &source) { return vlTr(source, {.languageCode = u"en-GB"_s, .values = {}}); };
        QCOMPARE(form->saveButton()->text(), en(u"Gravar"_s));
        form->imageEdit()->clear();
        QTest::keyClicks(form->imageEdit(), u"foto.png"_s);
        const QString refused = u"Indique um link http:// ou https:// para a imagem."_s;
        QCOMPARE(form->imageErrorText(), en(refused));
        // vlTr() without a code answers in the interface's language. If the two texts were equal,
        // the check above could not tell which language was used.
        QVERIFY(form->imageErrorText() != vlTr(refused));
        form->submit();
        QVERIFY(adminRequests(u"Config.Update"_s).isEmpty());
    }

    void configurationMissing()
    {
        // The server answers the configuration query with no fields. The screen must treat that as
        // an error and not show an empty form.
        _admin.setConfiguration({});
        auto screen = openScreen(false);
        auto *error = screen->findChild<QLabel *>(u"tablet-admin-error"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->controller()->busy() && error->isVisible(), 5000);
        QCOMPARE(error->text(), u"O servidor não devolveu a configuração."_s);
        QVERIFY(!screen->userConfigForm());
        // The languages serve the form alone, so without a configuration they are not asked for.
        QVERIFY(adminRequests(u"Language.Query"_s).isEmpty());
    }

    // --- The value-list field -------------------------------------------------------------------

    void valueListDialogFilters()
    {
        // Each item pairs a value with its label, and the last has no value, as a choice of
        // nothing. The closing true asks for the filter field.
        VlValueListDialog dialog(
            u"Cor"_s, {{u"1"_s, u"Açúcar"_s}, {u"2"_s, u"Limão"_s}, {u"3"_s, u"Piña"_s}, {std::nullopt, u"Nada"_s}},
            true);
        // Filtering ignores accents and case: "acucar" finds "Açúcar", and the capitals below find
        // "Limão".
        dialog.setFilterText(u"acucar"_s);
        QCOMPARE(dialog.visibleLabels(), QStringList{u"Açúcar"_s});
        dialog.setFilterText(u"LIMÃO"_s);
        QCOMPARE(dialog.visibleLabels(), QStringList{u"Limão"_s});
        // Letters outside the accent table match only themselves.
        dialog.setFilterText(u"pina"_s);
        QVERIFY(dialog.visibleLabels().isEmpty());
        // The blank at the end is part of the filter. "a" alone would match, but no label has an
        // "a" followed by a blank.
        dialog.setFilterText(u"a "_s);
        QVERIFY(dialog.visibleLabels().isEmpty());
        dialog.setFilterText(QString());
        // With the filter empty again, row 3 is "Nada". Its value is empty, so the dialog's result
        // is empty too.
        dialog.pick(3);
        QVERIFY(!dialog.result());
        VlValueListDialog plain(u"Nível"_s, {{u"1"_s, u"1"_s}, {u"2"_s, u"2"_s}}, false);
        // Without the filter the field is not created at all, and the whole list shows.
        QVERIFY(!plain.filterField());
        QCOMPARE(plain.visibleLabels().size(), 2);
    }

    void valueListField()
    {
        QStringList reported;
        // The value 7 is not among the items, so no text is shown, and without a callback for
        // changes the field is off.
        VlValueList list(u"Nível"_s, u"7"_s, {{u"1"_s, u"Um"_s}}, {});
        QVERIFY(!list.isEnabled());
        QCOMPARE(list.shownText(), QString());
        // The value was kept although it had no item, so its label appears as soon as the items
        // include it.
        list.rebuild(u"7"_s, {{u"1"_s, u"Um"_s}, {u"7"_s, u"Sete"_s}});
        QCOMPARE(list.shownText(), u"Sete"_s);
        list.setOnChanged([&reported](const QString &v) { reported.append(v); });
        QVERIFY(list.isEnabled());
        list.show();
        // Choosing the value that is already chosen is reported as well, so two picks of "Sete"
        // give two reports.
        pickLabel(&list, u"Sete"_s);
        pickLabel(&list, u"Sete"_s);
        QCOMPARE(reported, (QStringList{u"7"_s, u"7"_s}));
        pickLabel(&list, u"Um"_s);
        // The same initial value keeps the choice; a new one replaces it.
        list.rebuild(u"7"_s, {{u"1"_s, u"Um"_s}, {u"7"_s, u"Sete"_s}});
        // "Um" was chosen after the field had started from 7. The rebuild brings the same 7, so
        // the user's 1 stays.
        QCOMPARE(list.value(), std::optional<QString>(u"1"_s));
        list.rebuild(u"1"_s, {{u"1"_s, u"Um"_s}, {u"7"_s, u"Sete"_s}});
        QCOMPARE(list.value(), std::optional<QString>(u"1"_s));
    }

    // The workspace's route opens the screen in the mode it asks for.
    void workspaceRoute()
    {
        // Registers the screen with the workspace's factories. The registration is shared by the
        // whole process, which is why the test clears it at its end.
        TabletAdminScreen::installWorkspaceRoute();
        WorkspaceScreenArgs args;
        args.service = _service;
        args.session = demoSession();
        // False asks for the user settings, and the controller must report that mode, not the
        // types and series.
        args.typesAndSeries = false;
        WorkspaceRoute *route = WorkspaceScreenFactories::screen(WorkspaceScreenKind::TabletAdmin)(args);
        auto *screen = qobject_cast<TabletAdminScreen *>(route->view());
        QVERIFY(screen);
        QVERIFY(!screen->controller()->typesAndSeries());
        QTRY_VERIFY_WITH_TIMEOUT(!screen->controller()->busy(), 5000);
        // Nothing is being read any more, so going back is allowed, and it is the screen's request
        // that finishes the route.
        QVERIFY(screen->requestBack());
        QVERIFY(route->isFinished());
        // The test owns both objects, and deletes the screen before the route that holds it as its
        // view.
        delete screen;
        delete route;
        WorkspaceScreenFactories::clear();
    }
};

// Starts a QApplication, which the widgets need, and runs the slots of the class. The generated
// code is included below because the class is declared in a .cpp file.
QTEST_MAIN(TestTabletAdmin)
#include "tst_tablet_admin.moc"
