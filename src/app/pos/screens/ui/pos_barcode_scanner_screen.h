#pragma once

#include "classic_camera_page.h"

// The camera page that reads one product barcode (EAN-13, EAN-8, Code 39, Code 128, UPC-A,
// UPC-E; no QR code) and answers its text, trimmed, or nothing when the user leaves.
class PosBarcodeScannerScreen : public ClassicCameraPage
{
    Q_OBJECT
public:
    explicit PosBarcodeScannerScreen(QWidget *parent = nullptr);

    // Shows the page over the whole window of host and answers the code read, or nothing.
    [[nodiscard]] static QCoro::Task<std::optional<QString>> scan(QWidget *host);
    static BarcodeScanner::Formats formats();

    // The first code that is not blank closes the page; later captures are ignored.
    void _onDetect(const QStringList &codes) override;
};
