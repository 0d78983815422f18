/*
 * Turns relaxed notation text into a tree of QVariant values by recursive descent. readAll() reads
 * one value and insists that nothing follows it; readValue() looks at one character and hands over
 * to the object, list, string or word reader, and the first two call it again for their contents.
 * The readers share the cursor _position and are entered with it on an existing character. A
 * failure leaves by exception, so a caller gets a complete tree or none.
 */
#include "kanban/kanban_literal.h"

#include <charconv>
#include <limits>

using namespace Qt::StringLiterals;

void KanbanObject::insert(const QString &key, const QVariant &value)
{
    const qsizetype i = indexOf(key);
    if (i >= 0) {
        _entries[i].second = value;
        return;
    }
    _entries.append({key, value});
    // The index stays empty up to 15 entries. The 16th append hashes all sixteen at once, and from
    // the 17th on each new key is added alone, so positions in the index match _entries as long as
    // nothing is removed or reordered.
    if (!_index.isEmpty())
        _index.insert(key, _entries.size() - 1);
    else if (_entries.size() == IndexFrom)
        for (qsizetype j = 0; j < _entries.size(); ++j)
            _index.insert(_entries[j].first, j);
}

// A missing key gives a QVariant without a type, a key stored as null one of type nullptr_t;
// contains() also tells the two apart.
QVariant KanbanObject::value(QStringView key) const
{
    const qsizetype i = indexOf(key);
    return i >= 0 ? _entries[i].second : QVariant();
}

qsizetype KanbanObject::indexOf(QStringView key) const
{
    // The temporary QString borrows the view's characters without copying them, which holds
    // because it is used for this lookup only and never stored.
    if (!_index.isEmpty())
        return _index.value(QString::fromRawData(key.data(), key.size()), -1);
    for (qsizetype i = 0; i < _entries.size(); ++i)
        if (_entries[i].first == key)
            return i;
    return -1;
}

KanbanLiteral::KanbanLiteral(QString text) : _text(std::move(text)) {}

QVariant KanbanLiteral::parse(const QString &text)
{
    return KanbanLiteral(text).readAll();
}

// The error carries the cursor as it stands, so a reader that scans ahead in a local variable
// reports the start of its token.
void KanbanLiteral::fail() const
{
    throw KanbanFormatError(u"Dados Kanban inválidos"_s, _text, _position);
}

QVariant KanbanLiteral::readAll()
{
    QVariant value = readValue();
    skipWhitespace();
    if (!atEnd())
        fail();
    return value;
}

void KanbanLiteral::skipWhitespace()
{
    // Everything up to code 32 counts as blank, control characters included; a no-break space
    // (160) does not.
    while (!atEnd() && peek() <= 32)
        ++_position;
}

QVariant KanbanLiteral::readValue()
{
    skipWhitespace();
    // The limit is checked before descending: the depth of the next value, not the stack.
    if (++_depth > MaxDepth)
        fail();
    if (atEnd())
        fail();
    QVariant value;
    const char16_t c = peek();
    if (c == u'{')
        value = readObject();
    else if (c == u'[')
        value = readList();
    else if (c == u'"' || c == u'\'')
        value = readString();
    else
        value = readWordOrNumber();
    // Only a successful read steps back out. Scalars count as a level too: 40 nested lists pass
    // when the innermost is empty, but a number inside it would be level 41 and fails.
    --_depth;
    return value;
}

QVariant KanbanLiteral::readObject()
{
    ++_position; // "{"
    KanbanObject object;
    for (;;) {
        skipWhitespace();
        // Checked at the top of each round, this accepts both "{}" and a trailing comma as in
        // "{a:1,}". A lone comma, "{,}", fails in readKey().
        if (!atEnd() && peek() == u'}') {
            ++_position;
            break;
        }
        skipWhitespace();
        if (atEnd())
            fail();
        const QString key = readKey();
        skipWhitespace();
        if (atEnd() || peek() != u':')
            fail();
        ++_position;
        object.insert(key, readValue());
        skipWhitespace();
        if (atEnd())
            fail();
        if (peek() == u'}') {
            ++_position;
            break;
        }
        if (peek() != u',')
            fail();
        ++_position;
    }
    return QVariant::fromValue(object);
}

QVariant KanbanLiteral::readList()
{
    ++_position; // "["
    QVariantList list;
    for (;;) {
        skipWhitespace();
        // "[1,]" ends here with one element, while "[,]" goes on to readValue() and fails there.
        if (!atEnd() && peek() == u']') {
            ++_position;
            break;
        }
        list.append(readValue());
        skipWhitespace();
        if (atEnd())
            fail();
        if (peek() == u']') {
            ++_position;
            break;
        }
        if (peek() != u',')
            fail();
        ++_position;
    }
    return list;
}

namespace {
bool isNameStart(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u'$';
}
bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}
int hexValue(char16_t c)
{
    if (isDigit(c))
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}
} // namespace

