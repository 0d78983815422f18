/*
 * Reads what the assistant's service sends back, from raw text to an answer's fields, and reduces
 * HTML to plain text and lists of questions. A body goes through fromBody(), which finds the line
 * holding the answer, decodeLine(), which parses it, and fromJson(), which fills the fields or
 * throws the error the service reported. Numbers written with a fraction or exponent become tagged
 * strings before parsing, so a member that may hold one has to be read with vlAiJsonText() or
 * vlAiFractionNumber(), not with Qt's own conversions.
 */
#include "assistant/vl_ai_response.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// Marks a number that was written with a fraction or exponent, kept as its text.
constexpr char16_t FractionTag = 0xFDD0;

// Turns every number written with a fraction or an exponent into a tagged string, so that its
// text form survives Qt's reading (which keeps 12.0 as the integer 12).
QString tagFractions(const QString &json)
{
    QString out;
    out.reserve(json.size() + 16);
    bool inString = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const QChar c = json.at(i);
        if (inString) {
            out += c;
            // An escaped character is copied together with its backslash, so an escaped quote does
            // not end the string.
            if (c == u'\\' && i + 1 < json.size())
                out += json.at(++i);
            else if (c == u'"')
                inString = false;
            continue;
        }
        if (c == u'"') {
            inString = true;
            out += c;
            continue;
        }
        if (c == u'-' || c.isDigit()) {
            qsizetype end = i;
            bool fraction = false;
            while (end < json.size()) {
                const QChar d = json.at(end);
                if (d == u'.' || d == u'e' || d == u'E')
                    fraction = true;
                else if (!(d.isDigit() || d == u'-' || d == u'+'))
                    break;
                ++end;
            }
            // 12 passes unchanged, while 12.0 becomes a string of the tag followed by "12.0".
            const QString token = json.mid(i, end - i);
            out += fraction ? u"\"\\ufdd0"_s + token + u'"' : token;
            i = end - 1;
            continue;
        }
        out += c;
    }
    return out;
}

const QString InvalidAnswer = u"O serviço IA devolveu uma resposta inválida."_s;

// The fraction flag says that the number carried a tag, because Qt may hold 12.0 as the integer 12
// again by now. With the flag the text is "12.0"; a tagged 1e3 gives "1000.0", and from 1e21 on
// the exponent form is used.
QString numberText(const QJsonValue &value, bool fraction = false)
{
    // Without the tag, Qt keeps a number written without fraction or exponent as an integer.
    const QVariant v = value.toVariant();
    if (!fraction && v.typeId() == QMetaType::LongLong)
        return QString::number(v.toLongLong());
    const double d = value.toDouble();
    if (std::isnan(d))
        return u"NaN"_s;
    if (std::isinf(d))
        return d > 0 ? u"Infinity"_s : u"-Infinity"_s;
    const double magnitude = std::fabs(d);
    if (magnitude >= 1e-6 && magnitude < 1e21) {
        QString text = QString::number(d, 'f', QLocale::FloatingPointShortest);
        if (!text.contains(u'.'))
            text += ".0"_L1;
        return text;
    }
    // 0 lies below the 1e-6 limit and would otherwise come out in exponent form.
    if (d == 0)
        return u"0.0"_s;
    return QString::number(d, 'e', QLocale::FloatingPointShortest);
}

QString memberText(const QJsonObject &object, const QString &name)
{
    return vlAiJsonText(object.value(name));
}

bool present(const QJsonObject &object, const QString &name)
{
    const QJsonValue v = object.value(name);
    return !v.isUndefined() && !v.isNull();
}

} // namespace

std::optional<double> vlAiFractionNumber(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    if (!text.startsWith(QChar(FractionTag)))
        return std::nullopt;
    bool ok = false;
    const double d = text.mid(1).toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

QString vlAiWithoutDataPrefix(QString line)
{
    if (line.startsWith("data:"_L1)) {
        qsizetype i = 5;
        while (i < line.size() && line.at(i).isSpace())
            ++i;
        line = line.mid(i);
    }
    return line;
}
// The tag has to be looked for first, since Qt sees an ordinary string and would hand out the tag
// with the digits. Null and absent values give an empty text.
QString vlAiJsonText(const QJsonValue &value)
{
    if (const auto fraction = vlAiFractionNumber(value))
        return numberText(QJsonValue(*fraction), true);
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return numberText(value);
    case QJsonValue::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default:
        return {};
    }
}

std::optional<QJsonObject> VlAiResponse::decodeLine(const QString &line)
{
    // Wrapped in an array so that a bare string or number is a document too.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson((u'[' + tagFractions(line) + u']').toUtf8(), &error);
    // Exactly one value must come out: a blank line makes an empty array and "1,2" makes two
    // values, and both are refused.
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return std::nullopt;
    const QJsonValue value = document.array().first();
    if (value.isObject())
        return value.toObject();
    // A bare value is wrapped as the answer's text, so that callers deal with objects alone.
    return QJsonObject{{u"resposta"_s, vlAiJsonText(value)}};
}

