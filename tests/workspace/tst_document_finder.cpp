// Finding documents against the fake back-office over TLS: the Documento customer and type
// selection and "NOVO", the document search's fields, lookups, layout and results table, and
// the current account's checks, grid and print.
#include "fake_backoffice.h"
#include "fake_backoffice_hostile.h"
#include "fake_customer_book.h"
#include "fake_document_finder.h"
#include "fake_list_data.h"
#include "fake_record_data.h"
#include "hang_guard.h"
#include "language_check.h"
#include "outside_shown.h"
#include "test_helpers.h"
#include "thread_work.h"

#include "documents/finance_rows.h"
#include "documents/ui/account_panel.h"
#include "documents/ui/document_filter_panel.h"
#include "documents/ui/document_finder_panels.h"
#include "documents/ui/document_search_panel.h"
#include "entities/ui/vl_value_list.h"
#include "foundation/formats/vl_outside_text.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_clock.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/service/velmora_service.h"
#include "foundation/service/vl_format_exception.h"
#include "foundation/ui/vl_table_fit.h"
#include "workspace/document_search.h"
#include "workspace/ui/vl_document_search_dialog.h"
#include "workspace/ui/vl_workspace_list_body.h"
#include "workspace/ui/vl_workspace_list_state.h"
#include "workspace/ui/workspace_screen.h"
#include "workspace/vl_account_filters.h"
#include "workspace/vl_document_filters.h"
#include "workspace/vl_document_search_filters.h"
#include "workspace/vl_list_loader.h"
#include "workspace/vl_list_modules.h"
#include "workspace/vl_module_table.h"
#include "workspace/vl_record_host.h"
#include "workspace/vl_result_table_model.h"

#include <QtTest>
#include <QtWidgets>

using namespace Qt::StringLiterals;

namespace {

const QString kSession = u"5c1d2e3f-0000-4000-8000-0000000000cc"_s;

// The company name holds angle brackets and an ampersand, so any place that puts it into HTML has
// to escape it to show it whole.
VelmoraSession signedIn()
{
    return VelmoraSession::fromRow({{u"Sessao"_s, kSession},
                                    {u"Empresa"_s, u"DEMO1"_s},
                                    {u"Descricao"_s, u"Velmora <Demo> & Filhos"_s},
                                    {u"Codigo_Lingua"_s, u"PT"_s},
                                    {u"Pais"_s, u"PT"_s}},
                                   u"demo"_s);
}

VlRow rowOf(const QList<QPair<QString, QString>> &pairs)
{
    VlRow row;
    for (const auto &p : pairs)
        row.insert(p.first, p.second);
    return row;
}

// Keeps the order in which the requests arrived, so a test can check the sequence of calls as well
// as their number.
QStringList actions(const QList<FakeSoapRequest> &requests)
{
    QStringList names;
    for (const FakeSoapRequest &r : requests)
        names.append(r.action());
    return names;
}

// Takes the reply by value and changes only its mode and delay, so the content stays. The tests
// use it to hold a load in flight while they act on the panel.
FakeSoapReply delayed(FakeSoapReply reply, int ms)
{
    reply.mode = FakeSoapReply::Mode::Delay;
    reply.delayMs = ms;
    return reply;
}

using Pairs = QList<QPair<QString, QString>>;

} // namespace

// The first tests call the field, date, currency and layout code directly. The others go through
// openBody, which shows a real list body against the fake server, and judge the result by the
// requests logged and the widgets shown. init and cleanup replace the server, service and record
// data for each test, so a handler set in one test does not reach another.
class TestDocumentFinder : public QObject
{
    Q_OBJECT
    FakeBackoffice *server = nullptr;
    VelmoraService *service = nullptr;
    FakeDocumentFinder *finder = nullptr;
    FakeListData::RecordBook *records = nullptr;
    std::unique_ptr<VlWorkspaceListBody> body;
    // Fixes today at 31 January 2024, and the expected dates follow from it: a search starting on
    // 2023-10-31, an account period starting on 2023-11-02 and a 30-day due date of 2024-03-01.
    VlFixedClock clock{QDateTime(QDate(2024, 1, 31), QTime(10, 0))};

