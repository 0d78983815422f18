/*
 * Tests the preparation of a print preview for a document being closed, and the labels that the
 * history shows for closed documents. A Probe supplies the confirmation, fiscal and VAT operations
 * to preparePosClosePreview, with the delays and errors a case has set, and logs their progress in
 * one list. Cases fill the probe first, then run it and compare the result or error with that log.
 * The remaining cases are table-driven and call the table preview contract and PosHistoryDocument
 * directly, with no coroutine involved.
 */
#include "pos/core/invoice/pos_close_preview.h"
#include "pos/core/invoice/pos_history_document.h"
#include "pos/core/invoice/pos_table_preview_contract.h"
#include "pos/core/pos_errors.h"
#include "test_helpers.h"

#include <QCoroTimer>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Compared whole with the thrown message, so any change of wording or punctuation there must be
// made here too.
const QString kNoFiscalIdentity = u"Documento fechado, mas os dados fiscais definitivos ainda não estão disponíveis. "
                                  u"Consulte o histórico antes de imprimir."_s;

PosFiscalData fiscalWith(std::optional<QString> number, std::optional<QString> atcud, std::optional<QString> qr)
{
    PosFiscalData fiscal;
    fiscal.number = std::move(number);
    fiscal.atcud = std::move(atcud);
    fiscal.qrData = std::move(qr);
    return fiscal;
}

// Records what the three operations did, in order.
struct Probe
{
    // One log shared by the three operations. Confirmation and fiscal fetch write on both sides of
    // their wait, the VAT fetch only at its start, so the order of entries shows what overlapped.
    QStringList events;
    std::chrono::milliseconds confirmDelay{0};
    std::chrono::milliseconds fiscalDelay{0};
    // In all three error fields an empty string means that the operation succeeds.
    QString confirmError;
    QString fiscalError;
    QString vatError;
    // A number alone is enough to pass the fiscal identity check, so cases that are not about that
    // check can leave this as it is.
    PosFiscalData fiscal = fiscalWith(u"FS A/12"_s, std::nullopt, std::nullopt);

    // The captured pointer lives in the lambda object, not in the coroutine frame. Both the probe
    // and the returned callable must therefore stay alive until the task has finished.
    PosCloseConfirmation confirm()
    {
        return [this]() -> QCoro::Task<> {
            events << u"confirm start"_s;
            co_await QCoro::sleepFor(confirmDelay);
            // Logged before a possible throw, so this entry marks the end of the wait for failing
            // confirmations as well.
            events << u"confirm end"_s;
            if (!confirmError.isEmpty())
                throw PosStateException(confirmError);
        };
    }
    PosFiscalDataFetch fetchFiscal()
    {
        return [this]() -> QCoro::Task<PosFiscalData> {
            events << u"fiscal start"_s;
            co_await QCoro::sleepFor(fiscalDelay);
            events << u"fiscal end"_s;
            if (!fiscalError.isEmpty())
                throw PosStateException(fiscalError);
            co_return fiscal;
        };
    }
    PosIvaSummaryFetch fetchVat()
    {
        return [this]() -> QCoro::Task<QList<PosIvaSummary>> {
            events << u"vat"_s;
            // Makes the fetch suspend once, so its rows or its error arrive later through the
            // event loop and not during the call itself.
            co_await QCoro::sleepFor(1ms);
            if (!vatError.isEmpty())
                throw PosStateException(vatError);
            co_return QList<PosIvaSummary>{{u"IVA"_s, u"10,00"_s, u"23"_s, u""_s, u"2,30"_s}};
        };
    }
    QCoro::Task<PosClosePreviewData> run() { return preparePosClosePreview(confirm(), fetchFiscal(), fetchVat()); }
};

// Runs the probe and turns its outcome into text: the message of a PosException, or an empty
// string on success. Exceptions of other types are not caught here.
QString errorOf(Probe &probe)
{
    try {
        vlRun(probe.run());
    } catch (const PosException &e) {
        return e.message();
    }
    return {};
}

} // namespace

