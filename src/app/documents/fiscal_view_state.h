#pragma once

#include "foundation/service/velmora_row.h"
#include "foundation/service/velmora_session.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <exception>
#include <functional>
#include <optional>

class VelmoraService;

// State and flows of the fiscal (electronic-invoice) view: its filters, the entity list, the
// search with replies dropped once a reset overtook them, the selection of records and the
// actions on it. One busy flag covers every server action. The widget renders it.
class FiscalViewState : public QObject
{
    Q_OBJECT
public:
    using RecordAction = std::function<QCoro::Task<>(VelmoraRow)>;

    // openRecord shows one record's report; openSelection the reports of a prepared print.
    FiscalViewState(VelmoraService *service, VelmoraSession session, RecordAction openRecord,
                    RecordAction openSelection, QObject *parent = nullptr);

    QString startDate() const { return _startDate; }
    QString endDate() const { return _endDate; }
    QString entity() const { return _entity; }
    const VelmoraRows &entityRows() const { return _entityRows; }
    const VelmoraRows &rows() const { return _rows; }
    const QStringList &selected() const { return _selected; }
    bool busy() const { return _busy; }
    std::optional<QString> message() const { return _messageText; }
    int generation() const { return _generation; }
    // "Data inválida." under a date field after a search found it invalid; empty when valid.
    QString startError() const { return _startError; }
    QString endError() const { return _endError; }

    // Each change empties the results and the selection.
    void setEntity(const QString &code);
    void setStartDate(const QString &text);
    void setEndDate(const QString &text);
    // Adds the row's number to the selection or removes it (not while busy).
    void toggle(const VelmoraRow &row);
    bool isSelected(const VelmoraRow &row) const;

    // Reads Fiscal.Entity.Query once when the view opens.
    [[nodiscard]] QCoro::Task<> _prepare();
    // Fiscal.Query with Entidade, Inicio and Fim; never fails to the caller.
    [[nodiscard]] QCoro::Task<> search();
    // Opens the report of one record.
    [[nodiscard]] QCoro::Task<> _preview(VelmoraRow row);
    // Fiscal.Print.Prepare (then the selection's reports) or Fiscal.Email.Select (then a new search).
    [[nodiscard]] QCoro::Task<> _selectionAction(bool email);

    // New request generation, no rows, no selection, no message.
    void _clear();
    // Validates both dates, storing their errors; true when both are valid.
    bool validate();
    // The text shown for a failed action.
    QString _message(std::exception_ptr error) const;
    // A label of the view in the session's language.
    QString _t(const QString &text) const;
    // Whether a text is a date written exactly yyyy-MM-dd.
    static bool isDate(const QString &text);
    // Entidade, Inicio and Fim (the date texts trimmed).
    VelmoraFields _filters() const;

Q_SIGNALS:
    void changed();

private:
    // write: the action changes data or sends mail (VelmoraExecuteOptions::asWrite).
    [[nodiscard]] QCoro::Task<VelmoraRows> _call(QString action, VelmoraFields fields = {}, bool write = false);
    void setBusy(bool busy);

    QPointer<VelmoraService> _service;
    VelmoraSession _session;
    RecordAction _openRecord;
    RecordAction _openSelection;
    QString _startDate;
    QString _endDate;
    QString _entity = QStringLiteral("0");
    VelmoraRows _entityRows;
    VelmoraRows _rows;
    QStringList _selected;
    bool _busy = false;
    std::optional<QString> _messageText;
    int _generation = 0;
    QString _startError;
    QString _endError;
};
