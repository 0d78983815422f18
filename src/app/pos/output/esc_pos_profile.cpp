#include "pos/output/esc_pos_profile.h"

#include "pos/core/pos_errors.h"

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
    throw PosException(u"Perfil de impressora desconhecido: "_s + name);
}

int EscPosProfile::codeTableNumber(const QString &codeTable) const
{
    const auto it = _tables.constFind(codeTable);
    if (it == _tables.constEnd())
        throw PosException(u"Tabela de caracteres nao suportada pela impressora: "_s + codeTable);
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
    // No exact reserve here: called once per piece of a ticket, it would copy the whole ticket
    // each time; appending grows the buffer geometrically. Printable ASCII, most of any ticket,
    // stands for itself and goes in by runs.
    char run[128];
    qsizetype pending = 0;
    const auto flush = [&] {
        bytes.append(run, pending);
        pending = 0;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        if (unit >= 0x20 && unit < 0x7F) {
            run[pending++] = char(unit);
            if (pending == qsizetype(sizeof run))
                flush();
            continue;
        }
        flush();
        if (QChar::isHighSurrogate(unit)) {
            if (i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode()))
                ++i;
            bytes.append('?');
            continue;
        }
        if (unit < 0x20 || unit == 0x7F || (unit >= 0x80 && unit < 0xA0) || QChar::isLowSurrogate(unit)) {
            bytes.append(unit < 0xA0 ? ' ' : '?');
            continue;
        }
        const char16_t c = replacement(unit);
        if (const char b = cp1252Byte(c)) {
            bytes.append(b);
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
        bytes.append(folded.isEmpty() ? QByteArray("?") : folded);
    }
    flush();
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
