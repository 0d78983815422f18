/*
 * Drives the agenda end to end: real state objects, screens and editors talk through a real
 * service client to a fake back-office, and the tests compare both what reached the server and
 * what the widgets show. init() builds a new server and service before every test row and
 * cleanup() removes them, while the fixed clock, the locale and the translations are set once for
 * the whole run. Tests of the logic work on a state object and run its coroutines to the end with
 * vlRun; tests of the widgets let the event loop run and wait for a condition. Because requests
 * are counted, the order of loading, clearing the record and acting matters throughout.
 */
#include "agenda/ui/agenda_editor.h"
#include "agenda/ui/agenda_screen.h"
#include "fake_agenda_backoffice.h"
#include "fake_backoffice.h"
#include "fake_components.h"
#include "fake_quote_backoffice.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_clock.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/service/velmora_service.h"
#include "foundation/ui/vl_navigator.h"
#include "foundation/ui/vl_theme.h"
#include "quotes/ui/quote_screen.h"
#include "test_helpers.h"
#include "write_reply_shapes.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
VelmoraSession session()
{
    return VelmoraSession::fromRow({{u"Sessao"_s, u"S-AGENDA-1"_s},
                                    {u"Empresa"_s, u"DEMO1"_s},
                                    {u"Descricao"_s, u"Caixilharia Demo"_s},
                                    {u"Utilizador"_s, u"demo"_s},
                                    {u"Codigo_Lingua"_s, u"PT"_s}},
                                   u"demo"_s);
}

// Flattens the fields in the order they were sent, so one comparison covers names, values, order
// and presence together. An empty field stays visible: Telefone without a value becomes
// "Telefone=", while a field that was not sent leaves no entry.
QStringList fieldsOf(const FakeSoapRequest &request)
{
    QStringList fields;
    for (const auto &[name, value] : request.fields)
        fields.append(name + u'=' + value);
    return fields;
}

// The start text goes in as given, so a test can pass a time without seconds or a word that is no
// date. Every event made here has the key 9, so tests tell events apart by Nome or Inicio.
FakeRow agendaEvent(const QString &inicio, const QString &nome)
{
    return {{u"Agenda"_s, u"9"_s}, {u"Inicio"_s, inicio}, {u"Nome"_s, nome}};
}

// Turns a row in the fake server's form into the form the service hands out, so a test can put
// events straight into a state without a request.
VelmoraRow rowOf(const FakeRow &fields)
{
    VelmoraRow row;
    for (const auto &[name, value] : fields)
        row.insert(name, value);
    return row;
}

// Each entry is kind, code and, if wanted, a description. The first two are read with at() and
// must be there; value(2) gives an empty description for a shorter entry such as {"Atendente",
// "2"}.
VelmoraRows lookupRows(const QList<QStringList> &rows)
{
    VelmoraRows list;
    for (const QStringList &r : rows)
        list.append(VelmoraRow{{u"Kind"_s, r.at(0)}, {u"Code"_s, r.at(1)}, {u"Description"_s, r.value(2)}});
    return list;
}

// The modal editor the agenda has open, if any.
_AgendaEditor *openEditor()
{
    // The cast gives null both when nothing is modal and when the modal widget is of another type,
    // so the result serves as a plain yes or no in the waits as well as a pointer to the editor.
    return qobject_cast<_AgendaEditor *>(QApplication::activeModalWidget());
}
} // namespace

// The agenda's controller, its views and the appointment editor against the fake back-office
// over TLS, on a fixed Sunday, 31 January 2027.
class TestAgenda : public QObject
{
    Q_OBJECT
    FakeBackoffice *_server = nullptr;
    // Replaced in init(), so appointments written by one test row do not reach the next.
    FakeAgendaBackoffice _agenda;
    VelmoraService *_service = nullptr;
    // Installed by address in initTestCase(), so it has to outlive its use; cleanupTestCase()
    // takes it out again while this object still exists. The date closes both a month and a week
    // that runs from Monday to Sunday, which puts the default day on an edge of both.
    VlFixedClock _clock{QDateTime(QDate(2027, 1, 31), QTime(10, 0))};
    FakeComponents _fakes{};

    // Runs prepare() to its end before returning. A test that starts from here therefore already
    // has one Agenda.Lookup and, if that succeeded, one Agenda.Query in the server's record, and
    // must clear the record or count them in.
    std::unique_ptr<_AgendaScreenState> loadedState()
    {
        auto state = std::make_unique<_AgendaScreenState>(_service, session());
        vlRun(state->prepare());
        return state;
    }

    // Waits for the loads under way to be answered and applied.
    static void settle(_AgendaScreenState &state) { QTRY_VERIFY_WITH_TIMEOUT(!state.loading, 5000); }

