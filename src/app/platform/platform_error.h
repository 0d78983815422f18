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
    {}

    // A failure the user is told about in words of the program: `text` is a Portuguese source
    // text of the translation catalogue with its values filled in, and what() answers it alone,
    // so that it is translated where it is shown; `detail` keeps the system's own words.
    static PlatformError told(Kind kind, QString component, QString text, QString detail = {})
    {
        PlatformError error(kind, std::move(component), std::move(detail));
        error._text = std::move(text);
        error._what = error._text.toUtf8();
        return error;
    }

    Kind kind() const { return _kind; }
    const QString &component() const { return _component; }
    const QString &detail() const { return _detail; }
    // The source text of a told failure; empty otherwise.
    const QString &text() const { return _text; }
    const char *what() const noexcept override { return _what.constData(); }

private:
    Kind _kind;
    QString _component;
    QString _detail;
    QString _text;
    QByteArray _what;
};
