#pragma once

#include <QMap>
#include <QString>

// The POS session data: the values of the signed-in company session that every POS
// request, screen and printout needs. Built once per POS opening, never changed.
class GlobalData
{
public:
    GlobalData() = default;
    GlobalData(QString company, QString sessionId, QString language, QString country, QString user,
               QString accessLevel, QString companyDescription, QString imagePath, QString header, QString posFlag,
               QString seller, QString apiUrl);

    // Maps a session's sign-in row (server field names) the way the workspace does when it
    // opens the point of sale. typedUser is the name typed at sign-in, apiUrl the address in use.
    static GlobalData fromSessionRow(const QMap<QString, QString> &row, const QString &typedUser,
                                     const QString &apiUrl);

    const QString &company() const { return _company; }
    const QString &sessionId() const { return _sessionId; }
    const QString &language() const { return _language; }
    const QString &country() const { return _country; }
    const QString &user() const { return _user; }
    const QString &accessLevel() const { return _accessLevel; }
    const QString &companyDescription() const { return _companyDescription; }
    const QString &imagePath() const { return _imagePath; }
    const QString &header() const { return _header; }
    const QString &posFlag() const { return _posFlag; }
    const QString &seller() const { return _seller; }
    const QString &extra() const { return _extra; }
    const QString &apiUrl() const { return _apiUrl; }

private:
    QString _company;
    QString _sessionId;
    QString _language;
    QString _country;
    QString _user;
    QString _accessLevel;
    QString _companyDescription;
    QString _imagePath;
    QString _header;
    QString _posFlag;
    QString _seller;
    QString _extra;
    QString _apiUrl;
};
