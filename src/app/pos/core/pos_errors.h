#pragma once

#include "foundation/service/vl_shown_text.h"

#include <QByteArray>
#include <QString>
#include <exception>

// Base of the errors of the point of sale. Most carry a fixed Portuguese source text, which the
// screens pass through the error-text mapping; a point-of-sale text already looked up in the
// cashier's language is thrown as a VlShownText and shown as it is.
class PosException : public std::exception, public VlTextForm
{
public:
    explicit PosException(QString message) : _message(std::move(message)), _what(_message.toUtf8()) {}
    explicit PosException(VlShownText shown) : _message(std::move(shown.text)), _what(_message.toUtf8()), _shown(true)
    {}
    const QString &message() const { return _message; }
    const char *what() const noexcept override { return _what.constData(); }
    bool textIsShown() const override { return _shown; }

private:
    QString _message;
    QByteArray _what;
    bool _shown = false;
};

// A reply or a value that does not have the expected form (also an unreadable XML reply).
class PosFormatException : public PosException
{
public:
    using PosException::PosException;
};

// A caller handed a value the operation cannot use; nothing was sent.
class PosArgumentException : public PosException
{
public:
    PosArgumentException(QString name, QString value, QString message)
        : PosException(std::move(message)), _name(std::move(name)), _value(std::move(value))
    {
    }
    const QString &name() const { return _name; }
    const QString &value() const { return _value; }

private:
    QString _name;
    QString _value;
};

// A server answer that refuses or does not confirm what was asked.
class PosStateException : public PosException
{
public:
    using PosException::PosException;
};

// The server answered this entry request (its ComId and table, Status OK) as another operation:
// what was asked was not done.
class PosEntryOtherOperationException : public PosFormatException
{
public:
    using PosFormatException::PosFormatException;
};
