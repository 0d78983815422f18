#pragma once

#include "foundation/localisation/pos_text.h"
#include "pos/core/global_data.h"
#include "pos/core/pos_field_map.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

// One of the four sales summaries the server computes.
struct PosReportDefinition
{
    QString id;
    QString title;
};

// One row of a report: column name to text, in the reply's column order.
struct PosReportRow
{
    PosFieldMap values;
};

enum class _ReportValueKind { normal, documentType, paymentType };

// One column of the on-screen report table.
struct _ReportColumn
{
    QString title;
    QStringList keys;
    _ReportValueKind kind = _ReportValueKind::normal;
    double weight = 1;
};

// The report page without a widget: the report chosen, its rows, the load and print state,
// and the readers and layouts of the rows on screen and on the receipt printer.
class PosReportModel : public QObject
{
    Q_OBJECT
public:
    explicit PosReportModel(GlobalData data, QObject *parent = nullptr);

    const GlobalData &data() const { return _data; }
    const QString &reportId() const { return _reportId; }
    bool loading() const { return _loading; }
    bool printing() const { return _printing; }
    const std::optional<QString> &error() const { return _error; }
    const QList<PosReportRow> &rows() const { return _rows; }
    PosReportDefinition currentDefinition() const;

    // Loads a report; refused while one loads (the chips and retry go through here).
    void _select(const QString &id);
    QCoro::Task<> _loadReport(QString id);
    QCoro::Task<> _printCurrentReport();
    QStringList _buildPrintLines(int width) const;

    static QList<PosReportDefinition> _localizedReports(const PosText &texts);
    static QList<_ReportColumn> _columnsFor(const QString &id, const PosText &texts);
    // Throws PosFormatException when the reply is not well-formed XML.
    static QList<PosReportRow> _parseRows(const QString &reply);
    static QString _reportValue(const PosReportRow &row, const QStringList &keys);
    static QString _rawValueFor(const PosReportRow &row, const QStringList &keys);
    static QString _cellText(const PosReportRow &row, const _ReportColumn &column, const PosText &texts);
    static QString _clean(const QString &text);
    static QString _normalizeReportToken(const QString &text);
    static QString _localizedPaymentText(const QString &text, const PosText &texts);
    static QString _localizedDocumentText(const QString &text, const PosText &texts);
    // The company code with a leading "PT" removed, as the tax line shows it.
    static QString _nifEmpresa(const QString &company);
    // "yyyy-MM-dd HH:mm:ss".
    static QString _stamp(const QDateTime &when);

    static QStringList _buildPrintLines(const PosReportDefinition &report, const QList<PosReportRow> &rows,
                                        const GlobalData &data, const PosText &texts, int width, const QDateTime &when);
    static QStringList _buildTablePrintLines(const QString &id, const QList<PosReportRow> &rows, const PosText &texts,
                                             int width);
    static QString _fit(const QString &text, int width);
    static QString _fitLeft(const QString &text, int width);
    static QString _centerPrint(const QString &text, int width);
    static int _proportionalWidth(int lineWidth, int baseWidth);
    static int _remainingWidth(int lineWidth, const QList<int> &widths, int gaps);

Q_SIGNALS:
    void changed();
    void message(const QString &text);

private:
    GlobalData _data;
    QString _reportId = QStringLiteral("1");
    bool _loading = true;
    bool _printing = false;
    std::optional<QString> _error;
    QList<PosReportRow> _rows;
};