// The first name that is present wins, even when its text is empty; null counts as absent.
QString VlAiResponse::textFrom(const QJsonObject &object)
{
    for (const QString &name : {u"resposta"_s, u"texto"_s, u"message"_s})
        if (present(object, name))
            return memberText(object, name);
    return {};
}

bool VlAiResponse::isStatus(const QJsonObject &object)
{
    return present(object, u"fim"_s) && memberText(object, u"fim"_s) == "0"_L1;
}

VlAiResponse VlAiResponse::fromJson(const QJsonObject &object)
{
    // An error ends the reading before any field is filled. An empty code or 0, as a number or as
    // text, means no error, and the code itself is the message when no erro_texto came.
    if (present(object, u"erro"_s)) {
        const QString code = memberText(object, u"erro"_s);
        if (!code.isEmpty() && code != "0"_L1)
            throw VlAiException(present(object, u"erro_texto"_s) ? memberText(object, u"erro_texto"_s) : code);
    }
    VlAiResponse r;
    r.text = textFrom(object);
    r.sql = memberText(object, u"sql"_s);
    static const QRegularExpression whole(u"^[+-]?[0-9]+$"_s);
    const QString took = memberText(object, u"took_ms"_s);
    // The pattern refuses 12.5 and 12.0, and a number too long for 64 bits fails the conversion;
    // the time is then not set, and the rest of the answer is still read.
    if (whole.match(took).hasMatch()) {
        bool ok = false;
        const qint64 ms = took.toLongLong(&ok);
        if (ok)
            r.tookMs = ms;
    }
    r.requestId = memberText(object, u"request_id"_s);
    if (object.value(u"chart_spec"_s).isObject())
        r.chartSpec = object.value(u"chart_spec"_s).toObject();
    if (present(object, u"file_name"_s))
        r.fileName = memberText(object, u"file_name"_s);
    if (present(object, u"file_bytes"_s))
        r.fileBytes = memberText(object, u"file_bytes"_s);
    return r;
}

// The whole body is tried first, so one JSON value spread over several lines is read as one.
// Otherwise the lines are read from the last back, and the first that decodes and is not a status
// is the answer: with "resposta" in one line and a final line whose "fim" is 0, the final one is
// skipped. An error in the chosen line is thrown, without going on to earlier lines.
VlAiResponse VlAiResponse::fromBody(const QString &body)
{
    const QString text = body.trimmed();
    if (text.isEmpty())
        throw VlAiException(u"O serviço IA devolveu uma resposta vazia."_s);
    if (const auto whole = decodeLine(text))
        return fromJson(*whole);
    const QStringList lines = text.split(u'\n');
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        QString line = *it;
        if (line.endsWith(u'\r'))
            line.chop(1);
        const auto object = decodeLine(vlAiWithoutDataPrefix(line));
        if (!object || isStatus(*object))
            continue;
        return fromJson(*object);
    }
    throw VlAiException(InvalidAnswer);
}

QString plainText(const QString &html)
{
    static const QRegularExpression lineBreak(u"<br\\s*/?>"_s, QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression blockEnd(u"</(p|div|li)>"_s, QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tag(u"<[^>]*>"_s);
    QString text = html;
    // Breaks have to be made before the tags go, or paragraphs would run together: "Oi" and "Tudo
    // bem?" in two paragraphs give two lines, and the final trim drops the newline after the
    // second.
    text.replace(lineBreak, u"\n"_s);
    text.replace(blockEnd, u"\n"_s);
    text.remove(tag);
    text.replace("&nbsp;"_L1, " "_L1);
    text.replace("&amp;"_L1, "&"_L1);
    text.replace("&lt;"_L1, "<"_L1);
    text.replace("&gt;"_L1, ">"_L1);
    text.replace("&quot;"_L1, "\""_L1);
    text.replace("&#39;"_L1, "'"_L1);
    text.replace("&apos;"_L1, "'"_L1);
    return text.trimmed();
}

// Takes each option's value, or its inner text where the value is missing or empty. Duplicates are
// looked for once the text is plain, so two options that differ only in markup count as one, and
// the first keeps its place.
QStringList parseTopQuestions(const QString &answer)
{
    static const QRegularExpression option(u"<option\\b([^>]*)>(.*?)</option>"_s,
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression valueAttribute(u"value\\s*=\\s*['\"]([^'\"]*)['\"]"_s,
                                                   QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    for (auto it = option.globalMatch(answer); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QRegularExpressionMatch value = valueAttribute.match(m.captured(1));
        QString taken = value.hasMatch() ? value.captured(1) : QString();
        if (taken.isEmpty())
            taken = m.captured(2);
        const QString text = plainText(taken);
        if (!text.isEmpty() && !out.contains(text))
            out.append(text);
    }
    return out;
}
