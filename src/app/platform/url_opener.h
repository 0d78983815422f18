#pragma once

#include <QObject>
#include <QCoroTask>
#include <QUrl>

// Opens web pages, mail and map links in the operating system.
class UrlOpener : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QCoro::Task<bool> open(QUrl url) = 0;
};
