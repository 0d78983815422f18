#pragma once

#include <QLayout>
#include <QList>

// A layout that places its items itself for a given width, so its height follows the width
// (inside the workspace's scrolling body). Subclasses say where each item goes.
class VlPlacingLayout : public QLayout
{
public:
    explicit VlPlacingLayout(QWidget *parent = nullptr) : QLayout(parent) {}
    ~VlPlacingLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(QRect(0, 0, width, 0), false); }
    void setGeometry(const QRect &rect) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override { return {120, 0}; }

protected:
    // Places the items inside rect (only measures unless apply) and answers the height used.
    virtual int place(const QRect &rect, bool apply) const = 0;
    // The item's height at a width.
    static int itemHeight(QLayoutItem *item, int width);

    QList<QLayoutItem *> _items;
    QList<int> _widths; // nominal width of each item
};

// `_vlRow`: groups side by side with equal widths, 14 apart and aligned at their tops, when
// the row is at least 900 wide; one under the other at full width, 12 apart, below that. The
// row leaves 14 below it.
class VlGroupRowLayout : public VlPlacingLayout
{
public:
    static constexpr int sideBySideFrom = 900;
    explicit VlGroupRowLayout(QWidget *parent = nullptr);
    // Another threshold and gap between the items side by side (the address rows: 560, 12;
    // 12 below the row).
    VlGroupRowLayout(QWidget *parent, int from, int gap, int below);

protected:
    int place(const QRect &rect, bool apply) const override;

private:
    int _from = sideBySideFrom;
    int _gap = 14;
};

// `_vlPanel`: fields of nominal widths flowing left to right and wrapping. With s the width
// divided by 630 (at most 1), each field is drawn at its nominal width (at most 630) times s,
// 12 x s apart, lines 10 apart: a group narrower than 630 shrinks its fields in proportion
// instead of rewrapping them.
class VlFieldFlowLayout : public VlPlacingLayout
{
public:
    static constexpr int designWidth = 630;
    explicit VlFieldFlowLayout(QWidget *parent = nullptr);
    // A field of a nominal width.
    void addField(QWidget *field, int nominalWidth);

protected:
    int place(const QRect &rect, bool apply) const override;
};
