#pragma once

#include <QByteArray>
#include <QRectF>
#include <QString>

class QPainter;

// The modules of a QR code (error correction level L, the smallest version that holds the
// data), painted as black squares on whatever is below: the paper and the PDF draw it this way.
class PosQrCode
{
public:
    enum class Level { L, M };

    // An empty code (size 0) when the data cannot be encoded.
    static PosQrCode encode(const QString &data);
    // The first version from minimumVersion on (up to 40) that holds the UTF-8 data at a level;
    // an empty code when none does.
    static PosQrCode encode(const QString &data, Level level, int minimumVersion);

    int size() const { return _size; }
    int version() const { return _size ? (_size - 17) / 4 : 0; }
    bool isDark(int x, int y) const { return _modules.at(y * _size + x) != 0; }
    // The code filling the square, without a quiet zone.
    void paint(QPainter *painter, const QRectF &square) const;

private:
    int _size = 0;
    QByteArray _modules; // row by row, 1 for a dark module
};
