#pragma once

#include <QUrl>
#include <QWidget>

// Foot of the workspace: the privacy policy in the session's language and the contact mail.
class VelmoraPrivacyFooter : public QWidget
{
    Q_OBJECT
public:
    explicit VelmoraPrivacyFooter(QString languageCode, QWidget *parent = nullptr);
    static QUrl uri(const QString &languageCode);

private:
    QString _languageCode;
};
