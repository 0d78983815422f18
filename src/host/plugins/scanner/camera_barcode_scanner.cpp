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

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

using namespace Qt::StringLiterals;

namespace {
QString component() { return QLatin1String(PlatformComponent::BarcodeScanner); }

// Frames arrive far faster than they can be decoded; look at a few per second.
constexpr int decodeEveryMs = 150;

enum Outcome { Decoded, Closed, CameraFailed };
}

// The text of the first barcode or QR code in the picture, or an empty string.
QString decodeBarcode(const QImage &picture)
{
    if (picture.isNull())
        return {};
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                int(gray.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid())
        return {};
    return QString::fromStdString(result.text());
}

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

        QPointer<QDialog> dialog = new QDialog(parent);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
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

        auto gate = new SignalGate(dialog);
        auto decoded = std::make_shared<QString>();
        auto error = std::make_shared<QString>();
        auto clock = std::make_shared<QElapsedTimer>();
        connect(video->videoSink(), &QVideoSink::videoFrameChanged, gate, [=](const QVideoFrame &frame) {
            if (clock->isValid() && clock->elapsed() < decodeEveryMs)
                return;
            clock->start();
            const QString text = decodeBarcode(frame.toImage());
            if (!text.isEmpty()) {
                *decoded = text;
                gate->open(Decoded);
            }
        });
        connect(camera, &QCamera::errorOccurred, gate, [=](QCamera::Error, const QString &message) {
            *error = message;
            gate->open(CameraFailed);
        });
        connect(dialog, &QDialog::finished, gate, [gate] { gate->open(Closed); });

        camera->start();
        dialog->open();
        const int outcome = co_await gate->wait();
        if (dialog) {
            camera->stop();
            dialog->close();
        }
        if (outcome == CameraFailed)
            throw PlatformError(PlatformError::Kind::Failed, component(), *error);
        if (outcome == Closed)
            co_return std::nullopt;
        co_return *decoded;
    }
};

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
