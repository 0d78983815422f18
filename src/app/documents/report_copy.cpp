/*
 * Downloads a report's PDF and stores it under a new name in a folder. The save coroutine checks
 * the address, collects the reply in memory while watching its size, and writes to disk only once
 * the content has passed every check. The file name comes from the address's own query, reduced to
 * plain characters. Each failure ends in an exception carrying a text for the user.
 */
#include "documents/report_copy.h"

#include "documents/document_print.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/network/vl_network.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/service/vl_format_exception.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QUrlQuery>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The body is held in memory until it is complete, so this also bounds what one download can take
// up.
constexpr qint64 kMaxBytes = 64LL * 1024 * 1024;

VlNetworkClient &reportNetwork()
{
    // Reports are only fetched on the interface thread.
    static thread_local VlNetworkClient client;
    return client;
}

// Characters outside the set are dropped, not replaced: "2024/15" becomes "202415". No slash, dot
// or percent sign gets into the file name this way.
QString namePart(QString text)
{
    text.remove(QRegularExpression(u"[^A-Za-z0-9_-]"_s));
    return text.left(40);
}

// A path in the folder that no file holds yet: "FT_1000.pdf", then "FT_1000 (2).pdf"...
QString freePath(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    const QString stem = QFileInfo(name).completeBaseName();
    QString candidate = dir.filePath(name);
    for (int n = 2; QFileInfo::exists(candidate) && n < 1000; ++n)
        candidate = dir.filePath(u"%1 (%2).pdf"_s.arg(stem).arg(n));
    return candidate;
}

} // namespace

// An address with t=FT and d=1000 gives "FT_1000.pdf". Both parts must still hold something after
// filtering, otherwise the general name is used.
QString ReportCopy::fileName(const QUrl &uri)
{
    const QUrlQuery query(uri);
    const QString type = namePart(query.queryItemValue(u"t"_s, QUrl::FullyDecoded));
    const QString number = namePart(query.queryItemValue(u"d"_s, QUrl::FullyDecoded));
    if (type.isEmpty() || number.isEmpty())
        return u"Relatorio.pdf"_s;
    return type + u'_' + number + u".pdf"_s;
}

QString ReportCopy::folder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

QCoro::Task<QString> ReportCopy::save(QUrl uri, QString folder)
{
    if (!DocumentPrint::isReportAddress(uri))
        throw VlFormatException(DocumentPrint::invalidServer);
    VlHttpRequest request;
    request.url = uri;
    request.transferTimeout = VlTimings::current().serviceRequest;
    request.redirects = VlHttpRequest::Redirects::NoLessSafe;
    // The reply is released through deleteLater, since it may still be inside one of its own
    // signals when this coroutine leaves.
    std::unique_ptr<VlNetworkReply, void (*)(VlNetworkReply *)> reply(reportNetwork().send(request),
                                                                      [](VlNetworkReply *r) { r->deleteLater(); });
    auto *raw = reply.get();
    QByteArray body;
    bool tooLarge = false;
    const auto collect = [&] {
        body += raw->readAll();
        // The flag is set before the abort, so a further call caused by aborting does not abort
        // again and the failure is known to be one of size.
        if (body.size() > kMaxBytes && !tooLarge) {
            tooLarge = true;
            raw->abort();
        }
    };
    QObject::connect(raw, &VlNetworkReply::readyRead, raw, collect);
    // The transfer time-out only notices silence; this bounds the whole download.
    QTimer::singleShot(VlTimings::current().serviceRequest, raw, [raw] { raw->abort(); });
    auto ending = vlAwaitReply(raw);
    co_await std::move(ending);
    // Fetches bytes that arrived without a readyRead of their own. This last read can pass the
    // limit too, so the size is tested after it.
    if (!tooLarge)
        collect();
    // A server may answer 200 with an HTML error page; the leading "%PDF-" tells a real report
    // from that. A reply without a status counts as 0 and fails.
    if (tooLarge || raw->error() != VlNetError::NoError || raw->status().value_or(0) != 200 ||
        !body.startsWith("%PDF-"))
        throw VlFormatException(u"Não foi possível obter o PDF do servidor de impressão."_s);
    QDir().mkpath(folder);
    const QString path = freePath(folder, fileName(uri));
    // QSaveFile writes to a temporary file and puts it in place on commit, so a full disk or a
    // failed write leaves no partial PDF under the final name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size() || !file.commit())
        throw VlFormatException(vlSourceText(u"Não foi possível guardar o PDF em {p0}."_s, {{u"p0"_s, folder}}));
    co_return path;
}
