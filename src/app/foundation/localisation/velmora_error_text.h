#pragma once

#include <QString>
#include <exception>

class VelmoraException;

// Turns any failure into the one text a user sees, in the interface language.
// Server messages are mostly Portuguese: the rules decide when one may be shown unchanged,
// when a fixed text of the interface language replaces it and when it is only recognised.
class VelmoraErrorText
{
public:
    // Any caught error: one whose text is already in the user's language (VlTextForm) as it is,
    // std::invalid_argument (parse/format) localised as INVALID_REQUEST, anything else by its message.
    static QString forDisplay(const std::exception &error);
    // The exception's text form is already localised; it passes localize once more.
    static QString forDisplay(const VelmoraException &error);
    static QString forDisplay(std::exception_ptr error);

    static QString localize(const QString &message, const QString &code = {}, bool fromServer = false);

    static QString entitySearchHint();
    static QString sessionTitle();
    static QString sessionEndedText();
    // Keys "hasLines", "notFound", "closed", "changed", "notConfirmed", "invalid".
    static QString documentDeleteText(const QString &key);

    // Lower-cased translation code of the interface ("pt", "pt-br", "es-419", "zh-hans").
    static QString languageCode();
};
