#pragma once

#include "foundation/service/velmora_row.h"
#include "foundation/service/velmora_session.h"

#include <QCoroTask>
#include <QObject>
#include <functional>
#include <gmpxx.h>
#include <optional>

class VelmoraService;

// Reading helpers of the "Admin" replies.
namespace TabletAdmin {
// A flag field counts as set when its text, in lower case, is "1" or "true".
bool flag(const QString &text);
// Digits only (after trimming), read as an integer of any size.
std::optional<mpz_class> wholeNumber(const QString &text);
// An amount in ten-thousandths: trimmed, "," read as ".", at most four decimals, no sign.
std::optional<mpz_class> tenThousandths(const QString &text);
// At least one reply row has Confirmado set.
bool confirmed(const VelmoraRows &rows);
// Every requested field but Data is stored as asked: flags as "1"/"0", Valor_ fields in
// ten-thousandths, numbering fields as integers of any size, the rest as the same text.
bool documentSeriesValuesMatch(const VelmoraFields &requested, const VelmoraRow &stored);
} // namespace TabletAdmin

// The short edit form of a type or a series: the fields it shows with their start values,
// and the active switch.
struct TabletAdminShortForm
{
    bool isSeries = false;
    bool create = false;
    VelmoraFields fields; // name -> start value, in the form's order
    bool active = true;

    static TabletAdminShortForm of(const VelmoraRow &row, bool isSeries, bool create);
    // The operation that saves it: "Series.Create", "Series.Update" or "Type.Update".
    QString operation() const;
};

// State and server flows of the administration screen: document types and their series,
// or the signed-in user's own settings. Every request is the "Admin" action; a change counts
// only when the reply confirms it. The screen renders this state and forwards taps.
class TabletAdminController : public QObject
{
    Q_OBJECT
public:
    TabletAdminController(VelmoraService *service, VelmoraSession session, bool typesAndSeries,
                          QObject *parent = nullptr);

    bool typesAndSeries() const { return _typesAndSeries; }
    const VelmoraSession &session() const { return _session; }
    bool busy() const { return _busy; }
    const VelmoraRows &types() const { return _types; }
    const VelmoraRows &series() const { return _series; }
    const VelmoraRows &languages() const { return _languages; }
    const std::optional<VelmoraRow> &configuration() const { return _configuration; }
    const std::optional<QString> &chosenType() const { return _chosenType; }
    // The chosen type's row, when the list holds it.
    std::optional<VelmoraRow> chosenTypeRow() const;
    const std::optional<QString> &error() const { return _error; }

    // Translation into the session's interface language (else its access language).
    QString t(const QString &text) const;

    // One "Admin" request: Operation first, then the fields, empty ones included.
    // write: the operation changes data (VelmoraExecuteOptions::asWrite).
    [[nodiscard]] QCoro::Task<VelmoraRows> call(QString operation, VelmoraFields fields, bool write = false);
    // Reads the data of the mode; refused while busy.
    QCoro::Task<> load();
    // Sends a change and re-reads after its confirmation; false when refused, failed or
    // unconfirmed (the error is then set). settle, when given, tells whether the server holds the
    // change after a reply that tells nothing (none, or none that can be read).
    [[nodiscard]] QCoro::Task<bool> write(QString operation, VelmoraFields fields,
                                          std::function<QCoro::Task<bool>()> settle = {});
    // Chooses a type and re-reads the types and its series.
    QCoro::Task<> chooseType(QString code);
    // Saves the short form's answer: its field values and Activo, then Tipo_Documento and Data.
    [[nodiscard]] QCoro::Task<bool> saveShortForm(VelmoraRow row, TabletAdminShortForm form, VelmoraFields answer);
    // Communicates a series to the tax authority (after the user confirmed it).
    [[nodiscard]] QCoro::Task<bool> sendSeries(VelmoraRow series);
    // The series dialog's save: writes the values, reads the series back and fails unless
    // exactly one series holds every value as asked. Outside the busy flag. A write without a
    // readable reply is settled by the read-back; when that fails too, the next save of the same
    // values reads before it sends.
    [[nodiscard]] QCoro::Task<> saveSeries(VelmoraFields values, bool create);
    // Writes the user settings form's values with the configuration row's Stamp.
    QCoro::Task<bool> saveConfiguration(VelmoraFields values);

    // A series is edited in the short form when its row or the chosen type's row has
    // Series_Fields "0".
    bool usesShortForm(const VelmoraRow &series) const;
    // "Comunicar AT" applies only to a fiscal, active series.
    static bool canSend(const VelmoraRow &series);

    // The screen has closed: results still on their way change nothing.
    void detach() { _detached = true; }

Q_SIGNALS:
    void changed();
    // A confirmed change, with its translated message.
    void passed(const QString &message);

private:
    [[nodiscard]] QCoro::Task<> loadTypes();
    // Whether the type's series, read again, hold exactly one series with every value asked.
    [[nodiscard]] QCoro::Task<bool> seriesHeld(QString type, VelmoraFields values);
    [[nodiscard]] QCoro::Task<> loadConfiguration();
    bool shown() const { return !_detached; }

    VelmoraService *_service;
    VelmoraSession _session;
    bool _typesAndSeries;
    bool _busy = false;
    bool _detached = false;
    VelmoraRows _types;
    VelmoraRows _series;
    VelmoraRows _languages;
    std::optional<VelmoraRow> _configuration;
    std::optional<QString> _chosenType;
    std::optional<QString> _error;
    std::optional<VelmoraFields> _unsettledSeries; // a series save whose outcome stayed unknown
};
