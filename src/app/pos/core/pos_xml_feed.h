#pragma once

#include <QString>
#include <QXmlStreamReader>
#include <algorithm>

// Hands a text to a stream reader a slice at a time, so that the reader never holds the whole
// text again (given all at once, it keeps a UTF-8 copy and a decoded copy of it).
class PosXmlFeed
{
public:
    PosXmlFeed(QXmlStreamReader &reader, const QString &text) : _reader(reader), _text(text) { next(); }

    // The next token; more text is handed over whenever the reader runs out.
    QXmlStreamReader::TokenType readNext()
    {
        while (true) {
            const QXmlStreamReader::TokenType token = _reader.readNext();
            if (_reader.error() != QXmlStreamReader::PrematureEndOfDocumentError || !next())
                return token;
        }
    }

private:
    bool next()
    {
        if (_fed >= _text.size())
            return false;
        qsizetype slice = std::min<qsizetype>(128 * 1024, _text.size() - _fed);
        if (_fed + slice < _text.size() && _text.at(_fed + slice - 1).isHighSurrogate())
            ++slice; // a character outside the basic plane stays whole
        _reader.addData(_text.mid(_fed, slice));
        _fed += slice;
        return true;
    }

    QXmlStreamReader &_reader;
    const QString &_text;
    qsizetype _fed = 0;
};
