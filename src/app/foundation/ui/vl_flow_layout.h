#pragma once

#include <QLayout>
#include <QList>

// Places children at their size hints left to right, wrapping onto new lines (the wrap of
// the panels and forms).
class VlFlowLayout : public QLayout
{
public:
    explicit VlFlowLayout(QWidget *parent = nullptr, int spacing = 12);
    ~VlFlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int i) const override;
    QLayoutItem *takeAt(int i) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;

private:
    int place(const QRect &rect, bool apply) const;
    QList<QLayoutItem *> _items;
};
