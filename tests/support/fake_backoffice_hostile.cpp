#include "fake_backoffice_hostile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// A reply of a list holds dozens of rows of several texts: the first two texts of a reply carry
// the hostile text whole, the next ones at most this many characters (past every cap a place
// shows, the sealed views' 32,768 included) while the reply has taken less than the budget, and
// the rest of them at most the short length (past the line, block and field caps).
constexpr qsizetype wholeTexts = 2;
constexpr qsizetype longLength = 36 * 1024;
constexpr qsizetype shortLength = 5000;
constexpr qsizetype replyBudget = 6 * 1024 * 1024;
// A file's name before its extension: as long as a file system takes.
constexpr qsizetype fileNameLength = 200;

// Hands out the hostile text to the texts of one reply, within its budget.
class Budget
{
public:
    explicit Budget(QString hostile) : _hostile(std::move(hostile)) {}

    QString next()
    {
        const qsizetype most = _given < wholeTexts ? _hostile.size() : _spent < replyBudget ? longLength : shortLength;
        ++_given;
        qsizetype length = std::min(most, _hostile.size());
        if (length < _hostile.size() && length > 0 && _hostile.at(length - 1).isHighSurrogate())
            --length;
        _spent += length;
        return _hostile.left(length);
    }

private:
    QString _hostile;
    qsizetype _given = 0;
    qsizetype _spent = 0;
};

// Fields whose values the program reads as keys, whatever they hold: addresses, pictures,
// payloads, colours, languages, the fiscal signature a receipt's QR code carries, the request ids
// and operations an acknowledgement echoes and the mail account.
const QSet<QString> &keyFields()
{
    static const QSet<QString> names{
        u"Sessao"_s, u"Password"_s, u"Palavra_Passe"_s, u"Email"_s, u"E_Mail"_s, u"EMail"_s, u"Mail"_s, u"Url"_s,
        u"URL"_s, u"Link"_s, u"Imagem"_s, u"Foto"_s, u"Picture"_s, u"Path"_s, u"Caminho"_s, u"Payload"_s, u"Ficheiro"_s,
        u"File"_s, u"Pdf"_s, u"PDF"_s, u"Cor"_s, u"Color"_s, u"Colour"_s, u"Lingua"_s, u"Idioma"_s, u"Language"_s,
        u"Kind"_s, u"QRCode"_s, u"QrCode"_s, u"Hash"_s, u"ATCUD"_s, u"Operation"_s, u"Entry_Operation"_s, u"Status"_s,
        u"HL"_s, u"ComId"_s, u"CommandId"_s, u"RequestId"_s,
        // The company's mail account, which a mail is sent through.
        u"SmtpHost"_s, u"SmtpPort"_s, u"SmtpUser"_s, u"SmtpPassword"_s, u"SmtpSecure"_s, u"SmtpSecurity"_s,
        u"FromEmail"_s};
    return names;
}

// Fields that name a code or a kind by their name (a record's code, a row's kind or group, a
// document's type): the screens find their rows by them, and a hostile one would only hide the
// screen that shows the rest.
bool codeField(const QString &field)
{
    return field == "Codigo"_L1 || field.startsWith("Codigo_"_L1) || field == "Tipo"_L1 ||
           field.startsWith("Tipo_"_L1) || field == "Grupo"_L1;
}

// How deep escaped XML held as text is followed (the till's layout, a document's lines).
constexpr int escapedDepth = 3;

// A value that names a file the user reads (a card's attachment, a drawing): not a path or an
// address, a name with an extension.
bool fileName(const QString &value)
{
    static const QRegularExpression name(uR"(^[^/\\:]{1,200}\.(pdf|png|jpe?g|gif|svg|csv|txt|xml|docx?|xlsx?)$)"_s,
                                         QRegularExpression::CaseInsensitiveOption);
    return name.match(value.trimmed()).hasMatch();
}

} // namespace

