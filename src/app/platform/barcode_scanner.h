#pragma once

#include <QObject>
#include <QCoroTask>
#include <optional>

class QWidget;

// Camera scanner of barcodes and QR codes.
class BarcodeScanner : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // The decoded text, or nullopt when the user closed the scanner.
    virtual QCoro::Task<std::optional<QString>> scan(QWidget *parent) = 0;
};
