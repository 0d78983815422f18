#pragma once

#include <QCoroTask>
#include <QImage>
#include <QUrl>

// Fetches a user picture over the network and decodes it at the given pixel
// width. A body larger than maxBytes is abandoned so a hostile address cannot
// exhaust memory, and the whole download is bounded in time as well as its
// silences; every failure answers a null image.
class VlUserPictureLoader
{
public:
    static constexpr qint64 defaultMaxBytes = 4 * 1024 * 1024;

    [[nodiscard]] static QCoro::Task<QImage> fetch(QUrl url, int pixelWidth, qint64 maxBytes = defaultMaxBytes);
};
