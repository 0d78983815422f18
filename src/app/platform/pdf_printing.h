#pragma once

#include <QByteArray>
#include <QImage>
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
    // For previews the application draws itself: the number of pages, and one page (from 0)
    // as a picture `width` pixels wide. A PDF that cannot be read fails with PlatformError.
    virtual QCoro::Task<int> pageCount(QByteArray pdf) = 0;
    virtual QCoro::Task<QImage> renderPage(QByteArray pdf, int page, int width) = 0;
};
