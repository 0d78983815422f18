#include "catalogue/catalogue_sort.h"

#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

namespace VlResultSort {

QString fold(const QString &text)
{
    const QString lower = text.trimmed().toLower();
    QString out;
    out.reserve(lower.size());
    bool inSpace = false;
    for (QChar c : lower) {
        const char16_t u = c.unicode();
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
        case u'á': case u'à': case u'â': case u'ã': case u'ä': case u'å': out += u'a'; break;
        case u'é': case u'è': case u'ê': case u'ë': out += u'e'; break;
        case u'í': case u'ì': case u'î': case u'ï': out += u'i'; break;
        case u'ó': case u'ò': case u'ô': case u'õ': case u'ö': out += u'o'; break;
        case u'ú': case u'ù': case u'û': case u'ü': out += u'u'; break;
        case u'ç': out += u'c'; break;
        case u'ñ': out += u'n'; break;
        default: out += c;
        }
    }
    return out;
}

NaturalKey naturalKey(const QString &text)
{
    const QString folded = fold(text);
    NaturalKey key;
    qsizetype i = 0;
    while (i < folded.size()) {
        const bool digit = folded.at(i) >= u'0' && folded.at(i) <= u'9';
        qsizetype j = i + 1;
        while (j < folded.size() && ((folded.at(j) >= u'0' && folded.at(j) <= u'9') == digit))
            ++j;
        QString run = folded.mid(i, j - i);
        if (digit) {
            qsizetype zeros = 0;
            while (zeros < run.size() - 1 && run.at(zeros) == u'0')
                ++zeros;
            run.remove(0, zeros);
        }
        key.parts.append({run, digit});
        i = j;
    }
    return key;
}

int naturalCompare(const NaturalKey &a, const NaturalKey &b)
{
    const qsizetype shared = std::min(a.parts.size(), b.parts.size());
    for (qsizetype i = 0; i < shared; ++i) {
        const auto &pa = a.parts.at(i);
        const auto &pb = b.parts.at(i);
        if (pa.digits && pb.digits && pa.text.size() != pb.text.size())
            return pa.text.size() < pb.text.size() ? -1 : 1;
        const int c = QStringView(pa.text).compare(QStringView(pb.text), Qt::CaseSensitive);
        if (c != 0)
            return c < 0 ? -1 : 1;
    }
    if (a.parts.size() == b.parts.size())
        return 0;
    return a.parts.size() < b.parts.size() ? -1 : 1;
}

std::optional<Amount> amount(const QString &text)
{
    QString t = text.trimmed();
    t.replace(u',', u'.');
    t = t.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 whole = t.toLongLong(&ok);
    if (ok)
        return Amount{whole};
    // Only plain decimal notation counts; words such as "inf" or "nan" are no amount.
    for (QChar c : t)
        if (!(c.isDigit() || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E'))
            return std::nullopt;
    const double value = t.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return Amount{value};
}

int compareAmounts(const Amount &a, const Amount &b)
{
    if (std::holds_alternative<qint64>(a) && std::holds_alternative<qint64>(b)) {
        const qint64 x = std::get<qint64>(a), y = std::get<qint64>(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const auto asDouble = [](const Amount &v) {
        return std::holds_alternative<qint64>(v) ? double(std::get<qint64>(v)) : std::get<double>(v);
    };
    const double x = asDouble(a), y = asDouble(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

QList<int> orderByKeys(const QList<NaturalKey> &keys, bool ascending)
{
    QList<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
        const NaturalKey &a = keys.at(x);
        const NaturalKey &b = keys.at(y);
        if (a.empty() != b.empty())
            return b.empty();
        if (a.empty())
            return false;
        const int c = naturalCompare(a, b);
        return ascending ? c < 0 : c > 0;
    });
    return order;
}

QList<int> orderByAmounts(const QList<std::optional<Amount>> &amounts, bool ascending)
{
    QList<int> order(amounts.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
        const auto &a = amounts.at(x);
        const auto &b = amounts.at(y);
        if (a.has_value() != b.has_value())
            return a.has_value();
        if (!a)
            return false;
        const int c = compareAmounts(*a, *b);
        return ascending ? c < 0 : c > 0;
    });
    return order;
}

} // namespace VlResultSort

VlRows sortCatalogResults(const VlRows &rows, bool ascending, bool numeric,
                          const std::function<QString(const VlRow &)> &valueOf)
{
    QList<int> order;
    if (numeric) {
        QList<std::optional<VlResultSort::Amount>> amounts;
        amounts.reserve(rows.size());
        for (const VlRow &row : rows)
            amounts.append(VlResultSort::amount(valueOf(row)));
        order = VlResultSort::orderByAmounts(amounts, ascending);
    } else {
        QList<VlResultSort::NaturalKey> keys;
        keys.reserve(rows.size());
        for (const VlRow &row : rows)
            keys.append(VlResultSort::naturalKey(valueOf(row)));
        order = VlResultSort::orderByKeys(keys, ascending);
    }
    VlRows sorted;
    sorted.reserve(rows.size());
    for (int i : order)
        sorted.append(rows.at(i));
    return sorted;
}
