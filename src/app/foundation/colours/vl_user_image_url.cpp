/*
 * Turns a text into a web address, or into nothing. Text starting with "<" is searched for the
 * first img tag and its src value; other text is taken as the address itself. Both then pass the
 * same checks.
 */
#include "foundation/colours/vl_user_image_url.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

QString firstImageSource(const QString &html)
{
    static const QRegularExpression imgTag(u"<img\\b[^>]*>"_s, QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression src(u"\\bsrc\\s*=\\s*(?:\"([^\"]+)\"|'([^']+)')"_s,
                                        QRegularExpression::CaseInsensitiveOption);
    const auto tag = imgTag.match(html);
    if (!tag.hasMatch())
        return {};
    // Only the tag found is searched, so a src elsewhere in the fragment is not picked up. Each
    // quote style has its own capture group, and an unquoted value answers nothing.
    const auto attr = src.match(tag.captured(0));
    if (!attr.hasMatch())
        return {};
    return attr.hasCaptured(1) ? attr.captured(1) : attr.captured(2);
}

} // namespace

std::optional<QUrl> vlUserImageUrl(const QString &text)
{
    static const QRegularExpression relativeImgPrefix(u"^\\.\\./img/(?=https?://)"_s,
                                                      QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression blank(u"\\s"_s);

    QString candidate = text.trimmed();
    if (candidate.startsWith(u'<')) {
        candidate = firstImageSource(candidate);
        // The prefix goes only when an http(s) address follows it. Other relative paths are kept
        // and fail the scheme check below.
        candidate.remove(relativeImgPrefix);
        candidate.replace(u"&amp;"_s, u"&"_s);
    }
    if (candidate.isEmpty() || candidate.contains(blank))
        return std::nullopt;

    const QUrl url(candidate, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if ((scheme != u"http"_s && scheme != u"https"_s) || url.host().isEmpty() || !url.userInfo().isEmpty())
        return std::nullopt;
    return url.adjusted(QUrl::NormalizePathSegments);
}
