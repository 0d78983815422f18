#pragma once

#include <QString>
#include <stdexcept>

// A value or a server reply that breaks a rule of the data; carries only its
// (untranslated) message. It is a std::invalid_argument so that the error texts
// show it like an INVALID_REQUEST error.
class VlFormatException : public std::invalid_argument
{
public:
    explicit VlFormatException(const QString &message)
        : std::invalid_argument(message.toStdString()), _message(message)
    {
    }
    const QString &message() const { return _message; }

private:
    QString _message;
};
