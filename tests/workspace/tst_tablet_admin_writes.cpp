// Every write of the administration screen against every shape of the back-office's reply, made
// through the screen a user makes it with: the series dialog, the short form of a type and of a
// series, the AT communication and the user settings form. A failure changes nothing, shows the
// server's words and keeps what the form still holds; a reply without Confirmado is no change;
// the record's own values, a negative flag or a neutral message confirm it.
#include "fake_backoffice.h"
#include "fake_list_data.h"
#include "fake_tablet_admin.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/service/velmora_service.h"
#include "test_helpers.h"
#include "workspace/tablet_admin.h"
#include "workspace/ui/document_series_dialog.h"
#include "workspace/ui/tablet_admin_edit_dialog.h"
#include "workspace/ui/tablet_admin_screen.h"
#include "workspace/ui/user_config_form.h"
#include "workspace/user_config_values.h"
#include "write_reply_shapes.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QUuid>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

using Row = FakeTabletAdmin::Row;

const QString NotConfirmed = u"O servidor não confirmou a alteração."_s;

VelmoraSession demoSession()
{
    return VelmoraSession::fromRow({{u"Sessao"_s, QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                    {u"Empresa"_s, u"DEMO1"_s},
                                    {u"Utilizador"_s, u"demo"_s},
                                    {u"Codigo_Lingua"_s, u"PT"_s}},
                                   u"demo"_s);
}

std::optional<Row> rowWith(const QList<Row> &rows, const QString &name, const QString &value)
{
    for (const Row &row : rows)
        if (FakeListData::field(row, name) == value)
            return row;
    return std::nullopt;
}

} // namespace

class TestTabletAdminWrites : public QObject
{
    Q_OBJECT

    FakeBackoffice *_server = nullptr;
    FakeTabletAdmin _admin;
    VelmoraService *_service = nullptr;
    std::unique_ptr<TabletAdminScreen> _screen;

    QString _action; // the operation of the write under test

    // How many times the write under test was sent.
    int sent() const
    {
        int count = 0;
        for (const FakeSoapRequest &request : _server->requestsFor(u"Admin"_s))
            count += request.field(u"Operation"_s) == _action ? 1 : 0;
        return count;
    }

    TabletAdminController *controller() const { return _screen->controller(); }
    QString screenError() const { return _screen->findChild<QLabel *>(u"tablet-admin-error"_s)->text(); }

    // Opens the types screen on a type, its series read; or the user settings.
    void open(const std::optional<QString> &type)
    {
        _screen = std::make_unique<TabletAdminScreen>(_service, demoSession(), type.has_value());
        _screen->resize(1100, 700);
        _screen->show();
        QTRY_VERIFY_WITH_TIMEOUT(!controller()->busy() && (type || _screen->userConfigForm()), 5000);
        if (!type)
            return;
        controller()->chooseType(*type);
        QTRY_VERIFY_WITH_TIMEOUT(!controller()->busy() && !controller()->series().isEmpty(), 5000);
    }

    // How many series of the type the server holds under that code.
    int held(const QString &type, const QString &serie) const
    {
        int count = 0;
        for (const Row &row : _admin.series(type))
            count += FakeListData::field(row, u"Serie"_s) == serie ? 1 : 0;
        return count;
    }

    template <typename T> QPointer<T> waitDialog(const QString &name)
    {
        QPointer<T> found;
        [&] { QTRY_VERIFY_WITH_TIMEOUT((found = _screen->findChild<T *>(name)) && found->isVisible(), 5000); }();
        return found;
    }

    // The screen settled after the write: the error it shows, or none, matches what the shape
    // makes of the write, and the confirmation was announced only for a confirmed write.
    void checkScreen(const std::optional<QString> &shown, const QSignalSpy &passed)
    {
        QTRY_COMPARE_WITH_TIMEOUT(sent(), 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!controller()->busy(), 5000);
        if (!shown) {
            QVERIFY2(!controller()->error(), qPrintable(controller()->error().value_or(QString())));
            QCOMPARE(passed.size(), 1);
            return;
        }
        QVERIFY2(screenError().contains(*shown), qPrintable(screenError()));
        QCOMPARE(passed.size(), 0);
    }

