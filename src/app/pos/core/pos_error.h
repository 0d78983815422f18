#pragma once

#include <QString>

// Recognises replies that report an expired POS session and holds the session-ended text.
class PosError
{
public:
    static bool responseHasExpiredSession(const QString &text);
    // The text shown when the session ended (also the text of PosSessionExpiredException).
    static QString sessionMessage();
    static QString _normalize(const QString &text);
};
