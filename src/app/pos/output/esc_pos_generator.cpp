#include "pos/output/esc_pos_generator.h"

#include <QVarLengthArray>

#include <algorithm>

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
} // namespace

EscPosGenerator::EscPosGenerator(EscPosPaper paper, const EscPosProfile &profile) : _dots(int(paper)), _profile(profile)
{
    _bytes.reserve(8192); // a long ticket, without growing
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
    const qsizetype at = _bytes.size();
    _bytes.resize(at + qsizetype(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), _bytes.data() + at);
}

void EscPosGenerator::_position(int dot)
{
    dot = std::clamp(dot, 0, _dots - 1);
    _command({ESC, '$', char(dot & 0xFF), char((dot >> 8) & 0xFF)});
}

void EscPosGenerator::_align(EscPosAlign align)
{
    if (_state.align == align)
        return;
    _command({ESC, 'a', char(align)});
    _state.align = align;
}

void EscPosGenerator::_applyStyle(const EscPosStyle &style)
{
    // Gathered first and added at once: every cell of a row is styled.
    char commands[14];
    qsizetype size = 0;
    const auto add = [&](char a, char b, char c) {
        commands[size++] = a;
        commands[size++] = b;
        commands[size++] = c;
    };
    if (_state.bold != style.bold) {
        add(ESC, 'E', char(style.bold ? 1 : 0));
        _state.bold = style.bold;
    }
    if (style.font && _state.font != *style.font) {
        add(ESC, 'M', char(*style.font));
        _state.font = *style.font;
    }
    const int height = std::clamp(style.height, 1, 8);
    const int width = std::clamp(style.width, 1, 8);
    if (_state.height != height || _state.width != width) {
        add(GS, '!', char(((width - 1) << 4) | (height - 1)));
        _state.height = height;
        _state.width = width;
    }
    // Kanji mode off, so that no byte pair is read as a double-byte character.
    commands[size++] = FS;
    commands[size++] = '.';
    if (!style.codeTable.isEmpty())
        add(ESC, 't', char(_codeTableNumber(style.codeTable)));
    const qsizetype at = _bytes.size();
    _bytes.resize(at + size);
    std::copy(commands, commands + size, _bytes.data() + at);
}

int EscPosGenerator::_codeTableNumber(const QString &codeTable)
{
    // Every styled text names its table: look the profile up once per name.
    if (codeTable != _lastCodeTable) {
        _lastCodeTableNumber = _profile.codeTableNumber(codeTable);
        _lastCodeTable = codeTable;
    }
    return _lastCodeTableNumber;
}

void EscPosGenerator::_encoded(QStringView text)
{
    EscPosProfile::appendCp1252(text, _bytes);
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
    _position(0);
    _align(style.align);
    _applyStyle(style);
    const int fits = _dots / _charWidth(style);
    const int perLine = maxCharsPerLine > 0 ? std::min(maxCharsPerLine, fits) : fits;
    if (text.isEmpty()) {
        _bytes.append('\n');
        return;
    }
    for (qsizetype at = 0; at < text.size(); at += perLine) {
        _encoded(text.mid(at, perLine));
        _bytes.append('\n');
    }
}

void EscPosGenerator::row(std::initializer_list<EscPosColumn> columns, bool wrap)
{
    _align(EscPosAlign::left);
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
                rest = cell.mid(fits);
                cell = cell.left(fits);
                more = true;
            }
            pending[i] = rest;
            const int textDots = int(cell.size()) * charWidth;
            int dot = columnStart;
            if (column.style.align == EscPosAlign::right)
                dot = std::max(columnStart, columnEnd - rightMargin - textDots);
            else if (column.style.align == EscPosAlign::center)
                dot = std::max(columnStart, columnStart + (columnEnd - columnStart - textDots) / 2);
            _position(dot);
            _applyStyle(column.style);
            _encoded(cell);
        }
        _bytes.append('\n');
        if (!more)
            break;
    }
}

void EscPosGenerator::horizontalRule()
{
    _bytes.append(charsPerLine(_state.font, _state.width), '-').append('\n');
}

void EscPosGenerator::qrCode(const QString &data, int moduleSize)
{
    _align(EscPosAlign::center);
    const QByteArray payload = data.toLatin1();
    const auto command = [this](char function, const QByteArray &parameters) {
        const int size = int(parameters.size()) + 2;
        _bytes.append(GS).append('(').append('k').append(char(size & 0xFF)).append(char((size >> 8) & 0xFF));
        _bytes.append('1').append(function).append(parameters);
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
