#pragma once

#include "platform/url_opener.h"

// Opens links with the desktop's default handler (browser, mail program, maps).
class DesktopUrlOpener : public UrlOpener
{
    Q_OBJECT
public:
    using UrlOpener::UrlOpener;
    QCoro::Task<bool> open(QUrl url) override;
};
