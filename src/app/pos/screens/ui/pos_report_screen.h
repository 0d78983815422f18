#pragma once

#include "pos/core/global_data.h"
#include "pos/screens/pos_report_model.h"
#include "pos_page_parts.h"

#include <QFrame>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;
class VlBusyRing;

// The report chips: one per report, the current one marked; a tap loads its report.
class _ReportSelector : public QWidget
{
public:
    _ReportSelector(const QList<PosReportDefinition> &reports, std::function<void(QString)> onSelect,
                    QWidget *parent = nullptr);
    QList<QPushButton *> chips() const { return _chips; }
    // Marks the current chip; the chips take no tap while a report loads.
    void showSelection(const QString &selectedId, bool enabled);

private:
    QList<QPushButton *> _chips;
    QStringList _ids;
};

// The report as a paper sheet: the header, the table by the columns' weights, or no results.
class _ReportSheet : public QFrame
{
public:
    _ReportSheet(const PosReportDefinition &report, const QList<PosReportRow> &rows, const QString &companyCode,
                 const QString &companyDescription, QWidget *parent = nullptr);
    // The cells of the table, row by row after the titles (tests).
    QList<QStringList> tableTexts() const { return _texts; }

private:
    QList<QStringList> _texts;
};

// The sales reports over the sales screen: four summaries computed by the server, shown as a
// sheet and printed on the receipt printer. Answers nothing when left.
class PosReportScreen : public PosMessagePage
{
    Q_OBJECT
public:
    explicit PosReportScreen(GlobalData sessionData, QWidget *parent = nullptr);
    ~PosReportScreen() override;

    PosReportModel *model() const { return _model; }
    _ReportSelector *selector() const { return _selector; }
    _ReportSheet *sheet() const { return _sheet; }
    QToolButton *printButton() const { return _print; }

private:
    void render();

    PosReportModel *_model;
    QToolButton *_print;
    VlBusyRing *_printRing;
    QToolButton *_refresh;
    _ReportSelector *_selector;
    QStackedLayout *_body;
    QWidget *_spinner;
    QWidget *_errorView;
    QLabel *_errorText;
    QWidget *_sheetView;
    QVBoxLayout *_sheetHost;
    _ReportSheet *_sheet = nullptr;
};
