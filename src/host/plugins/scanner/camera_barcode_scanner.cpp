/*
 * Finds barcodes in camera frames with zxing, either once in a dialog or continuously inside a
 * caller's page. Both ways take frames from a video sink, drop those that come too soon after the
 * last one looked at, and pass the rest to the same decoding functions. The one-shot scan waits on
 * a gate that the first outcome opens: a code, a closed dialog or a camera error. The continuous
 * session signals the codes of each frame that has some, until it is stopped for good.
 */
#include "host_component_plugin.h"
#include "platform/barcode_scanner.h"
#include "platform/platform_error.h"
#include "platform/platform_registry.h"
#include "signal_gate.h"

#include <QCamera>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QImage>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPointer>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

// Must stand before the zxing include: it makes Result::text() a UTF-8 std::string, which is what
// QString::fromStdString() expects.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

using namespace Qt::StringLiterals;

namespace {
QString component()
{
    return QLatin1String(PlatformComponent::BarcodeScanner);
}

// Frames arrive far faster than they can be decoded; look at a few per second.
constexpr int decodeEveryMs = 150;

// Travels through the gate as a plain int; the first value to arrive is kept and later ones are
// ignored.
enum Outcome { Decoded, Closed, CameraFailed };
} // namespace

// The zxing formats of a set of the platform's formats.
ZXing::BarcodeFormats zxingFormats(BarcodeScanner::Formats formats)
{
    using F = BarcodeScanner::Format;
    using Z = ZXing::BarcodeFormat;
    const QList<QPair<F, Z>> pairs{{F::Qr, Z::QRCode},   {F::Code39, Z::Code39},   {F::Code128, Z::Code128},
                                   {F::Itf, Z::ITF},     {F::Codabar, Z::Codabar}, {F::Ean8, Z::EAN8},
                                   {F::Ean13, Z::EAN13}, {F::UpcA, Z::UPCA},       {F::UpcE, Z::UPCE}};
    // zxing takes an empty set as no restriction, so asking for no format searches for all of
    // them.
    ZXing::BarcodeFormats out;
    for (const auto &[ours, theirs] : pairs) {
        if (formats.testFlag(ours))
            out |= theirs;
    }
    return out;
}

// Every code of the given formats in the picture, in the order zxing reports them.
QStringList decodeBarcodes(const QImage &picture, BarcodeScanner::Formats formats)
{
    // A video frame that cannot be converted gives a null image, which simply holds no codes.
    if (picture.isNull())
        return {};
    // One byte per pixel, as ImageFormat::Lum expects. The view only points into these pixels, so
    // the image has to outlive the reading. QImage pads its rows to four bytes (a width of 641
    // takes 644), hence the explicit row length.
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                int(gray.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    hints.setFormats(zxingFormats(formats));
    QStringList codes;
    for (const ZXing::Result &result : ZXing::ReadBarcodes(view, hints)) {
        if (result.isValid())
            codes.append(QString::fromStdString(result.text()));
    }
    return codes;
}

// The text of the first barcode or QR code in the picture, or an empty string.
QString decodeBarcode(const QImage &picture)
{
    // The same nine formats as the table in zxingFormats(); a new one must be added in both places
    // before scan() can read it.
    const auto any = BarcodeScanner::Format::Qr | BarcodeScanner::Format::Code39 | BarcodeScanner::Format::Code128 |
                     BarcodeScanner::Format::Itf | BarcodeScanner::Format::Codabar | BarcodeScanner::Format::Ean8 |
                     BarcodeScanner::Format::Ean13 | BarcodeScanner::Format::UpcA | BarcodeScanner::Format::UpcE;
    const QStringList codes = decodeBarcodes(picture, any);
    return codes.isEmpty() ? QString() : codes.first();
}

// A camera running inside the caller's page: its preview is a child of that page and every
// frame with codes of the asked formats is one capture.
class CameraScanSession : public BarcodeScanSession
{
    Q_OBJECT
public:
    CameraScanSession(QWidget *page, BarcodeScanner::Formats formats, const QCameraDevice &device)
        : BarcodeScanSession(page), _formats(formats)
    {
        _video = new QVideoWidget(page);
        _video->setAspectRatioMode(Qt::KeepAspectRatioByExpanding);
        _capture = new QMediaCaptureSession(this);
        _capture->setVideoOutput(_video);
        connect(_video->videoSink(), &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
            // The clock is invalid until the first frame, so that one is decoded at once. With
            // frames 33 ms apart, those at 33, 66, 99 and 132 ms are dropped and the one at 165 ms
            // is next.
            if (_stopped || (_clock.isValid() && _clock.elapsed() < decodeEveryMs))
                return;
            // Restarted before decoding, so the time spent decoding counts towards the interval.
            _clock.start();
            const QStringList codes = decodeBarcodes(frame.toImage(), _formats);
            if (!codes.isEmpty())
                Q_EMIT detected(codes);
        });
        use(device);
    }
    ~CameraScanSession() override
    {
        stop();
        // The preview is the page's child, not the session's, so it would stay on the page if not
        // removed here. When the page has already deleted it, the QPointer is null.
        if (_video)
            _video->deleteLater();
    }

    QWidget *preview() const override { return _video; }
    bool hasTorch() const override { return _camera && _camera->isTorchModeSupported(QCamera::TorchOn); }
    void setTorch(bool on) override
    {
        if (hasTorch())
            _camera->setTorchMode(on ? QCamera::TorchOn : QCamera::TorchOff);
    }
    bool canSwitchCamera() const override { return QMediaDevices::videoInputs().size() > 1; }
    void switchCamera() override
    {
        const QList<QCameraDevice> devices = QMediaDevices::videoInputs();
        if (devices.size() < 2 || !_camera)
            return;
        // Wraps round: with three cameras, index 2 leads to 0. A camera unplugged meanwhile gives
        // -1, which also leads to 0.
        const qsizetype at = devices.indexOf(_camera->cameraDevice());
        use(devices.at((at + 1) % devices.size()));
    }
    void stop() override
    {
        // Never set back, so a stopped session drops late frames, and a camera switched to
        // afterwards is not started.
        _stopped = true;
        if (_camera)
            _camera->stop();
    }

private:
    void use(const QCameraDevice &device)
    {
        if (_camera) {
            _camera->stop();
            // Deferred, so the old camera still exists while the capture session is handed the new
            // one.
            _camera->deleteLater();
        }
        _camera = new QCamera(device, this);
        _capture->setCamera(_camera);
        if (!_stopped)
            _camera->start();
    }

    BarcodeScanner::Formats _formats;
    QPointer<QVideoWidget> _video;
    QMediaCaptureSession *_capture = nullptr;
    QPointer<QCamera> _camera;
    QElapsedTimer _clock;
    bool _stopped = false;
};