    // The series dialog of FT: a new series W7, or series B's next number. A failure keeps the
    // dialog open on what was typed; a confirmed save closes it and the series is read again.
    void throughSeriesDialog(bool create, const std::optional<QString> &shown)
    {
        open(u"FT"_s);
        const QList<Row> before = _admin.series(u"FT"_s);
        const QString serie = create ? u"W7"_s : u"B"_s;
        if (create)
            _screen->findChild<QPushButton *>(u"tablet-admin-new-series"_s)->click();
        else
            _screen->findChild<QToolButton *>(u"tablet-admin-series-edit-B"_s)->click();
        auto dialog = waitDialog<DocumentSeriesDialog>(u"document-series-dialog"_s);
        QLineEdit *field = dialog->lineEdit(create ? u"Serie"_s : u"Proximo_Numero"_s);
        field->selectAll();
        QTest::keyClicks(field, create ? serie : u"40"_s);
        dialog->findChild<QPushButton *>(u"document-series-save"_s)->click();
        QTRY_COMPARE_WITH_TIMEOUT(sent(), 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog || !dialog->busy(), 5000);
        if (!shown) {
            QTRY_VERIFY_WITH_TIMEOUT(!dialog || !dialog->isVisible(), 5000);
            const auto stored = rowWith(_admin.series(u"FT"_s), u"Serie"_s, serie);
            QVERIFY(stored);
            QCOMPARE(FakeListData::field(*stored, u"Proximo_Numero"_s), create ? u"1"_s : u"40"_s);
            QTRY_VERIFY_WITH_TIMEOUT(_screen->findChild<QWidget *>(u"tablet-admin-series-"_s + serie), 5000);
            return;
        }
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY2(dialog->errorText().contains(*shown), qPrintable(dialog->errorText()));
        QCOMPARE(field->text(), create ? serie : u"40"_s);
        QCOMPARE(_admin.series(u"FT"_s), before);
        dialog->findChild<QPushButton *>(u"document-series-cancel"_s)->click();
        QTRY_VERIFY(!dialog || !dialog->isVisible());
    }

    // The short form: type FT's order and texts, or guide series G1 switched off.
    void throughShortForm(bool isType, const std::optional<QString> &shown)
    {
        open(isType ? u"FT"_s : u"GT"_s);
        QSignalSpy passed(controller(), &TabletAdminController::passed);
        const QList<Row> typesBefore = _admin.types();
        const QList<Row> seriesBefore = _admin.series(u"GT"_s);
        _screen->findChild<QToolButton *>(isType ? u"tablet-admin-type-edit-FT"_s : u"tablet-admin-series-edit-G1"_s)
            ->click();
        auto dialog = waitDialog<TabletAdminEditDialog>(u"tablet-admin-edit-dialog"_s);
        if (isType) {
            dialog->lineEdit(u"Ordem"_s)->selectAll();
            QTest::keyClicks(dialog->lineEdit(u"Ordem"_s), u"7"_s);
            for (int i = 0; i < 2; ++i) {
                const QString name = i == 0 ? u"Observacoes"_s : u"Texto_E_Mail"_s;
                // Pasted: key clicks carry only plain ASCII.
                dialog->findChild<QPlainTextEdit *>(u"tablet-admin-edit-"_s + name)
                    ->insertPlainText(WriteShapes::typed(i + 2));
            }
        } else {
            dialog->activeSwitch()->click();
        }
        dialog->findChild<QPushButton *>(u"tablet-admin-edit-save"_s)->click();
        checkScreen(shown, passed);
        if (shown) {
            QCOMPARE(_admin.types(), typesBefore);
            QCOMPARE(_admin.series(u"GT"_s), seriesBefore);
            return;
        }
        if (isType) {
            const auto stored = rowWith(_admin.types(), u"Tipo_Documento"_s, u"FT"_s);
            QCOMPARE(FakeListData::field(*stored, u"Ordem"_s), u"7"_s);
            QCOMPARE(FakeListData::field(*stored, u"Observacoes"_s), WriteShapes::typed(2));
            QCOMPARE(FakeListData::field(*stored, u"Texto_E_Mail"_s), WriteShapes::typed(3));
            QTRY_COMPARE(controller()->chosenTypeRow()->value(u"Observacoes"_s), WriteShapes::typed(2));
        } else {
            QCOMPARE(FakeListData::field(_admin.series(u"GT"_s).first(), u"Activo"_s), u"0"_s);
            QTRY_VERIFY(!TabletAdmin::flag(controller()->series().first().value(u"Activo"_s)));
        }
    }