// A bare key starts with an ASCII letter, "_" or "$" and may go on with digits: "a1" is read, "1a"
// fails. Accented letters need quotes.
QString KanbanLiteral::readKey()
{
    const char16_t c = peek();
    if (c == u'"' || c == u'\'')
        return readString();
    if (!isNameStart(c))
        fail();
    const qsizetype start = _position;
    while (!atEnd() && (isNameStart(peek()) || isDigit(peek())))
        ++_position;
    return _text.mid(start, _position - start);
}

QString KanbanLiteral::readString()
{
    const char16_t quote = peek();
    ++_position;
    QString out;
    // runStart marks the first character not yet copied. Plain text is appended in whole runs, at
    // an escape or at the closing quote: for 'a\tb' that is "a", the tab, then "b".
    qsizetype runStart = _position;
    for (;;) {
        if (atEnd())
            fail();
        const char16_t c = peek();
        if (c == quote) {
            out.append(QStringView(_text).mid(runStart, _position - runStart));
            ++_position;
            return out;
        }
        if (c != u'\\') {
            ++_position;
            continue;
        }
        out.append(QStringView(_text).mid(runStart, _position - runStart));
        ++_position;
        if (atEnd())
            fail();
        const char16_t e = peek();
        ++_position;
        switch (e) {
        case u'n':
            out.append(u'\n');
            break;
        case u'r':
            out.append(u'\r');
            break;
        case u't':
            out.append(u'\t');
            break;
        case u'b':
            out.append(u'\b');
            break;
        case u'f':
            out.append(u'\f');
            break;
        case u'u': {
            char16_t unit = 0;
            for (int i = 0; i < 4; ++i) {
                if (atEnd())
                    fail();
                const int v = hexValue(peek());
                if (v < 0)
                    fail();
                // Each hex digit shifts the earlier ones up: 00e9 goes 0, 0, 14, 233. One escape
                // yields one UTF-16 unit, so a character beyond 16 bits takes two escapes in a
                // row.
                unit = char16_t(unit * 16 + v);
                ++_position;
            }
            out.append(QChar(unit));
            break;
        }
        // Any other escaped character stands for itself, which covers quotes, the backslash and
        // the slash.
        default:
            out.append(QChar(e));
            break;
        }
        runStart = _position;
    }
}

QVariant KanbanLiteral::readWordOrNumber()
{
    const QStringView rest = QStringView(_text).mid(_position);
    for (const auto &[word, value] : {std::pair{u"true"_s, QVariant(true)}, std::pair{u"false"_s, QVariant(false)},
                                      std::pair{u"null"_s, QVariant::fromValue(nullptr)}}) {
        // Only the prefix is compared: "trueish" reads as true and leaves "ish" to the caller,
        // which fails for want of a separator or the end.
        if (rest.startsWith(word)) {
            _position += word.size();
            return value;
        }
    }
    const qsizetype start = _position;
    qsizetype p = _position;
    // Past the end this yields 0, which is no digit, sign, point or exponent letter, so the scans
    // below stop without bounds checks.
    const auto at = [this](qsizetype i) { return i < _text.size() ? _text.at(i).unicode() : char16_t(0); };
    if (at(p) == u'-')
        ++p;
    if (!isDigit(at(p)))
        fail();
    while (isDigit(at(p)))
        ++p;
    bool integral = true;
    if (at(p) == u'.') {
        integral = false;
        ++p;
        while (isDigit(at(p)))
            ++p;
    }
    if (at(p) == u'e' || at(p) == u'E') {
        // The exponent is tried with a second cursor and taken only if a digit follows. In "1e+"
        // the number ends after the 1, and the caller stops at the "e".
        qsizetype q = p + 1;
        if (at(q) == u'+' || at(q) == u'-')
            ++q;
        if (isDigit(at(q))) {
            integral = false;
            while (isDigit(at(q)))
                ++q;
            p = q;
        }
    }
    _position = p;
    const QStringView number = QStringView(_text).mid(start, p - start);
    if (integral) {
        bool ok = false;
        // 9223372036854775807 still fits; one more makes ok false and falls through to the double.
        const qlonglong whole = number.toLongLong(&ok);
        if (ok)
            return QVariant(whole);
    }
    // The grammar has matched, so only the range can fail: out-of-range magnitudes become
    // infinity or zero, as a double reads them.
    const QByteArray latin = number.toLatin1();
    double real = 0;
    const auto [end, error] = std::from_chars(latin.constData(), latin.constData() + latin.size(), real);
    Q_UNUSED(end);
    // from_chars gives the same error for too large and too small and leaves real unchanged, so
    // the exponent's sign picks the result: 1e999 becomes infinity, -1e-999 negative zero.
    if (error == std::errc::result_out_of_range) {
        const qsizetype e = latin.indexOf('e') >= 0 ? latin.indexOf('e') : latin.indexOf('E');
        const bool tiny = e >= 0 && latin.at(e + 1) == '-';
        const bool negative = latin.startsWith('-');
        real = tiny ? (negative ? -0.0 : 0.0)
                    : (negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity());
    } else if (error != std::errc()) {
        fail();
    }
    return QVariant(real);
}