// Shows the default camera in a dialog and answers the first code it reads.
class CameraBarcodeScanner : public BarcodeScanner
{
    Q_OBJECT
public:
    explicit CameraBarcodeScanner(QObject *parent) : BarcodeScanner(parent) {}

    QCoro::Task<std::optional<QString>> scan(QWidget *parent) override
    {
        const QCameraDevice device = QMediaDevices::defaultVideoInput();
        if (device.isNull())
            throw PlatformError(PlatformError::Kind::Unavailable, component(), u"no camera"_s);

        // Not deleted on close: the wait below, and not the dialog, ends its life.
        QPointer<QDialog> dialog = new QDialog(parent);
        dialog->resize(640, 520);
        auto *video = new QVideoWidget(dialog);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, dialog);
        auto *layout = new QVBoxLayout(dialog);
        layout->addWidget(video, 1);
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);

        auto *camera = new QCamera(device, dialog);
        auto *session = new QMediaCaptureSession(dialog);
        session->setCamera(camera);
        session->setVideoOutput(video);

        // The gate lives in this wait, apart from the dialog: a dialog closed or destroyed still
        // reaches the waiting coroutine.
        SignalGate gate;
        // Held apart from the dialog, so the results can still be read after it is gone.
        auto decoded = std::make_shared<QString>();
        auto error = std::make_shared<QString>();
        auto clock = std::make_shared<QElapsedTimer>();
        // The gate is the context object of these connections, so they end with it and its
        // captured reference is not used afterwards.
        connect(video->videoSink(), &QVideoSink::videoFrameChanged, &gate, [=, &gate](const QVideoFrame &frame) {
            if (clock->isValid() && clock->elapsed() < decodeEveryMs)
                return;
            clock->start();
            const QString text = decodeBarcode(frame.toImage());
            if (!text.isEmpty()) {
                *decoded = text;
                gate.open(Decoded);
            }
        });
        connect(camera, &QCamera::errorOccurred, &gate, [=, &gate](QCamera::Error, const QString &message) {
            *error = message;
            gate.open(CameraFailed);
        });
        connect(dialog, &QDialog::finished, &gate, [&gate] { gate.open(Closed); });
        // A dialog deleted along with its parent need not emit finished(); without this the
        // coroutine could wait forever.
        connect(dialog, &QObject::destroyed, &gate, [&gate] { gate.open(Closed); });

        // An error reported while starting is kept by the gate, so beginning to wait only
        // afterwards loses nothing.
        camera->start();
        dialog->open();
        auto waiting = gate.wait();
        const int outcome = co_await std::move(waiting);
        // The camera is the dialog's child, so its pointer is valid only while the dialog lives. A
        // decoded code or an error leaves the dialog open, so it is taken down here before any
        // outcome is answered or thrown.
        if (dialog) {
            camera->stop();
            dialog->hide();
            dialog->deleteLater();
        }
        if (outcome == CameraFailed)
            throw PlatformError(PlatformError::Kind::Failed, component(), *error);
        if (outcome == Closed)
            co_return std::nullopt;
        co_return *decoded;
    }

    BarcodeScanSession *start(QWidget *parent, Formats formats) override
    {
        // No coroutine here: a missing camera throws straight at the caller, while scan() raises
        // it through its task.
        const QCameraDevice device = QMediaDevices::defaultVideoInput();
        if (device.isNull())
            throw PlatformError(PlatformError::Kind::Unavailable, component(), u"no camera"_s);
        return new CameraScanSession(parent, formats, device);
    }
};

// Without Q_INTERFACES, a qobject_cast from the plugin's QObject to HostComponentPlugin would give
// null.
class ScannerPlugin : public QObject, public HostComponentPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID HostComponentPlugin_iid)
    Q_INTERFACES(HostComponentPlugin)
public:
    QObject *createComponent(QObject *parent) override { return new CameraBarcodeScanner(parent); }

    // Decoding without a camera, for checks of this plugin.
    Q_INVOKABLE QString decode(const QImage &picture) const { return decodeBarcode(picture); }
};

#include "camera_barcode_scanner.moc"
