#include "pos/output/esc_pos_profile.h"

#include "foundation/localisation/vl_translations.h"
#include "pos/core/pos_errors.h"

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace {

// Characters of CP1252 between 0x80 and 0x9F; zero where the code page has none.
constexpr std::array<char16_t, 32> upperControlRange{
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The CP1252 byte of one character, or 0 when the code page lacks it.
char cp1252Byte(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return char(c);
    for (std::size_t i = 0; i < upperControlRange.size(); ++i) {
        if (upperControlRange[i] != 0 && upperControlRange[i] == c)
            return char(0x80 + i);
    }
    return 0;
}

// Replacements made before encoding: marks printers render badly and dashes, which
// print as a plain hyphen on every code table.
char16_t replacement(char16_t c)
{
    switch (c) {
    case u'\u2019':
    case u'\u00B4':
        return u'\'';
    case u'\u00BB':
        return u'"';
    case u'\u00A0':
        return u' ';
    case u'\u2022':
        return u'.';
    case u'\u2013':
    case u'\u2014':
    case u'\u2012':
    case u'\u2015':
    case u'\u2212':
        return u'-';
    default:
        return c;
    }
}

} // namespace

const EscPosProfile &EscPosProfile::load(const QString &name)
{
    static const EscPosProfile defaultProfile(u"default"_s, {{u"CP1252"_s, 16}});
    if (name == defaultProfile.name())
        return defaultProfile;
    throw PosException(vlSourceText(u"Perfil de impressora desconhecido: {profile}"_s, {{u"profile"_s, name}}));
}

int EscPosProfile::codeTableNumber(const QString &codeTable) const
{
    const auto it = _tables.constFind(codeTable);
    if (it == _tables.constEnd())
        throw PosException(
            vlSourceText(u"Tabela de caracteres nao suportada pela impressora: {table}"_s, {{u"table"_s, codeTable}}));
    return it.value();
}

QByteArray EscPosProfile::encodeCp1252(const QString &text)
{
    QByteArray bytes;
    appendCp1252(text, bytes);
    return bytes;
}

void EscPosProfile::appendCp1252(QStringView text, QByteArray &bytes)
{
    // Nearly every character gives one byte: room for the whole text is made at once (the
    // buffer grows geometrically, so a ticket built piece by piece is not copied each time),
    // written through a pointer and trimmed to what was written at the end.
    const qsizetype start = bytes.size();
    bytes.resize(start + text.size());
    char *out = bytes.data() + start;
    qsizetype written = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (const char plain = plainCp1252(unit)) {
            out[written++] = plain;
            continue;
        }
        if (QChar::isHighSurrogate(unit)) {
            if (i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()))
                ++i;
            out[written++] = '?';
            continue;
        }
        if (unit < 0x20 || unit == 0x7F || (unit >= 0x80 && unit < 0xA0) || QChar::isLowSurrogate(unit)) {
            out[written++] = unit < 0xA0 ? ' ' : '?';
            continue;
        }
        const char16_t c = replacement(unit);
        if (const char b = cp1252Byte(c)) {
            out[written++] = b;
            continue;
        }
        // A letter with marks the code page lacks prints as its base letters.
        const QString decomposed = QString(QChar(c)).normalized(QString::NormalizationForm_KD);
        QByteArray folded;
        for (const QChar part : decomposed) {
            if (part.category() == QChar::Mark_NonSpacing)
                continue;
            const char b = cp1252Byte(part.unicode());
            if (!b || uchar(b) < 0x20) {
                folded.clear();
                break;
            }
            folded.append(b);
        }
        if (folded.isEmpty())
            folded = "?";
        // A fold into several letters needs more room than the one byte counted for it.
        const qsizetype needed = start + written + folded.size() + (text.size() - i - 1);
        if (needed > bytes.size()) {
            bytes.resize(needed);
            out = bytes.data() + start;
        }
        std::copy(folded.cbegin(), folded.cend(), out + written);
        written += folded.size();
    }
    if (written != bytes.size() - start)
        bytes.resize(start + written);
}

QString EscPosProfile::decodeCp1252(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char b : bytes) {
        const uchar u = uchar(b);
        if (u >= 0x80 && u < 0xA0)
            text.append(upperControlRange[u - 0x80] ? QChar(upperControlRange[u - 0x80]) : QChar(u'?'));
        else
            text.append(QChar(char16_t(u)));
    }
    return text;
}