namespace FakeHostile {

const QList<Kind> &kinds()
{
    static const QList<Kind> all = [] {
        QList<Kind> list;
        list.append(
            {u"2 MB of words"_s, u"words"_s, u"palavra "_s.repeated(256 * 1024) + u"fim"_s, u"palavra palavra"_s});
        list.append({u"128 KB without a break point"_s, u"unbroken"_s, u"abcdefghij"_s.repeated(13 * 1024),
                     u"abcdefghijabcdefghij"_s});
        list.append({u"1 M CJK characters in one word"_s, u"cjk"_s, QString(1024 * 1024, QChar(0x4E2D)),
                     QString(16, QChar(0x4E2D))});
        list.append({u"an unclosed right-to-left override around digits"_s, u"override"_s,
                     u"Café \u202E12 345,67 Central"_s, u"12 345,67"_s});
        list.append({u"32,000 tabs"_s, u"tabs"_s, u"Tabulado"_s + QString(32000, u'\t') + u"fim"_s, u"Tabulado"_s});
        list.append({u"NEL, VT and FF"_s, u"controls"_s, u"um\u0085dois\u000Btrês\u000Cquatro"_s, u"dois"_s});
        return list;
    }();
    return all;
}

const Kind *kind(const QString &slug)
{
    for (const Kind &k : kinds())
        if (k.slug == slug)
            return &k;
    return nullptr;
}

QList<qsizetype> lengths()
{
    return {std::numeric_limits<qsizetype>::max(), longLength, shortLength, fileNameLength};
}

QString xmlLegal(QStringView text)
{
    QString legal;
    legal.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool pair = c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        if (pair) {
            legal.append(text.mid(i, 2));
            ++i;
        } else if (!c.isSurrogate() && (c.unicode() >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r') &&
                   c.unicode() != 0xFFFE && c.unicode() != 0xFFFF) {
            legal.append(c);
        }
    }
    return legal;
}

bool isText(const QString &field, const QString &value)
{
    if (keyFields().contains(field) || codeField(field))
        return false;
    const QString v = value.trimmed();
    if (v.size() < 2 || v.startsWith(u'<') || v.startsWith(u'{') || v.startsWith(u'[') || v.startsWith(u'#') ||
        v.startsWith(u'/'))
        return false;
    int letters = 0;
    bool lower = false;
    for (QChar c : v) {
        letters += c.isLetter() ? 1 : 0;
        lower = lower || c.isLower();
    }
    // A code ("FT", "DEMO1", "UN"), a number, a date or a flag of capitals and digits.
    if (letters < 2 || !lower)
        return false;
    static const QRegularExpression keys(
        uR"(^(true|false|sim|n[ãa]o|yes|no|on|off|null|ok)$|^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$|^[^\s@]+@[^\s@]+\.[^\s@]+$|://|^www\.|^[a-z]{2,3}([-_][A-Za-z]{2,4})?$|\.(png|jpe?g|gif|svg|pdf|csv|txt|html?)$)"_s,
        QRegularExpression::CaseInsensitiveOption);
    if (keys.match(v).hasMatch())
        return false;
    // Base64 or another blob: long, without a space.
    static const QRegularExpression blob(uR"(^[A-Za-z0-9+/=_-]{40,}$)"_s);
    return !blob.match(v).hasMatch();
}

namespace {

// A text field's new value: the hostile text, a file's name keeping its extension, or escaped
// XML held as text with its own fields replaced.
QString replaced(const QString &field, const QString &value, Budget &budget, int level);
QString escaped(const QString &value, Budget &budget, int level);

// The rows of a reply with their text fields replaced; `level` counts the escaped documents
// around them.
QString rowsWithin(const QString &rowsXml, Budget &budget, int level)
{
    if (rowsXml.isEmpty())
        return rowsXml;
    QXmlStreamReader reader(u"<r>"_s + rowsXml + u"</r>"_s);
    QString out;
    QXmlStreamWriter writer(&out);
    // The elements open, each with the text read in it and whether an element began inside it.
    struct Open
    {
        QString name;
        QString text;
        bool parent = false;
    };
    QList<Open> open;
    int depth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            ++depth;
            if (depth == 1)
                continue; // the wrapper
            if (!open.isEmpty() && !open.last().parent) {
                open.last().parent = true;
                writer.writeCharacters(open.last().text);
            }
            writer.writeStartElement(reader.qualifiedName().toString());
            for (const QXmlStreamAttribute &attribute : reader.attributes())
                writer.writeAttribute(
                    attribute.qualifiedName().toString(),
                    replaced(attribute.name().toString(), attribute.value().toString(), budget, level));
            open.append({reader.name().toString(), {}, false});
        } else if (reader.isCDATA()) {
            if (!open.isEmpty() && open.last().parent)
                writer.writeCDATA(reader.text().toString());
            else if (!open.isEmpty())
                open.last().text += reader.text();
        } else if (reader.isCharacters()) {
            if (open.isEmpty())
                writer.writeCharacters(escaped(reader.text().toString(), budget, level));
            else if (open.last().parent)
                writer.writeCharacters(reader.text().toString());
            else
                open.last().text += reader.text();
        } else if (reader.isEndElement()) {
            --depth;
            if (depth == 0)
                break;
            const Open leaf = open.takeLast();
            if (!leaf.parent)
                writer.writeCharacters(replaced(leaf.name, leaf.text, budget, level));
            writer.writeEndElement();
        }
    }
    // What cannot be read as rows is answered as it came.
    return reader.hasError() ? rowsXml : out;
}

