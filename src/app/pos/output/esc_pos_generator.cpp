#include "pos/output/esc_pos_generator.h"

#include "pos/core/pos_errors.h"

#include <QVarLengthArray>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {
constexpr char ESC = 0x1B;
constexpr char GS = 0x1D;
constexpr char FS = 0x1C;

// Dots of one character cell: font A is 12 x 24, font B 9 x 17.
int fontDots(EscPosFont font)
{
    return font == EscPosFont::a ? 12 : 9;
}

// Right-aligned cells end this many dots before their column's end.
constexpr int rightMargin = 5;

// The most characters a QR code holds (version 40, numeric). The store command gives the
// length in 16 bits: longer data would wrap and the printer would read the rest as commands.
constexpr qsizetype qrMaxCharacters = 7089;

// One line of `text` on paper `fits` characters wide: whole words, broken at a blank, before a
// label's second language (" / ") where there is one; a word longer than the line alone is cut.
// Answers the line's length; `next` is where the rest starts (past the blanks the line broke at).
qsizetype lineOf(QStringView text, qsizetype fits, qsizetype &next)
{
    if (text.size() <= fits) {
        next = text.size();
        return text.size();
    }
    for (const bool beforeSlash : {true, false}) {
        for (qsizetype blank = fits; blank > 0; --blank) {
            if (!text[blank].isSpace() || (beforeSlash && !text.sliced(blank).startsWith(u" / ")))
                continue;
            qsizetype end = blank;
            while (end > 0 && text[end - 1].isSpace())
                --end;
            if (end == 0)
                break; // only blanks before it: the word after them is what does not fit
            next = blank;
            while (next < text.size() && text[next].isSpace())
                ++next;
            return end;
        }
    }
    next = fits;
    return fits;
}
} // namespace

EscPosGenerator::EscPosGenerator(EscPosPaper paper, const EscPosProfile &profile) : _dots(int(paper)), _profile(profile)
{
    _bytes.resize(8192); // a long ticket, without growing
}

QByteArray EscPosGenerator::takeBytes()
{
    _bytes.resize(_size);
    _size = 0;
    return std::exchange(_bytes, QByteArray());
}

void EscPosGenerator::_grow(qsizetype n)
{
    // Back to the capacity the job already has (after the encoder appended to it), else twice.
    const qsizetype capacity = std::max(_bytes.capacity(), 2 * _bytes.size());
    _bytes.resize(std::max(_size + n, capacity));
}

void EscPosGenerator::_append(QByteArrayView bytes)
{
    std::copy(bytes.begin(), bytes.end(), _room(bytes.size()));
    _size += bytes.size();
}

int EscPosGenerator::charsPerLine(EscPosFont font, int widthMultiplier) const
{
    return _dots / (fontDots(font) * std::max(1, widthMultiplier));
}

void EscPosGenerator::reset()
{
    _command({ESC, '@'});
    _state = State();
}

void EscPosGenerator::_command(std::initializer_list<char> bytes)
{
    Commands commands;
    commands.add(bytes);
    _add(commands);
}

void EscPosGenerator::_add(const Commands &commands)
{
    _append(QByteArrayView(commands.bytes, commands.size));
}

void EscPosGenerator::_position(Commands &out, int dot) const
{
    dot = std::clamp(dot, 0, _dots - 1);
    out.add({ESC, '$', char(dot & 0xFF), char((dot >> 8) & 0xFF)});
}

void EscPosGenerator::_align(Commands &out, EscPosAlign align)
{
    if (_state.align == align)
        return;
    out.add({ESC, 'a', char(align)});
    _state.align = align;
}

void EscPosGenerator::_applyStyle(Commands &out, const EscPosStyle &style)
{
    if (_state.bold != style.bold) {
        out.add({ESC, 'E', char(style.bold ? 1 : 0)});
        _state.bold = style.bold;
    }
    if (style.font && _state.font != *style.font) {
        out.add({ESC, 'M', char(*style.font)});
        _state.font = *style.font;
    }
    const int height = std::clamp(style.height, 1, 8);
    const int width = std::clamp(style.width, 1, 8);
    if (_state.height != height || _state.width != width) {
        out.add({GS, '!', char(((width - 1) << 4) | (height - 1))});
        _state.height = height;
        _state.width = width;
    }
    // Kanji mode off, so that no byte pair is read as a double-byte character.
    out.add({FS, '.'});
    if (!style.codeTable.isEmpty())
        out.add({ESC, 't', char(_codeTableNumber(style.codeTable))});
}

int EscPosGenerator::_lookUpCodeTable(const QString &codeTable)
{
    if (codeTable != _lastCodeTable) {
        _lastCodeTableNumber = _profile.codeTableNumber(codeTable);
        _lastCodeTable = codeTable;
    }
    return _lastCodeTableNumber;
}

