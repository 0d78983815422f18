#pragma once

#include <QString>
#include <exception>

// Failure of a native component. MissingComponent means the host registered none;
// callers turn it into their own "missing component" text.
class PlatformError : public std::exception
{
public:
    enum class Kind { MissingComponent, Unavailable, Failed, Cancelled };

    PlatformError(Kind kind, QString component, QString detail = {})
        : _kind(kind), _component(std::move(component)), _detail(std::move(detail)),
          _what((_component + QLatin1String(": ") + _detail).toUtf8())
    {
    }

    Kind kind() const { return _kind; }
    const QString &component() const { return _component; }
    const QString &detail() const { return _detail; }
    const char *what() const noexcept override { return _what.constData(); }

private:
    Kind _kind;
    QString _component;
    QString _detail;
    QByteArray _what;
};
