#pragma once

#include "pos/output/pos_document_sections.h"

#include <QFont>
#include <QList>
#include <QString>
#include <array>

class QPaintDevice;
class QPainter;

// How one output draws the document sections: its fonts, insets and the few shapes in
// which the paper and the PDF differ.
struct PosDocumentLook
{
    static constexpr int styleCount = int(PosDocumentStyle::total) + 1;

    std::array<QFont, styleCount> fonts;
    // Height of one line in device units; 0 keeps the font's own.
    std::array<double, styleCount> lineHeights{};
    QFont itemTotalFont; // the line total of an item row
    double side = 0;     // left and right inset
    double top = 0;
    double bottom = 0;
    QString currency; // written after every amount ("" or " €")
    double qrSide = 0;
    double rule = 0.8;
    double thinLine = 0.45;
    double thinLinePadding = 0; // space above and below a thin line
    // A rule in two pieces over the total (free width, gap, piece at the right); 0: one rule.
    double totalRuleGap = 0;
    double totalRulePiece = 0;
    bool shrinkTotalLabel = true; // else the label wraps
    bool paymentHalves = false;   // payment rows as two equal halves
    bool itemRowTop = false;      // item row cells top-aligned, else centred
    double cellGap = 4;           // between a label and its value
    double totalGap = 6;          // between the total's label and value

    QFont font(PosDocumentStyle style) const { return fonts.at(size_t(style)); }
};

// Lays the blocks out top to bottom across a page of a given width: one pass measures, the same
// pass with a painter draws, so the measured height is what is drawn. The outside text of each
// block is fitted first to the lines it may take at that width, in the font it is drawn in.
class PosDocumentPainter
{
public:
    PosDocumentPainter(const QList<PosDocumentBlock> &blocks, const PosDocumentLook &look, const QPaintDevice *device,
                       double pageWidth);

    // The blocks as drawn, their outside text fitted.
    const QList<PosDocumentBlock> &blocks() const { return _blocks; }
    // Height of the whole document, insets included.
    double height() const;
    // Height of each block, in order.
    QList<double> blockHeights() const;
    // Draws the document with its top-left corner at the painter's origin.
    void paint(QPainter *painter) const;

private:
    void fit();
    double run(QPainter *painter) const;
    double block(QPainter *painter, double y, const PosDocumentBlock &b) const;
    double textHeight(const QFont &font, PosDocumentStyle style, double width, const QString &text) const;
    double textBox(QPainter *painter, const QFont &font, PosDocumentStyle style, const QRectF &box, int flags,
                   const QString &text) const;
    double columns(QPainter *painter, double y, const PosDocumentBlock &b, const QList<Qt::Alignment> &align) const;
    // A label and its value share a line only when both fit whole; else the value goes under
    // the label (a label is never cut to make room for its value).
    double labelValue(QPainter *painter, double y, const PosDocumentBlock &b) const;
    double halves(QPainter *painter, double y, const PosDocumentBlock &b) const;
    double naturalWidth(const QFont &font, const QString &text) const;
    double stacked(QPainter *painter, double y, PosDocumentStyle style, const QString &label,
                   const QString &value) const;
    double totalRow(QPainter *painter, double y, const PosDocumentBlock &b) const;
    QString cell(const PosDocumentBlock &b, int i) const;

    QList<PosDocumentBlock> _blocks;
    const PosDocumentLook &_look;
    const QPaintDevice *_device;
    double _left = 0;
    double _width = 0;
};