    // "Comunicar AT" on series B, after the question.
    void throughSending(const std::optional<QString> &shown)
    {
        open(u"FT"_s);
        QSignalSpy passed(controller(), &TabletAdminController::passed);
        const QList<Row> before = _admin.series(u"FT"_s);
        _screen->findChild<QPushButton *>(u"tablet-admin-series-send-B"_s)->click();
        auto confirm = waitDialog<QDialog>(u"tablet-admin-send-confirm"_s);
        confirm->findChild<QPushButton *>(u"tablet-admin-send-ok"_s)->click();
        checkScreen(shown, passed);
        const auto stored = rowWith(_admin.series(u"FT"_s), u"Serie"_s, u"B"_s);
        if (shown) {
            QCOMPARE(_admin.series(u"FT"_s), before);
            return;
        }
        QCOMPARE(FakeListData::field(*stored, u"Estado_AT"_s), u"Comunicada"_s);
        const auto shownSent = [this] {
            for (const VelmoraRow &row : controller()->series())
                if (row.value(u"Serie"_s) == "B"_L1)
                    return row.value(u"Estado_AT"_s) == "Comunicada"_L1;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(shownSent(), 5000);
    }

    // The user's own settings: an e-mail typed and "Gravar". A failure keeps the form as typed.
    void throughUserSettings(const std::optional<QString> &shown)
    {
        open(std::nullopt);
        QSignalSpy passed(controller(), &TabletAdminController::passed);
        const Row before = _admin.configuration();
        UserConfigForm *form = _screen->userConfigForm();
        form->emailEdit()->selectAll();
        QTest::keyClicks(form->emailEdit(), u"ana@cafe-central.pt"_s);
        form->saveButton()->click();
        checkScreen(shown, passed);
        if (shown) {
            QCOMPARE(_admin.configuration(), before);
            QCOMPARE(_screen->userConfigForm(), form);
            QCOMPARE(form->emailEdit()->text(), u"ana@cafe-central.pt"_s);
            return;
        }
        QCOMPARE(FakeListData::field(_admin.configuration(), u"E_Mail"_s), u"ana@cafe-central.pt"_s);
        QTRY_VERIFY_WITH_TIMEOUT(_screen->userConfigForm() &&
                                     _screen->userConfigForm()->emailEdit()->text() == "ana@cafe-central.pt"_L1 &&
                                     _screen->userConfigForm()->row().value(u"Stamp"_s) == "CFG-2"_L1,
                                 5000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale(u"pt_PT"_s));
        PosLocaleController::overrideDeviceLocale(QLocale(u"pt_PT"_s));
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
        QFile asset(VlTranslations::assetPath);
        QVERIFY(asset.open(QIODevice::ReadOnly));
        VlTranslations::loadFromJson(asset.readAll());
        VlTimings::current().serviceRequest = std::chrono::milliseconds(3000);
    }

    void init()
    {
        _admin = FakeTabletAdmin();
        _server = new FakeBackoffice;
        _admin.install(*_server);
        QVERIFY(_server->start());
        _server->trustCaForThisProcess();
        _service = new VelmoraService;
        _service->setUri(QUrl(_server->serviceUrl()));
        UserConfigValues::setSupportUserName(u"suporte"_s);
    }

    void cleanup()
    {
        _screen.reset();
        delete _service;
        delete _server;
        UserConfigValues::setSupportUserName(std::nullopt);
    }

    // Every write of the screen through every shape: the "write" column names the write and,
    // after its action, the form it is made with.
    void aWriteIsJudgedByItsReply_data()
    {
        WriteShapes::addRows(QStringList{u"Series.Create"_s, u"Series.Update"_s, u"Series.Update short form"_s,
                                         u"Type.Update"_s, u"Series.Send"_s, u"Config.Update"_s});
    }
    void aWriteIsJudgedByItsReply()
    {
        QFETCH(QString, write);
        QFETCH(int, shape);
        const auto kind = WriteShapes::Shape(shape);
        _action = write.section(u' ', 0, 0);
        WriteShapes::install(*_server, _action, kind);
        // Every change of the screen must carry Confirmado: a reply without rows changes nothing.
        const std::optional<QString> shown = WriteShapes::shown(kind, NotConfirmed);
        if (write == "Series.Create"_L1 || write == "Series.Update"_L1)
            throughSeriesDialog(write == "Series.Create"_L1, shown);
        else if (write == "Series.Update short form"_L1 || write == "Type.Update"_L1)
            throughShortForm(write == "Type.Update"_L1, shown);
        else if (write == "Series.Send"_L1)
            throughSending(shown);
        else
            throughUserSettings(shown);
        if (!QTest::currentTestFailed())
            QCOMPARE(sent(), 1);
    }

    // A new series whose reply is lost is read back before the dialog offers to save again: made,
    // it is listed and the dialog closes; never made, the dialog says the server could not be
    // reached and the next "Gravar" sends it; made with the read-back lost too, the next "Gravar"
    // reads first and sends nothing. Never a second series, never a refusal of the one just made.
    void aLostSeriesCreateIsReadBack_data() { WriteShapes::addLostReplyRows(); }
    void aLostSeriesCreateIsReadBack()
    {
        QFETCH(int, lost);
        QFETCH(bool, readFails);
        QFETCH(bool, made);
        _action = u"Series.Create"_s;
        open(u"FT"_s);
        _screen->findChild<QPushButton *>(u"tablet-admin-new-series"_s)->click();
        auto dialog = waitDialog<DocumentSeriesDialog>(u"document-series-dialog"_s);
        QTest::keyClicks(dialog->lineEdit(u"Serie"_s), u"W7"_s);
        // The write is the next "Admin" request, its read-back the one after it.
        _server->failOn(u"Admin"_s, 1, FakeSoapReply::withMode(FakeSoapReply::Mode(lost)));
        if (readFails)
            _server->failOn(u"Admin"_s, 2, FakeSoapReply::withMode(FakeSoapReply::Mode::RequestLost));
        QPushButton *save = dialog->findChild<QPushButton *>(u"document-series-save"_s);
        save->click();
        QTRY_COMPARE_WITH_TIMEOUT(sent(), 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog || !dialog->busy(), 5000);
        QCOMPARE(held(u"FT"_s, u"W7"_s), made ? 1 : 0);
        if (made && !readFails) {
            QTRY_VERIFY_WITH_TIMEOUT(!dialog || !dialog->isVisible(), 5000);
        } else {
            QVERIFY(dialog && dialog->isVisible());
            const VelmoraException said = readFails ? VelmoraException::notConfirmed() : VelmoraException::connection();
            QCOMPARE(dialog->errorText(), VelmoraErrorText::forDisplay(said));
            save->click();
            QTRY_VERIFY_WITH_TIMEOUT(!dialog || !dialog->isVisible(), 5000);
        }
        QCOMPARE(held(u"FT"_s, u"W7"_s), 1);
        QCOMPARE(sent(), made ? 1 : 2);
        QTRY_VERIFY_WITH_TIMEOUT(_screen->findChild<QWidget *>(u"tablet-admin-series-W7"_s), 5000);
    }

    // The same through the short form of a type that keeps few series fields: made, the change is
    // confirmed and listed; never made, the screen says the server could not be reached; the
    // read-back lost too, it says the change could not be confirmed, and the list read again
    // shows the one series made.
    void aLostShortFormSeriesIsReadBack_data() { WriteShapes::addLostReplyRows(); }
    void aLostShortFormSeriesIsReadBack()
    {
        QFETCH(int, lost);
        QFETCH(bool, readFails);
        QFETCH(bool, made);
        _action = u"Series.Create"_s;
        open(u"GT"_s);
        QSignalSpy passed(controller(), &TabletAdminController::passed);
        _screen->findChild<QPushButton *>(u"tablet-admin-new-series"_s)->click();
        auto dialog = waitDialog<TabletAdminEditDialog>(u"tablet-admin-edit-dialog"_s);
        QTest::keyClicks(dialog->lineEdit(u"Serie"_s), u"G2"_s);
        _server->failOn(u"Admin"_s, 1, FakeSoapReply::withMode(FakeSoapReply::Mode(lost)));
        if (readFails)
            _server->failOn(u"Admin"_s, 2, FakeSoapReply::withMode(FakeSoapReply::Mode::RequestLost));
        dialog->findChild<QPushButton *>(u"tablet-admin-edit-save"_s)->click();
        std::optional<QString> shown;
        if (!made || readFails)
            shown = VelmoraErrorText::forDisplay(readFails ? VelmoraException::notConfirmed()
                                                           : VelmoraException::connection());
        checkScreen(shown, passed);
        QCOMPARE(held(u"GT"_s, u"G2"_s), made ? 1 : 0);
        if (shown)
            _screen->findChild<QToolButton *>(u"tablet-admin-refresh"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(
            !controller()->busy() && bool(_screen->findChild<QWidget *>(u"tablet-admin-series-G2"_s)) == made, 5000);
        QCOMPARE(sent(), 1);
    }
};

QTEST_MAIN(TestTabletAdminWrites)
#include "tst_tablet_admin_writes.moc"
