#pragma once

#include <QByteArray>
#include <QObject>
#include <QCoroTask>

// Printing, sharing and previewing PDF bytes through the operating system.
class PdfPrinting : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QCoro::Task<bool> print(QByteArray pdf, QString jobName) = 0;
    virtual QCoro::Task<bool> share(QByteArray pdf, QString fileName) = 0;
    virtual QCoro::Task<bool> preview(QByteArray pdf, QString title) = 0;
};
