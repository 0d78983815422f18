#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// The address of a user picture, taken from a plain address or from the first
// image element of an HTML fragment. Only http(s) addresses with a host, no user
// information and no blanks are used at all; anything else answers nothing.
std::optional<QUrl> vlUserImageUrl(const QString &text);