class TestPosClosePreview : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Sends the standard paths to test locations, which keeps the run away from the user's own
        // files.
        QStandardPaths::setTestModeEnabled(true);
        // Fixes the default locale, so number and date formatting cannot depend on the machine.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal));
    }

    void gathersBothWhileConfirming()
    {
        Probe probe;
        // The fiscal wait ends at about 10 ms and the VAT fetch starts right after it, well inside
        // the 30 ms of the confirmation. That gap is what makes the order of events below
        // predictable.
        probe.confirmDelay = 30ms;
        probe.fiscalDelay = 10ms;
        const PosClosePreviewData data = vlRun(probe.run());
        QCOMPARE(data.fiscal.number, std::optional<QString>(u"FS A/12"_s));
        QCOMPARE(data.ivaRows.size(), 1);
        QCOMPARE(data.ivaRows.first().taxa, u"23"_s);
        // The confirmation starts at once, the fiscal chain beside it; the VAT rows come after the fiscal data.
        QCOMPARE(probe.events, (QStringList{u"confirm start"_s, u"fiscal start"_s, u"fiscal end"_s, u"vat"_s,
                                            u"confirm end"_s}));
    }

    void fiscalIdentityGate_data()
    {
        QTest::addColumn<std::optional<QString>>("number");
        QTest::addColumn<std::optional<QString>>("atcud");
        QTest::addColumn<std::optional<QString>>("qr");
        QTest::addColumn<bool>("passes");
        // An ATCUD whose value is 0 does not identify the document, even though the text is not
        // empty.
        QTest::newRow("only ATCUD 0") << std::optional<QString>() << std::optional<QString>(u"ATCUD:0"_s)
                                      << std::optional<QString>() << false;
        QTest::newRow("nothing") << std::optional<QString>() << std::optional<QString>() << std::optional<QString>()
                                 << false;
        QTest::newRow("number without ATCUD") << std::optional<QString>(u"FS A/12"_s) << std::optional<QString>()
                                              << std::optional<QString>() << true;
        QTest::newRow("ATCUD value") << std::optional<QString>() << std::optional<QString>(u"JJ37MF4W-12"_s)
                                     << std::optional<QString>() << true;
        // An ATCUD of 0 does no harm when QR text is present.
        QTest::newRow("QR value") << std::optional<QString>() << std::optional<QString>(u"0"_s)
                                  << std::optional<QString>(u"A:501234567*B:999999990"_s) << true;
    }

    void fiscalIdentityGate()
    {
        QFETCH(std::optional<QString>, number);
        QFETCH(std::optional<QString>, atcud);
        QFETCH(std::optional<QString>, qr);
        QFETCH(bool, passes);
        Probe probe;
        probe.confirmDelay = 5ms;
        probe.fiscal = fiscalWith(number, atcud, qr);
        const QString error = errorOf(probe);
        QCOMPARE(error, passes ? QString() : kNoFiscalIdentity);
        // A missing fiscal identity stops the chain before the VAT rows are asked for.
        QCOMPARE(probe.events.contains(u"vat"_s), passes);
        // Even a refused preview waits for the confirmation to end.
        QVERIFY(probe.events.contains(u"confirm end"_s));
    }

    void firstErrorWins_data()
    {
        QTest::addColumn<int>("confirmDelay");
        QTest::addColumn<int>("fiscalDelay");
        QTest::addColumn<QString>("confirmError");
        QTest::addColumn<QString>("fiscalError");
        QTest::addColumn<QString>("vatError");
        QTest::addColumn<QString>("error");
        // Delays are in milliseconds, and the shorter one decides which failure comes first. With
        // 5 against 40 the confirmation's "mesa" is reported; the next row swaps the delays and
        // gets "fiscal".
        QTest::newRow("confirmation fails first") << 5 << 40 << u"mesa"_s << u"fiscal"_s << u""_s << u"mesa"_s;
        QTest::newRow("fiscal fails first") << 40 << 5 << u"mesa"_s << u"fiscal"_s << u""_s << u"fiscal"_s;
        QTest::newRow("only the confirmation fails") << 20 << 0 << u"mesa"_s << u""_s << u""_s << u"mesa"_s;
        // The VAT error arises after about 1 ms, while the confirmation needs 40 ms and succeeds.
        // The early error must still be the one reported.
        QTest::newRow("VAT fetch fails") << 40 << 0 << u""_s << u""_s << u"iva"_s << u"iva"_s;
    }

    void firstErrorWins()
    {
        QFETCH(int, confirmDelay);
        QFETCH(int, fiscalDelay);
        Probe probe;
        probe.confirmDelay = std::chrono::milliseconds(confirmDelay);
        probe.fiscalDelay = std::chrono::milliseconds(fiscalDelay);
        QFETCH(QString, confirmError);
        QFETCH(QString, fiscalError);
        QFETCH(QString, vatError);
        probe.confirmError = confirmError;
        probe.fiscalError = fiscalError;
        probe.vatError = vatError;
        QTEST(errorOf(probe), "error");
        // The slower operation runs to its end although the error is already known: in the first
        // row the failure at 5 ms is reported only after the fiscal wait of 40 ms. The probe is a
        // local variable, so an operation still running after the return would use a dead object.
        QVERIFY(probe.events.contains(u"confirm end"_s));
        QVERIFY(probe.events.contains(u"fiscal end"_s));
    }

    void tablePreviewSource_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("source"); // empty: refused
        // Spaces and letter case are ignored in the input, but the result has its own spelling: "
        // cfe " gives "CFe", not "CFE".
        QTest::newRow("cfe") << u" cfe "_s << u"CFe"_s;
        QTest::newRow("vb") << u"vb"_s << u"VB"_s;
        QTest::newRow("VR") << u"VR"_s << u"VR"_s;
        QTest::newRow("CF") << u"CF"_s << u"CF"_s;
        QTest::newRow("FT") << u"ft"_s << u""_s;
        QTest::newRow("empty") << u""_s << u""_s;
    }

    void tablePreviewSource()
    {
        QFETCH(QString, type);
        QFETCH(QString, source);
        if (!source.isEmpty()) {
            QCOMPARE(PosTablePreviewContract::sourceDocumentType(type), source);
            return;
        }
        try {
            PosTablePreviewContract::sourceDocumentType(type);
            // QFAIL records the failure and returns; it throws nothing that the handler below
            // could take for the expected refusal.
            QFAIL("a table preview of this type must be refused");
        } catch (const PosFormatException &e) {
            // The message shows the type trimmed and in capitals, so "ft" ends in "FT.". For an
            // empty type only the full stop follows the space.
            QCOMPARE(e.message(),
                     u"Visualização de mesa não suportada para o tipo de documento "_s + type.trimmed().toUpper() + u'.');
        }
    }

    void historyLabels_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("series");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("id");
        QTest::addColumn<PosRow>("raw");
        QTest::addColumn<QString>("label");
        // Type, series and number together give "FS A/12"; the spaces around the series are
        // dropped.
        QTest::newRow("type series number") << u"FS"_s << u" A "_s << u"12"_s << u"345"_s << PosRow{} << u"FS A/12"_s;
        // Without a number the series is not enough, so the label comes from the raw row, trimmed,
        // ahead of the type and id.
        QTest::newRow("unique id when the number is missing")
            << u"FS"_s << u"A"_s << u""_s << u"345"_s << PosRow{{u"uNike"_s, u" FS A/12 "_s}} << u"FS A/12"_s;
        QTest::newRow("unique id by a loose name")
            << u""_s << u""_s << u""_s << u"345"_s << PosRow{{u"unique-id"_s, u"FR B/9"_s}} << u"FR B/9"_s;
        // UNIKE differs in letter case from the uNike used above, so it ranks as the loose match
        // and Documento wins.
        QTest::newRow("exact name before a loose one")
            << u""_s << u""_s << u""_s << u""_s
            << PosRow{{u"Documento"_s, u"D-1"_s}, {u"UNIKE"_s, u"U-1"_s}} << u"D-1"_s;
        // With neither series, number nor unique id, the document id is added to the type to tell
        // such entries apart.
        QTest::newRow("type alone") << u"FS"_s << u""_s << u""_s << u"345"_s << PosRow{} << u"FS Talao 345"_s;
        QTest::newRow("type alone without id") << u"FS"_s << u""_s << u""_s << u""_s << PosRow{} << u"FS"_s;
        // A series alone is shown as it is; the id 3 is not added.
        QTest::newRow("series only") << u""_s << u"A"_s << u""_s << u"3"_s << PosRow{} << u"A"_s;
        // Without a series the number follows the type after a space, not a slash.
        QTest::newRow("type and number") << u"VD"_s << u""_s << u"77"_s << u"3"_s << PosRow{} << u"VD 77"_s;
        QTest::newRow("id only") << u""_s << u""_s << u""_s << u" 345 "_s << PosRow{} << u"Talao 345"_s;
        // A blank unique id counts as missing, which leaves the fixed word as the last resort.
        QTest::newRow("nothing") << u""_s << u""_s << u""_s << u""_s << PosRow{{u"uNike"_s, u" "_s}}
                                 << u"Documento"_s;
    }

    void historyLabels()
    {
        QFETCH(QString, type);
        QFETCH(QString, series);
        QFETCH(QString, number);
        QFETCH(QString, id);
        QFETCH(PosRow, raw);
        PosHistoryDocument document;
        document.documentType = type;
        document.series = series;
        document.documentNumber = number;
        document.documentId = id;
        document.raw = raw;
        QTEST(document.displayNumber(), "label");
    }

    void historyCustomer_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("vat");
        QTest::addColumn<QString>("shown");
        // NONE and 0 are both placeholders for missing data, so the label for an unnamed consumer
        // is shown.
        QTest::newRow("NONE and 0") << u"NONE"_s << u"0"_s << u"Consumidor final"_s;
        QTest::newRow("no name, real VAT") << u""_s << u" 501234567 "_s << u"501234567"_s;
        QTest::newRow("no name, null VAT") << u""_s << u"Null"_s << u"Consumidor final"_s;
        QTest::newRow("no name, no VAT") << u" "_s << u""_s << u"Consumidor final"_s;
        // A real name wins over the VAT number, which is then left out.
        QTest::newRow("named") << u" Rui Lopes "_s << u"501234567"_s << u"Rui Lopes"_s;
        // Neither this name nor the generic VAT number identifies a customer, so neither is shown.
        QTest::newRow("entidade 0 with generic VAT") << u"Entidade 0"_s << u"999999990"_s << u"Consumidor final"_s;
    }

    void historyCustomer()
    {
        QFETCH(QString, name);
        QFETCH(QString, vat);
        PosHistoryDocument document;
        document.customerName = name;
        document.customerVat = vat;
        QTEST(document.displayCustomer(), "shown");
    }
};

QTEST_GUILESS_MAIN(TestPosClosePreview)
#include "tst_pos_close_preview.moc"
