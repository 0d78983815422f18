#pragma once

#include "documents/fiscal_view_state.h"
#include "entities/ui/vl_value_list.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class VlTableFit;
class QToolButton;

// The workspace's electronic-invoice module: records of one entity (or all) between two dates,
// opened one at a time, or selected to print together or to mark for e-mail on the server.
class FiscalView : public QWidget
{
    Q_OBJECT
public:
    FiscalView(VelmoraService *service, VelmoraSession session, FiscalViewState::RecordAction openRecord,
               FiscalViewState::RecordAction openSelection, QWidget *parent = nullptr);

    FiscalViewState *state() const { return _state; }

    static constexpr int gridHeight = 390;

private:
    void scheduleRender();
    void render();
    void renderGrid();
    void pickDate(bool start);

    FiscalViewState *_state;
    bool _renderQueued = false;
    VlValueList *_entity = nullptr;
    QLineEdit *_start = nullptr;
    QLineEdit *_end = nullptr;
    QToolButton *_startPick = nullptr;
    QToolButton *_endPick = nullptr;
    QLabel *_startError = nullptr;
    QLabel *_endError = nullptr;
    QPushButton *_search = nullptr;
    QPushButton *_print = nullptr;
    QPushButton *_email = nullptr;
    QProgressBar *_progress = nullptr;
    QLabel *_message = nullptr;
    QTableWidget *_grid = nullptr;
    VlTableFit *_fit = nullptr;
    VelmoraRows _shownRows;
    int _shownEntityRows = -1;
    QList<VlValueListItem> _entityItems;
};
