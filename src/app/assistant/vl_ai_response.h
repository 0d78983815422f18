#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

// A failure of the assistant that is reported in words; its text form is the message alone.
class VlAiException : public std::runtime_error
{
public:
    explicit VlAiException(const QString &message) : std::runtime_error(message.toStdString()), _message(message) {}
    const QString &message() const { return _message; }

private:
    QString _message;
};

// The assistant could not be reached or stopped answering (transport failure or time-out).
// Its text never holds the request, the reply or the session.
class VlAiTransportError : public std::runtime_error
{
public:
    explicit VlAiTransportError(bool timedOut)
        : std::runtime_error(timedOut ? "assistant timed out" : "assistant unreachable"), _timedOut(timedOut)
    {}
    bool timedOut() const { return _timedOut; }

private:
    bool _timedOut;
};

// The text form of a JSON value as the assistant's answers are read: a string unchanged, an
// integer in digits, another number in its shortest plain decimal (or exponent) form, true and
// false as words, null or absent as empty text; arrays and objects as compact JSON.
QString vlAiJsonText(const QJsonValue &value);

// A JSON number written with a fraction or an exponent, as decodeLine keeps it (Qt would read
// 12.0 back as the integer 12); none for any other value.
std::optional<double> vlAiFractionNumber(const QJsonValue &value);

// A line without its leading "data:" and the white space after it (event-stream framing).
QString vlAiWithoutDataPrefix(QString line);

// One answer of the assistant as the chat screen uses it.
class VlAiResponse
{
public:
    QString text;
    QString sql;
    std::optional<qint64> tookMs;
    QString requestId;
    std::optional<QJsonObject> chartSpec;
    std::optional<QString> fileName;
    std::optional<QString> fileBytes; // Base64

    // Throws VlAiException when the object reports an error.
    static VlAiResponse fromJson(const QJsonObject &object);
    // A whole reply text; throws VlAiException when it holds no usable answer.
    static VlAiResponse fromBody(const QString &body);
    // An object from one line: an object as it is, another JSON value as {"resposta": text}.
    static std::optional<QJsonObject> decodeLine(const QString &line);
    static QString textFrom(const QJsonObject &object);
    // A line that only reports progress ("fim" reads "0").
    static bool isStatus(const QJsonObject &object);
};

// The questions of the top-questions answer (its <option> elements), in order of first appearance.
QStringList parseTopQuestions(const QString &answer);
// An answer's HTML reduced to plain text (line breaks kept, tags dropped, common entities read).
QString plainText(const QString &html);
