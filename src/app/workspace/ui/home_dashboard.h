#pragma once

#include "foundation/formats/vl_text_fit.h"
#include "workspace/dashboard_model.h"

#include <QRectF>
#include <QWidget>

// Where an indicator tile of the given size draws its value, title and period label, each fitted
// whole in its box (VlTextFit), in the tile's font.
struct DashboardTileLayout
{
    QRectF valueBox;
    QRectF titleBox;
    QRectF periodBox; // empty without a period label
    VlTextFit::Fit value;
    VlTextFit::Fit title;
    VlTextFit::Fit period;
};
DashboardTileLayout dashboardTileLayout(const DashboardTile &tile, const QSizeF &size, const QFont &font);

// The Home dashboard: a grid of indicator tiles and three monthly bar charts,
// painted from the rows of a Home.Read reply. Tiles and bars are small child
// widgets so each bar carries its key as objectName.
class HomeDashboard : public QWidget
{
    Q_OBJECT
public:
    explicit HomeDashboard(QWidget *parent = nullptr);

    void setRows(const VelmoraRows &rows);

    int columns() const { return DashboardModel::columnsForWidth(width()); }
    bool chartsSideBySide() const { return DashboardModel::chartsSideBySide(width()); }
    int tileCount() const { return int(_tiles.size()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void arrange();

    QList<QWidget *> _tiles;
    QList<QWidget *> _charts;
};