    // Shows Home first and waits for it to load, then clears the request log, so the tests count
    // only what the chosen module sends. It returns without waiting for that module; each test
    // waits for what it needs.
    void openBody(int module)
    {
        body.reset(makeWorkspaceListBody(VlModule::Home, service, signedIn()));
        body->resize(1280, 800);
        body->show();
        QVERIFY(QTest::qWaitForWindowExposed(body.get()));
        QTRY_VERIFY(!body->loader()->loading());
        server->clearRequests();
        body->setModule(module);
    }
    // Gives null when the module's panel is not a T, so a test that names the wrong type fails at
    // its first check.
    template <typename T> T *panel(int module) { return qobject_cast<T *>(body->modulePanel(module)); }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale(u"pt_PT"_s));
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
        installDocumentFinderPanels();
        // Without this default the loader would have no row function from the documents side for
        // the current account; it is set once for the whole run.
        VlListLoader::setDefaultCurrentAccountRows(&currentAccountRows);
    }

    void init()
    {
        VlTimings::reset();
        // Installed before any body exists, since the filters take their first dates from the
        // clock while they prepare.
        VlClock::install(&clock);
        server = new FakeBackoffice(this);
        QVERIFY2(server->start(), qPrintable(server->errorString()));
        server->trustCaForThisProcess();
        FakeListData::install(*server);
        records = new FakeListData::RecordBook;
        FakeListData::installRecords(*server, *records);
        // Given the same day as the fixed clock, so the documents it makes fit the default
        // periods.
        finder = new FakeDocumentFinder(QDate(2024, 1, 31));
        finder->install(*server);
        server->setHandler(u"Company.Header"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Cabecalho"_s, u"<b>Velmora Demo</b>"_s}}});
        });
        // The codes are in lower case and no row carries a default mark; searchFallsBackAndPages
        // depends on both.
        server->setHandler(u"Lookup.Currency"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Moeda"_s, u"usd"_s}, {u"Descricao"_s, u"Dólar"_s}},
                                        {{u"Moeda"_s, u"eur"_s}, {u"Descricao"_s, u"Euro"_s}},
                                        {{u"Moeda"_s, u"gbp"_s}, {u"Descricao"_s, u"Libra"_s}}});
        });
        // The street repeats the entity asked for, while the address code is M1 for every
        // customer.
        server->setHandler(u"Entity.Address.Query"_s, [](const FakeSoapRequest &r) {
            return FakeSoapReply::rows(
                {{{u"Codigo_Morada"_s, u"M1"_s}, {u"Morada1"_s, u"Rua " + r.field(u"Entidade"_s)}}});
        });
        service = new VelmoraService(this);
        service->setUri(QUrl(server->serviceUrl()));
    }

    void cleanup()
    {
        // The body was built with the service pointer and goes first. The clock is a member of the
        // test object, so it is only uninstalled here.
        body.reset();
        delete finder;
        delete records;
        delete service;
        delete server;
        VlClock::install(nullptr);
        VlTimings::reset();
    }

    // ---------------------------------------------------------------- request fields and rules

    void searchFields_data()
    {
        QTest::addColumn<QStringList>("input"); // currency, type, end, entity, number, start
        // The expected values stand in the order the fields are sent: entity, start, end, type,
        // number, currency. The input column has another order.
        QTest::addColumn<QStringList>("expected");
        // With a document number everything else is opened wide: the unreadable dates are not even
        // parsed and become 1900-01-01 and 2099-12-31. The number itself is trimmed to 77.
        QTest::newRow("number ignores the rest")
            << QStringList{u"USD"_s, u"FT"_s, u"nonsense"_s, u"C1"_s, u" 77 "_s, u"x"_s}
            << QStringList{u"%"_s, u"1900-01-01"_s, u"2099-12-31"_s, u"%"_s, u"77"_s, u"%"_s};
        // The end, 2024-01-01, lies before the start, 2024-05-31, so the two change places; the
        // empty number becomes the wildcard.
        QTest::newRow("dates swapped") << QStringList{u"EUR"_s, u"FT"_s,   u"2024-01-01"_s,
                                                      u"C1"_s,  QString(), u"2024-05-31"_s}
                                       << QStringList{u"C1"_s, u"2024-01-01"_s, u"2024-05-31"_s,
                                                      u"FT"_s, u"%"_s,          u"EUR"_s};
        // Blanks of one or two spaces count as empty, and equal dates stay as they are, giving a
        // period of one day.
        QTest::newRow("blanks become all")
            << QStringList{u" "_s, QString(), u"2024-02-01"_s, u"  "_s, QString(), u"2024-02-01"_s}
            << QStringList{u"%"_s, u"2024-02-01"_s, u"2024-02-01"_s, u"%"_s, u"%"_s, u"%"_s};
    }
    void searchFields()
    {
        QFETCH(QStringList, input);
        QFETCH(QStringList, expected);
        const VlFields fields =
            DocumentSearch::documentSearchFields(input[0], input[1], input[2], input[3], input[4], input[5]);
        QStringList keys, values;
        for (const auto &f : fields) {
            keys.append(f.first);
            values.append(f.second);
        }
        QCOMPARE(keys, (QStringList{u"Entidade"_s, u"Inicio"_s, u"Fim"_s, u"Tipo_Documento"_s, u"Numero_Documento"_s,
                                    u"Moeda"_s}));
        QCOMPARE(values, expected);
        // Without a number the dates are parsed, so month 13 throws here, while the first data row
        // lets the word "nonsense" through because it has a number.
        QVERIFY_THROWS_EXCEPTION(VlFormatException,
                                 DocumentSearch::documentSearchFields(u"EUR"_s, u"%"_s, u"2024-13-01"_s, u"%"_s,
                                                                      QString(), u"2024-01-01"_s));
    }

    void initialDate_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("expected");
        // Three calendar months back, across the year end.
        QTest::newRow("january") << QDate(2025, 1, 15) << u"2024-10-15"_s;
        // Three months back would be 31 February. February 2023 has 28 days, so the 3 days left
        // over run into March: 2023-03-03.
        QTest::newRow("day the month lacks") << QDate(2023, 5, 31) << u"2023-03-03"_s;
        // In 2024 February has 29 days, so only 2 days are left over and the result is 2 March.
        QTest::newRow("leap year") << QDate(2024, 5, 31) << u"2024-03-02"_s;
    }
    void initialDate()
    {
        QFETCH(QDate, today);
        QFETCH(QString, expected);
        QCOMPARE(DocumentSearch::documentSearchInitialDate(QDateTime(today, QTime(12, 0))), expected);
    }

    void currency_data()
    {
        QTest::addColumn<QList<QStringList>>("rows"); // code, default mark
        QTest::addColumn<QString>("present");
        // True stands for the first preparation, where the server's default may replace the
        // present currency; false for later ones, where a listed choice is kept.
        QTest::addColumn<bool>("serverFirst");
        QTest::addColumn<QString>("expected"); // "!" = fails
        const QList<QStringList> eurUsd{{u"EUR"_s, u"1"_s}, {u"USD"_s, QString()}};
        QTest::newRow("first preparation takes the default") << eurUsd << u"USD"_s << true << u"EUR"_s;
        QTest::newRow("later ones keep the choice") << eurUsd << u"USD"_s << false << u"USD"_s;
        // With no default marked and EUR not in the list, the present value cannot stay either, so
        // the wildcard for every currency is taken.
        QTest::newRow("no default, no EUR")
            << QList<QStringList>{{u"USD"_s, QString()}, {u"GBP"_s, QString()}} << u"EUR"_s << true << u"%"_s;
        // Two marked rows that name the same code are still one answer; the marks "true" and "1"
        // mean the same.
        QTest::newRow("two defaults, one code")
            << QList<QStringList>{{u"USD"_s, u"true"_s}, {u"USD"_s, u"1"_s}} << u"EUR"_s << true << u"USD"_s;
        // Marks on two different codes contradict each other, and the lookup is refused instead of
        // one of them being picked.
        QTest::newRow("two different defaults")
            << QList<QStringList>{{u"USD"_s, u"1"_s}, {u"EUR"_s, u"1"_s}} << u"EUR"_s << true << u"!"_s;
    }
    void currency()
    {
        QFETCH(QList<QStringList>, rows);
        QFETCH(QString, present);
        QFETCH(bool, serverFirst);
        QFETCH(QString, expected);
        VlRows lookup;
        for (const QStringList &r : rows)
            lookup.append(rowOf({{u"Moeda"_s, r[0]}, {u"Predefinida"_s, r[1]}}));
        QString answer;
        try {
            answer = DocumentSearch::documentSearchCurrency(lookup, present, serverFirst);
        } catch (const VlListError &error) {
            QCOMPARE(error.text, u"Erro ao processar resposta do servidor"_s);
            // Turns the expected failure into a value, so one comparison covers both outcomes: a
            // case that should fail but returns a code does not match "!". An exception of another
            // type is not caught and fails the test.
            answer = u"!"_s;
        }
        QCOMPARE(answer, expected);
    }

    void dueDate_data()
    {
        QTest::addColumn<Pairs>("details");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("expected");
        using P = QList<QPair<QString, QString>>;
        // 2024 is a leap year: 29 days lead from 31 January to 29 February, and the thirtieth to 1
        // March.
        QTest::newRow("30 days over February")
            << P{{u"Prazo_Pagamento_Dias"_s, u"30"_s}} << u"2024-01-31"_s << u"2024-03-01"_s;
        // Zero is a valid term, not a missing one: the document is due on its own date.
        QTest::newRow("zero") << P{{u"Dias"_s, u"0"_s}} << u"2024-01-31"_s << u"2024-01-31"_s;
        // The decimal comma is read and the half day dropped: 30 days from 15 December end on 14
        // January.
        QTest::newRow("fraction and year end") << P{{u"Prazo_Dias"_s, u"30,5"_s}} << u"2024-12-15"_s << u"2025-01-14"_s;
        // A negative number and a word are both passed over and the next field is tried, so the 10
        // of Dias_Vencimento counts: 25 February plus 10 days is 6 March.
        QTest::newRow("negative and words pass on")
            << P{{u"Dias"_s, u"-5"_s}, {u"Prazo_Dias"_s, u"trinta"_s}, {u"Dias_Vencimento"_s, u"10"_s}}
            << u"2024-02-25"_s << u"2024-03-06"_s;
        QTest::newRow("none") << P{} << u"2024-02-25"_s << u"2024-02-25"_s;
    }
    void dueDate()
    {
        QFETCH(Pairs, details);
        QFETCH(QString, date);
        QFETCH(QString, expected);
        QCOMPARE(VlDocumentFilters::_addDays(date, VlDocumentFilters::_entityPaymentDays(rowOf(details))), expected);
    }

    // Column 5 is sorted by amount, not by text: as text "10,00" would stand before "9,50". The
    // amounts read as 10, 9.5, 0 for the "x", 9.5 and -1.
    void rowIndexSort()
    {
        const VlRows rows{rowOf({{u"Valor_Total"_s, u"10,00"_s}, {u"Nome"_s, u"a"_s}}),
                          rowOf({{u"Valor_Total"_s, u"9,50"_s}, {u"Nome"_s, u"b"_s}}),
                          rowOf({{u"Valor_Total"_s, u"x"_s}, {u"Nome"_s, u"c"_s}}),
                          rowOf({{u"Valor_Total"_s, u"9.5"_s}, {u"Nome"_s, u"d"_s}}),
                          rowOf({{u"Valor_Total"_s, u"-1"_s}, {u"Nome"_s, u"e"_s}})};
        DocumentSearch::RowIndex index;
        // The callback gives text for column 2 only. Sorting by column 5 therefore has to take the
        // amount from the row itself.
        index.append(rows, [](int column, const VlRow &row) {
            return column == 2 ? DocumentSearch::documentSearchEntity(row) : QString();
        });
        // Rows 1 and 3 both hold 9.5, once with a comma and once with a point, and keep their
        // order in both directions; a plain reversal would swap them.
        QCOMPARE(index.filtered(QString(), 5, true), (QList<int>{4, 2, 1, 3, 0}));
        QCOMPARE(index.filtered(QString(), 5, false), (QList<int>{0, 1, 3, 2, 4}));
        // The filter ignores case: "D" finds the row named "d".
        QCOMPARE(index.filtered(u"D"_s, -1, true), (QList<int>{3}));
    }

    void filtersLayout_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("twoColumns");
        QTest::addColumn<bool>("datesInRow");
        QTest::addColumn<bool>("typeBesideNumber");
        // The 800 limit is tested from both sides. At 459 the type no longer stands beside the
        // number, and at 335 the dates no longer share a row.
        QTest::newRow("800") << 800 << true << true << true;
        QTest::newRow("799") << 799 << false << true << true;
        QTest::newRow("459") << 459 << false << true << false;
        QTest::newRow("335") << 335 << false << false << false;
    }
    void filtersLayout()
    {
        QFETCH(int, width);
        QFETCH(bool, twoColumns);
        QFETCH(bool, datesInRow);
        QFETCH(bool, typeBesideNumber);
        QList<QWidget *> w;
        for (int i = 0; i < 8; ++i)
            w.append(new QLabel(QString::number(i)));
        DocumentSearchFiltersLayout layout(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
        layout.resize(width, 300);
        layout.show();
        // Called directly, so the mode checked below does not depend on when the resize event
        // arrives.
        layout.arrangeFor(width);
        QCOMPARE(layout.mode().twoColumns, twoColumns);
        QCOMPARE(layout.mode().datesInRow, datesInRow);
        QCOMPARE(layout.mode().typeBesideNumber, typeBesideNumber);
        QVERIFY(layout.findChild<QWidget *>(u"document-search-dates"_s));
        // The left column does not grow in proportion: 336 of 800 is 42 percent, 460 of 1280 only
        // about 36.
        QCOMPARE(DocumentSearchFiltersLayout::leftWidth(800), 336);
        QCOMPARE(DocumentSearchFiltersLayout::leftWidth(1280), 460);
    }

    void stateMarker()
    {
        // A document number of 0, even with spaces around it, means there is no document, so no
        // picture is shown although the row is marked annulled.
        QVERIFY(
            DocumentSearchStateMarker::picture(rowOf({{u"Documento"_s, u" 0 "_s}, {u"Anulado"_s, u"1"_s}})).isEmpty());
        // Annulled wins over internal when both are marked, and the mark is read in any mix of
        // capitals.
        const VlRow annulled = rowOf({{u"Documento"_s, u"7"_s}, {u"Anulado"_s, u"SiM"_s}, {u"Interno"_s, u"1"_s}});
        QVERIFY(DocumentSearchStateMarker::picture(annulled).endsWith(u"ball_glass_redS.gif"_s));
        QCOMPARE(DocumentSearch::documentSearchStatus(annulled), u"Documento anulado"_s);
        // Loads the picture as well, since a path with the right ending could still name a
        // resource that is not there.
        QVERIFY(!QPixmap(DocumentSearchStateMarker::picture(annulled)).isNull());
        const VlRow closed = rowOf({{u"Documento"_s, u"8"_s}, {u"Fechado"_s, u"true"_s}});
        QVERIFY(DocumentSearchStateMarker::picture(closed).endsWith(u"ball_greenS.gif"_s));
        QCOMPARE(DocumentSearch::documentSearchStatus(closed), u"Documento fechado"_s);
        // The blank series is left out without a double space, and the visible number 12 is taken
        // before the document number 99.
        QCOMPARE(DocumentSearch::documentSearchIdentity(rowOf({{u"Tipo_Documento"_s, u"FT"_s},
                                                               {u"Serie"_s, u" "_s},
                                                               {u"Numero_Visivel"_s, u"12"_s},
                                                               {u"Numero_Documento"_s, u"99"_s}})),
                 u"FT 12"_s);
    }

    // ---------------------------------------------------------------- Documento

    void documentoChoosesFirstCustomer()
    {
        // Set before openBody, because choosing the module reads the customers and takes the first
        // one at once.
        server->setHandler(u"Document.OpenEntity.Query"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows(
                {{{u"Entidade"_s, u"C1"_s}, {u"Nome"_s, u"Um"_s}}, {{u"Entidade"_s, u"C2"_s}, {u"Nome"_s, u"Dois"_s}}});
        });
        openBody(VlModule::Documents);
        auto *documents = panel<VlDocumentFilterPanel>(VlModule::Documents);
        QVERIFY(documents);
        // Exactly one list request: the panel does not ask for every customer first and then again
        // for the chosen one.
        QTRY_COMPARE(server->requestsFor(u"Document.Query"_s).size(), 1);
        const FakeSoapRequest query = server->requestsFor(u"Document.Query"_s).first();
        QCOMPARE(query.field(u"Entidade"_s), u"C1"_s);
        QCOMPARE(query.field(u"Ver"_s), u"C1"_s);
        QTRY_VERIFY(documents->clearButton()->isVisible());
        QCOMPARE(documents->customerField()->value(), std::optional<QString>(u"C1"_s));

        documents->clearButton()->click();
        QTRY_COMPARE(server->requestsFor(u"Document.Query"_s).size(), 2);
        const FakeSoapRequest cleared = server->requestsFor(u"Document.Query"_s).last();
        // "All customers" is sent as an empty Entidade together with the word in Ver, not by
        // leaving the fields out.
        QCOMPARE(cleared.field(u"Entidade"_s), QString());
        QCOMPARE(cleared.field(u"Ver"_s), u"<Todos>"_s);

        // Two quick refresh taps send one request.
        QTRY_VERIFY(!documents->filters()->entitiesLoading());
        const int before = int(server->requestsFor(u"Document.OpenEntity.Query"_s).size());
        // The click starts a read, and the direct call follows before its reply can be handled.
        // The second call has to join or drop itself, so the count grows by one only.
        documents->customerRefresh()->click();
        (void)documents->filters()->_loadDocumentEntities();
        QTRY_VERIFY(!documents->filters()->entitiesLoading());
        QCOMPARE(server->requestsFor(u"Document.OpenEntity.Query"_s).size(), before + 1);
    }

    // Back from a document, opened from the list or created, the list asks with the filters the
    // user left: every customer after "Limpar cliente", the type chosen.
    void documentoKeepsTheUsersFilters()
    {
        server->setHandler(u"Document.OpenEntity.Query"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows(
                {{{u"Entidade"_s, u"C1"_s}, {u"Nome"_s, u"Um"_s}}, {{u"Entidade"_s, u"C2"_s}, {u"Nome"_s, u"Dois"_s}}});
        });
        server->setHandler(u"Lookup.DocumentType"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Tipo"_s, u"FT"_s}, {u"Descricao"_s, u"Fatura"_s}},
                                        {{u"Tipo"_s, u"FR"_s}, {u"Descricao"_s, u"Fatura-recibo"_s}}});
        });
        openBody(VlModule::Documents);
        auto *documents = panel<VlDocumentFilterPanel>(VlModule::Documents);
        QVERIFY(documents);
        QTRY_COMPARE(server->requestsFor(u"Document.Query"_s).size(), 1);
        QTRY_VERIFY(!body->loader()->loading());
        // Reads the entity, its shown form and the type from the newest list request; the three
        // together are the filter the user sees.
        const auto lastQuery = [this] {
            const FakeSoapRequest query = server->requestsFor(u"Document.Query"_s).last();
            return QStringList{query.field(u"Entidade"_s), query.field(u"Ver"_s), query.field(u"Tipo"_s)};
        };
        // The number counts all list requests since the module was opened, so each step raises it
        // by one: 1 for the opening, 2 for the cleared customer, up to 6 at the end. Waiting for
        // the loader as well keeps the next step from acting during a load.
        const auto settle = [this](int queries) {
            QTRY_COMPARE(server->requestsFor(u"Document.Query"_s).size(), queries);
            QTRY_VERIFY(!body->loader()->loading());
        };
        // Every customer, and the type FR.
        documents->clearButton()->click();
        settle(2);
        documents->filters()->chooseType(u"FR"_s);
        settle(3);
        const QStringList chosen{QString(), u"<Todos>"_s, u"FR"_s};
        QCOMPARE(lastQuery(), chosen);
        // A document opened from the list and left.
        body->records()->_documentEditor(rowOf({{u"Documento"_s, u"1000"_s}, {u"Entidade"_s, u"C2"_s}}), false);
        // Closing the form makes the list load again. The document belonged to C2, and that
        // customer must not slip into the filter.
        body->records()->_closeDocumentForm();
        settle(4);
        QCOMPARE(lastQuery(), chosen);
        // A new document of another customer, of the first type, created and left.
        documents->filters()->pick = [](VlDocumentFilters::PickRequest) -> QCoro::Task<std::optional<VlRow>> {
            // Answers in place of the picker dialog, so the new document gets customer C2 without
            // any window.
            co_return rowOf({{u"Codigo"_s, u"C2"_s}, {u"Nome"_s, u"Dois"_s}});
        };
        // With every type chosen, a new document takes the first type of the lookup, FT, although
        // FR was the filter before.
        documents->filters()->chooseType(u"<Todos>"_s);
        settle(5);
        vlRun(documents->filters()->_newDocument());
        QCOMPARE(body->records()->panes().document->value(u"Tipo"_s), u"FT"_s);
        QCOMPARE(body->records()->panes().document->value(u"Entidade"_s), u"C2"_s);
        body->records()->_closeDocumentForm();
        settle(6);
        QCOMPARE(lastQuery(), (QStringList{QString(), u"<Todos>"_s, QString()}));
        QCOMPARE(documents->customerField()->value(), std::nullopt);
        QCOMPARE(documents->typeField()->value(), std::optional<QString>(u"<Todos>"_s));
    }

    // The list's amounts are written in the interface language's form, grouped as the dashboard
    // and the document form group them; a value that is not a number stays as the server sent it.
    void documentoAmountsInTheInterfaceLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("totals");
        QTest::addColumn<QString>("tax");
        // Portuguese groups thousands with a no-break space and French with a narrow one. They
        // look alike on screen but are different characters, so they are spelled out by code
        // point.
        const QString nbsp(QChar(0x00a0)), narrow(QChar(0x202f));
        QTest::newRow("pt") << u"pt-PT"_s << QStringList{u"184,50"_s, u"1"_s + nbsp + u"290,75"_s, u"n/d"_s}
                            << u"34,50"_s;
        QTest::newRow("es") << u"es-ES"_s << QStringList{u"184,50"_s, u"1.290,75"_s, u"n/d"_s} << u"34,50"_s;
        QTest::newRow("fr") << u"fr-FR"_s << QStringList{u"184,50"_s, u"1"_s + narrow + u"290,75"_s, u"n/d"_s}
                            << u"34,50"_s;
        QTest::newRow("en") << u"en-GB"_s << QStringList{u"184.50"_s, u"1,290.75"_s, u"n/d"_s} << u"34.50"_s;
    }
    void documentoAmountsInTheInterfaceLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, totals);
        QFETCH(QString, tax);
        PosLocaleController::useConfiguredCode(language);
        // Restores the language even when a QCOMPARE leaves the test early; otherwise the later
        // tests would run in the wrong one.
        const auto restore = qScopeGuard([] { PosLocaleController::useConfiguredCode(u"pt-PT"_s); });
        server->setHandler(u"Document.OpenEntity.Query"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Entidade"_s, u"C0300"_s}, {u"Nome"_s, u"Padaria Lusitana, Lda"_s}}});
        });
        const auto document = [](const QString &number, const QString &total) {
            return FakeListData::Row{{u"Documento"_s, number},    {u"Tipo_Documento"_s, u"FT"_s},
                                     {u"Serie"_s, u"A"_s},        {u"Data_Documento"_s, u"2026-12-14"_s},
                                     {u"Entidade"_s, u"C0300"_s}, {u"Valor"_s, total}};
        };
        auto first = document(u"1000"_s, u"184.50"_s);
        // Only the first document gets a tax amount, so the second row can show that a missing
        // amount stays empty and is not written as zero.
        first.append({u"Imposto"_s, u"34.5"_s});
        records->setDocuments({first, document(u"1001"_s, u"1290.75"_s), document(u"1002"_s, u"n/d"_s)});
        openBody(VlModule::Documents);
        QTRY_COMPARE(body->resultModel()->rowCount(), 3);
        QTRY_VERIFY(!body->loader()->loading());

        const VlResultTableModel *model = body->resultModel();
        // Finds the column by its label, so the test does not depend on the column order. An
        // unknown label gives -1, whose index is invalid and yields empty text, which the
        // comparisons then refuse.
        const auto columnOf = [model](const QString &label) {
            for (int c = 0; c < model->columns().size(); ++c)
                if (model->columns().at(c).label == label)
                    return c;
            return -1;
        };
        const int total = columnOf(u"Total"_s), taxes = columnOf(u"Imposto"_s), number = columnOf(u"Nr."_s);
        QStringList shown;
        for (int r = 0; r < model->rowCount(); ++r) {
            // The numbers 1000 to 1002 confirm that the rows kept the server's order, so the
            // totals collected beside them belong to the documents expected.
            QCOMPARE(model->index(r, number).data().toString(), u"100"_s + QString::number(r));
            shown.append(model->index(r, total).data().toString());
        }
        QCOMPARE(shown, totals);
        QCOMPARE(model->index(0, taxes).data().toString(), tax);
        QCOMPARE(model->index(1, taxes).data().toString(), QString());
    }

    // A refused customer search shows the server's own words in the picker, for both pickers
    // of Documento: customers with open documents and the entity of a new document.
    void documentoPickersShowTheServersWords_data()
    {
        QTest::addColumn<bool>("forNewDocument");
        QTest::addColumn<QString>("action");
        QTest::newRow("customers with open documents") << false << u"Document.OpenEntity.Query"_s;
        QTest::newRow("entity of a new document") << true << u"Entity.Query"_s;
    }
    void documentoPickersShowTheServersWords()
    {
        QFETCH(bool, forNewDocument);
        QFETCH(QString, action);
        openBody(VlModule::Documents);
        auto *documents = panel<VlDocumentFilterPanel>(VlModule::Documents);
        QTRY_VERIFY(!server->requestsFor(u"Document.Query"_s).isEmpty());
        QTRY_VERIFY(!body->loader()->loading());
        // Set only after the first list load has ended, so the panel opens normally and the
        // refusal meets the search made in the dialog.
        server->setHandler(action, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Erro"_s, u"1"_s},
                                         {u"Erro_Texto"_s, u"Sem permissão."_s},
                                         {u"Codigo_Erro"_s, u"Erro_Sem_Permissao"_s}}});
        });
        bool done = false;
        // The coroutine gets its values as parameters because they are copied into its frame.
        // Captures would live in the temporary lambda, which is gone at the end of this statement
        // while the coroutine still waits.
        [](VlDocumentFilters *filters, bool isNew, bool &finished) -> QCoro::Task<> {
            co_await filters->_pickDocumentEntity(isNew);
            finished = true;
        }(documents->filters(), forNewDocument, done);
        // The dialog is looked for among the application's windows, since the coroutine that opens
        // it hands out no pointer. Hidden dialogs are passed over.
        const auto shownDialog = [] {
            for (QWidget *window : QApplication::topLevelWidgets())
                if (auto *found = qobject_cast<VlDocumentSearchDialog *>(window); found && found->isVisible())
                    return found;
            // The cast gives this return the same type as the one in the loop, which a lambda
            // without a declared return type needs.
            return static_cast<VlDocumentSearchDialog *>(nullptr);
        };
        VlDocumentSearchDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = shownDialog()) != nullptr);
        dialog->queryField()->setText(u"Loja"_s);
        dialog->searchButton()->click();
        QTRY_VERIFY(!server->requestsFor(action).isEmpty());
        QTRY_VERIFY(!dialog->busy());
        // Checked once against the localised text and once against the literal words, which shows
        // that in Portuguese the server's sentence comes through unchanged.
        QCOMPARE(dialog->messageText(), VelmoraErrorText::localize(u"Sem permissão."_s, u"Erro_Sem_Permissao"_s, true));
        QCOMPARE(dialog->messageText(), u"Sem permissão."_s);
        QVERIFY(dialog->rows().isEmpty());
        // Closing the dialog lets the waiting coroutine finish. The test stays until then, because
        // the coroutine holds a reference to the local flag.
        dialog->reject();
        QTRY_VERIFY(done);
    }

    void documentTypesRefused_data()
    {
        QTest::addColumn<Pairs>("row");
        QTest::addColumn<bool>("offered");
        using P = QList<QPair<QString, QString>>;
        QTest::newRow("plain") << P{{u"Tipo"_s, u"FT"_s}} << true;
        // The company code is compared without regard to case, and the words "Sim" and "não" are
        // read as yes and no. A flag that is absent, as in the row above, does not refuse a type.
        QTest::newRow("flags that pass") << P{{u"Tipo"_s, u"FT"_s},
                                              {u"Empresa"_s, u"demo1"_s},
                                              {u"Cliente"_s, u"Sim"_s},
                                              {u"Recibo"_s, u"não"_s}}
                                         << true;
        QTest::newRow("receipt") << P{{u"Tipo"_s, u"FT"_s}, {u"Recibo"_s, u"1"_s}} << false;
        QTest::newRow("inactive") << P{{u"Tipo"_s, u"FT"_s}, {u"Activo"_s, u"não"_s}} << false;
        QTest::newRow("another company") << P{{u"Tipo"_s, u"FT"_s}, {u"Empresa"_s, u"DEMO2"_s}} << false;
        QTest::newRow("no code") << P{{u"Descricao"_s, u"Fatura"_s}} << false;
    }
    void documentTypesRefused()
    {
        QFETCH(Pairs, row);
        QFETCH(bool, offered);
        // The handler ignores the fields of the request and returns the row as it is, so a refused
        // type can only have been refused by the client.
        server->setHandler(u"Lookup.DocumentType"_s,
                           [row](const FakeSoapRequest &) { return FakeSoapReply::rows(QList<FakeRow>{row}); });
        openBody(VlModule::Documents);
        auto *documents = panel<VlDocumentFilterPanel>(VlModule::Documents);
        QTRY_VERIFY(!server->requestsFor(u"Document.Query"_s).isEmpty());
        const FakeSoapRequest lookup = server->requestsFor(u"Lookup.DocumentType"_s).first();
        QCOMPARE(
            lookup.fields,
            (QList<QPair<QString, QString>>{
                {u"Empresa"_s, u"DEMO1"_s}, {u"Cliente"_s, u"1"_s}, {u"Activo"_s, u"1"_s}, {u"Recibo"_s, u"0"_s}}));
        QCOMPARE(documents->filters()->types().size(), offered ? 2 : 1);
        QCOMPARE(documents->filters()->types().first().code, u"<Todos>"_s);
    }

    void newDocument()
    {
        server->setHandler(u"Lookup.DocumentType"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Tipo"_s, u"FT"_s}}, {{u"Tipo"_s, u"FR"_s}}});
        });
        // Supplies what the picked row lacks: the tax number and the payment term of 30 days.
        server->setHandler(u"Entity.Read"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Codigo"_s, u"C0300"_s},
                                         {u"Contribuinte"_s, u"508332214"_s},
                                         {u"Prazo_Pagamento_Dias"_s, u"30"_s}}});
        });
        server->setHandler(u"Lookup.DocumentSeries"_s, [](const FakeSoapRequest &) {
            // Serie is present but empty, so the series has to come from Codigo.
            return FakeSoapReply::rows({{{u"Serie"_s, QString()}, {u"Codigo"_s, u"A"_s}}});
        });
        openBody(VlModule::Documents);
        auto *documents = panel<VlDocumentFilterPanel>(VlModule::Documents);
        QTRY_VERIFY(!server->requestsFor(u"Document.Query"_s).isEmpty());
        QTRY_VERIFY(!body->loader()->loading());
        QList<VlDocumentFilters::PickRequest> asked;
        documents->filters()->pick =
            [&asked](VlDocumentFilters::PickRequest request) -> QCoro::Task<std::optional<VlRow>> {
            // Keeps the request for the checks below and then answers it as a user who picks one
            // customer would.
            asked.append(request);
            co_return rowOf({{u"Codigo"_s, u"C0300"_s}, {u"Nome"_s, u"Loja"_s}});
        };
        // Leaves only the requests of _newDocument itself in the log, so their exact sequence can
        // be compared.
        server->clearRequests();
        vlRun(documents->filters()->_newDocument());
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked.first().forNewDocument && asked.first().requireConfirmation);
        QCOMPARE(asked.first().initialRows.size(), 1);
        // The customer is read first, then its addresses, then the series.
        QCOMPARE(actions(server->requests()),
                 (QStringList{u"Entity.Read"_s, u"Entity.Address.Query"_s, u"Lookup.DocumentSeries"_s}));
        // FT is the first of the two types offered, as no type was chosen in the list.
        QCOMPARE(server->requestsFor(u"Lookup.DocumentSeries"_s).first().job.value(u"Query"_s), u"FT"_s);
        const auto seeded = body->records()->panes().document;
        QVERIFY(seeded);
        QVERIFY(body->records()->panes().documentIsNew);
        // The order of the fields counts too. The name comes from the picked row, the tax number
        // from Entity.Read, the address from its lookup, and the due date is the fixed day plus 30
        // days.
        const QList<QPair<QString, QString>> expected{{u"Estado"_s, u"Novo"_s},
                                                      {u"Entidade"_s, u"C0300"_s},
                                                      {u"Nome"_s, u"Loja"_s},
                                                      {u"Cliente"_s, u"Loja"_s},
                                                      {u"Contribuinte"_s, u"508332214"_s},
                                                      {u"Morada"_s, u"M1"_s},
                                                      {u"Codigo_Morada"_s, u"M1"_s},
                                                      {u"Tipo"_s, u"FT"_s},
                                                      {u"Tipo_Documento"_s, u"FT"_s},
                                                      {u"Serie"_s, u"A"_s},
                                                      {u"Moeda"_s, u"EUR"_s},
                                                      {u"DescontoGeral1"_s, u"0.00"_s},
                                                      {u"DescontoGeral2"_s, u"0.00"_s},
                                                      {u"Data"_s, u"2024-01-31"_s},
                                                      {u"Data_Documento"_s, u"2024-01-31"_s},
                                                      {u"Data_Vencimento"_s, u"2024-03-01"_s}};
        QList<QPair<QString, QString>> got;
        for (const auto &entry : *seeded)
            got.append({entry.first, entry.second});
        QCOMPARE(got, expected);
        // The new document's type and customer are its own: the list's filters stay the user's.
        QCOMPARE(documents->filters()->typeText(), u"<Todos>"_s);

        // Two letters search nothing.
        server->clearRequests();
        // The spaces are trimmed before counting, so " ab " has two letters and comes back empty
        // without a request.
        QVERIFY(vlRun(documents->filters()->_searchNewDocumentEntities(u" ab "_s)).isEmpty());
        QVERIFY(server->requests().isEmpty());
    }

    // ---------------------------------------------------------------- Pesquisa Documento

    void searchFallsBackAndPages()
    {
        // Makes the server answer the search's own lookups as unknown, so the panel has to fall
        // back to the plain ones. It is set before the panel opens, because preparing reads them
        // at once.
        finder->setSearchLookupsUnknown(true);
        server->setHandler(u"Lookup.DocumentType"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Tipo"_s, u"FT"_s}, {u"Descricao"_s, u"Fatura"_s}}});
        });
        openBody(VlModule::DocumentSearch);
        auto *search = panel<VlDocumentSearchPanel>(VlModule::DocumentSearch);
        QVERIFY(search);
        QTRY_VERIFY(search->filters()->prepared());
        QVERIFY(!server->requestsFor(u"Lookup.Currency"_s).isEmpty());
        QCOMPARE(search->filters()->types().size(), 1);
        // The plain lookup answers lower-case codes and no default: every currency.
        QCOMPARE(search->filters()->currency, u"%"_s);
        QCOMPARE(search->message(), std::optional<QString>(u"Escolha os filtros e clique em Pesquisar."_s));
        QCOMPARE(search->filters()->startDate, u"2023-10-31"_s);

        // A start after the end: the search exchanges the two both in the request and in the
        // panel's own fields.
        search->filters()->startDate = u"2024-01-31"_s;
        search->filters()->endDate = u"2023-10-01"_s;
        search->searchButton()->click();
        QTRY_VERIFY(!server->requestsFor(u"Document.Search"_s).isEmpty());
        QTRY_VERIFY(!body->loader()->loading());
        const FakeSoapRequest first = server->requestsFor(u"Document.Search"_s).first();
        QCOMPARE(first.field(u"Inicio"_s), u"2023-10-01"_s);
        QCOMPARE(first.field(u"Fim"_s), u"2024-01-31"_s);
        QCOMPARE(search->filters()->startDate, u"2023-10-01"_s);

        DocumentSearchResults *results = search->resultsTable();
        // The first answer holds 10 of 40 rows. The total is known before the rest is loaded,
        // which is what keeps the next button enabled.
        QCOMPARE(body->loader()->rows().size(), 10);
        QCOMPARE(body->loader()->total(), 40);
        QVERIFY(results->nextButton()->isEnabled());
        // Moving on fetches ten more rows and keeps the earlier ones, so 20 are held. Pages count
        // from zero, so the second page is 1.
        vlRun(results->_next());
        QCOMPARE(body->loader()->rows().size(), 20);
        QCOMPARE(results->shownPage(), 1);
        // One typed letter loads everything, then filters.
        results->setFilter(u"c"_s);
        QTRY_COMPARE(body->loader()->rows().size(), 40);
        QTRY_VERIFY(!results->busy());
        // The text must keep some rows and drop others; zero or all 40 would mean that the filter
        // did not work on the full set.
        QVERIFY(results->filtered().size() > 0);
        QVERIFY(results->filtered().size() < 40);

        // A new search starts afresh; a page that adds nothing stops with the server error.
        server->setHandler(u"Document.Search"_s, [this](const FakeSoapRequest &r) {
            // Every page after the first is empty here while the total still promises more rows,
            // as from a server that contradicts itself.
            if (r.job.value(u"Page"_s).toInt() > 0)
                return FakeSoapReply::rows({});
            return FakeSoapReply::rows(FakeListData::page(finder->documents(), 0, 10));
        });
        search->searchButton()->click();
        QTRY_VERIFY(!body->loader()->loading());
        QCOMPARE(results->filterText(), QString());
        QCOMPARE(results->pageSize(), 10);
        // Zero asks for all rows. A page that adds nothing has to end the loop with false, or the
        // loading would go on asking for the same missing rows.
        QVERIFY(!vlRun(search->filters()->_requireDocumentSearchRows(0)));
        QCOMPARE(body->loader()->errorText(), std::optional<QString>(u"Erro ao processar resposta do servidor"_s));
    }

    // A date that does not read stops the search with its message; a retry from the error card
    // ends its load too, so the bar stops and "Pesquisar" is free again.
    void aBadDateNeverLeavesTheSearchLoading()
    {
        openBody(VlModule::DocumentSearch);
        auto *search = panel<VlDocumentSearchPanel>(VlModule::DocumentSearch);
        QTRY_VERIFY(search->filters()->prepared());
        auto *start = search->findChild<QLineEdit *>(u"document-search-start"_s);
        QVERIFY(start);
        // Selects the date already in the field, so the typed text replaces it instead of being
        // added to it.
        start->selectAll();
        QTest::keyClicks(start, u"2024-13-45"_s);
        QCOMPARE(search->filters()->startDate, u"2024-13-45"_s);
        search->searchButton()->click();
        QTRY_VERIFY(body->loader()->errorText());
        QVERIFY(!body->loader()->loading());
        QTRY_VERIFY(vlShown<QPushButton>(body.get(), u"list-retry"_s));
        auto *retry = body->findChild<QPushButton *>(u"list-retry"_s);
        // Copied before the retry, because the loader's text may change during it and both texts
        // are compared afterwards.
        const QString message = *body->loader()->errorText();
        // The retry runs into the same unreadable date without reaching the server. It must still
        // end the load it began, with the same message.
        retry->click();
        QTRY_VERIFY(!body->loader()->loading());
        QCOMPARE(body->loader()->errorText(), std::optional<QString>(message));
        QVERIFY(!body->findChild<QProgressBar *>(u"list-progress"_s)->isVisible());
        QTRY_VERIFY(search->searchButton()->isEnabled());
        // Neither the button nor the retry sent anything: the date is checked before the request
        // is made.
        QVERIFY(server->requestsFor(u"Document.Search"_s).isEmpty());
    }

    void searchLeftWhileLoading()
    {
        openBody(VlModule::DocumentSearch);
        auto *search = panel<VlDocumentSearchPanel>(VlModule::DocumentSearch);
        QTRY_VERIFY(search->filters()->prepared());
        search->filters()->startDate = u"2023-01-01"_s;
        vlRun(search->filters()->_searchDocuments());
        QCOMPARE(body->loader()->rows().size(), 10);
        // Replaced after the first search, so that one answers at once and the request for more
        // rows stays open for 300 ms.
        server->setHandler(u"Document.Search"_s,
                           [](const FakeSoapRequest &) { return delayed(FakeSoapReply::rows({}), 300); });
        // Starts as true, so the false checked at the end can only come from the coroutine.
        bool answer = true;
        bool done = false;
        [](VlDocumentSearchFilters *f, bool &a, bool &d) -> QCoro::Task<> {
            // Only 10 rows are held, so asking for 20 needs another request, the delayed one.
            a = co_await f->_requireDocumentSearchRows(20);
            d = true;
        }(search->filters(), answer, done);
        // Leaves the module while the reply is still under way. The waiting call has to finish
        // with false and not hang or report rows for a list that is no longer shown.
        body->setModule(VlModule::Customers);
        QTRY_VERIFY(done);
        QVERIFY(!answer);
    }

    void resultsPaging()
    {
        // The table alone, over rows the test hands it.
        VlRows all;
        // The totals fall from 40,00 to 1,00, the reverse of the row order, so an ascending sort
        // is easy to tell from no sort at all.
        for (int i = 0; i < 40; ++i)
            all.append(rowOf({{u"Documento"_s, QString::number(i + 1)},
                              {u"Nome"_s, u"Cliente "_s + QChar(u'a' + i % 5)},
                              {u"Valor_Total"_s, QString::number(40 - i) + u",00"_s}}));
        int held = 10;
        // Declared apart from its construction, because the callback captures the pointer by
        // reference and is called only once the table exists.
        DocumentSearchResults *table = nullptr;
        table = new DocumentSearchResults(
            [&](int n) -> QCoro::Task<bool> {
                // Plays the server's paging. Zero means all 40 rows; any other number is rounded
                // up to full tens, so 11 gives 20, and is never less than what is held nor more
                // than 40.
                held = n == 0 ? 40 : std::min(40, std::max(held, ((n + 9) / 10) * 10));
                table->setData(all.mid(0, held), 40, false, std::nullopt);
                co_return true;
            },
            {}, [](const QString &, const VelmoraRow &row) { return vlRowValue(row, u"Valor_Total"_s); });
        // The table has no parent here, so this pointer deletes it, also when a check leaves the
        // test early.
        std::unique_ptr<DocumentSearchResults> owner(table);
        table->setSearch(1);
        // With ten rows a page, 23 rows make three pages, the last with 3 rows. The total equals
        // the rows held, so paging needs no further load.
        table->setData(all.mid(0, 23), 23, false, std::nullopt);
        QCOMPARE(table->pages(), 3);
        QVERIFY(!table->previousButton()->isEnabled());
        vlRun(table->_next());
        vlRun(table->_next());
        QCOMPARE(table->shownPage(), 2);
        QVERIFY(!table->nextButton()->isEnabled());
        QCOMPARE(table->shownRows().size(), 3);

        // A new search number makes the table start again from its first page, although the last
        // search ended on the third.
        table->setSearch(2);
        held = 10;
        table->setData(all.mid(0, 10), 40, false, std::nullopt);
        QVERIFY(table->nextButton()->isEnabled());
        // Page size 0 means all rows on one page. The table has only 10 of them and has to ask for
        // the other 30 through the callback first.
        vlRun(table->choosePageSize(0));
        QCOMPARE(table->pageSize(), 0);
        QCOMPARE(table->shownRows().size(), 40);
        QVERIFY(!table->nextButton()->isEnabled());
        // The first sort of a column is ascending and a second on the same column turns it round.
        // The amounts compare as numbers, with 1,00 first and 40,00 last.
        vlRun(table->_sortBy(5));
        QCOMPARE(vlRowValue(table->shownRows().first(), u"Valor_Total"_s), u"1,00"_s);
        vlRun(table->_sortBy(5));
        QCOMPARE(vlRowValue(table->shownRows().first(), u"Valor_Total"_s), u"40,00"_s);
    }

    // A page of results whose every text is the server's and hostile: each cell a cell's line,
    // the columns measured by it, and the page shown at once.
    void resultsHoldTheServersWords_data()
    {
        QTest::addColumn<QString>("text");
        // Four kinds of difficult text from the shared collection, each one looked up by its slug
        // and used as the name of its row.
        for (const QString &slug : {u"words"_s, u"unbroken"_s, u"cjk"_s, u"tabs"_s})
            QTest::newRow(qPrintable(slug)) << FakeHostile::kind(slug)->text;
    }
    void resultsHoldTheServersWords()
    {
        QFETCH(QString, text);
        VlRows rows;
        for (int i = 0; i < 10; ++i)
            rows.append(rowOf({{u"Documento"_s, QString::number(i + 1)},
                               {u"Nome"_s, text},
                               {u"Descricao_Tipo_Documento"_s, text},
                               {u"Valor_Total"_s, u"12,40"_s}}));
        auto *table = new DocumentSearchResults([](int) -> QCoro::Task<bool> { co_return true; }, {},
                                                [](const QString &, const VelmoraRow &row) {
                                                    return vlRowValue(row, u"Valor_Total"_s);
                                                });
        std::unique_ptr<DocumentSearchResults> owner(table);
        table->resize(1280, 700);
        table->show();
        // Started after the table is shown, so only filling, measuring and drawing the page count
        // towards the limit.
        VlThreadWork work;
        table->setSearch(1);
        table->setData(rows, 10, false, std::nullopt);
        (void)table->grab();
        // The limit grows by the sanitizer factor, since an instrumented build runs the same work
        // more slowly.
        QVERIFY2(work.ms() < 1000 * vlSanitizerSlowdown, qPrintable(u"%1 ms"_s.arg(work.ms())));
        for (auto *view : table->findChildren<QTableWidget *>()) {
            for (int c = 0; c < view->columnCount(); ++c) {
                // The table is 1280 wide, so no single column may take its whole width, however
                // long the text is.
                QVERIFY2(view->columnWidth(c) < 1280, qPrintable(u"column %1: %2 px"_s.arg(c).arg(view->columnWidth(c))));
                for (int r = 0; r < view->rowCount(); ++r)
                    if (const QTableWidgetItem *item = view->item(r, c))
                        QVERIFY2(OutsideShown::readAs(item->text()).size() <= VlOutsideText::cellCharacters + 1,
                                 qPrintable(u"cell %1,%2: %3 characters"_s.arg(r).arg(c).arg(item->text().size())));
            }
        }
    }

    // "Valor Dívida" is drawn red for an amount owed, read from the row: a settled document stays
    // black in every language, also where zero reads "0.00".
    void debtIsRedByItsAmount_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("pt") << u"pt-PT"_s;
        QTest::newRow("en") << u"en"_s;
        QTest::newRow("de") << u"de"_s;
    }
    void debtIsRedByItsAmount()
    {
        QFETCH(QString, language);
        // The translations have to be loaded before the language is chosen, as the headings and
        // amounts are taken from them.
        vlRun(VlTranslations::load());
        PosLocaleController::useConfiguredCode(language);
        const auto portuguese = qScopeGuard([] { PosLocaleController::useConfiguredCode(u"pt-PT"_s); });
        // The debt as the server wrote it, and whether it is owed (to the cent, as it shows).
        const QList<QPair<QString, bool>> debts{{u"0"_s, false},     {u"0.00"_s, false},     {u"0,00"_s, false},
                                                {u"-0.00"_s, false}, {u"0.004"_s, false},    {QString(), false},
                                                {u"n/d"_s, false},   {u"0.01"_s, true},      {u"12.50"_s, true},
                                                {u"-3,10"_s, true},  {u"1234567.89"_s, true}};
        VlRows rows;
        for (const auto &[debt, owed] : debts)
            rows.append(rowOf({{u"Documento"_s, QString::number(rows.size() + 1)}, {u"Valor_Divida"_s, debt}}));
        DocumentSearchResults table([](int) -> QCoro::Task<bool> { co_return true; }, {},
                                    [](const QString &label, const VelmoraRow &row) {
                                        // Finds the column by its heading and lets the workspace's
                                        // own table code write the value, so the cells read as
                                        // they do in the application. An unknown heading gives
                                        // empty text.
                                        for (const VlTableColumn &c :
                                             VlModuleTable::_moduleColumns(VlModule::DocumentSearch))
                                            if (c.label == label)
                                                return VlModuleTable::_tableValue(VlModule::DocumentSearch, row, c);
                                        return QString();
                                    });
        table.setSearch(1);
        table.setData(rows, int(rows.size()), false, std::nullopt);
        // There are eleven debts and a page holds ten, so all rows are asked for on one page;
        // otherwise the last debt would not be checked.
        vlRun(table.choosePageSize(0));
        auto *grid = table.findChild<QTableWidget *>(u"document-search-table"_s);
        QCOMPARE(grid->rowCount(), int(debts.size()));
        for (int r = 0; r < debts.size(); ++r) {
            const QTableWidgetItem *cell = grid->item(r, 6);
            const QColor colour = cell->foreground().color();
            // A cell without a brush has the table's normal colour and counts as black. Red only
            // has to outweigh green by more than two to one, so the exact shade may change.
            const bool red = cell->foreground().style() != Qt::NoBrush && colour.red() > 2 * colour.green();
            // Names the debt and the text shown in the message, because a plain comparison in this
            // loop would not tell which row failed.
            QVERIFY2(red == debts.at(r).second, qPrintable(debts.at(r).first + u" shown as "_s + cell->text()));
        }
    }

    // The found documents in the running workspace: at 1280 x 800 every column shows its whole
    // heading and the whole figures of the rows shown (the description and the entity give way);
    // in a narrower window, where the table still scrolls sideways, each figure, scrolled into
    // view, shows whole beside the state and PDF cells, never under them.
    void resultsShowWholeHeadingsAndFigures_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("language");
        QTest::newRow("1280, pt") << 1280 << u"pt-PT"_s;
        QTest::newRow("1280, de") << 1280 << u"de"_s;
        QTest::newRow("800, pt") << 800 << u"pt-PT"_s;
    }
    void resultsShowWholeHeadingsAndFigures()
    {
        QFETCH(int, width);
        QFETCH(QString, language);
        vlRun(VlTranslations::load());
        PosLocaleController::useConfiguredCode(language);
        const auto portuguese = qScopeGuard([] { PosLocaleController::useConfiguredCode(u"pt-PT"_s); });
        // A credit note of more than a million: the widest figure a column must hold.
        QList<FakeRow> documents = finder->documents();
        // Changes the first document only. The list is a copy, so it has to be handed back to the
        // finder before it takes effect.
        for (auto &entry : documents.first())
            if (entry.first == u"Valor_Total"_s || entry.first == u"Valor_Divida"_s)
                entry.second = u"-1234567.89"_s;
        finder->setDocuments(documents);
        server->setHandler(u"Home.Read"_s, [](const FakeSoapRequest &) { return FakeSoapReply::rows({}); });
        // Gives the screen the real list side in place of its default. The guard below puts an
        // empty factory back, so other tests are not affected.
        WorkspaceScreen::setListBodyFactory([](VelmoraService *s, const VelmoraSession &session, QObject *parent) {
            return new VlWorkspaceListState(s, session, parent);
        });
        const auto plainListSide = qScopeGuard([] { WorkspaceScreen::setListBodyFactory({}); });
        WorkspaceScreen screen(service, signedIn(), nullptr);
        screen.resize(width, 800);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        screen.state()->_select(WorkspaceModules::DocumentSearch);
        VlDocumentSearchPanel *search = nullptr;
        // The panel exists only some time after the module was selected, so each poll searches for
        // it again and keeps what it finds.
        QTRY_VERIFY((search = screen.findChild<VlDocumentSearchPanel *>()) && search->filters()->prepared());
        // An early start date brings in enough documents to fill a page of ten rows.
        search->filters()->startDate = u"2023-01-01"_s;
        search->searchButton()->click();
        auto *table = search->resultsTable()->findChild<QTableWidget *>(u"document-search-table"_s);
        QTRY_VERIFY(table->isVisible() && table->rowCount() == 10 && !search->resultsTable()->busy());
        // Lets the pending layout and column fitting settle before any position is measured.
        QTest::qWait(50);
        VlTableFit *fit = VlTableFit::of(table);
        QTableView *pinned = fit->pinnedPart();
        QVERIFY(pinned && pinned->isVisible());

        // The state and PDF cells, where they stand.
        QList<QRect> widgets;
        // The positions are translated to the screen's coordinates, because the table and its
        // pinned part each have their own and could not be compared directly.
        for (QWidget *cell : pinned->findChildren<QWidget *>(u"document-search-state"_s))
            if (cell->isVisible())
                widgets.append(QRect(cell->mapTo(&screen, QPoint()), cell->size()));
        QVERIFY(!widgets.isEmpty());
        const QRect pinnedPlace(pinned->mapTo(&screen, QPoint()), pinned->size());
        // An item's text stands in from each cell edge by this style margin plus one pixel, so
        // twice the value is taken off the width below.
        const int cellMargin = table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
        const int headingMargin = table->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, table);
        // The headings are measured in bold, the wider form, so one that fits here also fits in
        // normal weight.
        QFont bold = table->horizontalHeader()->font();
        bold.setBold(true);
        // The description and the entity may be cut with an ellipsis; every other column is a figure.
        const QList<int> figures{1, 3, 4, 5, 6};
        for (int c = 0; c < DocumentSearch::resultColumns().size(); ++c) {
            const QString heading = table->horizontalHeaderItem(c)->text();
            // The heading with its margin on both sides must fit in the column, in each of the
            // tested languages.
            QVERIFY2(QFontMetrics(bold).horizontalAdvance(heading) + 2 * headingMargin <= table->columnWidth(c),
                     qPrintable(heading));
            // The amounts are read in the pinned part, which shows them beside the rest.
            const bool aside = !pinned->isColumnHidden(c);
            QTableView *part = aside ? pinned : static_cast<QTableView *>(table);
            for (int r = 0; r < table->rowCount(); ++r) {
                QTableWidgetItem *item = table->item(r, c);
                if (width == 1280) {
                    // At 1280 everything has to fit without scrolling, so the bar must still stand
                    // at its start.
                    QCOMPARE(table->horizontalScrollBar()->value(), 0);
                } else if (!aside) {
                    // Scrolled sideways until the cell stands left of the pinned part.
                    const int shown =
                        fit->pinning() ? pinned->x() - table->viewport()->x() : table->viewport()->width();
                    // The section position is counted from the start of the content and not from
                    // the visible edge, so it holds whatever the bar shows now. A column ending at
                    // 900 with 600 pixels free scrolls to 300; one that already fits scrolls to 0.
                    const int end = table->horizontalHeader()->sectionPosition(c) + table->columnWidth(c);
                    table->horizontalScrollBar()->setValue(std::max(0, end - shown));
                }
                // Taken after the scrolling, as the rectangle moves with the bar.
                const QRect cell = part->visualRect(table->model()->index(r, c));
                // The whole cell has to lie in the visible area of the part that shows it; a cell
                // cut at the edge fails.
                QVERIFY2(part->viewport()->rect().contains(cell), qPrintable(heading + u' ' + item->text()));
                const QRect onScreen(part->viewport()->mapTo(&screen, cell.topLeft()), cell.size());
                for (const QRect &widget : widgets)
                    QVERIFY2(!onScreen.intersects(widget), qPrintable(item->text()));
                // What the table shows is never under the pinned part.
                if (!aside)
                    QVERIFY2(!onScreen.intersects(pinnedPlace), qPrintable(item->text()));
                // elidedText returns its input unchanged when it fits, so equality means that the
                // figure is shown whole in the space between the cell margins.
                if (figures.contains(c))
                    QCOMPARE(
                        table->fontMetrics().elidedText(item->text(), Qt::ElideRight, cell.width() - 2 * cellMargin),
                        item->text());
            }
        }
        // The sideways bar only where the columns, the free text given way, are still too wide.
        int columns = 0;
        for (int c = 0; c < table->columnCount(); ++c)
            columns += table->columnWidth(c);
        // Compares both ways: a bar without need fails, and so does a missing bar when the columns
        // are wider than the view.
        QCOMPARE(table->horizontalScrollBar()->maximum() > 0, columns > table->viewport()->width());
    }

    // ---------------------------------------------------------------- Conta Corrente

    void accountChecksAndPrint()
    {
        openBody(VlModule::CurrentAccount);
        auto *account = panel<VlAccountPanel>(VlModule::CurrentAccount);
        QVERIFY(account);
        VlAccountFilters *filters = account->filters();
        // The customers are read after the module opens; a search made before that would test the
        // loading and not the missing choice.
        QTRY_VERIFY(!filters->customers().isEmpty() && !filters->customersLoading());
        QVERIFY(filters->companyHeader());
        // The codes are in upper case and EUR stands before USD.
        QCOMPARE(filters->currencies().first().code, u"EUR"_s);
        QCOMPARE(filters->currencies().at(1).code, u"USD"_s);
        // The period starts 90 days before the fixed day: 31 days back is 31 December, 62 is 30
        // November and 90 is 2 November.
        QCOMPARE(filters->startDate(), u"2023-11-02"_s);

        // No customer has been chosen, so the search ends with a message of its own and sends
        // nothing.
        vlRun(filters->_searchAccount());
        QCOMPARE(body->loader()->errorText(),
                 std::optional<QString>(VelmoraErrorText::localize(u"Selecione a entidade."_s, u"INVALID_REQUEST"_s)));

        // A customer whose addresses are still being read.
        server->setHandler(u"Entity.Address.Query"_s, [](const FakeSoapRequest &) {
            // Holds the address reply back for 300 ms, so the search below meets a customer whose
            // address is not known yet.
            return delayed(FakeSoapReply::rows({{{u"Codigo_Morada"_s, u"M1"_s}, {u"Morada1"_s, u"Rua"_s}}}), 300);
        });
        // Started but not awaited: the customer is set while its addresses are still under way.
        auto choosing = filters->_changeAccountEntity(u"C0300"_s);
        vlRun(filters->_searchAccount());
        QCOMPARE(body->loader()->errorText(),
                 std::optional<QString>(VelmoraErrorText::localize(u"Selecione a morada."_s, u"INVALID_REQUEST"_s)));
        vlRun(std::move(choosing));
        // Once the addresses have come, the wildcard for all of them is chosen, and a search
        // becomes possible.
        QCOMPARE(filters->address(), u"%"_s);

        // A date in the order day, month, year is not accepted, even though it names a real day;
        // the filters work with year-month-day.
        filters->setStartDate(u"31/01/2024"_s);
        vlRun(filters->_searchAccount());
        QCOMPARE(body->loader()->errorText(), std::optional<QString>(VelmoraErrorText::localize(
                                                  u"Indique as datas inicial e final."_s, u"INVALID_REQUEST"_s)));
        // All three refused searches ended before the server was asked.
        QVERIFY(server->requestsFor(u"CurrentAccount.Query"_s).isEmpty());

        // Reversed dates are exchanged and sent in order.
        filters->setStartDate(u"2024-01-31"_s);
        filters->setEndDate(u"2023-06-01"_s);
        vlRun(filters->_searchAccount());
        QCOMPARE(filters->startDate(), u"2023-06-01"_s);
        const FakeSoapRequest sent = server->requestsFor(u"CurrentAccount.Query"_s).last();
        // The whole list is compared, so an extra field, a missing one or another order fails; the
        // printing below has to send the same five.
        QCOMPARE(sent.fields, (QList<QPair<QString, QString>>{{u"Entidade"_s, u"C0300"_s},
                                                              {u"Data_Inicio"_s, u"2023-06-01"_s},
                                                              {u"Data_Fim"_s, u"2024-01-31"_s},
                                                              {u"Moeda"_s, u"EUR"_s},
                                                              {u"Morada"_s, u"%"_s}}));
        QVERIFY(!body->loader()->rows().isEmpty());
        QVERIFY(body->loader()->rows().first().contains(u"Subtotal"_s));
        QTRY_VERIFY(account->printButton()->isEnabled());
        QTableWidget *grid = account->grid()->table();
        QCOMPARE(grid->rowCount(), body->loader()->rows().size());
        // Each row with its state and print key, in the grid's last column.
        QVERIFY(VlTableFit::of(grid)->cellWidget(0, grid->columnCount() - 1));

        // Printing sends exactly the five fields of the rows shown.
        filters->openPrint = [](VlRow) -> QCoro::Task<> { co_return; };
        vlRun(filters->_printAccount());
        QCOMPARE(server->requestsFor(u"CurrentAccount.Print.Query"_s).last().fields, sent.fields);

        // A filter change empties the grid and disables "Imprimir"; a reply in flight is dropped.
        server->setHandler(u"CurrentAccount.Query"_s, [this](const FakeSoapRequest &r) {
            // Delays the movements by 300 ms, so the currency can be changed before they arrive.
            return delayed(FakeSoapReply::rows(finder->movements(r.field(u"Entidade"_s))), 300);
        });
        (void)filters->_searchAccount();
        // Waits until the load has really begun; a change made earlier would not meet a reply in
        // flight.
        QTRY_VERIFY(body->loader()->loading());
        filters->_changeAccountCurrency(u"USD"_s);
        QVERIFY(body->loader()->rows().isEmpty());
        QVERIFY(!account->printButton()->isEnabled());
        // Longer than the 300 ms delay, so the dropped reply has had time to arrive. Rows showing
        // up now would belong to the old currency.
        QTest::qWait(500);
        QVERIFY(body->loader()->rows().isEmpty());

        // A reply that is not XML shows the error.
        server->setHandler(u"CurrentAccount.Query"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::withMode(FakeSoapReply::Mode::NotXml200);
        });
        vlRun(filters->_searchAccount());
        QVERIFY(body->loader()->errorText());
        // The failed search leaves no rows behind, so old movements cannot stand beside the error.
        QVERIFY(body->loader()->rows().isEmpty());
    }

    // A failed read of the customers or of their addresses says what could not be read, in the
    // interface language, and why: the error's own text is not taken for the whole message.
    void accountReadFailuresSayWhatFailed_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("source");
        // Two languages and two failing reads make four cases. The source is the Portuguese
        // sentence that serves as the translation key, with {p0} for the cause.
        for (const QString &language : {u"en-GB"_s, u"de-DE"_s}) {
            QTest::newRow(qPrintable(language + u" customers"_s))
                << language << u"CurrentAccount.Entity.Query"_s << u"Não foi possível carregar os clientes: {p0}"_s;
            QTest::newRow(qPrintable(language + u" addresses"_s))
                << language << u"Entity.Address.Query"_s << u"Não foi possível carregar as moradas: {p0}"_s;
        }
    }
    void accountReadFailuresSayWhatFailed()
    {
        QFETCH(QString, language);
        QFETCH(QString, action);
        QFETCH(QString, source);
        const ShippedCatalogue catalogue(language);
        QVERIFY(catalogue.loaded());
        // Set before the panel opens, because the customers are read at once and that read is one
        // of the two that must fail.
        server->setHandler(
            action, [](const FakeSoapRequest &) { return FakeSoapReply::withMode(FakeSoapReply::Mode::RequestLost); });
        openBody(VlModule::CurrentAccount);
        VlAccountFilters *filters = panel<VlAccountPanel>(VlModule::CurrentAccount)->filters();
        // The addresses are read only for a chosen customer. In this case the customers have to
        // load first, and the choice then brings on the failure.
        if (action == u"Entity.Address.Query"_s) {
            QTRY_VERIFY(!filters->customers().isEmpty() && !filters->customersLoading());
            vlRun(filters->_changeAccountEntity(u"C0300"_s));
        }
        QTRY_VERIFY(body->loader()->errorText().has_value());
        // The cause is translated on its own and then set into the translated sentence, so both
        // halves have to be in the interface language.
        const QString cause = VelmoraErrorText::localize(
            u"Não foi possível contactar o servidor. Verifique a ligação à Internet."_s, u"CONNECTION"_s);
        // An absent error becomes an empty string, so the comparison fails with readable text.
        QCOMPARE(body->loader()->errorText().value_or(QString()),
                 vlTr(source, {.languageCode = std::nullopt, .values = {{u"p0"_s, cause}}}));
    }

    void accountCustomersWithoutCaseRepeats()
    {
        server->setHandler(u"CurrentAccount.Entity.Query"_s, [](const FakeSoapRequest &) {
            // c1 and C1 are one customer when case is ignored. The first row is kept with its name
            // "Um", and the later "Outro" is dropped.
            return FakeSoapReply::rows({{{u"Entidade"_s, u"c1"_s}, {u"Nome"_s, u"Um"_s}},
                                        {{u"Entidade"_s, u"C1"_s}, {u"Nome"_s, u"Outro"_s}},
                                        {{u"Entidade"_s, u"C2"_s}}});
        });
        openBody(VlModule::CurrentAccount);
        auto *filters = panel<VlAccountPanel>(VlModule::CurrentAccount)->filters();
        QTRY_VERIFY(!filters->customersLoading() && !filters->customers().isEmpty());
        QCOMPARE(filters->customers().size(), 2);
        QCOMPARE(filters->customers().first().description, u"Um"_s);
        // C2 has no name in the reply, so it gets the fixed text instead of an empty line in the
        // list.
        QCOMPARE(filters->customers().last().description, u"Sem descrição"_s);
        // Without a header from the server the company name stands in, in bold and with its markup
        // characters escaped.
        QCOMPARE(vlCompanyHeaderHtml({}, u"A & <B>"_s), u"<strong>A &amp; &lt;B&gt;</strong>"_s);
    }
};

QTEST_MAIN(TestDocumentFinder)
#include "tst_document_finder.moc"