    // The screen at 1280 x 800 on the day view of Wednesday 27 January; false when it did not load.
    [[nodiscard]] static bool showDayView(AgendaScreen &screen)
    {
        screen.resize(1280, 800);
        screen.show();
        screen.start();
        // The first load, for the clock's day, has to be over before the day is changed. The hour
        // list is awaited as well because drawing comes later than the end of the load.
        if (!QTest::qWaitFor([&] { return !screen.state()->loading && screen.hourList(); }, 5000))
            return false;
        // The focused day comes first, because changeView() works out the range to load from it.
        // In the other order the view would load the day the screen opened on.
        screen.state()->focused = QDate(2027, 1, 27);
        screen.state()->changeView(_AgendaView::day);
        return QTest::qWaitFor(
            [&] {
                // The hour list of the first day may still stand at this point, so its presence
                // alone proves little. The range text shows that the finished load is the one for
                // 27 January.
                return !screen.state()->loading && screen.hourList() && screen.state()->fromText == "2027-01-27"_L1;
            },
            5000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Test mode moves the standard folders to locations of their own, so the run leaves the
        // user's settings and data alone.
        QStandardPaths::setTestModeEnabled(true);
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
        QFile asset(VlTranslations::assetPath);
        QVERIFY(asset.open(QIODevice::ReadOnly));
        // The texts are loaded before any state or widget is made, since many tests compare the
        // Portuguese wording letter by letter.
        VlTranslations::loadFromJson(asset.readAll());
        // Three seconds lies above the longest delay asked of the fake server, 500 ms, and below
        // the 5000 ms the waits allow. A delayed reply thus still arrives, and a request left
        // without one ends before the wait does.
        VlTimings::current().serviceRequest = std::chrono::milliseconds(3000);
        VlClock::install(&_clock);
        _fakes = installFakeComponents();
    }

    void cleanupTestCase() { VlClock::install(nullptr); }

    // Runs before each test function and again before each of its data rows, so request counts and
    // planned failures never carry over.
    void init()
    {
        _agenda = FakeAgendaBackoffice(QDate(2027, 1, 25));
        _server = new FakeBackoffice;
        // The handlers are in place before the server starts listening, and the server's
        // certificate authority is trusted before the service that connects to it is made.
        _agenda.install(*_server);
        QVERIFY(_server->start());
        _server->trustCaForThisProcess();
        _service = new VelmoraService;
        _service->setUri(QUrl(_server->serviceUrl()));
    }

    void cleanup()
    {
        // A failed check returns from the middle of a test and can leave an editor open, which
        // would block input to the next test's windows. Deleting the active modal widget makes the
        // one beneath it active, so the loop ends when none is left.
        while (QWidget *modal = QApplication::activeModalWidget())
            delete modal;
        // The client goes before the server it talks to.
        delete _service;
        delete _server;
    }

    // The screen opens on today's day, reads the lookups once and asks for today's events with
    // the quotes; empty filters and an empty search are left out.
    void prepareReadsLookupsThenToday()
    {
        auto state = loadedState();
        QCOMPARE(_server->requestsFor(u"Agenda.Lookup"_s).size(), 1);
        QCOMPARE(state->lookups.size(), 10);
        const auto queries = _server->requestsFor(u"Agenda.Query"_s);
        QCOMPARE(queries.size(), 1);
        // The comparison is exact, so an added, missing or reordered field fails it. With nothing
        // chosen, Estado, Posicao and Atendente are sent as "%", and the day view sends the same
        // date as start and end.
        QCOMPARE(fieldsOf(queries.first()),
                 (QStringList{u"Incluir_Orcamentos=1"_s, u"Data_Inicio=2027-01-31"_s, u"Data_Fim=2027-01-31"_s,
                              u"Estado=%"_s, u"Posicao=%"_s, u"Atendente=%"_s}));
        QVERIFY(!state->loading);
        QCOMPARE(state->view, _AgendaView::day);
        // The expected title is worked out from the same locale and not written out, so it does
        // not depend on the wording of the locale data that comes with Qt.
        QCOMPARE(state->periodTitle(),
                 PosLocaleController::effectiveLocale().toString(QDate(2027, 1, 31), QLocale::LongFormat));
    }

    void lookupFailureLeavesTheFiltersEmpty()
    {
        // The fault answers the first lookup request. prepare() stops there: the error is set, the
        // loading flag is cleared and the query for events is not sent.
        _server->failOn(u"Agenda.Lookup"_s, 1, FakeSoapReply::fault(u"Base de dados indisponível"_s));
        auto state = loadedState();
        QVERIFY(!state->loading);
        QVERIFY(state->error.has_value());
        QVERIFY(state->lookups.isEmpty());
        QVERIFY(_server->requestsFor(u"Agenda.Query"_s).isEmpty());
    }

    // The range and focused date of every view and step; a month step keeps the day, clamped to
    // the month's end.
    void shift_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<QDate>("focused");
        QTest::addColumn<int>("delta");
        QTest::addColumn<QDate>("newFocused");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        const int month = int(_AgendaView::month);
        // One month after 31 January would be 31 February, so the day is cut to the 28th. The
        // range to load is the whole of the new month, from the 1st to the 28th, and not a month
        // counted from the focused day.
        QTest::newRow("month +1 from 31 January")
            << month << QDate(2027, 1, 31) << 1 << QDate(2027, 2, 28) << u"2027-02-01"_s << u"2027-02-28"_s;
        // The same cut in a leap year: 31 March 2028 minus one month gives 29 February, and the
        // range ends on the 29th too.
        QTest::newRow("month -1 from 31 March (leap)")
            << month << QDate(2028, 3, 31) << -1 << QDate(2028, 2, 29) << u"2028-02-01"_s << u"2028-02-29"_s;
        QTest::newRow("month 0") << month << QDate(2027, 1, 13) << 0 << QDate(2027, 1, 13) << u"2027-01-01"_s
                                 << u"2027-01-31"_s;
        // Weeks begin on Monday. Sunday 31 January plus seven days is Sunday 7 February, whose
        // week began on Monday the 1st; taking Sunday as the first day would give the 7th to the
        // 13th.
        QTest::newRow("week +1 from a Sunday") << int(_AgendaView::week) << QDate(2027, 1, 31) << 1 << QDate(2027, 2, 7)
                                               << u"2027-02-01"_s << u"2027-02-07"_s;
        QTest::newRow("week 0 from a Monday") << int(_AgendaView::week) << QDate(2027, 1, 25) << 0 << QDate(2027, 1, 25)
                                              << u"2027-01-25"_s << u"2027-01-31"_s;
        // The agenda view moves by a week as well. Wednesday 6 January minus seven days is 30
        // December, and its week runs over the new year from 28 December to 3 January.
        QTest::newRow("agenda -1") << int(_AgendaView::agenda) << QDate(2027, 1, 6) << -1 << QDate(2026, 12, 30)
                                   << u"2026-12-28"_s << u"2027-01-03"_s;
        QTest::newRow("day -1 over a year") << int(_AgendaView::day) << QDate(2027, 1, 1) << -1 << QDate(2026, 12, 31)
                                            << u"2026-12-31"_s << u"2026-12-31"_s;
    }

    void shift()
    {
        QFETCH(int, view);
        QFETCH(QDate, focused);
        QFETCH(int, delta);
        QFETCH(QDate, newFocused);
        QFETCH(QString, from);
        QFETCH(QString, to);
        auto state = loadedState();
        // Drops the query that prepare() sent, so the count further down is that of the step
        // alone.
        _server->clearRequests();
        // The view and the date are set directly and not through changeView(), which would send a
        // load of its own and spoil the count.
        state->view = _AgendaView(view);
        state->focused = focused;
        state->shift(delta);
        // These three checks run before the reply is awaited: shift() sets the focused date and
        // the range at once, and the load only follows. Once the reply is applied the focused date
        // moves to the first day of the range, so checking later would see another value.
        QCOMPARE(state->focused, newFocused);
        QCOMPARE(state->fromText, from);
        QCOMPARE(state->toText, to);
        settle(*state);
        const auto queries = _server->requestsFor(u"Agenda.Query"_s);
        QCOMPARE(queries.size(), 1);
        QCOMPARE(queries.first().field(u"Data_Inicio"_s), from);
        QCOMPARE(queries.first().field(u"Data_Fim"_s), to);
        // Once loaded, the views are built around the range's first day.
        QCOMPARE(state->focused, QDate::fromString(from, Qt::ISODate));
    }

