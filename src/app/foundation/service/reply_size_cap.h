#pragma once

#include "foundation/network/vl_network.h"

#include <memory>

// Aborts a reply as soon as it announces or brings more than the cap, so that no server can make
// the client read an unbounded body into memory. The answer says whether the cap was hit.
// The service client, the point of sale's transport and the VAT check share one cap.
inline constexpr qint64 VlMaxReplyBytes = 64LL * 1024 * 1024;

inline std::shared_ptr<bool> vlCapReplySize(VlNetworkReply *reply, qint64 cap = VlMaxReplyBytes)
{
    auto tooLarge = std::make_shared<bool>(false);
    const auto check = [reply, cap, tooLarge](qint64 size) {
        if (size > cap && !*tooLarge) {
            *tooLarge = true;
            reply->abort();
        }
    };
    QObject::connect(reply, &VlNetworkReply::metaDataChanged, reply, [reply, check] {
        if (const std::optional<qint64> length = reply->contentLength())
            check(*length);
    });
    QObject::connect(reply, &VlNetworkReply::downloadProgress, reply,
                     [check](qint64 received, qint64) { check(received); });
    return tooLarge;
}
