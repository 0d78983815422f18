/*
 * Brings a new workspace to its first usable state in a fixed order: language, first table,
 * company settings, article layout, close records left behind, and last the ticket. Each step
 * works on the controller through a QPointer and stops quietly if it has gone during a wait.
 * Missing company settings end the start with an exception, so nothing after them is loaded.
 */
#include "classic_workspace_startup.h"

#include "classic_close_flow.h"
#include "classic_workspace_controller.h"
#include "foundation/localisation/pos_locale_catalog.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/settings/config_service.h"
#include "pos/core/classic_pos_repository.h"
#include "pos/core/pos_errors.h"
#include "pos/core/pos_service.h"

using namespace Qt::StringLiterals;

// The first name holding a positive whole number decides; "0" or text passes on to the next one.
// The result is between 1 and 999, or 10 when no name fits.
int ClassicWorkspaceStartup::_readNumeroMesas(const PosRow &row)
{
    for (const QString &key : {u"Numero_Mesas"_s, u"Número_Mesas"_s, u"Mesas"_s, u"POS_Mesas"_s,
                               u"POS.Numero_Mesas"_s, u"POS.Mesas"_s}) {
        bool ok = false;
        // Read as 64 bits and capped before the cast, so 5000000000 gives 999 and not a wrapped
        // int.
        const qlonglong value = row.value(key).trimmed().toLongLong(&ok);
        if (ok && value > 0)
            return int(qMin<qlonglong>(value, 999));
    }
    return 10;
}

std::optional<QDateTime> ClassicWorkspaceStartup::_readAccessDate(const PosRow &row)
{
    QString text = row.value(u"Data_Acesso"_s).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Only the first blank, the one between day and time, becomes the T of the ISO form.
    const qsizetype blank = text.indexOf(u' ');
    if (blank >= 0)
        text[blank] = u'T';
    return ClassicWorkspaceController::_isoDateTime(text);
}

// Returns the code put into use, or nothing when no language is configured, in which case the
// current one stays.
QCoro::Task<std::optional<QString>> ClassicWorkspaceStartup::_syncConfiguredLocale()
{
    ConfigService service;
    auto loading = service.load();
    const std::optional<AppConfig> config = co_await std::move(loading);
    if (!config || config->speechLocale.trimmed().isEmpty())
        co_return std::nullopt;
    const QString code = PosLocaleCatalog::normalizeConfiguredCode(config->speechLocale.trimmed());
    PosLocaleController::useConfiguredCode(code);
    co_return code;
}

QCoro::Task<> ClassicWorkspaceStartup::_start(QPointer<ClassicWorkspaceController> controller)
{
    if (!controller)
        co_return;
    auto syncing = _syncConfiguredLocale();
    const std::optional<QString> code = co_await std::move(syncing);
    if (!controller)
        co_return;
    if (code)
        controller->setLocaleCode(code);
    // Taken after the language is set, so the errors below use it.
    const PosText text = controller->_text();

    // The first table: a single-table terminal always works on "0", a table terminal starts
    // there, a command-card terminal waits for a card to be typed.
    if (controller->mesaZero() || (!controller->commandCard() && controller->mesa().trimmed().isEmpty()))
        controller->setMesa(u"0"_s);

    const GlobalData data = controller->data();
    auto reading = PosService::vavAzeConfig(data);
    const std::optional<QString> reply = co_await std::move(reading);
    if (!controller)
        co_return;
    if (!reply || reply->trimmed().isEmpty())
        throw PosStateException(VlShownText(text.ui(u"companyDocumentTypeReadFailed"_s)));
    const QList<PosRow> rows = ClassicPosRepository::rows(*reply);
    // A reply without rows gives an empty row, which leads to 10 tables, no access date and the
    // exception for the missing document type.
    const PosRow row = rows.isEmpty() ? PosRow{} : rows.first();
    controller->setCompanyDocumentType(row.value(u"Tipo_Documento"_s));
    controller->setTableCount(_readNumeroMesas(row));
    controller->setAccessDate(_readAccessDate(row));
    if (controller->companyDocumentType().isEmpty())
        throw PosStateException(VlShownText(text.ui(u"companyDocumentTypeNotConfigured"_s)));

    // This reference comes from the controller, so after the wait it may be used only once the
    // controller has been tested.
    ClassicPosRepository &repository = controller->repository();
    auto loadingLayout = repository.loadLayout();
    co_await std::move(loadingLayout);
    if (!controller)
        co_return;
    const QList<ClassicCategory> categories = repository.categories();
    controller->setCategories(categories);
    // Opens the first category; an empty code is passed when the layout has none.
    controller->_category(categories.isEmpty() ? QString() : categories.first().code);
    // Every close record left (a crash, a killed program, a keychain that kept one) is settled now:
    // the cashier sees its document, its question, or that its ticket was let go.
    auto settling = ClassicCloseFlow::_settleLeft(controller);
    co_await std::move(settling);
    if (!controller)
        co_return;
    // The ticket is read after the old closes are settled, so it shows the table as they left it.
    // A command-card terminal without a card has nothing to read yet.
    if (!controller->_activeMesa().isEmpty()) {
        auto readingTicket = controller->_ticket();
        co_await std::move(readingTicket);
    }
}
