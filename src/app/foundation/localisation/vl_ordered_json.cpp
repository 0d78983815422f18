/*
 * Walks the catalogue's UTF-8 with a single cursor and throws at the first byte that breaks the
 * expected shape. The functions at the end each build a fresh reader, so they share no state
 * except the bytes they are given. Indexing yields byte offsets, and the later calls use these to
 * start a reader in the middle of the text. Spans and places therefore only make sense with the
 * same, unchanged bytes they were made from.
 */
#include "foundation/localisation/vl_ordered_json.h"

#include "foundation/localisation/vl_translations.h"

using namespace Qt::StringLiterals;

namespace {

// Gives -1 for anything but a hex digit. skipString refuses such escapes, so string can use the
// result without testing it.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Works on the bytes: every character JSON gives a meaning to is ASCII, so the UTF-8 of the
// texts passes through untouched until a text is decoded.
class Reader
{
public:
    // Keeps a bare pointer into the array: the caller's bytes must outlive the reader.
    Reader(const QByteArray &json, qsizetype from = 0) : _s(json.constData()), _n(json.size()), _i(from) {}

    QList<VlOrderedJson::Span> index()
    {
        QList<VlOrderedJson::Span> result;
        skipSpace();
        expect('{', "the catalogue file must be a JSON object");
        skipSpace();
        if (peek() == '}') {
            ++_i;
        } else {
            for (;;) {
                skipSpace();
                QString code = string();
                skipSpace();
                expect(':', "':' expected");
                skipSpace();
                if (peek() != '{')
                    fail("catalogue \"" + code.toStdString() + "\" must be a JSON object");
                // entries stops just past the closing brace, so the span's end is one past it:
                // {"pt":{}} gives begin 6 and end 8.
                const qsizetype begin = _i;
                entries(code, nullptr);
                result.append({std::move(code), begin, _i});
                skipSpace();
                // A comma must be followed by another key, as the next round demands a quote; a
                // trailing comma is therefore refused.
                if (peek() == ',') {
                    ++_i;
                    continue;
                }
                expect('}', "',' or '}' expected");
                break;
            }
        }
        // Compared with the size rather than through peek, which gives '\0' both at the end and
        // for a real NUL byte.
        skipSpace();
        if (_i != _n)
            fail("text after the end of the JSON object");
        return result;
    }

    // Reads the object at the reader's position; only checks it when out and places are null.
    void entries(const QString &code, VlOrderedJson::Entries *out, QList<VlOrderedJson::Place> *places = nullptr)
    {
        expect('{', "'{' expected");
        skipSpace();
        if (peek() == '}') {
            ++_i;
            return;
        }
        for (;;) {
            skipSpace();
            const qsizetype keyAt = _i;
            // When only checking, the key is not decoded; skipString leaves its start in _keyStart
            // in case an error message needs it.
            QString key = out ? string() : (skipString(), QString());
            skipSpace();
            expect(':', "':' expected");
            skipSpace();
            if (peek() != '"') {
                if (!out)
                    key = string(_keyStart);
                fail("the value of \"" + key.toStdString() + "\" in catalogue \"" + code.toStdString() +
                     "\" is not a text");
            }
            if (out) {
                QString value = string();
                out->append({std::move(key), std::move(value)});
            } else {
                // The cursor is on the value's opening quote here, so the place must be stored
                // before skipString moves on.
                if (places)
                    places->append({keyAt, _i});
                skipString();
            }
            skipSpace();
            if (peek() == ',') {
                ++_i;
                continue;
            }
            expect('}', "',' or '}' expected");
            return;
        }
    }

    // Checks the text at the position and moves past it; says whether it holds an escape.
    bool skipString()
    {
        _keyStart = _i;
        expect('"', "'\"' expected");
        bool escaped = false;
        while (_i < _n) {
            // Without the cast, where char is signed, the bytes of a letter such as "ã" would be
            // negative and be refused as control characters.
            const auto c = static_cast<unsigned char>(_s[_i++]);
            if (c == '"')
                return escaped;
            if (c < 0x20)
                fail("control character inside a text");
            if (c != '\\')
                continue;
            escaped = true;
            // A backslash as the last byte leaves the loop and ends as an unterminated text.
            if (_i >= _n)
                break;
            switch (_s[_i++]) {
            case '"':
            case '\\':
            case '/':
            case 'b':
            case 'f':
            case 'n':
            case 'r':
            case 't':
                break;
            case 'u':
                if (_i + 4 > _n)
                    fail("short \\u escape");
                for (int k = 0; k < 4; ++k)
                    if (hexDigit(_s[_i + k]) < 0)
                        fail("bad \\u escape");
                _i += 4;
                break;
            default:
                fail("bad escape");
            }
        }
        fail("unterminated text");
    }

