// The stock movements of an article (the article form's "C/C" tab) against the fake back-office
// over TLS: the default range from the clock, the query and its fields, the columns of each
// kind, the numbers, dates, sort and paging, the newest search winning over an older reply, the
// panel's own texts, and the widget's typing, leaving, calendar and paging.
#include "fake_backoffice.h"
#include "fake_list_data.h"
#include "fake_record_data.h"
#include "test_helpers.h"

#include "catalogue/catalog_account_panel_state.h"
#include "catalogue/ui/catalog_account_panel.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_clock.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/service/velmora_service.h"
#include "foundation/ui/vl_date_dialog.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;
using FakeListData::Row;
using Panel = CatalogCurrentAccountPanelState;

namespace {

const QString kSession = u"5c1d2e3f-0000-4000-8000-0000000000ef"_s;
const QString kAction = u"Catalog.CurrentAccount.Query"_s;

QStringList accountColumns()
{
    return {u"Entidade"_s,       u"Nome"_s,         u"Descricao"_s,      u"Armazem"_s,       u"Data_Documento"_s,
            u"Data_Movimento"_s, u"Entrada"_s,      u"Saida"_s,          u"Entrada_Caixa"_s, u"Saida_Caixa"_s,
            u"Entrada_Barras"_s, u"Saida_Barras"_s, u"Tipo_Documento"_s, u"Preco_Linha"_s};
}

// 23 movements whose Saida and Nome exercise the number reading and the code-order sort.
QList<Row> twentyThree()
{
    QList<Row> rows;
    for (int i = 0; i < 23; ++i)
        rows.append({{u"Nome"_s, u"Cliente %1"_s.arg(i, 2, 10, QChar(u'0'))},
                     {u"Saida"_s, QString::number(i + 1)},
                     {u"Estado"_s, u"F"_s}});
    rows[3] = {{u"Nome"_s, u"alpha"_s}, {u"Saida"_s, u"1.234,5"_s}};
    rows[7] = {{u"Nome"_s, u"Zeta"_s}, {u"Saida"_s, u"1 234"_s}};
    rows[9] = {{u"Nome"_s, u"beta"_s}, {u"Saida"_s, u"abc"_s}};
    rows[12] = {{u"Saida"_s, u"-1"_s}};
    return rows;
}

} // namespace

class TestCatalogAccount : public QObject
{
    Q_OBJECT
    FakeBackoffice *server = nullptr;
    VelmoraService *service = nullptr;
    FakeListData::RecordBook *records = nullptr;
    std::unique_ptr<VlFixedClock> clock;

    Panel::Execute execute()
    {
        const VelmoraSession session = VelmoraSession::fromRow(
            {{u"Sessao"_s, kSession}, {u"Empresa"_s, u"DEMO1"_s}, {u"Codigo_Lingua"_s, u"PT"_s}}, u"demo"_s);
        QPointer<VelmoraService> client(service);
        return [client, session](QString action, QString query, VelmoraFields fields) -> QCoro::Task<VlRows> {
            auto sending = client->execute(session, action,
                                           VelmoraExecuteOptions().withFields(std::move(fields)).withQuery(query));
            co_return co_await std::move(sending);
        };
    }

    void setToday(const QDate &day) { clock->set(QDateTime(day, QTime(10, 0))); }

