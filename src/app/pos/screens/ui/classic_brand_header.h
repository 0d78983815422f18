#pragma once

#include <QPainterPath>
#include <QWidget>

// The brand marks the classic screens can show.
enum class ClassicBrand { nuvexa };

// Clip path of the mark's grey details, for a mark of the given size (design space 198 wide,
// 183 high, centred vertically).
QPainterPath nuvexaDetailsPath(const QSizeF &size);

// The 48 x 48 brand mark: the logo in white with its details in grey.
class ClassicNuvexaMark : public QWidget
{
    Q_OBJECT
public:
    explicit ClassicNuvexaMark(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The 270 x 70 brand strip at the top left of the sales, payment and delivery screens: the
// part of the page background it covers, with the mark at its left.
class ClassicBrandHeader : public QWidget
{
    Q_OBJECT
public:
    explicit ClassicBrandHeader(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    ClassicNuvexaMark *_mark;
};
