/*
 * Plain text conversions that work on copies and leave their input untouched. The only state kept
 * between calls is the last HTML header converted, one per thread.
 */
#include "pos/core/invoice/pos_invoice_text.h"

#include <QRegularExpression>

namespace PosInvoiceText {

QStringList htmlToLines(const QString &html)
{
    // The company header is the same on every document of a session, and each print reads it
    // more than once (fiscal check, ticket header): the last conversion is kept.
    struct Last
    {
        QString html;
        QStringList lines;
    };
    // Each thread has its own copy, so no lock is needed.
    thread_local Last last; // starts empty: an empty header has no lines
    if (html == last.html)
        return last.lines;

    using RE = QRegularExpression;
    static const RE lineBreak(QStringLiteral("<\\s*br\\s*/?\\s*>"), RE::CaseInsensitiveOption);
    static const RE paragraphEnd(QStringLiteral("</\\s*p\\s*>"), RE::CaseInsensitiveOption);
    static const RE paragraphStart(QStringLiteral("<\\s*p[^>]*>"), RE::CaseInsensitiveOption);
    static const RE anyTag(QStringLiteral("<[^>]+>"));
    static const RE lineEnds(QStringLiteral("[\\r\\n]+"));
    static const RE spaces(QStringLiteral("\\s+"));

    QString text = html;
    // Breaks and paragraph ends must become newlines before the general tag pattern runs, which
    // would turn them into spaces and join the lines.
    text.replace(lineBreak, QStringLiteral("\n"));
    text.replace(paragraphEnd, QStringLiteral("\n"));
    text.remove(paragraphStart);
    text.replace(anyTag, QStringLiteral(" "));
    // Entities are decoded only after the tags are gone, so an escaped "&lt;b&gt;" survives as the
    // text "<b>" instead of being stripped as a tag.
    text.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));

    QStringList lines;
    // Line ends already present in the HTML source split lines too, not just those made from tags.
    const QStringList pieces = text.split(lineEnds);
    for (QString piece : pieces) {
        piece.replace(spaces, QStringLiteral(" "));
        piece = piece.trimmed();
        if (!piece.isEmpty())
            lines.append(piece);
    }
    last = {html, lines};
    return lines;
}

QString digits(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        // Compares with the ASCII range, so digits of other scripts are dropped.
        if (c >= u'0' && c <= u'9')
            out.append(c);
    }
    return out;
}

QString normalizeKey(const QString &text)
{
    const QString lower = text.toLower();
    QString out;
    bool pendingSpace = false;
    for (const QChar c : lower) {
        const bool keep = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
        if (keep) {
            // The space is written only when a kept character follows, so runs at either end leave
            // nothing: " IVA-23% " becomes "iva 23". Accented letters count as separators as well:
            // "cartão" becomes "cart o".
            if (pendingSpace && !out.isEmpty())
                out.append(u' ');
            pendingSpace = false;
            out.append(c);
        } else {
            pendingSpace = true;
        }
    }
    return out;
}

QString firstNonEmpty(std::initializer_list<std::optional<QString>> values)
{
    for (const auto &value : values) {
        // A present but blank value is passed over just like an absent one.
        if (value && !value->trimmed().isEmpty())
            return value->trimmed();
    }
    return {};
}

QString clean(const QString &text)
{
    QString out = text;
    out.replace(u'_', u' ');
    return out.trimmed();
}

} // namespace PosInvoiceText
