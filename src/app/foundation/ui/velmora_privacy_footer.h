#pragma once

#include <QUrl>
#include <QWidget>

// Foot of the workspace: the privacy policy in the session's language, then in each interface
// language chosen while it is shown, and the contact mail.
class VelmoraPrivacyFooter : public QWidget
{
    Q_OBJECT
public:
    explicit VelmoraPrivacyFooter(QString languageCode, QWidget *parent = nullptr);
    static QUrl uri(const QString &languageCode);

private:
    QString _languageCode;
};
