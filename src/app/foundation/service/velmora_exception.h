#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>
#include <exception>

// Error codes raised by the service client itself; the server adds its own
// (SESSION_INVALID, ACTION_UNKNOWN, Erro_...), which pass through unchanged.
namespace VelmoraErrorCode {
inline constexpr QLatin1StringView InvalidRequest{"INVALID_REQUEST"};
inline constexpr QLatin1StringView EntitySearchMinimum{"ENTITY_SEARCH_MINIMUM"};
inline constexpr QLatin1StringView Timeout{"TIMEOUT"};
inline constexpr QLatin1StringView Connection{"CONNECTION"};
inline constexpr QLatin1StringView ServiceError{"SERVICE_ERROR"};
inline constexpr QLatin1StringView LoginInvalid{"LOGIN_INVALID"};
inline constexpr QLatin1StringView SessionInvalid{"SESSION_INVALID"};
inline constexpr QLatin1StringView ActionUnknown{"ACTION_UNKNOWN"};
} // namespace VelmoraErrorCode

// The one error of the service client. text is the raw message (a fixed Portuguese
// text, a server text, or a code); message() is what the user sees, in the interface
// language. Immutable.
class VelmoraException : public std::exception
{
public:
    VelmoraException(QString text, QString code, bool fromServer = false);

    const QString &text() const { return _text; }
    const QString &code() const { return _code; }
    bool fromServer() const { return _fromServer; }

    // The text shown to the user (translated, mapped from codes).
    QString message() const;
    QString toString() const { return message(); }
    const char *what() const noexcept override { return _what.constData(); }

    // The fixed texts of the client's own errors (Portuguese source texts).
    static VelmoraException invalidRequest();
    static VelmoraException timeout();
    static VelmoraException connection();
    // A reply under an HTTP status other than 200 that carries no fault.
    static VelmoraException noServiceReply();
    // A write whose reply does not carry what it must (its code, its confirmation), or whose
    // outcome could not be read back: "Não foi possível confirmar a operação. …".
    static VelmoraException notConfirmed();

    // Whether the failure tells nothing of what the server did with the request: no reply, a cut
    // or unreadable one, a time-out, an error page. A write that fails so may have been made.
    bool unknownOutcome() const;

private:
    QString _text;
    QString _code;
    bool _fromServer = false;
    QByteArray _what;
};
