/*
 * Downloads a picture over http or https within limits of time and size, and decodes it at the
 * requested width. The failures it detects end in a null image. The size limit is applied to the
 * announced length and again to the bytes collected. Either check sets a shared flag and aborts
 * the reply, and the flag and the reply's error are examined before decoding.
 */
#include "foundation/colours/vl_user_picture_loader.h"

#include "foundation/network/vl_network.h"
#include "foundation/runtime/vl_timings.h"

#include <QBuffer>
#include <QDebug>
#include <QImageReader>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace {

VlNetworkClient &pictureNetwork()
{
    // One client per thread; pictures are only fetched on the interface thread.
    static thread_local VlNetworkClient client;
    return client;
}

QImage decode(QByteArray bytes, int pixelWidth)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize natural = reader.size();
    if (pixelWidth > 0 && natural.isValid() && natural.width() > 0) {
        // Keeps the proportions: 1200 x 800 at width 60 gives height 40. The 64-bit product cannot
        // overflow, and a very flat picture still gets one row. When the size cannot be read
        // beforehand, the picture is decoded unscaled.
        const int height = qMax(1, int(qint64(natural.height()) * pixelWidth / natural.width()));
        reader.setScaledSize(QSize(pixelWidth, height));
    }
    return reader.read();
}

} // namespace

QCoro::Task<QImage> VlUserPictureLoader::fetch(QUrl url, int pixelWidth, qint64 maxBytes)
{
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        co_return QImage();

    VlHttpRequest request;
    request.url = url;
    request.transferTimeout = VlTimings::current().productPicture;
    request.redirects = VlHttpRequest::Redirects::NoLessSafe;
    VlNetworkReply *sent = nullptr;
    try {
        sent = pictureNetwork().send(request);
    } catch (const VlNetworkUnavailable &e) {
        // A picture is an ornament: without the network library the initials stay.
        qWarning().noquote() << e.message();
        co_return QImage();
    }
    // Every exit from here on releases the reply through deleteLater(), because the coroutine may
    // be resumed from one of its signals.
    std::unique_ptr<VlNetworkReply, void (*)(VlNetworkReply *)> reply(sent,
                                                                      [](VlNetworkReply *r) { r->deleteLater(); });
    QByteArray body;
    bool tooLarge = false;
    auto *raw = reply.get();
    auto collect = [&] {
        body += raw->readAll();
        if (body.size() > maxBytes && !tooLarge) {
            // Set before abort(), so that a handler running during the abort does not abort a
            // second time.
            tooLarge = true;
            raw->abort();
        }
    };
    QObject::connect(raw, &VlNetworkReply::metaDataChanged, raw, [raw, maxBytes, &tooLarge] {
        // A missing length counts as 0 and passes; collect() then applies the limit as the data
        // arrives.
        const qint64 announced = raw->contentLength().value_or(0);
        if (announced > maxBytes && !tooLarge) {
            tooLarge = true;
            raw->abort();
        }
    });
    QObject::connect(raw, &VlNetworkReply::readyRead, raw, collect);
    // The transfer time-out only notices silence; a server trickling bytes is stopped by this
    // bound on the whole download.
    QTimer::singleShot(VlTimings::current().productPicture, raw, [raw] { raw->abort(); });

    auto ending = vlAwaitReply(raw);
    co_await std::move(ending);
    if (tooLarge || raw->error() != VlNetError::NoError)
        co_return QImage();
    // Fetches what arrived after the last readyRead. These bytes can also exceed the limit, hence
    // the second check.
    collect();
    if (tooLarge)
        co_return QImage();
    co_return decode(std::move(body), pixelWidth);
}