    // Decodes the text at the position (or at from) and moves past it.
    QString string(qsizetype from = -1)
    {
        if (from >= 0)
            _i = from;
        const qsizetype begin = _i + 1;
        // With no escape the bytes decode in one go: for "abc" at 10, begin is 11 and the cursor
        // ends at 15, so the length is 3.
        if (!skipString())
            return QString::fromUtf8(_s + begin, _i - 1 - begin);
        QString out;
        // Start of the plain bytes not yet copied. They are decoded a whole stretch at a time, up
        // to the next escape, so no multi-byte character is split.
        qsizetype run = begin;
        for (qsizetype j = begin; j < _i - 1;) {
            if (_s[j] != '\\') {
                ++j;
                continue;
            }
            out += QString::fromUtf8(_s + run, j - run);
            const char e = _s[j + 1];
            j += 2;
            switch (e) {
            case 'b':
                out += u'\b';
                break;
            case 'f':
                out += u'\f';
                break;
            case 'n':
                out += u'\n';
                break;
            case 'r':
                out += u'\r';
                break;
            case 't':
                out += u'\t';
                break;
            case 'u': {
                ushort code = 0;
                for (int k = 0; k < 4; ++k)
                    code = ushort(code * 16 + hexDigit(_s[j + k]));
                out += QChar(code);
                j += 4;
                break;
            }
            default:
                out += QLatin1Char(e);
                break; // '"', '\\' or '/'
            }
            run = j;
        }
        out += QString::fromUtf8(_s + run, _i - 1 - run);
        // Kept for the whole run: no room left over from the appends.
        out.squeeze();
        return out;
    }

    // The '\0' at the end matches no character the callers look for, so truncated input falls
    // through to an expect that fails.
    char peek() const { return _i < _n ? _s[_i] : '\0'; }
    qsizetype position() const { return _i; }
    void skipSpace()
    {
        while (_i < _n && (_s[_i] == ' ' || _s[_i] == '\n' || _s[_i] == '\r' || _s[_i] == '\t'))
            ++_i;
    }
    void expect(char c, const char *what)
    {
        if (_i >= _n || _s[_i] != c)
            fail(what);
        ++_i;
    }
    [[noreturn]] void fail(const std::string &what) const
    {
        throw VlAssetError("vl_translations.json: " + what + " (at byte " + std::to_string(_i) + ")");
    }

private:
    const char *_s;
    qsizetype _n;
    qsizetype _i;
    qsizetype _keyStart = 0;
};

} // namespace

QList<VlOrderedJson::Span> VlOrderedJson::index(const QByteArray &json)
{
    return Reader(json).index();
}

// Only the span's begin steers the reading, which stops at the object's own closing brace; the
// code serves error messages.
VlOrderedJson::Entries VlOrderedJson::readEntries(const QByteArray &json, const Span &span)
{
    Entries result;
    Reader(json, span.begin).entries(span.code, &result);
    return result;
}

QList<VlOrderedJson::Place> VlOrderedJson::readPlaces(const QByteArray &json, const Span &span)
{
    QList<Place> result;
    Reader(json, span.begin).entries(span.code, nullptr, &result);
    return result;
}

QString VlOrderedJson::textAt(const QByteArray &json, qsizetype at)
{
    return Reader(json, at).string();
}

std::optional<QByteArrayView> VlOrderedJson::plainTextAt(const QByteArray &json, qsizetype at)
{
    Reader reader(json, at);
    if (reader.skipString())
        return std::nullopt;
    // The cursor is past the closing quote, so 2 takes off both quotes: at 10 and position 15 give
    // 3 bytes. The view points into json and is valid only while those bytes are.
    return QByteArrayView(json).sliced(at + 1, reader.position() - at - 2);
}
