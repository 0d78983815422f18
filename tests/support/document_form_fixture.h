#pragma once

#include "fake_backoffice.h"
#include "fake_components.h"
#include "fake_document_store.h"
#include "pos_test_fixture.h"

#include "documents/ui/document_form_dialog.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_clock.h"
#include "foundation/service/velmora_service.h"
#include "workspace/vl_list_loader.h"
#include "workspace/vl_list_modules.h"
#include "workspace/vl_record_host.h"

#include <QDateTime>
#include <QFile>
#include <QObject>
#include <QTableWidget>
#include <QTest>
#include <memory>

// The common frame of the tests of the commercial-document screens.
namespace DocumentTest {

using namespace Qt::StringLiterals;

inline const QDateTime kNow(QDate(2026, 12, 15), QTime(10, 30));

// Once per test program: the fake back-office up and trusted, the texts catalogue loaded. The
// reason when either fails, else an empty text.
inline QString start(FakeBackoffice &server)
{
    if (!PosTestFixture::start(server))
        return server.errorString();
    QFile catalogue(VlTranslations::assetPath);
    if (!catalogue.open(QIODevice::ReadOnly))
        return catalogue.fileName() + u": "_s + catalogue.errorString();
    VlTranslations::loadFromJson(catalogue.readAll());
    return {};
}

inline VlRow rowOf(const QStringList &pairs)
{
    VlRow row;
    for (qsizetype i = 0; i + 1 < pairs.size(); i += 2)
        row.insert(pairs.at(i), pairs.at(i + 1));
    return row;
}

// The text of a cell of the form's lines table (empty when the table shows no such line).
inline QString lineCell(const QWidget *form, int line, int column)
{
    const auto *table = form->findChild<QTableWidget *>(u"lines-table"_s);
    const QTableWidgetItem *item = table && line < table->rowCount() ? table->item(line, column) : nullptr;
    return item ? item->text() : QString();
}

// A line's edit and delete keys, or nullptr when the form shows no such line.
inline QWidget *lineKeys(const QWidget *form, int line)
{
    return form->findChild<QWidget *>(u"line-actions-"_s + QString::number(line));
}

// The header of document 57, an open invoice of customer 300.
inline FakeRow document57()
{
    return {{u"Documento"_s, u"57"_s},
            {u"Tipo_Documento"_s, u"FT"_s},
            {u"Serie"_s, u"A"_s},
            {u"Data_Documento"_s, u"2026-12-10"_s},
            {u"Data_Vencimento"_s, u"2027-01-09"_s},
            {u"Entidade"_s, u"300"_s},
            {u"Nome"_s, u"Padaria Lusitana, Lda"_s},
            {u"Moeda"_s, u"EUR"_s},
            {u"Estado"_s, u"Aberto"_s}};
}

// The lookups the form reads when it opens, one after another in this order.
inline QStringList openingLookups()
{
    return {u"Lookup.DocumentType"_s,
            u"Lookup.DocumentLineType"_s,
            u"Lookup.DocumentSeries"_s,
            u"Lookup.PaymentTerm"_s,
            u"Lookup.PaymentMethod"_s,
            u"DebtReceipt.Lookup"_s,
            u"Lookup.Vat"_s,
            u"Lookup.Currency"_s,
            u"Lookup.Seller"_s,
            u"Lookup.Warehouse"_s,
            u"Lookup.CODENT"_s,
            u"Lookup.NATTRA"_s,
            u"Lookup.TransportMode"_s,
            u"Lookup.AEATInvoiceType"_s,
            u"Lookup.OperationNature"_s,
            u"Lookup.DANFEFormat"_s,
            u"Lookup.DANFEEnvironment"_s,
            u"Lookup.DANFEPurpose"_s,
            u"Lookup.DocumentDestination"_s,
            u"Entity.Address.Query"_s,
            u"Company.Header"_s};
}

// What a document-form test works against: the stateful document store on the fake back-office
// over TLS with document 57 and its two lines, a fixed clock, and the record host of the
// Documento module that hands a form the workspace's callbacks. A test class derives from it and
// calls setUpDocuments() and tearDownDocuments() from its own init() and cleanup().
class DocumentFormFixture : public QObject
{
protected:
    FakeBackoffice server;
    VelmoraService *service = nullptr;
    std::unique_ptr<FakeDocumentStore> store;
    std::unique_ptr<VlListLoader> loader;
    std::unique_ptr<VlRecordHost> host;
    FakeComponents fakes{};
    VlFixedClock clock{kNow};

    static VelmoraSession signedIn(const QString &country = u"PT"_s)
    {
        return VelmoraSession::fromRow({{u"Sessao"_s, u"5c1d2e3f-0000-4000-8000-0000000000bb"_s},
                                        {u"Empresa"_s, u"DEMO1"_s},
                                        {u"Codigo_Lingua"_s, u"PT"_s},
                                        {u"Pais"_s, country}},
                                       u"demo"_s);
    }

    // Portuguese texts and numbers, the clock at kNow, the store holding `header` as document 57.
    void setUpDocuments(const FakeRow &header = document57())
    {
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
        PosTestFixture::reset(server);
        fakes = installFakeComponents();
        clock.set(kNow);
        VlClock::install(&clock);
        service = new VelmoraService(this);
        service->setUri(QUrl(server.serviceUrl()));
        store = std::make_unique<FakeDocumentStore>();
        store->putHeader(header);
        store->setLines(
            u"57"_s, {FakeDocumentStore::line(7001, 1, u"PAO"_s, u"Pão"_s, u"2"_s, u"10"_s, u"NOR"_s, u"23"_s, u"10"_s),
                      FakeDocumentStore::line(7002, 2, u"NATA"_s, u"Nata"_s, u"3"_s, u"1.10"_s, u"INT"_s, u"13"_s)});
        store->install(server);
        // The Documento module: its list waits for the filter panel, so a reload sends nothing.
        loader = std::make_unique<VlListLoader>(nullptr);
        loader->setModule(VlModule::Documents);
        useCompanyOf(u"PT"_s);
    }

    void tearDownDocuments()
    {
        host.reset();
        loader.reset();
        store.reset();
        delete service;
        service = nullptr;
        VlClock::install(nullptr);
        server.clearFaults();
    }

    // Signed in to a company of `country`.
    void useCompanyOf(const QString &country)
    {
        host = std::make_unique<VlRecordHost>(service, signedIn(country), loader.get());
    }

    // The callbacks the workspace hands a form, on a document the host holds.
    VlDocumentFormArgs argsFor(const VlRow &row, bool isNew)
    {
        host->_documentEditor(row, isNew);
        return host->documentArgs();
    }

    // The form on document 57 with its two lines read, on the tab `tab` with its reads done;
    // nothing when it does not get there.
    std::unique_ptr<VlDocumentFormDialog> formOn57(int tab)
    {
        auto form = std::make_unique<VlDocumentFormDialog>(argsFor(rowOf({u"Documento"_s, u"57"_s}), false));
        form->resize(1280, 900);
        form->show();
        VlDocumentFormState *state = form->state();
        if (!QTest::qWaitFor([state] { return !state->busy() && state->lines().size() == 2; }, 5000))
            return nullptr;
        state->setTabKey(tab);
        form->renderNow();
        if (!QTest::qWaitFor([state] { return !state->busy(); }, 5000))
            return nullptr;
        return form;
    }
};

} // namespace DocumentTest
