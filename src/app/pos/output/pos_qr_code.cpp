#include "pos/output/pos_qr_code.h"

#include <QPainter>
#include <QPainterPath>
#include <memory>
#include <qrencode.h>

PosQrCode PosQrCode::encode(const QString &data)
{
    return encode(data, Level::L, 0);
}

PosQrCode PosQrCode::encode(const QString &data, Level level, int minimumVersion)
{
    PosQrCode code;
    const QByteArray bytes = data.toUtf8();
    // The library grows the version from the one asked for until the data fits (40 at most).
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> encoded(
        QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()), minimumVersion,
                          level == Level::M ? QR_ECLEVEL_M : QR_ECLEVEL_L),
        &QRcode_free);
    if (!encoded || encoded->width <= 0)
        return code;
    code._size = encoded->width;
    code._modules.resize(qsizetype(code._size) * code._size);
    for (qsizetype i = 0; i < code._modules.size(); ++i)
        code._modules[i] = char(encoded->data[i] & 1);
    return code;
}

void PosQrCode::paint(QPainter *painter, const QRectF &square) const
{
    if (_size == 0)
        return;
    const double module = square.width() / _size;
    // Runs of dark modules in one path: no seams between neighbours when rasterised.
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (int y = 0; y < _size; ++y) {
        int x = 0;
        while (x < _size) {
            if (!isDark(x, y)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < _size && isDark(x, y))
                ++x;
            path.addRect(
                QRectF(square.left() + start * module, square.top() + y * module, (x - start) * module, module));
        }
    }
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::black);
    painter->drawPath(path);
    painter->restore();
}
