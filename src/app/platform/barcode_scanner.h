#pragma once

#include <QObject>
#include <QCoroTask>
#include <QStringList>
#include <optional>

class QWidget;

// A camera that keeps reading codes until it is stopped, showing its preview inside a page of
// the caller. Deleting the session also releases the camera.
class BarcodeScanSession : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // The live picture, a child of the page given to BarcodeScanner::start; nullptr when none.
    virtual QWidget *preview() const = 0;
    virtual bool hasTorch() const { return false; }
    virtual void setTorch(bool on) { Q_UNUSED(on); }
    virtual bool canSwitchCamera() const { return false; }
    virtual void switchCamera() {}
    // Releases the camera at once; nothing is detected afterwards.
    virtual void stop() = 0;

Q_SIGNALS:
    // The raw values of one capture, in the order the camera reported them.
    void detected(const QStringList &codes);
};

// Camera scanner of barcodes and QR codes.
class BarcodeScanner : public QObject
{
    Q_OBJECT
public:
    enum class Format {
        Qr = 0x1,
        Code39 = 0x2,
        Code128 = 0x4,
        Itf = 0x8,
        Codabar = 0x10,
        Ean8 = 0x20,
        Ean13 = 0x40,
        UpcA = 0x80,
        UpcE = 0x100,
    };
    Q_DECLARE_FLAGS(Formats, Format)

    using QObject::QObject;
    // The decoded text, or nullopt when the user closed the scanner.
    virtual QCoro::Task<std::optional<QString>> scan(QWidget *parent) = 0;
    // Starts reading the given formats continuously, with the preview inside parent. nullptr when
    // this scanner only reads through its own window (scan()); throws PlatformError when the
    // camera cannot be opened. The caller owns the session.
    virtual BarcodeScanSession *start(QWidget *parent, Formats formats)
    {
        Q_UNUSED(parent);
        Q_UNUSED(formats);
        return nullptr;
    }
};

Q_DECLARE_OPERATORS_FOR_FLAGS(BarcodeScanner::Formats)
