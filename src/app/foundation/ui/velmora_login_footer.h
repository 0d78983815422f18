#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// Foot of the sign-in screen: the maker's web address and the application version.
class VelmoraLoginFooter : public QWidget
{
    Q_OBJECT
public:
    explicit VelmoraLoginFooter(QWidget *parent = nullptr);
    // "1.0.0+7", or the version alone without a build number; empty when unknown.
    static QString versionText();

private:
    QPushButton *_site;
    QLabel *_version;
};