    // Answers the rows given, whatever is asked.
    void answer(const QList<Row> &rows)
    {
        server->setHandler(kAction, [rows](const FakeSoapRequest &) { return FakeSoapReply::rows(rows); });
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale(u"pt_PT"_s));
        QFile asset(VlTranslations::assetPath);
        QVERIFY(asset.open(QIODevice::ReadOnly));
        VlTranslations::loadFromJson(asset.readAll());
    }

    void init()
    {
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
        VlTimings::reset();
        clock = std::make_unique<VlFixedClock>(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
        VlClock::install(clock.get());
        server = new FakeBackoffice(this);
        QVERIFY2(server->start(), qPrintable(server->errorString()));
        server->trustCaForThisProcess();
        records = new FakeListData::RecordBook;
        FakeListData::installRecords(*server, *records, [](const QString &id) { return id == kSession; });
        service = new VelmoraService(this);
        service->setUri(QUrl(server->serviceUrl()));
    }

    void cleanup()
    {
        delete records;
        delete service;
        delete server;
        VlClock::install(nullptr);
        clock.reset();
        VlTimings::reset();
    }

    // ---------------------------------------------------------------- opening and the query

    // The default range from the clock's today, sent as the query's Inicio and Fim after the
    // reference and the kind.
    void openingRange_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("start");
        QTest::newRow("shorter month") << QDate(2025, 5, 31) << u"2025-02-28"_s;
        QTest::newRow("leap year") << QDate(2024, 5, 30) << u"2024-02-29"_s;
        QTest::newRow("previous year") << QDate(2025, 1, 15) << u"2024-10-15"_s;
        QTest::newRow("same day") << QDate(2026, 12, 15) << u"2026-09-15"_s;
    }
    void openingRange()
    {
        QFETCH(QDate, today);
        QFETCH(QString, start);
        QCOMPARE(catalogAccountStart(today).toString(u"yyyy-MM-dd"_s), start);
        setToday(today);
        Panel panel(execute());
        panel.open(u" ART0007 "_s);
        QCOMPARE(panel.text(Panel::Start), start);
        QCOMPARE(panel.text(Panel::End), today.toString(u"yyyy-MM-dd"_s));
        QCOMPARE(panel.lastRange(), start + u'|' + today.toString(u"yyyy-MM-dd"_s));
        QTRY_VERIFY(!panel.busy());
        QCOMPARE(panel.error(), std::nullopt);
        const FakeSoapRequest sent = server->requestsFor(kAction).last();
        QCOMPARE(sent.job.value(u"Query"_s), u"ART0007"_s);
        const QList<QPair<QString, QString>> fields{{u"Referencia"_s, u"ART0007"_s},
                                                    {u"Movimento"_s, u"conta"_s},
                                                    {u"Inicio"_s, start},
                                                    {u"Fim"_s, today.toString(u"yyyy-MM-dd"_s)}};
        QCOMPARE(sent.fields, fields);
        // Every movement listed lies in the range.
        QVERIFY(!panel.rows().isEmpty());
        for (const VlRow &row : panel.rows()) {
            const QString day = row.value(u"Data_Documento"_s).left(10);
            QVERIFY2(day >= start && day <= today.toString(u"yyyy-MM-dd"_s), qPrintable(day));
        }
    }

    // A blank reference or a date that does not read sends nothing and, before the form
    // exists, shows nothing either.
    void nothingSentWithoutReference()
    {
        Panel panel(execute());
        panel.open(u"  "_s);
        vlRun(panel._search());
        panel.edit(Panel::Reference, u"ART0001"_s);
        panel.edit(Panel::End, u"2026-02-30"_s);
        vlRun(panel._search());
        QVERIFY(server->requestsFor(kAction).isEmpty());
        QCOMPARE(panel.fieldError(Panel::Reference), std::nullopt);
        QCOMPARE(panel.fieldError(Panel::End), std::nullopt);
    }

    // ---------------------------------------------------------------- columns and cells

    // Each kind's columns come first, then the reply's other fields in the order first met;
    // the fields never shown (Estado, Tipo, Empresa, Documento, line numbers) never show.
    void columnsOfKinds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("columns");
        QTest::newRow("conta") << u"conta"_s << (accountColumns() << u"Serie"_s << u"Lote"_s);
        QTest::newRow("todos") << u"todos"_s << (accountColumns() << u"Serie"_s << u"Lote"_s);
        QTest::newRow("aberto") << u"aberto"_s
                                << QStringList{
                                       u"Entidade"_s,       u"Nome"_s,         u"Descricao"_s,     u"Data_Documento"_s,
                                       u"Data_Movimento"_s, u"Entrada"_s,      u"Saida"_s,         u"Tipo_Documento"_s,
                                       u"Preco_Linha"_s,    u"Armazem"_s,      u"Entrada_Caixa"_s, u"Saida_Caixa"_s,
                                       u"Entrada_Barras"_s, u"Saida_Barras"_s, u"Serie"_s,         u"Lote"_s};
        QTest::newRow("final_mes") << u"final_mes"_s
                                   << QStringList{u"Ano"_s,        u"Mes"_s,         u"Dia"_s,
                                                  u"Referencia"_s, u"Existencias"_s, u"Preco_Ultima_Compra"_s,
                                                  u"Activo"_s,     u"Servico"_s,     u"Data"_s,
                                                  u"Processo"_s};
        QTest::newRow("dravik") << u"dravik"_s
                                << QStringList{u"Referencia"_s, u"Unidade"_s,   u"Quantidade"_s, u"Data"_s,
                                               u"Utilizador"_s, u"Diferenca"_s, u"Processado"_s, u"Eliminado"_s};
    }
    void columnsOfKinds()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, columns);
        setToday(QDate(2026, 12, 15));
        Panel panel(execute());
        panel.open(u"ART0003"_s);
        QTRY_VERIFY(!panel.busy());
        panel.setKind(kind);
        QTRY_VERIFY(!panel.busy());
        QCOMPARE(server->requestsFor(kAction).last().field(u"Movimento"_s), kind);
        QVERIFY(!panel.rows().isEmpty());
        QCOMPARE(panel.columns(), columns);
        // Without rows the kind's headings still show.
        panel._clear();
        QCOMPARE(panel.columns(), catalogAccountKind(kind).columns);
    }

    void numbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value"); // exact, as numerator/denominator; empty: none
        QTest::newRow("comma and point") << u"1.234,5"_s << u"2469/2"_s;
        QTest::newRow("spaces") << u"1 234"_s << u"1234"_s;
        QTest::newRow("point") << u" 12.5 "_s << u"25/2"_s;
        QTest::newRow("negative") << u"-0,25"_s << u"-1/4"_s;
        QTest::newRow("letters") << u"abc"_s << QString();
        QTest::newRow("two points") << u"1.2.3"_s << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("sign only") << u"-"_s << QString();
    }
    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(QString, value);
        const auto number = Panel::_number(text);
        QCOMPARE(number ? QString::fromStdString(number->get_str()) : QString(), value);
    }

    // Numbers in the interface's format with at most three decimals, dates with their time and
    // nothing after it, anything else as it came.
    void cells_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("grouped") << u"Saida"_s << u"1234.5"_s << u"1 234,5"_s;
        QTest::newRow("three decimals") << u"Preco_Linha"_s << u"0.44449"_s << u"0,444"_s;
        QTest::newRow("zeros dropped") << u"Entrada_Caixa"_s << u"2.000"_s << u"2"_s;
        QTest::newRow("any case") << u"quantidade"_s << u"1.234,5"_s << u"1 234,5"_s;
        QTest::newRow("letters") << u"Existencias"_s << u"n/d"_s << u"n/d"_s;
        QTest::newRow("not numeric") << u"Lote"_s << u"1234.5"_s << u"1234.5"_s;
        QTest::newRow("date and time") << u"Data_Documento"_s << u"2024-05-01T10:20:30.000"_s
                                       << u"2024-05-01 10:20:30"_s;
        QTest::newRow("date alone") << u"Data"_s << u"2024-05-01"_s << u"2024-05-01"_s;
        QTest::newRow("space before time")
            << u"Data_Movimento"_s << u"2024-05-01 10:20:30"_s << u"2024-05-01 10:20:30"_s;
        QTest::newRow("short time") << u"DateSent"_s << u"2024-05-01T10:20"_s << u"2024-05-01"_s;
        QTest::newRow("not a date") << u"Data"_s << u"01/05/2024"_s << u"01/05/2024"_s;
        QTest::newRow("not a date column") << u"Descricao"_s << u"2024-05-01T10:20:30"_s << u"2024-05-01T10:20:30"_s;
    }
    void cells()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, shown);
        QCOMPARE(Panel::_display(field, value).replace(QChar(0x202F), u' ').replace(QChar(0xA0), u' '), shown);
    }

    void labels()
    {
        // The movement's other side is a customer or a supplier: neither column calls a
        // supplier a customer.
        QCOMPARE(Panel::label(u"Nome"_s), u"Cliente/fornecedor"_s);
        QCOMPARE(Panel::label(u"Entidade"_s), u"N.º cliente/fornecedor"_s);
        QCOMPARE(Panel::label(u"Preco_Ultima_Compra"_s), u"Preço última compra"_s);
        QCOMPARE(Panel::label(u"Numero_Serie_Lote"_s), u"Numero Serie Lote"_s);
    }

    // ---------------------------------------------------------------- sort and paging

    // 23 rows make 5 pages of 5 and one of "Todos"; a numeric column sorts by value (letters
    // as 0), any other by character codes; a tap on a heading returns to the first page.
    void sortAndPaging()
    {
        answer(twentyThree());
        Panel panel(execute());
        panel.open(u"ART0001"_s);
        QTRY_VERIFY(!panel.busy());
        QCOMPARE(panel.rows().size(), 23);
        QCOMPARE(panel.pageCount(), 3);
        panel.setPageSize(5);
        QCOMPARE(panel.pageCount(), 5);
        panel.setPage(4);
        QCOMPARE(panel.pageRows().size(), 3);
        QCOMPARE(panel.pageRows().first().value(u"Nome"_s), u"Cliente 20"_s);
        panel.setPage(9);
        QCOMPARE(panel.page(), 4);
        panel.setPageSize(0);
        QCOMPARE(panel.pageCount(), 1);
        QCOMPARE(panel.pageRows().size(), 23);

        panel.setPageSize(5);
        panel.setPage(2);
        panel.sortBy(u"Saida"_s);
        QCOMPARE(panel.page(), 0);
        const auto saida = [&panel] {
            QStringList out;
            for (int i : panel.pageIndices())
                out << panel.rows().at(i).value(u"Saida"_s);
            return out;
        };
        QCOMPARE(saida(), (QStringList{u"-1"_s, u"abc"_s, u"1"_s, u"2"_s, u"3"_s}));
        panel.sortBy(u"Saida"_s);
        QVERIFY(!panel.sortAscending());
        QCOMPARE(saida(), (QStringList{u"1.234,5"_s, u"1 234"_s, u"23"_s, u"22"_s, u"21"_s}));
        panel.sortBy(u"Nome"_s);
        QVERIFY(panel.sortAscending());
        panel.setPageSize(0);
        QStringList names;
        for (const VlRow &row : panel.pageRows())
            names << row.value(u"Nome"_s);
        QCOMPARE(names.first(), QString()); // missing counts as empty
        QCOMPARE(names.mid(names.size() - 3), (QStringList{u"Zeta"_s, u"alpha"_s, u"beta"_s}));
        // A new search forgets the sort column and keeps the direction.
        panel.sortBy(u"Nome"_s);
        vlRun(panel._search());
        QCOMPARE(panel.sortColumn(), QString());
        QVERIFY(!panel.sortAscending());
        QCOMPARE(panel.pageSize(), 0);
    }

    // ---------------------------------------------------------------- the newest search wins

    // A reply to an earlier search that arrives after a newer search or a clear is dropped,
    // a failure too: it neither fills the rows, nor shows an error, nor ends the busy state.
    void overtakenReply_data()
    {
        QTest::addColumn<bool>("firstFails");
        QTest::addColumn<bool>("thenTyped");
        QTest::newRow("rows, then a newer search") << false << false;
        QTest::newRow("failure, then a newer search") << true << false;
        QTest::newRow("rows, then typing") << false << true;
        QTest::newRow("failure, then typing") << true << true;
    }
    void overtakenReply()
    {
        QFETCH(bool, firstFails);
        QFETCH(bool, thenTyped);
        auto count = std::make_shared<int>(0);
        server->setHandler(kAction, [count, firstFails](const FakeSoapRequest &request) {
            if (++*count == 1) {
                FakeSoapReply late = firstFails ? FakeSoapReply::fault(u"Erro interno"_s)
                                                : FakeSoapReply::rows({{{u"Nome"_s, u"velho"_s}}});
                late.mode = FakeSoapReply::Mode::Delay;
                late.delayMs = 600;
                return late;
            }
            return FakeSoapReply::rows({{{u"Nome"_s, request.field(u"Movimento"_s)}}});
        });
        Panel panel(execute());
        panel.open(u"ART0001"_s);
        QTRY_COMPARE(*count, 1);
        if (thenTyped) {
            panel.edit(Panel::Reference, u"ART00011"_s);
            QVERIFY(!panel.busy());
        } else {
            panel.setKind(u"todos"_s);
            QTRY_VERIFY(!panel.busy());
            QCOMPARE(panel.rows().size(), 1);
        }
        QTest::qWait(900); // the first reply arrives meanwhile
        QCOMPARE(*count, thenTyped ? 1 : 2);
        QCOMPARE(panel.error(), std::nullopt);
        QVERIFY(!panel.busy());
        if (thenTyped)
            QVERIFY(panel.rows().isEmpty());
        else
            QCOMPARE(panel.rows().first().value(u"Nome"_s), u"todos"_s);
    }

    // The newest search's own failure shows, in the interface language; the headings stay.
    void failureShows()
    {
        server->setHandler(
            kAction, [](const FakeSoapRequest &) { return FakeSoapReply::withMode(FakeSoapReply::Mode::NotXml200); });
        Panel panel(execute());
        panel.open(u"ART0001"_s);
        QTRY_VERIFY(!panel.busy());
        QVERIFY(panel.error().has_value());
        QVERIFY(!panel.error()->isEmpty());
        QVERIFY(panel.rows().isEmpty());
        QCOMPARE(panel.columns(), accountColumns());
    }

    // ---------------------------------------------------------------- texts

    // The field messages in the catalogue's language, else the panel's own table, else English.
    void fieldMessages_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("date");
        QTest::newRow("pt") << u"pt-PT"_s << u"Referência não indicada."_s
                            << u"Indique uma data válida (aaaa-mm-dd)."_s;
        QTest::newRow("en") << u"en-GB"_s << u"Enter a reference."_s << u"Enter a valid date (yyyy-mm-dd)."_s;
        QTest::newRow("de") << u"de-DE"_s << u"Referenz eingeben."_s
                            << u"Geben Sie ein gültiges Datum ein (jjjj-mm-tt)."_s;
        QTest::newRow("it") << u"it-IT"_s << u"Riferimento non indicato."_s
                            << u"Indichi una data valida (aaaa-mm-gg)."_s;
        QTest::newRow("ga") << u"ga-IE"_s << u"Níor iontráladh tagairt."_s
                            << u"Cuir isteach dáta bailí (bbbb-mm-ll)."_s;
        QTest::newRow("sv, English table")
            << u"sv"_s << u"Enter a reference."_s << u"Enter a valid date (yyyy-mm-dd)."_s;
    }
    void fieldMessages()
    {
        QFETCH(QString, language);
        QFETCH(QString, reference);
        QFETCH(QString, date);
        PosLocaleController::useConfiguredCode(language);
        CatalogCurrentAccountPanel panel(execute());
        panel.show();
        panel.setReference(u" "_s);
        QCoreApplication::processEvents();
        QVERIFY(panel.fieldErrorLabel(Panel::Reference)->isHidden()); // opening shows nothing
        panel.state()->edit(Panel::Start, u"2025-13-01"_s);
        panel.searchButton()->click();
        QTRY_COMPARE(panel.fieldErrorLabel(Panel::Reference)->text(), reference);
        QCOMPARE(panel.fieldErrorLabel(Panel::Start)->text(), date);
        QVERIFY(panel.fieldErrorLabel(Panel::End)->isHidden());
        QVERIFY(server->requestsFor(kAction).isEmpty());
    }

    // Texts without a catalogue entry for the language come from the panel's English table.
    void panelTexts()
    {
        PosLocaleController::useConfiguredCode(u"sv"_s);
        QCOMPARE(Panel::_text(u"Sem movimentos"_s), u"No movements"_s);
        QCOMPARE(Panel::_text(u"Dravik"_s), u"Dravik"_s);
        PosLocaleController::useConfiguredCode(u"fr-FR"_s);
        QCOMPARE(Panel::_text(u"Sem movimentos"_s), u"Aucun mouvement"_s);
        PosLocaleController::useConfiguredCode(u"pt-BR"_s);
        QCOMPARE(Panel::_text(u"Sem movimentos"_s), u"Sem movimentos"_s);
    }

    // ---------------------------------------------------------------- the widget

    // Typing empties the results; the reference searches when submitted and a date field when
    // it is left with a range other than the one last searched; the calendar writes its date
    // and searches.
    void typingLeavingAndCalendar()
    {
        CatalogCurrentAccountPanel panel(execute());
        panel.resize(1100, 700);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        panel.setReference(u"ART0005"_s);
        QTRY_VERIFY(!panel.state()->busy());
        QTRY_VERIFY(panel.table()->model()->rowCount() > 0);
        QCOMPARE(panel.resultBox()->title(), u"Conta corrente"_s);
        QCOMPARE(panel.table()->model()->headerData(1, Qt::Horizontal).toString(), u"Cliente/fornecedor"_s);
        const int sent = int(server->requestsFor(kAction).size());

        QLineEdit *reference = panel.field(Panel::Reference);
        QTest::keyClick(reference, Qt::Key_Backspace);
        QTRY_COMPARE(panel.table()->model()->rowCount(), 0);
        QVERIFY(panel.emptyLabel()->isVisible());
        QCOMPARE(panel.emptyLabel()->text(), u"Sem movimentos"_s);
        QCOMPARE(panel.table()->model()->columnCount(), accountColumns().size());
        QTest::keyClicks(reference, u"5"_s);
        QCOMPARE(int(server->requestsFor(kAction).size()), sent);
        QTest::keyClick(reference, Qt::Key_Return);
        QTRY_COMPARE(int(server->requestsFor(kAction).size()), sent + 1);
        QTRY_VERIFY(panel.table()->model()->rowCount() > 0);

        // Typed back to the searched range: leaving does not search and the area stays empty.
        QLineEdit *start = panel.field(Panel::Start);
        const QString searched = start->text();
        QTest::keyClick(start, Qt::Key_Backspace);
        QTest::keyClicks(start, searched.right(1));
        QFocusEvent leave(QEvent::FocusOut);
        QCoreApplication::sendEvent(start, &leave);
        QCOMPARE(int(server->requestsFor(kAction).size()), sent + 1);
        QTRY_COMPARE(panel.table()->model()->rowCount(), 0);
        // Another start: leaving searches with it.
        start->selectAll();
        QTest::keyClicks(start, u"2026-11-01"_s);
        QCoreApplication::sendEvent(start, &leave);
        QTRY_COMPARE(int(server->requestsFor(kAction).size()), sent + 2);
        QCOMPARE(server->requestsFor(kAction).last().field(u"Inicio"_s), u"2026-11-01"_s);

        // The calendar opens on the field's date and its choice searches.
        panel.calendarButton(Panel::End)->click();
        VlDateDialog *calendar = nullptr;
        QTRY_VERIFY((calendar = panel.findChild<VlDateDialog *>()));
        QCOMPARE(calendar->selectedDate(), QDate(2026, 12, 15));
        QCOMPARE(calendar->calendar()->minimumDate(), QDate(1900, 1, 1));
        calendar->calendar()->setSelectedDate(QDate(2026, 11, 30));
        calendar->findChild<QPushButton *>(u"date-ok"_s)->click();
        QTRY_COMPARE(int(server->requestsFor(kAction).size()), sent + 3);
        QCOMPARE(panel.field(Panel::End)->text(), u"2026-11-30"_s);
        QCOMPARE(server->requestsFor(kAction).last().field(u"Fim"_s), u"2026-11-30"_s);
        QTRY_VERIFY(!panel.state()->busy());
        QCOMPARE(panel.state()->lastRange(), u"2026-11-01|2026-11-30"_s);
    }

    // The paging bar and the headings: "Todos", the page text, a tap on a heading sorting and
    // marking it; a different reference from the form searches again and keeps the page size.
    void pagingBarAndHeadings()
    {
        answer(twentyThree());
        CatalogCurrentAccountPanel panel(execute());
        panel.resize(1100, 700);
        panel.show();
        panel.setReference(u"ART0002"_s);
        QTRY_VERIFY(!panel.state()->busy());
        QTRY_COMPARE(panel.pageLabel()->text(), u"1 / 3"_s);
        QVERIFY(!panel.previousButton()->isEnabled());
        panel.nextButton()->click();
        QTRY_COMPARE(panel.pageLabel()->text(), u"2 / 3"_s);
        QVERIFY(panel.previousButton()->isEnabled());
        QCOMPARE(panel.pageSizeBox()->itemText(4), u"Todos"_s);
        panel.pageSizeBox()->setCurrentIndex(4);
        Q_EMIT panel.pageSizeBox()->activated(4);
        QTRY_COMPARE(panel.table()->model()->rowCount(), 23);
        QCOMPARE(panel.pageLabel()->text(), u"1 / 1"_s);
        QVERIFY(!panel.nextButton()->isEnabled());

        const int saida = accountColumns().indexOf(u"Saida"_s);
        Q_EMIT panel.table()->horizontalHeader()->sectionClicked(saida);
        QCOMPARE(panel.table()->model()->headerData(saida, Qt::Horizontal).toString(), u"Saída ▲"_s);
        QTRY_COMPARE(panel.table()->model()->index(0, saida).data().toString(), u"-1"_s);
        QCOMPARE(panel.table()
                     ->model()
                     ->index(22, saida)
                     .data()
                     .toString()
                     .replace(QChar(0x202F), u' ')
                     .replace(QChar(0xA0), u' '),
                 u"1 234,5"_s);
        QCOMPARE(panel.table()->model()->index(0, saida).data(Qt::TextAlignmentRole).value<Qt::Alignment>() &
                     Qt::AlignRight,
                 Qt::AlignRight);

        panel.setReference(u"ART0003"_s);
        QTRY_COMPARE(server->requestsFor(kAction).last().field(u"Referencia"_s), u"ART0003"_s);
        QTRY_VERIFY(!panel.state()->busy());
        QCOMPARE(panel.field(Panel::Reference)->text(), u"ART0003"_s);
        QCOMPARE(panel.state()->pageSize(), 0);
        QCOMPARE(panel.state()->sortColumn(), QString());
        // The form passing the same reference again keeps what the user typed in the field.
        const int sent = int(server->requestsFor(kAction).size());
        QTest::keyClicks(panel.field(Panel::Reference), u"9"_s);
        panel.setReference(u"ART0003"_s);
        QTest::qWait(50);
        QCOMPARE(panel.field(Panel::Reference)->text(), u"ART00039"_s);
        QCOMPARE(int(server->requestsFor(kAction).size()), sent);
    }
};

QTEST_MAIN(TestCatalogAccount)
#include "tst_catalog_account.moc"
