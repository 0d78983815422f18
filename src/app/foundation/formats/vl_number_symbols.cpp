/*
 * Supplies number symbols by having QLocale write sample numbers and reading group sizes and minus
 * sign back from the text. The sizes are turned into a decimal pattern, the form in which the
 * formatting helpers expect them. One process-wide pointer selects the source: an installed one
 * must stay alive until it is replaced, and without one a static QLocale source answers.
 */
#include "foundation/formats/vl_number_symbols.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace {

const VlNumberSymbolSource *g_installed = nullptr;

// Group sizes as the locale writes a long integer: primary (rightmost) and secondary.
// Zero means the locale does not group.
std::pair<int, int> groupSizes(const QLocale &locale)
{
    const QString group = locale.groupSeparator();
    if (group.isEmpty())
        return {0, 0};
    QLocale grouped = locale;
    grouped.setNumberOptions(grouped.numberOptions() & ~QLocale::OmitGroupSeparator);
    const QString text = grouped.toString(qlonglong(1234567890123456LL));
    const QStringList parts = text.split(group);
    if (parts.size() < 2)
        return {0, 0};
    // Only the last two pieces are measured, as the first may be short: "1,23,45,67,89,01,23,456"
    // gives 3 and 2.
    const int primary = int(parts.at(parts.size() - 1).size());
    const int secondary = parts.size() >= 3 ? int(parts.at(parts.size() - 2).size()) : primary;
    return {primary, secondary};
}

QString patternFor(int primary, int secondary)
{
    if (primary <= 0)
        return QStringLiteral("#0.###");
    // Sizes 3 and 3 give "#,##0.###", sizes 3 and 2 "#,##,##0.###".
    QString integer = QString(primary - 1, u'#') + u'0';
    if (secondary != primary)
        integer = QString(secondary, u'#') + u',' + integer;
    return u"#,"_s + integer + u".###"_s;
}

} // namespace

const VlNumberSymbolSource &VlNumberSymbolSource::current()
{
    static const VlQtNumberSymbolSource qtSource;
    return g_installed ? *g_installed : qtSource;
}

void VlNumberSymbolSource::install(const VlNumberSymbolSource *source)
{
    g_installed = source;
}

std::optional<VlNumberSymbols> VlQtNumberSymbolSource::symbols(const QString &localeKey) const
{
    const QString key = localeKey.trimmed();
    if (key.isEmpty())
        return std::nullopt;
    const QLocale locale(key);
    // QLocale answers the C locale for a key it does not know.
    if (locale.language() == QLocale::C && key.compare(u"C"_s, Qt::CaseInsensitive) != 0)
        return std::nullopt;

    VlNumberSymbols s;
    const auto [primary, secondary] = groupSizes(locale);
    s.decimalPattern = patternFor(primary, secondary);
    s.decimalSeparator = locale.decimalPoint();
    s.groupingSeparator = locale.groupSeparator();
    const QString zero = locale.zeroDigit();
    s.zeroDigit = zero.isEmpty() ? U'0' : zero.toUcs4().value(0, U'0');

    const QString one = locale.toString(1);
    const QString minusOne = locale.toString(-1);
    // Whatever surrounds the digit in the written -1 becomes prefix and suffix, so direction marks
    // beside the minus sign are kept too.
    const qsizetype at = minusOne.indexOf(one);
    if (at >= 0) {
        s.negativePrefix = minusOne.left(at);
        s.negativeSuffix = minusOne.mid(at + one.size());
    } else {
        s.negativePrefix = locale.negativeSign();
    }
    return s;
}