    void invalidRangeSendsNothing_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("not a date") << u"abc"_s << u"2027-01-31"_s;
        QTest::newRow("from after to") << u"2027-02-01"_s << u"2027-01-31"_s;
        QTest::newRow("empty") << u""_s << u"2027-01-31"_s;
    }

    void invalidRangeSendsNothing()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        auto state = loadedState();
        state->fromText = u"2027-01-25"_s;
        state->toText = u"2027-01-31"_s;
        // A valid load comes first so that events are on show. Without them, a refused range that
        // wrongly emptied the list would go unnoticed.
        vlRun(state->load());
        const VelmoraRows shown = state->events;
        QVERIFY(!shown.isEmpty());
        _server->clearRequests();
        state->fromText = from;
        state->toText = to;
        // The load ends without a request, and leaves the message set, the old events in place and
        // the loading flag off.
        vlRun(state->load());
        QVERIFY(_server->requestsFor(u"Agenda.Query"_s).isEmpty());
        QCOMPARE(state->error.value_or(QString()), u"Indique um intervalo de datas válido."_s);
        QCOMPARE(state->events.size(), shown.size());
        QVERIFY(!state->loading);
    }

    // Two quick "Seguinte": only the second load's answer is applied, whichever comes first, and
    // a failure of the first shows nothing.
    void onlyTheLatestLoadApplies_data()
    {
        QTest::addColumn<bool>("firstFails");
        QTest::newRow("first reply late") << false;
        QTest::newRow("first reply fails") << true;
    }

    void onlyTheLatestLoadApplies()
    {
        QFETCH(bool, firstFails);
        auto state = loadedState();
        state->view = _AgendaView::week;
        // From Monday 18 January the two steps lead to the weeks of the 25th and of 1 February.
        // Only an answer that starts on 1 February may be on show at the end.
        state->focused = QDate(2027, 1, 18);
        int query = 0;
        // The reply repeats the start date of its own request, so the event on show tells which of
        // the two loads it came from.
        _server->setHandler(u"Agenda.Query"_s, [&query](const FakeSoapRequest &request) {
            ++query;
            return FakeSoapReply::rows(
                {agendaEvent(request.field(u"Data_Inicio"_s) + u" 10:00:00"_s, u"load %1"_s.arg(query))});
        });
        if (firstFails) {
            // The number counts queries from here on; the one from prepare() has already gone. The
            // first step gets the fault, and the second gets its normal rows 400 ms late, which
            // leaves a gap in which only the failure has arrived.
            _server->failOn(u"Agenda.Query"_s, 1, FakeSoapReply::fault(u"Falha da primeira"_s));
            FakeSoapReply late = FakeSoapReply::withMode(FakeSoapReply::Mode::Delay, 400);
            _server->failOn(u"Agenda.Query"_s, 2, late);
        } else {
            _server->failOn(u"Agenda.Query"_s, 1, FakeSoapReply::withMode(FakeSoapReply::Mode::Delay, 500));
        }
        state->shift(1);
        state->shift(1);
        if (firstFails) {
            // At 200 ms the fault of the first load is in and the answer of the second, due at 400
            // ms, is not. A superseded load may neither show its error nor clear the loading flag,
            // which now belongs to the second.
            QTest::qWait(200);
            QVERIFY(state->loading);
            QVERIFY(!state->error);
        }
        settle(*state);
        // When the first reply is the late one, settle() returns as soon as the second is applied.
        // The further 700 ms go past the 500 ms delay, so the old answer has arrived, and could
        // have done its damage, before the checks.
        QTest::qWait(firstFails ? 100 : 700);
        QCOMPARE(state->events.size(), 1);
        QCOMPARE(state->events.first().value(u"Inicio"), u"2027-02-01 10:00:00"_s);
        QVERIFY(!state->error);
        QCOMPARE(state->focused, QDate(2027, 2, 1));
    }

    // Closing the page while Agenda.Query runs applies nothing afterwards.
    void closedPageAppliesNothing()
    {
        auto state = loadedState();
        const VelmoraRows shown = state->events;
        int changes = 0;
        connect(state.get(), &_AgendaScreenState::changed, this, [&changes] { ++changes; });
        _server->failOn(u"Agenda.Query"_s, 1, FakeSoapReply::withMode(FakeSoapReply::Mode::Delay, 200));
        state->shift(1);
        QVERIFY(state->loading);
        state->close();
        // Counted after close(), so signals sent by the step or by the closing itself are left out
        // and only later ones would show.
        const int before = changes;
        // Longer than the 200 ms delay, so the reply comes in while the state object still exists
        // but its page is closed.
        QTest::qWait(500);
        // The query from prepare() and the one from the step: closing the page does not take back
        // a request already sent.
        QCOMPARE(_server->requestsFor(u"Agenda.Query"_s).size(), 2);
        QCOMPARE(changes, before);
        // Still set, because the end of a load is not applied after close() either, not even to
        // the flag.
        QVERIFY(state->loading);
        QVERIFY(state->events.isEmpty());
    }

    void readers_data()
    {
        QTest::addColumn<QString>("cor");
        QTest::addColumn<bool>("hasCor");
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("hash and mixed case") << u"#1a2B3c"_s << true << QRgb(0xFF1A2B3C);
        QTest::newRow("without hash") << u"00ff00"_s << true << QRgb(0xFF00FF00);
        // A colour is taken only as six hexadecimal digits in either case, with or without the
        // hash. Anything else, a colour name or a seventh digit included, gives the default
        // colour, and so does a row without Cor. The result is fully opaque.
        QTest::newRow("colour name") << u"red"_s << true << QRgb(0xFF08758A);
        QTest::newRow("seven digits") << u"#1234567"_s << true << QRgb(0xFF08758A);
        QTest::newRow("absent") << QString() << false << QRgb(0xFF08758A);
    }

    void readers()
    {
        QFETCH(QString, cor);
        QFETCH(bool, hasCor);
        QFETCH(QRgb, colour);
        VelmoraRow row{{u"Inicio"_s, u"2027-01-31 09:30:00"_s}};
        if (hasCor)
            row.insert(u"Cor"_s, cor);
        QCOMPARE(_AgendaScreenState::eventColor(row).rgba(), colour);
        QCOMPARE(_AgendaScreenState::eventDate(row), QDateTime(QDate(2027, 1, 31), QTime(9, 30)));
        // A row without Nome gets the placeholder text, but a Nome that is present and empty gives
        // an empty title: absence and emptiness are different cases here.
        QCOMPARE(_AgendaScreenState::eventTitle(row), u"Sem descrição"_s);
        row.insert(u"Nome"_s, QString());
        QCOMPARE(_AgendaScreenState::eventTitle(row), QString());
    }

    void quoteEventTitle_data()
    {
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("fechado");
        QTest::addColumn<QString>("title");
        // The title is made of type, series and number, then the status, then the customer. With
        // Numero_Documento empty, the number comes from Documento: 57 gives "ORC 2027/57". The
        // second row has its own number 12, which wins over the 57.
        QTest::newRow("number empty: Documento")
            << QString() << u"0"_s << u"Orçamento ORC 2027/57 · Em edição · Vidros Lda"_s;
        QTest::newRow("own number, closed") << u"12"_s << u"1"_s << u"Orçamento ORC 2027/12 · Fechado · Vidros Lda"_s;
    }

    void quoteEventTitle()
    {
        QFETCH(QString, numero);
        QFETCH(QString, fechado);
        QFETCH(QString, title);
        const VelmoraRow row{{u"Origem"_s, u"Quote"_s},       {u"Documento"_s, u"57"_s},
                             {u"Tipo_Documento"_s, u"ORC"_s}, {u"Serie"_s, u"2027"_s},
                             {u"Numero_Documento"_s, numero}, {u"Fechado"_s, fechado},
                             {u"Cliente"_s, u"Vidros Lda"_s}, {u"Inicio"_s, u"2027-01-31"_s}};
        QVERIFY(_AgendaScreenState::isQuote(row));
        QCOMPARE(_AgendaScreenState::eventTitle(row), title);
        QCOMPARE(_AgendaScreenState::eventSubtitle(row), u"Apenas consulta"_s);
    }

    void quoteWithoutNumberIsInvalid_data()
    {
        QTest::addColumn<QString>("documento");
        QTest::newRow("zero") << u"0"_s;
        // A null string stands for a row without the Documento key at all; the test leaves the key
        // out and does not insert an empty value.
        QTest::newRow("absent") << QString();
        QTest::newRow("not a number") << u"x1"_s;
    }

    void quoteWithoutNumberIsInvalid()
    {
        QFETCH(QString, documento);
        auto state = loadedState();
        VelmoraRow quote{{u"Origem"_s, u"Quote"_s}};
        if (!documento.isNull())
            quote.insert(u"Documento"_s, documento);
        bool opened = false;
        // Stands in for the page that would show the quote. It records a call, and the test wants
        // none: the number is checked before the opener is reached.
        state->setQuoteOpener([&opened](QString) -> QCoro::Task<> {
            opened = true;
            co_return;
        });
        vlRun(state->openEditor(quote));
        QVERIFY(!opened);
        QCOMPARE(state->error.value_or(QString()), u"Orçamento inválido."_s);
    }

    // The day view starts at the hour before the first event; days without events, or whose
    // first event starts before 02:00, stay at the top. Undated events are listed only.
    void dayViewAndGrid()
    {
        auto state = loadedState();
        state->focused = QDate(2027, 1, 27);
        state->events = {
            rowOf(agendaEvent(u"2027-01-27 11:00:00"_s, u"b"_s)), rowOf(agendaEvent(u"2027-01-27 09:30:00"_s, u"a"_s)),
            rowOf(agendaEvent(u"2027-01-27T15:00:00"_s, u"c"_s)), rowOf(agendaEvent(u"2027-01-27 16:00"_s, u"d"_s)),
            rowOf(agendaEvent(u"amanhã"_s, u"sem data"_s))};
        // The events are out of order, so the earliest has to be searched for: 09:30 lies in hour
        // 9, the view starts one hour earlier, and 8 rows of 48 pixels make 384. Taking the first
        // entry of the list, 11:00, would give 480.
        QCOMPARE(state->revealOffset(), 8 * 48);
        // A space or a T between date and time, and a time without seconds, are all read. The
        // fifth event has no readable date and belongs to no day.
        QCOMPARE(state->onDay(QDate(2027, 1, 27)).size(), 4);
        // 01:59 lies in hour 1, and one hour earlier is hour 0, which is the top.
        state->events = {rowOf(agendaEvent(u"2027-01-27 01:59:00"_s, u"cedo"_s))};
        QCOMPARE(state->revealOffset(), 0);
        state->focused = QDate(2027, 1, 28);
        QCOMPARE(state->revealOffset(), 0);

        state->view = _AgendaView::month;
        const QList<QDate> days = state->gridDays();
        // The month grid is always tested as six full weeks, 6 x 7 = 42 cells, from the Monday on
        // or before the 1st. 1 January 2027 is a Friday, so the grid starts on 28 December, and 41
        // days later is 7 February.
        QCOMPARE(days.size(), 42);
        QCOMPARE(days.first(), QDate(2026, 12, 28));
        QCOMPARE(days.last(), QDate(2027, 2, 7));
        state->view = _AgendaView::week;
        QCOMPARE(state->gridDays().first(), QDate(2027, 1, 25));
        QCOMPARE(state->gridDays().size(), 7);
        QCOMPARE(state->periodTitle(), u"Semana de 2027-01-25"_s);
    }

    // A day with 4 events: 2 blocks and "+2" in the month grid, all 4 in the week row; an
    // undated event is in the list but in no cell.
    void screenViews()
    {
        // The handler ignores the range asked for and sends the same five events to every view, so
        // differences between the views come from the drawing alone.
        _server->setHandler(u"Agenda.Query"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows(
                {agendaEvent(u"2027-01-27 09:00:00"_s, u"um"_s), agendaEvent(u"2027-01-27 10:00:00"_s, u"dois"_s),
                 agendaEvent(u"2027-01-27 11:00:00"_s, u"três"_s), agendaEvent(u"2027-01-27 12:00:00"_s, u"quatro"_s),
                 agendaEvent(u"?"_s, u"sem data"_s)});
        });
        AgendaScreen screen(_service, session());
        screen.resize(1280, 800);
        screen.show();
        screen.start();
        QTRY_VERIFY_WITH_TIMEOUT(!screen.state()->loading, 5000);
        screen.state()->changeView(_AgendaView::month);
        QTRY_VERIFY_WITH_TIMEOUT(screen.calendarWidget() && !screen.state()->loading, 5000);
        QTRY_VERIFY(screen.calendarWidget()->findChild<QWidget *>(u"agenda-day-2027-01-27"_s));
        auto *cell = screen.calendarWidget()->findChild<QWidget *>(u"agenda-day-2027-01-27"_s);
        QCOMPARE(cell->findChildren<QWidget *>(u"agenda-event"_s).size(), 2);
        QCOMPARE(cell->findChild<QLabel *>(u"agenda-more"_s)->text(), u"+2"_s);
        // Counted over the whole grid and not just in the one cell: the undated event has not
        // slipped into another day.
        QCOMPARE(screen.calendarWidget()->findChildren<QWidget *>(u"agenda-event"_s).size(), 2);

        // The month load left the focus on 1 January, the first day of its range. Without this
        // line the week view would show 28 December to 3 January, which has no cell for the 27th.
        screen.state()->focused = QDate(2027, 1, 27);
        screen.state()->changeView(_AgendaView::week);
        QTRY_VERIFY_WITH_TIMEOUT(!screen.state()->loading && screen.calendarWidget() &&
                                     screen.calendarWidget()->findChild<QWidget *>(u"agenda-day-2027-01-27"_s),
                                 5000);
        // The cell is looked up again after the change of view; the pointer from the month grid
        // belongs to a drawing that has been replaced.
        cell = screen.calendarWidget()->findChild<QWidget *>(u"agenda-day-2027-01-27"_s);
        QCOMPARE(cell->findChildren<QWidget *>(u"agenda-event"_s).size(), 4);
        QVERIFY(!cell->findChild<QLabel *>(u"agenda-more"_s));

        screen.state()->changeView(_AgendaView::agenda);
        QTRY_VERIFY_WITH_TIMEOUT(!screen.state()->loading && screen.calendarWidget() &&
                                     screen.calendarWidget()->findChildren<QWidget *>(u"agenda-tile"_s).size() == 5,
                                 5000);
        const auto subtitles = screen.calendarWidget()->findChildren<QLabel *>(u"agenda-tile-subtitle"_s);
        QCOMPARE(subtitles.first()->text(), u"09:00"_s);
        // The undated event comes last in the list, and its line for the time is blank.
        QCOMPARE(subtitles.last()->text(), QString());

        // A tap on a day cell focuses that day in the day view, which scrolls to 08:00.
        screen.state()->focused = QDate(2027, 1, 27);
        screen.state()->changeView(_AgendaView::week);
        QTRY_VERIFY_WITH_TIMEOUT(!screen.state()->loading && screen.calendarWidget() &&
                                     screen.calendarWidget()->findChild<_AgendaTapTarget *>(u"agenda-day-2027-01-27"_s),
                                 5000);
        screen.calendarWidget()->findChild<_AgendaTapTarget *>(u"agenda-day-2027-01-27"_s)->tap();
        QTRY_COMPARE_WITH_TIMEOUT(screen.state()->view, _AgendaView::day, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!screen.state()->loading && screen.hourList(), 5000);
        QCOMPARE(screen.state()->fromText, u"2027-01-27"_s);
        QTRY_COMPARE_WITH_TIMEOUT(screen.hourList()->verticalScrollBar()->value(), 8 * 48, 5000);
    }

    // The editor's first time: the slot's, 08:00 at midnight, a stored time read as written.
    void initialTime_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("hora");
        QTest::addColumn<QTime>("slot");
        QTest::addColumn<QString>("time");
        QTest::addColumn<int>("choices");
        // The choices are the half hours from 00:00 to 23:30, 48 in all. A time between them, such
        // as 09:45 or 10:15, is added in its place and makes 49, so that the box can show it.
        QTest::newRow("14:00 row") << false << QString() << QTime(14, 0) << u"14:00"_s << 48;
        QTest::newRow("midnight") << false << QString() << QTime(0, 0) << u"08:00"_s << 48;
        QTest::newRow("slot 09:45") << false << QString() << QTime(9, 45) << u"09:45"_s << 49;
        QTest::newRow("stored 9:00") << true << u"9:00"_s << QTime(0, 0) << u"09:00"_s << 48;
        QTest::newRow("stored 10:15:00") << true << u"10:15:00"_s << QTime(14, 0) << u"10:15"_s << 49;
        // A stored appointment does not fall back on the slot: an unreadable or empty time gives
        // 08:00 even though the slot says 14:00.
        QTest::newRow("stored garbage") << true << u"manhã"_s << QTime(14, 0) << u"08:00"_s << 48;
        QTest::newRow("stored empty") << true << QString() << QTime(14, 0) << u"08:00"_s << 48;
    }

    void initialTime()
    {
        QFETCH(bool, stored);
        QFETCH(QString, hora);
        QFETCH(QTime, slot);
        QFETCH(QString, time);
        QFETCH(int, choices);
        std::optional<VelmoraRow> row;
        if (stored)
            row = VelmoraRow{{u"Agenda"_s, u"5"_s}, {u"Hora_Agenda"_s, hora}};
        _AgendaEditorState editor(_service, session(), {}, row, QDateTime(QDate(2027, 1, 27), slot));
        QCOMPARE(editor.time, time);
        const QStringList hours = editor.hourChoices();
        QCOMPARE(hours.size(), choices);
        QCOMPARE(hours.first(), u"00:00"_s);
        QCOMPARE(hours.last(), u"23:30"_s);
        // Comparing as text gives the order of time only because each entry has two digits for the
        // hour; a "9:00" left as stored would sort after "23:30".
        QVERIFY(std::is_sorted(hours.begin(), hours.end()));
        QVERIFY(hours.contains(time));
        // Without Data_Agenda the slot's day.
        QCOMPARE(editor.date, u"2027-01-27"_s);
        // The key "0" marks an appointment that is not yet stored.
        QCOMPARE(editor.agendaKey(), stored ? u"5"_s : u"0"_s);
    }

    void codes_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("code");
        // Whole numbers are brought to one spelling, without leading zeros, plus sign or blanks,
        // so that "007" and "7" are the same code. Other text is only trimmed, and a blank or
        // absent value gives the fallback.
        QTest::newRow("leading zeros") << u"007"_s << true << u"7"_s;
        QTest::newRow("plus sign") << u"+5"_s << true << u"5"_s;
        QTest::newRow("blanks around") << u" 12 "_s << true << u"12"_s;
        QTest::newRow("negative") << u"-03"_s << true << u"-3"_s;
        QTest::newRow("text") << u" Loja "_s << true << u"Loja"_s;
        QTest::newRow("blank") << u"  "_s << true << u"fb"_s;
        QTest::newRow("absent") << QString() << false << u"fb"_s;
    }

    void codes()
    {
        QFETCH(QString, value);
        QFETCH(bool, present);
        QFETCH(QString, code);
        QCOMPARE(_AgendaEditorState::code(present ? std::optional<QString>(value) : std::nullopt, u"fb"_s), code);
    }

    void firstCodeAndChoices_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("first");
        QTest::newRow("no lookups") << QStringList{} << u"0"_s;
        QTest::newRow("3 and 5") << QStringList{u"3"_s, u"5"_s} << u"3"_s;
        // Code 0 is preferred wherever it stands in the list; otherwise the first row counts, and
        // with no rows the code is still 0.
        QTest::newRow("0, 3 and 5") << QStringList{u"3"_s, u"0"_s, u"5"_s} << u"0"_s;
        QTest::newRow("007 first") << QStringList{u"007"_s, u"7"_s} << u"7"_s;
    }

    void firstCodeAndChoices()
    {
        QFETCH(QStringList, codes);
        QFETCH(QString, first);
        QList<QStringList> rows{{u"Estado"_s, u"M"_s, u"Marcado"_s}};
        for (const QString &c : codes)
            rows.append({u"Atendente"_s, c, u"Pessoa "_s + c});
        _AgendaEditorState editor(_service, session(), lookupRows(rows), std::nullopt, QDateTime());
        QCOMPARE(editor.attendant, first);
        QCOMPARE(editor.position, u"0"_s);
        QCOMPARE(editor.state, u"M"_s);
        // The list keeps the order of the lookup rows, even when the chosen code is not the first
        // of them. Codes that become equal are listed once under the first label, so 007 and 7
        // leave only "7=Pessoa 007". A chosen code without a row is added, labelled with itself:
        // "0=0".
        const auto items = editor.choice(u"Atendente"_s, editor.attendant);
        QStringList values;
        for (const auto &item : items)
            values.append(item.value + u'=' + item.label);
        if (codes.isEmpty())
            QCOMPARE(values, QStringList{u"0=0"_s});
        else if (codes.first() == "007"_L1)
            QCOMPARE(values, QStringList{u"7=Pessoa 007"_s});
        else if (codes.contains(u"0"_s))
            QCOMPARE(values, (QStringList{u"3=Pessoa 3"_s, u"0=Pessoa 0"_s, u"5=Pessoa 5"_s}));
        else
            QCOMPARE(values, (QStringList{u"3=Pessoa 3"_s, u"5=Pessoa 5"_s}));
        // A state that names no lookup row comes first, labelled with itself.
        QCOMPARE(editor.choice(u"Estado"_s, u"X"_s).first().label, u"X"_s);
        // The unknown state X and the one real row, M.
        QCOMPARE(editor.choice(u"Estado"_s, u"X"_s).size(), 2);
    }

    // The exact writes: twelve fields with the empty ones, and for a change its key as query and
    // its Data last; the demo server keeps what was written.
    void writesSendEveryField()
    {
        _AgendaEditorState fresh(_service, session(), lookupRows({{u"Atendente"_s, u"2"_s}}), std::nullopt,
                                 QDateTime(QDate(2027, 1, 27), QTime(14, 0)));
        // The blanks around the name are there to be trimmed: the request carries "Nome=Rita
        // Gomes".
        fresh.name = u"  Rita Gomes "_s;
        QVERIFY(vlRun(fresh.save()));
        const auto creates = _server->requestsFor(u"Agenda.Create"_s);
        QCOMPARE(creates.size(), 1);
        QCOMPARE(creates.first().job.value(u"Query"_s), QString());
        QCOMPARE(fieldsOf(creates.first()),
                 (QStringList{u"Data_Agenda=2027-01-27"_s, u"Hora_Agenda=14:00"_s, u"Atendente=2"_s, u"Posicao=0"_s,
                              u"Nome=Rita Gomes"_s, u"Telefone="_s, u"Telemovel="_s, u"eMail="_s, u"Cartao_Cliente="_s,
                              u"Chave="_s, u"Estado=M"_s, u"Observacoes="_s}));

        // A copy, so it keeps the stamp as it was before the change, whatever the update does to
        // the fake's own record.
        const FakeAgendaBackoffice::Appointment stored = _agenda.appointments().first();
        // Read through the service and not taken from the fake, so the editor starts from a row in
        // the form the server sends.
        const VelmoraRows read =
            vlRun(_service->execute(session(), u"Agenda.Read"_s, VelmoraExecuteOptions().withQuery(stored.agenda)));
        _AgendaEditorState change(_service, session(), {}, read.first(), QDateTime());
        QCOMPARE(change.time, stored.time);
        change.notes = u"Trazer catálogo"_s;
        QVERIFY(vlRun(change.save()));
        const auto updates = _server->requestsFor(u"Agenda.Update"_s);
        QCOMPARE(updates.size(), 1);
        QCOMPARE(updates.first().job.value(u"Query"_s), stored.agenda);
        const QStringList fields = fieldsOf(updates.first());
        QCOMPARE(fields.size(), 13);
        // The Data field carries back the stamp that came with the read. It follows the twelve
        // fields of a new appointment, whose last, Observacoes, keeps index 11.
        QCOMPARE(fields.last(), u"Data="_s + stored.stamp);
        QCOMPARE(fields.at(11), u"Observacoes=Trazer catálogo"_s);
        QCOMPARE(_agenda.appointment(stored.agenda)->notes, u"Trazer catálogo"_s);
    }

    // Only a first row with Confirmado "1" confirms; a refused save keeps every field.
    void confirmation_data()
    {
        QTest::addColumn<QList<FakeRow>>("rows");
        QTest::addColumn<bool>("fault");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("error");
        const QString unconfirmed = u"A marcação não foi confirmada. Consulte a Agenda antes de repetir."_s;
        QTest::newRow("1") << QList<FakeRow>{{{u"Confirmado"_s, u"1"_s}}} << false << true << QString();
        QTest::newRow("true") << QList<FakeRow>{{{u"Confirmado"_s, u"true"_s}}} << false << false << unconfirmed;
        QTest::newRow("no row") << QList<FakeRow>{} << false << false << unconfirmed;
        // The confirming value stands in the second row only, so a search through all the rows
        // would wrongly accept this reply.
        QTest::newRow("second row") << QList<FakeRow>{{{u"Confirmado"_s, u"0"_s}}, {{u"Confirmado"_s, u"1"_s}}} << false
                                    << false << unconfirmed;
        QTest::newRow("server fault") << QList<FakeRow>{} << true << false
                                      << u"Agenda bloqueada Consulte a Agenda antes de repetir a gravação."_s;
    }

    void confirmation()
    {
        QFETCH(QList<FakeRow>, rows);
        QFETCH(bool, fault);
        QFETCH(bool, confirmed);
        QFETCH(QString, error);
        _server->setHandler(u"Agenda.Create"_s, [rows, fault](const FakeSoapRequest &) {
            // The failure comes as an ordinary row with Erro and Erro_Texto and not as a SOAP
            // fault. The editor shows the server's text followed by the advice to look at the
            // agenda before saving again.
            return fault ? FakeSoapReply::rows({{{u"Erro"_s, u"1"_s}, {u"Erro_Texto"_s, u"Agenda bloqueada"_s}}})
                         : FakeSoapReply::rows(rows);
        });
        _AgendaEditorState editor(_service, session(), {}, std::nullopt, QDateTime(QDate(2027, 1, 27), QTime(9, 0)));
        editor.name = u"Rita"_s;
        editor.phone = u"265 000 111"_s;
        editor.notes = u"Linha 1\nLinha 2"_s;
        QCOMPARE(vlRun(editor.save()), confirmed);
        QCOMPARE(editor.error.value_or(QString()), error);
        // After a confirmed save the flag stays set; after a refused one it is cleared, so the
        // user can try again with the fields as typed.
        QCOMPARE(editor.saving, confirmed);
        QCOMPARE(editor.name, u"Rita"_s);
        QCOMPARE(editor.phone, u"265 000 111"_s);
        QCOMPARE(editor.notes, u"Linha 1\nLinha 2"_s);
        QCOMPARE(editor.time, u"09:00"_s);
    }

    void saveNeedsNameAndDate_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("date");
        // A name made only of blanks counts as missing, and a date is accepted only in the
        // year-month-day form. Both are refused before a request is sent.
        QTest::newRow("blank name") << u"   "_s << u"2027-01-27"_s;
        QTest::newRow("bad date") << u"Rita"_s << u"27/01/2027"_s;
    }

    void saveNeedsNameAndDate()
    {
        QFETCH(QString, name);
        QFETCH(QString, date);
        _AgendaEditorState editor(_service, session(), {}, std::nullopt, QDateTime(QDate(2027, 1, 27), QTime(9, 0)));
        editor.name = name;
        editor.date = date;
        QVERIFY(!vlRun(editor.save()));
        QCOMPARE(editor.error.value_or(QString()), u"Indique o nome e uma data válida."_s);
        QVERIFY(_server->requestsFor(u"Agenda.Create"_s).isEmpty());
    }

    // Offscreen, the whole way: the 14:00 row opens a new appointment at 14:00 whose confirmed
    // save reloads the agenda; "Nova marcação" starts at 08:00; an appointment opens from Agenda.Read.
    void rowOpensEditorAndSaveReloads()
    {
        AgendaScreen screen(_service, session());
        QVERIFY(showDayView(screen));
        QTRY_VERIFY(screen.calendarWidget()->findChild<_AgendaTapTarget *>(u"agenda-hour-14"_s));
        auto *row = screen.calendarWidget()->findChild<_AgendaTapTarget *>(u"agenda-hour-14"_s);
        // A real mouse click near the right end of the row, so the event passes through the
        // widgets as a user's would; the taps further down call the target directly.
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 5, 5));
        QTRY_VERIFY_WITH_TIMEOUT(openEditor(), 5000);
        _AgendaEditor *editor = openEditor();
        QCOMPARE(editor->state()->time, u"14:00"_s);
        QCOMPARE(editor->state()->date, u"2027-01-27"_s);
        QVERIFY(editor->state()->isNew());
        QCOMPARE(editor->findChild<QComboBox *>(u"agenda-editor-time"_s)->currentText(), u"14:00"_s);
        auto *name = editor->findChild<QLineEdit *>(u"agenda-editor-field-Nome"_s);
        QTest::keyClicks(name, u"Rita Gomes"_s);
        // Counted just before the save, so the check below asks for exactly one reload and does
        // not depend on how many loads opening the view took.
        const qsizetype queries = _server->requestsFor(u"Agenda.Query"_s).size();
        editor->findChild<QPushButton *>(u"agenda-editor-save"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!openEditor(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(_server->requestsFor(u"Agenda.Query"_s).size(), queries + 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!screen.state()->loading, 5000);
        bool listed = false;
        for (const VelmoraRow &e : screen.state()->events)
            listed = listed || (e.value(u"Nome") == "Rita Gomes"_L1 && e.value(u"Inicio").endsWith(u"14:00:00"_s));
        QVERIFY(listed);

        // "Nova marcação" on the focused day; Escape dismisses it with no reload. The button is
        // enabled again once the screen has drawn the end of the reload (drawing is deferred).
        auto *add = screen.findChild<QToolButton *>(u"agenda-add"_s);
        QTRY_VERIFY_WITH_TIMEOUT(add->isEnabled(), 5000);
        add->click();
        QTRY_VERIFY_WITH_TIMEOUT(openEditor(), 5000);
        QCOMPARE(openEditor()->state()->time, u"08:00"_s);
        // Taken while the editor is open and compared near the end, after one editor has been
        // dismissed and another closed with its button. Neither may cause a reload; only a
        // confirmed save does.
        const qsizetype before = _server->requestsFor(u"Agenda.Query"_s).size();
        openEditor()->reject();
        QTRY_VERIFY_WITH_TIMEOUT(!openEditor(), 5000);

        // An appointment is read before its editor opens.
        QTRY_VERIFY(!screen.calendarWidget()->findChildren<_AgendaTapTarget *>(u"agenda-tile"_s).isEmpty());
        screen.calendarWidget()->findChildren<_AgendaTapTarget *>(u"agenda-tile"_s).first()->tap();
        QTRY_VERIFY_WITH_TIMEOUT(openEditor(), 5000);
        QCOMPARE(openEditor()->state()->time, u"09:00"_s);
        QCOMPARE(openEditor()->state()->name, u"Condomínio Jardins da Ria"_s);
        QVERIFY(!openEditor()->state()->isNew());
        QCOMPARE(_server->requestsFor(u"Agenda.Read"_s).last().job.value(u"Query"_s),
                 openEditor()->state()->agendaKey());
        openEditor()->findChild<QPushButton *>(u"agenda-editor-close"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!openEditor(), 5000);
        QCOMPARE(_server->requestsFor(u"Agenda.Query"_s).size(), before);

        // An appointment the server no longer has.
        _server->setHandler(u"Agenda.Read"_s, [](const FakeSoapRequest &) { return FakeSoapReply::rows({}); });
        screen.calendarWidget()->findChildren<_AgendaTapTarget *>(u"agenda-tile"_s).first()->tap();
        QTRY_COMPARE_WITH_TIMEOUT(screen.state()->error.value_or(QString()), u"Marcação não encontrada."_s, 5000);
        QVERIFY(!openEditor());
    }

    // The editor stands on a ground of its own over the calendar: one colour around every field
    // and button down to "Fechar" and "Gravar", unlike the page under it, inside a frame of
    // another colour that holds them all.
    void editorHasItsOwnGroundAndFrame()
    {
        // Under the program's style sheet, as every page is shown.
        qApp->setStyleSheet(VlTheme::styleSheet());
        // Takes the style sheet off on every way out, including the early return of a failed
        // check, so later tests run unstyled as before.
        const auto plain = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        AgendaScreen screen(_service, session());
        QVERIFY(showDayView(screen));
        QTRY_VERIFY(!screen.calendarWidget()->findChildren<_AgendaTapTarget *>(u"agenda-tile"_s).isEmpty());
        screen.calendarWidget()->findChildren<_AgendaTapTarget *>(u"agenda-tile"_s).first()->tap();
        QTRY_VERIFY_WITH_TIMEOUT(openEditor(), 5000);
        _AgendaEditor *editor = openEditor();
        // The dialog must be on the screen before it is grabbed, since its layout and colours are
        // settled only then.
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        // Positions in widgets are used as pixel positions in the two images, which matches at a
        // device pixel ratio of 1.
        const QImage dialog = editor->grab().toImage();
        const QImage page = screen.grab().toImage();
        const QPoint onPage = editor->mapToGlobal(QPoint()) - screen.mapToGlobal(QPoint());

        QList<QRect> controls;
        for (QWidget *w : editor->findChildren<QWidget *>())
            if (w->isVisible() &&
                (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractButton *>(w) ||
                 qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QScrollBar *>(w)))
                controls.append(QRect(w->mapTo(editor, QPoint()), w->size()));
        // A lower limit, so the checks on the controls cannot pass merely because few or none were
        // found.
        QVERIFY(controls.size() >= 14);
        // One pixel less on each side: the outermost ring is the frame, and a control may not lie
        // on it.
        const QRect inner = editor->rect().adjusted(1, 1, -1, -1);
        QSet<QRgb> ground;
        for (const QRect &control : std::as_const(controls)) {
            QVERIFY2(inner.contains(control), qPrintable(u"%1,%2"_s.arg(control.x()).arg(control.y())));
            // Just beside the control, where no other control stands.
            for (const QPoint &p :
                 {QPoint(control.left() - 4, control.center().y()), QPoint(control.right() + 4, control.center().y()),
                  QPoint(control.center().x(), control.bottom() + 4)})
                if (inner.contains(p) &&
                    std::none_of(controls.cbegin(), controls.cend(), [&](const QRect &r) { return r.contains(p); }))
                    ground.insert(dialog.pixel(p));
        }
        // One colour at all the points taken. Points on the frame or within another control were
        // skipped, because they would show something other than the ground.
        QCOMPARE(ground.size(), 1);
        // The page's own ground under the dialog: its most frequent colour there.
        QHash<QRgb, int> under;
        const QRect covered = QRect(onPage, dialog.size()).intersected(page.rect());
        // At least half of the dialog's height must lie over the page; otherwise the most frequent
        // colour would come from too small a strip to stand for the page.
        QVERIFY(covered.height() > dialog.height() / 2);
        // Every second pixel in both directions, a quarter of the area, is enough to find the most
        // frequent colour.
        for (int y = covered.top(); y <= covered.bottom(); y += 2)
            for (int x = covered.left(); x <= covered.right(); x += 2)
                ++under[page.pixel(x, y)];
        // The iterators of a QHash yield the value, so the comparison is between counts; key()
        // then gives the colour that has the highest one.
        const QRgb pageGround = std::max_element(under.cbegin(), under.cend()).key();
        // Unlike it to the eye, not by a shade.
        const QColor mine(*ground.cbegin());
        const QColor theirs(pageGround);
        // The distance is the largest difference in a single channel. Colours (250, 250, 250) and
        // (240, 245, 250) differ by 10, 5 and 0, which gives 10 and just passes.
        const int apart = std::max({std::abs(mine.red() - theirs.red()), std::abs(mine.green() - theirs.green()),
                                    std::abs(mine.blue() - theirs.blue())});
        QVERIFY2(apart >= 10, qPrintable(mine.name() + u" on "_s + theirs.name()));
        // The frame: the outermost ring of the dialog, in one colour other than the ground.
        QSet<QRgb> frame;
        for (int x = 0; x < dialog.width(); ++x)
            frame << dialog.pixel(x, 0) << dialog.pixel(x, dialog.height() - 1);
        for (int y = 0; y < dialog.height(); ++y)
            frame << dialog.pixel(0, y) << dialog.pixel(dialog.width() - 1, y);
        QCOMPARE(frame.size(), 1);
        QVERIFY(!ground.contains(*frame.cbegin()));
        editor->findChild<QPushButton *>(u"agenda-editor-close"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!openEditor(), 5000);
    }

    // An appointment's change and booking through the editor against every shape of reply: the
    // server's failure keeps the editor open on what was typed and shows the server's words; a
    // reply without its confirmation is no save; the record's own values, a negative flag or a
    // neutral message beside the confirmation save it.
    void aSaveIsJudgedByItsReply_data() { WriteShapes::addRows(QStringList{u"Agenda.Update"_s, u"Agenda.Create"_s}); }
    void aSaveIsJudgedByItsReply()
    {
        QFETCH(QString, write);
        QFETCH(int, shape);
        const auto kind = WriteShapes::Shape(shape);
        // Stays empty for a creation. For an update, an appointment is first booked and read back,
        // which must happen before the reply shape is installed so that the preparation gets
        // normal answers.
        std::optional<VelmoraRow> appointment;
        if (write == "Agenda.Update"_L1) {
            _AgendaEditorState booking(_service, session(), {}, std::nullopt, QDateTime(QDate(2027, 1, 27), QTime(9, 0)));
            booking.name = u"Rita Gomes"_s;
            QVERIFY(vlRun(booking.save()));
            const VelmoraRows read = vlRun(_service->execute(
                session(), u"Agenda.Read"_s, VelmoraExecuteOptions().withQuery(_agenda.appointments().first().agenda)));
            appointment = read.first();
        }
        WriteShapes::install(*_server, write, kind);
        _AgendaEditor editor(_service, session(), {}, appointment, QDateTime(QDate(2027, 1, 27), QTime(10, 0)));
        editor.show();
        editor.state()->name = WriteShapes::typed(0);
        editor.state()->notes = WriteShapes::typed(2);
        editor.startSave();
        // A confirmed save closes the editor; a failed one ends the save with the editor open.
        QTRY_VERIFY_WITH_TIMEOUT(!editor.isVisible() || !editor.state()->saving, 5000);
        // One request whatever the reply: a doubtful answer is not followed by a second attempt,
        // which could book twice. The booking made for an update is a creation and does not count
        // here.
        QCOMPARE(_server->requestsFor(write).size(), 1);
        const std::optional<QString> shown =
            WriteShapes::shown(kind, u"A marcação não foi confirmada. Consulte a Agenda antes de repetir."_s);
        // No expected text means that this shape of reply counts as a save, so the editor must
        // close as accepted.
        if (!shown) {
            QTRY_VERIFY_WITH_TIMEOUT(!editor.isVisible(), 5000);
            QCOMPARE(editor.result(), int(QDialog::Accepted));
            return;
        }
        QVERIFY(editor.isVisible());
        const QString error = editor.findChild<QLabel *>(u"agenda-editor-error"_s)->text();
        // The server's words have to be there, and no "<", so no markup from the reply reaches the
        // user.
        QVERIFY2(error.contains(*shown) && !error.contains(u'<'), qPrintable(error));
        QCOMPARE(editor.state()->name, WriteShapes::typed(0));
        QCOMPARE(editor.state()->notes, WriteShapes::typed(2));
    }

    // A save that runs is not dismissed by Escape.
    void escapeWaitsForTheSave()
    {
        _server->failOn(u"Agenda.Create"_s, 1, FakeSoapReply::withMode(FakeSoapReply::Mode::Delay, 400));
        _AgendaEditor editor(_service, session(), {}, std::nullopt, QDateTime(QDate(2027, 1, 27), QTime(9, 0)));
        editor.show();
        editor.state()->name = u"Rita"_s;
        editor.startSave();
        QVERIFY(editor.state()->saving);
        QVERIFY(!editor.findChild<QPushButton *>(u"agenda-editor-close"_s)->isEnabled());
        // Escape in a QDialog ends in reject(), so calling it directly has the same effect. The
        // 400 ms delay keeps the save running meanwhile.
        editor.reject();
        QVERIFY(editor.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!editor.isVisible(), 5000);
        QCOMPARE(editor.result(), int(QDialog::Accepted));
    }

    // A save drawing the editor again leaves the date field's caret and selection where they were.
    void redrawKeepsTheDateSelection()
    {
        _server->failOn(u"Agenda.Create"_s, 1, FakeSoapReply::withMode(FakeSoapReply::Mode::Delay, 200));
        _AgendaEditor editor(_service, session(), {}, std::nullopt, QDateTime(QDate(2027, 1, 27), QTime(9, 0)));
        editor.show();
        editor.state()->name = u"Rita"_s;
        auto *date = editor.findChild<QLineEdit *>(u"agenda-editor-date"_s);
        // In "2027-01-27" two characters from position 5 are the month, "01", and the caret ends
        // at 7. Setting the text of a QLineEdit again would drop the selection and move the caret
        // to the end, which is how a careless redraw would show.
        date->setSelection(5, 2);
        editor.startSave();
        QVERIFY(editor.state()->saving);
        QCOMPARE(date->selectedText(), u"01"_s);
        QCOMPARE(date->cursorPosition(), 7);
        QTRY_VERIFY_WITH_TIMEOUT(!editor.isVisible(), 5000);
    }

    // A quote event pushes the quote screen read-only for its number on the window's navigator.
    void quoteEventOpensConsultation()
    {
        _server->setHandler(u"Agenda.Query"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Origem"_s, u"Quote"_s},
                                         {u"Documento"_s, u"57"_s},
                                         {u"Numero_Documento"_s, QString()},
                                         {u"Inicio"_s, u"2027-01-31 11:00:00"_s}}});
        });
        FakeQuoteBackoffice quotes;
        quotes.install(*_server);
        // The factory is shared by the agenda screens and not held by one of them, so it is set
        // before the screen is used and emptied at the end of the test.
        AgendaScreen::setQuotePageFactory(&QuoteScreen::consultationPage);
        VlNavigator navigator;
        navigator.resize(1280, 800);
        navigator.show();
        auto *screen = new AgendaScreen(_service, session());
        navigator.showPage(screen);
        screen->start();
        QTRY_VERIFY_WITH_TIMEOUT(!screen->state()->loading && screen->calendarWidget(), 5000);
        QTRY_VERIFY(screen->calendarWidget()->findChild<_AgendaTapTarget *>(u"agenda-tile"_s));
        screen->calendarWidget()->findChild<_AgendaTapTarget *>(u"agenda-tile"_s)->tap();
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QuoteScreen *>(navigator.top()), 5000);
        auto *quote = qobject_cast<QuoteScreen *>(navigator.top());
        QCOMPARE(quote->state()->mode(), QuoteScreenMode::Consultation);
        // The event has no Numero_Documento, and the page is opened by Documento, which is the
        // quote's key.
        QCOMPARE(quote->state()->documento().value_or(QString()), u"57"_s);
        QTest::keyClick(quote, Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(navigator.top(), static_cast<QWidget *>(screen), 5000);
        AgendaScreen::setQuotePageFactory({});
    }
};

// The include that follows brings in the meta-object code of the test class, which is needed here
// because the class is declared in a source file and not in a header.
QTEST_MAIN(TestAgenda)
#include "tst_agenda.moc"