void EscPosGenerator::_piece(const Commands &commands, QStringView text, bool lineEnd)
{
    // In one step while the text's characters stand for themselves, most of any ticket; from
    // the first other character on, the code page's own encoder takes the rest.
    char *out = std::copy(commands.bytes, commands.bytes + commands.size, _room(commands.size + text.size() + 1));
    const char16_t *units = text.utf16();
    qsizetype plain = 0;
    for (; plain < text.size(); ++plain) {
        const char byte = EscPosProfile::plainCp1252(units[plain]);
        if (!byte)
            break;
        out[plain] = byte;
    }
    _size += commands.size + plain;
    if (plain < text.size()) {
        // The encoder appends to the job itself: cut to what it holds, then take its size.
        _bytes.resize(_size);
        EscPosProfile::appendCp1252(text.sliced(plain), _bytes);
        _size = _bytes.size();
    }
    if (lineEnd) {
        *_room(1) = '\n';
        ++_size;
    }
}

int EscPosGenerator::_charWidth(const EscPosStyle &style) const
{
    return fontDots(style.font.value_or(_state.font)) * std::clamp(style.width, 1, 8);
}

void EscPosGenerator::text(QStringView text, const EscPosStyle &style, int maxCharsPerLine)
{
    // The code table must be valid before any byte of this text is added.
    if (!style.codeTable.isEmpty())
        _codeTableNumber(style.codeTable);
    Commands commands;
    _position(commands, 0);
    _align(commands, style.align);
    _applyStyle(commands, style);
    const int fits = _dots / _charWidth(style);
    const int perLine = maxCharsPerLine > 0 ? std::min(maxCharsPerLine, fits) : fits;
    if (text.isEmpty()) {
        _piece(commands, {}, true);
        return;
    }
    for (QStringView rest = text; !rest.isEmpty();) {
        qsizetype next = 0;
        const qsizetype length = lineOf(rest, perLine, next);
        _piece(commands, rest.left(length), true);
        commands.size = 0;
        rest = rest.mid(next);
    }
}

void EscPosGenerator::row(std::initializer_list<EscPosColumn> columns, bool wrap)
{
    Commands commands;
    _align(commands, EscPosAlign::left);
    // What each cell still has to print, as views of the columns' own texts.
    QVarLengthArray<QStringView, 8> pending;
    for (const EscPosColumn &column : columns)
        pending.append(column.text);
    for (;;) {
        bool more = false;
        int start = 0;
        for (qsizetype i = 0; i < qsizetype(columns.size()); ++i) {
            const EscPosColumn &column = columns.begin()[i];
            const int columnStart = _dots * start / 12;
            start += column.width;
            const int columnEnd = _dots * start / 12;
            const int charWidth = _charWidth(column.style);
            const int fits = std::max(1, (columnEnd - columnStart) / charWidth);
            QStringView cell = pending[i];
            QStringView rest;
            if (wrap && cell.size() > fits) {
                qsizetype next = 0;
                const qsizetype length = lineOf(cell, fits, next);
                rest = cell.mid(next);
                cell = cell.left(length);
                more = !rest.isEmpty();
            }
            pending[i] = rest;
            const int textDots = int(cell.size()) * charWidth;
            int dot = columnStart;
            if (column.style.align == EscPosAlign::right)
                dot = std::max(columnStart, columnEnd - rightMargin - textDots);
            else if (column.style.align == EscPosAlign::center)
                dot = std::max(columnStart, columnStart + (columnEnd - columnStart - textDots) / 2);
            _position(commands, dot);
            _applyStyle(commands, column.style);
            _piece(commands, cell, i + 1 == qsizetype(columns.size()));
            commands.size = 0;
        }
        if (columns.size() == 0)
            _piece(commands, {}, true);
        if (!more)
            break;
    }
}

void EscPosGenerator::horizontalRule()
{
    const qsizetype dashes = charsPerLine(_state.font, _state.width);
    char *out = _room(dashes + 1);
    std::fill_n(out, dashes, '-');
    out[dashes] = '\n';
    _size += dashes + 1;
}

void EscPosGenerator::qrCode(const QString &data, int moduleSize)
{
    if (data.size() > qrMaxCharacters)
        throw PosException(u"Os dados do código QR têm mais de 7089 caracteres."_s);
    Commands centred;
    _align(centred, EscPosAlign::center);
    _add(centred);
    const QByteArray payload = data.toLatin1();
    const auto command = [this](char function, const QByteArray &parameters) {
        const int size = int(parameters.size()) + 2;
        _command({GS, '(', 'k', char(size & 0xFF), char((size >> 8) & 0xFF), '1', function});
        _append(parameters);
    };
    command('C', QByteArray(1, char(std::clamp(moduleSize, 1, 16))));
    command('E', QByteArray(1, '0'));
    command('P', QByteArray(1, '0') + payload);
    command('Q', QByteArray(1, '0'));
}

void EscPosGenerator::feed(int lines)
{
    _command({ESC, 'd', char(std::clamp(lines, 0, 255))});
}

void EscPosGenerator::cut()
{
    _command({'\n', '\n', '\n', '\n', '\n', GS, 'V', '0'});
}