// Text that holds escaped XML, with the fields of that XML replaced; any other text as it is.
QString escaped(const QString &value, Budget &budget, int level)
{
    const QString trimmed = value.trimmed();
    if (!trimmed.startsWith(u'<') || level >= escapedDepth)
        return value;
    const QString inner = rowsWithin(trimmed, budget, level + 1);
    return inner == trimmed ? value : inner;
}

QString replaced(const QString &field, const QString &value, Budget &budget, int level)
{
    if (keyFields().contains(field) || codeField(field))
        return value;
    const QString trimmed = value.trimmed();
    if (trimmed.startsWith(u'<'))
        return escaped(value, budget, level);
    if (fileName(value)) {
        const QString extension = trimmed.section(u'.', -1);
        return budget.next().left(fileNameLength) + u'.' + extension;
    }
    return isText(field, value) ? budget.next() : value;
}

} // namespace

QString rows(const QString &rowsXml, const QString &hostile)
{
    Budget budget(xmlLegal(hostile));
    return rowsWithin(rowsXml, budget, 0);
}

FakeAssistantReply assistantReply(const FakeAssistantRequest &request, const QString &hostile)
{
    const QJsonObject asked = QJsonDocument::fromJson(request.body).object();
    const QString prompt = asked.value(u"prompt"_s).toString();
    const auto json = [](const QJsonObject &object) {
        return FakeAssistantReply::whole("application/json", QJsonDocument(object).toJson(QJsonDocument::Compact));
    };
    Budget budget(hostile);
    if (prompt == "command select_top_perguntas"_L1) {
        QString options;
        for (int i = 0; i < 3; ++i)
            options += u"<option>"_s + budget.next().toHtmlEscaped() + u"</option>"_s;
        return json({{u"resposta"_s, options}});
    }
    if (prompt.startsWith("command "_L1))
        return json({{u"resposta"_s, u"ok"_s}});
    if (prompt.contains("erro"_L1))
        return json({{u"erro"_s, u"1"_s}, {u"erro_texto"_s, budget.next()}});
    const QJsonObject chart{
        {u"type"_s, u"bar"_s},
        {u"x_field"_s, u"mes"_s},
        {u"data"_s, QJsonArray{QJsonObject{{u"mes"_s, hostile.left(shortLength)}, {u"total"_s, 120.5}},
                               QJsonObject{{u"mes"_s, u"Fev"_s}, {u"total"_s, 98.0}}}},
        {u"series"_s, QJsonArray{QJsonObject{{u"field"_s, u"total"_s}, {u"name"_s, hostile.left(shortLength)}}}}};
    const QString said = budget.next();
    const QJsonObject answer{{u"resposta"_s, QString(said + u"\n\nFontes: "_s + budget.next())},
                             {u"sql"_s, budget.next()},
                             {u"took_ms"_s, 120},
                             {u"request_id"_s, budget.next()},
                             {u"chart_spec"_s, chart},
                             {u"file_name"_s, budget.next()},
                             {u"file_bytes"_s, QString::fromLatin1(QByteArray("mes;total\n").toBase64())},
                             {u"mime_type"_s, u"text/csv"_s}};
    const QJsonObject note{{u"fim"_s, u"0"_s}, {u"texto"_s, hostile.left(longLength)}};
    return FakeAssistantReply::lines(
        "application/x-ndjson",
        {QJsonDocument(note).toJson(QJsonDocument::Compact), QJsonDocument(answer).toJson(QJsonDocument::Compact)}, 50);
}

} // namespace FakeHostile
