#pragma once

#include "pos/output/esc_pos_profile.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <initializer_list>
#include <optional>

enum class EscPosAlign { left = 0, center = 1, right = 2 };
enum class EscPosFont { a = 0, b = 1 };

// How a text or a cell prints. No font means "leave the font in force"; no code table
// means "leave the code table in force".
struct EscPosStyle
{
    bool bold = false;
    EscPosAlign align = EscPosAlign::left;
    std::optional<EscPosFont> font;
    int height = 1;
    int width = 1;
    QString codeTable;
};

// One cell of a row: its width in twelfths of the line, its text and style. The row reads
// both while it is being added only, so a cell may view a temporary of the caller's statement.
struct EscPosColumn
{
    int width;
    QStringView text;
    const EscPosStyle &style;
};

// Paper widths in printer dots.
enum class EscPosPaper { mm58 = 384, mm80 = 576 };

// Builds one ESC/POS job in Epson's command set. Style commands are sent only when they
// change what is in force; every text is encoded in CP1252 (see EscPosProfile).
class EscPosGenerator
{
public:
    EscPosGenerator(EscPosPaper paper, const EscPosProfile &profile);

    int dots() const { return _dots; }
    // Characters that fit across the line in a font at a width multiplier.
    int charsPerLine(EscPosFont font, int widthMultiplier = 1) const;

    void reset();
    // The text and a line feed; a text longer than maxCharsPerLine (default: what fits
    // across the line) goes on over further lines, broken between words (a word longer than a
    // line alone is cut).
    void text(QStringView text, const EscPosStyle &style, int maxCharsPerLine = 0);
    void text(const QString &text, const EscPosStyle &style, int maxCharsPerLine = 0)
    {
        this->text(QStringView(text), style, maxCharsPerLine);
    }
    // Cells placed in their columns (widths add up to 12). With wrap, a cell longer than its
    // column goes on over further rows of the same columns, broken between words (a word longer
    // than its column alone is cut).
    void row(std::initializer_list<EscPosColumn> columns, bool wrap = true);
    void horizontalRule();
    // A centred QR code of the data (Latin-1), module size 1..16, error correction L. Data
    // longer than a QR code holds (7089 characters) is refused with a PosException, before
    // anything of the code is added.
    void qrCode(const QString &data, int moduleSize);
    void feed(int lines);
    void cut();

    // The job built so far; the generator is empty afterwards.
    QByteArray takeBytes();

private:
    struct State
    {
        EscPosAlign align = EscPosAlign::left;
        bool bold = false;
        EscPosFont font = EscPosFont::a;
        int height = 1;
        int width = 1;
    };
    // The commands before a text or a cell, gathered and added in one step: a ticket is
    // mostly short commands.
    struct Commands
    {
        char bytes[24];
        qsizetype size = 0;
        void add(std::initializer_list<char> command)
        {
            std::copy(command.begin(), command.end(), bytes + size);
            size += qsizetype(command.size());
        }
    };
    // Room for n more bytes at the end of the job, to be written and then counted in _size.
    char *_room(qsizetype n)
    {
        if (_size + n > _bytes.size())
            _grow(n);
        return _bytes.data() + _size;
    }
    void _grow(qsizetype n);
    void _append(QByteArrayView bytes);
    void _command(std::initializer_list<char> bytes);
    void _add(const Commands &commands);
    // The commands, the text's bytes and, with lineEnd, a line feed.
    void _piece(const Commands &commands, QStringView text, bool lineEnd);
    void _position(Commands &out, int dot) const;
    void _align(Commands &out, EscPosAlign align);
    void _applyStyle(Commands &out, const EscPosStyle &style);
    int _charWidth(const EscPosStyle &style) const;
    // Every styled text names its table: the profile is asked once per name.
    int _codeTableNumber(const QString &codeTable)
    {
        const bool same =
            codeTable.constData() == _lastCodeTable.constData() && codeTable.size() == _lastCodeTable.size();
        return same ? _lastCodeTableNumber : _lookUpCodeTable(codeTable);
    }
    int _lookUpCodeTable(const QString &codeTable);

    int _dots;
    const EscPosProfile &_profile;
    State _state;
    // The job is the first _size bytes of _bytes, which is kept longer so that adding to it
    // is a copy through a pointer.
    QByteArray _bytes;
    qsizetype _size = 0;
    QString _lastCodeTable;
    int _lastCodeTableNumber = 0;
};
