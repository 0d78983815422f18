#include "foundation/colours/vl_user_picture_loader.h"

#include "foundation/runtime/vl_timings.h"

#include <QBuffer>
#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace {

QNetworkAccessManager &pictureNetwork()
{
    // One manager per thread; pictures are only fetched on the interface thread.
    static thread_local QNetworkAccessManager manager;
    return manager;
}

QImage decode(QByteArray bytes, int pixelWidth)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize natural = reader.size();
    if (pixelWidth > 0 && natural.isValid() && natural.width() > 0) {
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

    QNetworkRequest request(url);
    request.setTransferTimeout(int(VlTimings::current().productPicture.count()));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(pictureNetwork().get(request),
                                                                    [](QNetworkReply *r) { r->deleteLater(); });
    QByteArray body;
    bool tooLarge = false;
    auto *raw = reply.get();
    auto collect = [&] {
        body += raw->readAll();
        if (body.size() > maxBytes && !tooLarge) {
            tooLarge = true;
            raw->abort();
        }
    };
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, maxBytes, &tooLarge] {
        const qint64 announced = raw->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (announced > maxBytes && !tooLarge) {
            tooLarge = true;
            raw->abort();
        }
    });
    QObject::connect(raw, &QIODevice::readyRead, raw, collect);
    // The transfer time-out only notices silence; a server trickling bytes is stopped by this
    // bound on the whole download.
    QTimer::singleShot(VlTimings::current().productPicture, raw, [raw] { raw->abort(); });

    if (!raw->isFinished())
        co_await qCoro(raw, &QNetworkReply::finished);
    if (tooLarge || raw->error() != QNetworkReply::NoError)
        co_return QImage();
    collect();
    if (tooLarge)
        co_return QImage();
    co_return decode(std::move(body), pixelWidth);
}
