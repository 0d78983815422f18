#pragma once

#include "foundation/service/velmora_row.h"

#include <QString>
#include <optional>

// One company session opened by sign-in. Immutable: a change of language makes a copy.
class VelmoraSession
{
public:
    VelmoraSession() = default;
    // Builds the session from an accepted Session row; typedUser is the user name
    // typed at sign-in (used when the row has no Utilizador).
    static VelmoraSession fromRow(const VelmoraRow &row, const QString &typedUser);

    const QString &sessionId() const { return _sessionId; }
    const QString &company() const { return _company; }
    const QString &companyDescription() const { return _companyDescription; }
    const QString &user() const { return _user; }
    const QString &accessLanguage() const { return _accessLanguage; }
    const std::optional<QString> &interfaceLanguage() const { return _interfaceLanguage; }
    // The whole session row as the server sent it.
    const VelmoraRow &row() const { return _row; }

    // Interface language code: of interfaceLanguage, else of accessLanguage.
    QString uiLanguageCode() const;
    VelmoraSession withInterfaceLanguage(std::optional<QString> code) const;

private:
    QString _sessionId;
    QString _company;
    QString _companyDescription;
    QString _user;
    QString _accessLanguage;
    std::optional<QString> _interfaceLanguage;
    VelmoraRow _row;
};
