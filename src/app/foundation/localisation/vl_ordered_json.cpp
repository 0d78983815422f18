#include "foundation/localisation/vl_ordered_json.h"

#include "foundation/localisation/vl_translations.h"

using namespace Qt::StringLiterals;

namespace {

class Reader
{
public:
    explicit Reader(const QString &text) : _s(text) {}

    VlOrderedJson::Catalogs catalogs()
    {
        VlOrderedJson::Catalogs result;
        skipSpace();
        expect(u'{', "the catalogue file must be a JSON object");
        skipSpace();
        if (peek() == u'}') {
            ++_i;
        } else {
            for (;;) {
                skipSpace();
                QString code = string();
                skipSpace();
                expect(u':', "':' expected");
                skipSpace();
                if (peek() != u'{')
                    fail("catalogue \"" + code.toStdString() + "\" must be a JSON object");
                result.append({code, entries(code)});
                skipSpace();
                if (peek() == u',') {
                    ++_i;
                    continue;
                }
                expect(u'}', "',' or '}' expected");
                break;
            }
        }
        skipSpace();
        if (_i != _s.size())
            fail("text after the end of the JSON object");
        return result;
    }

private:
    VlOrderedJson::Entries entries(const QString &code)
    {
        VlOrderedJson::Entries result;
        expect(u'{', "'{' expected");
        skipSpace();
        if (peek() == u'}') {
            ++_i;
            return result;
        }
        for (;;) {
            skipSpace();
            QString key = string();
            skipSpace();
            expect(u':', "':' expected");
            skipSpace();
            if (peek() != u'"')
                fail("the value of \"" + key.toStdString() + "\" in catalogue \"" + code.toStdString() +
                     "\" is not a text");
            QString value = string();
            result.append({std::move(key), std::move(value)});
            skipSpace();
            if (peek() == u',') {
                ++_i;
                continue;
            }
            expect(u'}', "',' or '}' expected");
            return result;
        }
    }

    QString string()
    {
        expect(u'"', "'\"' expected");
        QString out;
        while (_i < _s.size()) {
            const QChar c = _s.at(_i++);
            if (c == u'"')
                return out;
            if (c.unicode() < 0x20)
                fail("control character inside a text");
            if (c != u'\\') {
                out += c;
                continue;
            }
            if (_i >= _s.size())
                break;
            const QChar e = _s.at(_i++);
            switch (e.unicode()) {
            case '"': out += u'"'; break;
            case '\\': out += u'\\'; break;
            case '/': out += u'/'; break;
            case 'b': out += u'\b'; break;
            case 'f': out += u'\f'; break;
            case 'n': out += u'\n'; break;
            case 'r': out += u'\r'; break;
            case 't': out += u'\t'; break;
            case 'u': {
                if (_i + 4 > _s.size())
                    fail("short \\u escape");
                bool ok = false;
                const ushort code = _s.mid(_i, 4).toUShort(&ok, 16);
                if (!ok)
                    fail("bad \\u escape");
                _i += 4;
                out += QChar(code);
                break;
            }
            default: fail("bad escape");
            }
        }
        fail("unterminated text");
    }

    QChar peek() const { return _i < _s.size() ? _s.at(_i) : QChar(); }
    void skipSpace()
    {
        while (_i < _s.size() && (_s.at(_i) == u' ' || _s.at(_i) == u'\n' || _s.at(_i) == u'\r' || _s.at(_i) == u'\t'))
            ++_i;
    }
    void expect(QChar c, const char *what)
    {
        if (peek() != c)
            fail(what);
        ++_i;
    }
    [[noreturn]] void fail(const std::string &what) const
    {
        throw VlAssetError("vl_translations.json: " + what + " (at character " + std::to_string(_i) + ")");
    }

    const QString &_s;
    qsizetype _i = 0;
};

} // namespace

VlOrderedJson::Catalogs VlOrderedJson::readCatalogs(const QByteArray &json)
{
    const QString text = QString::fromUtf8(json);
    return Reader(text).catalogs();
}
