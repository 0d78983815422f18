#include "foundation/formats/vl_search_fold.h"

namespace {
// Both tables hold one UTF-16 unit per letter, so the fold keeps the text's length.
constexpr char16_t kAccented[] = u"áàâãäéèêëíìîïóòôõöúùûüç";
constexpr char16_t kPlain[] = u"aaaaaeeeeiiiiooooouuuuc";
static_assert(sizeof(kAccented) == sizeof(kPlain));

char16_t plainOf(char16_t c)
{
    if (c < 0xC0)
        return c;
    for (std::size_t i = 0; i + 1 < std::size(kAccented); ++i)
        if (kAccented[i] == c)
            return kPlain[i];
    return c;
}
} // namespace

QString vlSearchFold(const QString &text)
{
    QString folded = text.toLower();
    for (QChar &c : folded)
        c = QChar(plainOf(c.unicode()));
    return folded;
}
