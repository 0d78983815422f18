/*
 * Builds what a customer-form test needs: a fake TLS server, a service pointed at it and a
 * workspace list body. initTestCase installs the process-wide fakes and form factory once; init
 * makes a new server, customer book and service for each test, and cleanup destroys them. The
 * struct is no QObject, so a test class has to call these steps from its own slots. openCustomer
 * comes first, since selectTab and openDialog work on the form it returns. Waits give up after
 * five seconds and the finders then return what they last saw, so a caller checks the result.
 */
#pragma once

// The customer form's sub-record tabs against the stateful fake back-office over TLS: a customer
// of the customer book opened from the workspace's list, its tabs, their row editor and the
// question before a removal.
#include "fake_backoffice.h"
#include "fake_components.h"
#include "fake_customer_book.h"
#include "fake_list_data.h"
#include "test_helpers.h"

#include "documents/document_print.h"
#include "entities/address_location.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/service/velmora_service.h"
#include "workspace/entity_form_dialog_state.h"
#include "workspace/ui/entity_form_dialog.h"
#include "workspace/ui/vl_entity_tab_dialog.h"
#include "workspace/ui/vl_workspace_list_body.h"
#include "workspace/vl_list_loader.h"
#include "workspace/vl_list_modules.h"
#include "workspace/vl_record_forms.h"
#include "workspace/vl_record_host.h"

#include <QMessageBox>
#include <QtTest>
#include <memory>
#include <optional>

namespace EntityTabs {

using namespace Qt::StringLiterals;

// The session check built in init accepts this id alone, so signedIn has to carry the same one.
inline const QString kSession = u"5c1d2e3f-0000-4000-8000-0000000000dd"_s;

inline const QString kNotConfirmed = u"Não foi possível confirmar a operação. Atualize a lista antes de repetir."_s;

using Row = QList<QPair<QString, QString>>;

inline VelmoraSession signedIn()
{
    return VelmoraSession::fromRow(
        {{u"Sessao"_s, kSession}, {u"Empresa"_s, u"DEMO1"_s}, {u"Codigo_Lingua"_s, u"PT"_s}, {u"Pais"_s, u"PT"_s}},
        u"demo"_s);
}

inline Row lisbonCustomer()
{
    return {{u"Codigo"_s, u"C1"_s},
            {u"Nome"_s, u"Padaria Lisboeta"_s},
            {u"Pais"_s, u"PT"_s},
            {u"Morada1"_s, u"Rua Augusta"_s},
            {u"Numero"_s, u"24"_s},
            {u"Localidade"_s, u"Lisboa"_s},
            {u"Estado"_s, u"11"_s},
            {u"Municipio"_s, u"1106"_s},
            {u"Codigo_Postal"_s, u"1100-048"_s},
            {u"Descricao_Postal"_s, u"Lisboa"_s},
            {u"Activo"_s, u"1"_s},
            {u"Data"_s, u"2026-01-15"_s}};
}

// Reads a flat name, value, name, value list. The bound i + 1 < size leaves out an unpaired last
// entry: three strings give one pair, an empty list gives an empty row.
inline VlRow vlRow(const QStringList &pairs)
{
    VlRow row;
    for (qsizetype i = 0; i + 1 < pairs.size(); i += 2)
        row.insert(pairs.at(i), pairs.at(i + 1));
    return row;
}

struct EntityTabsFixture
{
    FakeBackoffice *server = nullptr;
    VelmoraService *service = nullptr;
    FakeComponents fakes{};
    std::optional<FakeListData::CustomerBook> book;
    std::unique_ptr<VlWorkspaceListBody> body;

    // Returns null when the window is not exposed, when the list still loads after five seconds,
    // or when the pane that opened is not an _EntityFormDialog.
    _EntityFormDialog *openCustomer()
    {
        body.reset(makeWorkspaceListBody(VlModule::Customers, service, signedIn()));
        body->resize(1200, 800);
        body->show();
        if (!QTest::qWaitForWindowExposed(body.get()))
            return nullptr;
        if (!QTest::qWaitFor([this] { return !body->loader()->loading(); }, 5000))
            return nullptr;
        vlRun(body->records()->_openEntity(vlRow({u"Codigo"_s, u"C1"_s})));
        auto *form = qobject_cast<_EntityFormDialog *>(body->openPane());
        if (form)
            (void)QTest::qWaitFor([form] { return !form->state()->lookupsLoading(); }, 5000);
        return form;
    }

    // Selects a tab and waits for its rows.
    static VlRows selectTab(_EntityFormDialog *form, int tab)
    {
        form->state()->_selectTab(tab);
        (void)QTest::qWaitFor([form, tab] { return form->state()->tabRows(tab).has_value(); }, 5000);
        // A tab that timed out and a tab without rows look the same to the caller: both give an
        // empty list.
        return form->state()->tabRows(tab).value_or(VlRows());
    }

    // Searches again on each poll, because the dialog may not exist yet at the first one. After a
    // timeout the result is null or a dialog that is not visible.
    static _VlEntityTabDialog *openDialog(_EntityFormDialog *form)
    {
        _VlEntityTabDialog *dialog = nullptr;
        (void)QTest::qWaitFor(
            [form, &dialog] {
                dialog = form->findChild<_VlEntityTabDialog *>();
                return dialog && dialog->isVisible();
            },
            5000);
        return dialog;
    }

    static QMessageBox *confirmBox(QWidget *parent)
    {
        QMessageBox *box = nullptr;
        (void)QTest::qWaitFor(
            [parent, &box] {
                box = parent->findChild<QMessageBox *>(u"entity-delete-confirm"_s);
                return box && box->isVisible();
            },
            5000);
        return box;
    }

    int count(const QString &action) const { return int(server->requestsFor(action).size()); }

    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale(u"pt_PT"_s));
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
        fakes = installFakeComponents();
        VlRecordFormFactories::setEntityForm([](const VlEntityFormArgs &args) {
            // The arguments arrive const, so a copy takes the link opener before the form is
            // built.
            VlEntityFormArgs withLinks = args;
            withLinks.openLink = [](QUrl link) { return openPrintUri(std::move(link)); };
            return new _EntityFormDialog(withLinks);
        });
    }
    void cleanupTestCase() { VlRecordFormFactories::clear(); }

    void init()
    {
        VlTimings::reset();
        AddressLocationSettings::reset();
        fakes.webViews->unavailable = false;
        fakes.urlOpener->opened.clear();
        fakes.urlOpener->answer = true;
        fakes.fileDialogs->filesToOpen.clear();
        server = new FakeBackoffice;
        QVERIFY2(server->start(), qPrintable(server->errorString()));
        server->trustCaForThisProcess();
        const auto valid = [](const QString &id) { return id == kSession; };
        FakeListData::install(*server, valid);
        // Filled before installCustomerRecords dereferences it, and made anew so that one test's
        // changes do not reach the next.
        book.emplace(QList<Row>{lisbonCustomer()});
        FakeListData::installCustomerRecords(*server, *book, valid);
        service = new VelmoraService;
        service->setUri(QUrl(server->serviceUrl()));
    }

    void cleanup()
    {
        // The body was given the service pointer, so it goes before the service; the book goes
        // after the server that was set up with it.
        body.reset();
        delete service;
        delete server;
        book.reset();
        VlTimings::reset();
    }
};

} // namespace EntityTabs
