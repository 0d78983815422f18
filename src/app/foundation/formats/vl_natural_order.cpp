/*
 * Sorts texts in natural order, so that "item 2" comes before "item 10" and case or common accents
 * make no difference. Each text is folded, then cut into alternating runs of digits and other
 * characters, and two texts are compared run by run. The sort works on keys built beforehand and
 * returns positions into the list, leaving the keys where they are.
 */
#include "foundation/formats/vl_natural_order.h"

#include <algorithm>
#include <numeric>

namespace VlNaturalOrder {

QString fold(const QString &text)
{
    const QString lower = text.trimmed().toLower();
    QString out;
    out.reserve(lower.size());
    bool inSpace = false;
    for (QChar c : lower) {
        const char16_t u = c.unicode();
        // Dropping combining marks makes a letter followed by a separate accent fold like the
        // single accented characters handled below.
        if (u >= 0x0300 && u <= 0x036F)
            continue;
        if (c.isSpace()) {
            if (!inSpace)
                out += u' ';
            inSpace = true;
            continue;
        }
        inSpace = false;
        switch (u) {
        case u'á':
        case u'à':
        case u'â':
        case u'ã':
        case u'ä':
        case u'å':
            out += u'a';
            break;
        case u'é':
        case u'è':
        case u'ê':
        case u'ë':
            out += u'e';
            break;
        case u'í':
        case u'ì':
        case u'î':
        case u'ï':
            out += u'i';
            break;
        case u'ó':
        case u'ò':
        case u'ô':
        case u'õ':
        case u'ö':
            out += u'o';
            break;
        case u'ú':
        case u'ù':
        case u'û':
        case u'ü':
            out += u'u';
            break;
        case u'ç':
            out += u'c';
            break;
        case u'ñ':
            out += u'n';
            break;
        default:
            out += c;
        }
    }
    return out;
}

Key key(const QString &text)
{
    const QString folded = fold(text);
    const auto isDigit = [&folded](qsizetype i) { return folded.at(i) >= u'0' && folded.at(i) <= u'9'; };
    Key result;
    qsizetype i = 0;
    while (i < folded.size()) {
        const bool digit = isDigit(i);
        qsizetype j = i + 1;
        while (j < folded.size() && isDigit(j) == digit)
            ++j;
        QString run = folded.mid(i, j - i);
        if (digit) {
            qsizetype zeros = 0;
            // The last digit always stays, so "007" becomes "7" and "000" becomes "0", never an
            // empty run.
            while (zeros < run.size() - 1 && run.at(zeros) == u'0')
                ++zeros;
            run.remove(0, zeros);
        }
        result.parts.append({run, digit});
        i = j;
    }
    return result;
}

int compare(const Key &a, const Key &b)
{
    const qsizetype shared = std::min(a.parts.size(), b.parts.size());
    for (qsizetype i = 0; i < shared; ++i) {
        const auto &pa = a.parts.at(i);
        const auto &pb = b.parts.at(i);
        // Without leading zeros the longer digit run is the larger number, so 9 precedes 10 with
        // no conversion that could overflow. Runs of equal length, or of different kinds, compare
        // as text.
        if (pa.digits && pb.digits && pa.text.size() != pb.text.size())
            return pa.text.size() < pb.text.size() ? -1 : 1;
        const int c = QStringView(pa.text).compare(QStringView(pb.text), Qt::CaseSensitive);
        if (c != 0)
            return c < 0 ? -1 : 1;
    }
    if (a.parts.size() == b.parts.size())
        return 0;
    // When all shared runs match, the shorter key comes first: "a" before "a1".
    return a.parts.size() < b.parts.size() ? -1 : 1;
}

QList<int> order(const QList<Key> &keys, bool ascending)
{
    QList<int> positions(keys.size());
    std::iota(positions.begin(), positions.end(), 0);
    // Equal keys keep their input order in both directions, because descending flips the
    // comparison instead of reversing the result.
    std::stable_sort(positions.begin(), positions.end(), [&](int x, int y) {
        const Key &a = keys.at(x);
        const Key &b = keys.at(y);
        // Empty keys go last whether ascending or descending, since this test comes before the
        // direction is looked at.
        if (a.empty() != b.empty())
            return b.empty();
        if (a.empty())
            return false;
        const int c = compare(a, b);
        return ascending ? c < 0 : c > 0;
    });
    return positions;
}

} // namespace VlNaturalOrder
