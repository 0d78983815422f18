#pragma once

#include "workspace/dashboard_model.h"

#include <QWidget>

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
