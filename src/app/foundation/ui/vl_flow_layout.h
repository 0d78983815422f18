#pragma once

#include <QLayout>
#include <QList>

// Places children at their size hints left to right, onto a new line when the next one no
// longer fits (hidden children take no place); gaps of spacing() (12 unless set).
class VlFlowLayout : public QLayout
{
public:
    explicit VlFlowLayout(QWidget *parent = nullptr);
    ~VlFlowLayout() override;

    void addItem(QLayoutItem *item) override { _items.append(item); }
    int count() const override { return int(_items.size()); }
    QLayoutItem *itemAt(int index) const override { return _items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(QRect(0, 0, width, 0), false); }
    void setGeometry(const QRect &rect) override;
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override;

private:
    int place(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> _items;
};
