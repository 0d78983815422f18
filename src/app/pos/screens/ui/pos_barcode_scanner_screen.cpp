/*
 * Reads one product barcode with the camera: scan opens the page over the host's window and awaits
 * it, while _onDetect hands the first usable code of a capture to take.
 */
#include "pos_barcode_scanner_screen.h"

#include "foundation/localisation/pos_text.h"

using namespace Qt::StringLiterals;

PosBarcodeScannerScreen::PosBarcodeScannerScreen(QWidget *parent)
    : ClassicCameraPage(PosText::of().ui(u"scanBarcode"_s), PosText::of().ui(u"scanBarcodeHelp"_s), formats(),
                        QSize(280, 150), parent)
{
    setObjectName(u"pos-barcode-scanner"_s);
}

BarcodeScanner::Formats PosBarcodeScannerScreen::formats()
{
    return BarcodeScanner::Format::Ean13 | BarcodeScanner::Format::Ean8 | BarcodeScanner::Format::Code39 |
           BarcodeScanner::Format::Code128 | BarcodeScanner::Format::UpcA | BarcodeScanner::Format::UpcE;
}

QCoro::Task<std::optional<QString>> PosBarcodeScannerScreen::scan(QWidget *host)
{
    // Without a host there is no window to cover, so the caller gets the same empty answer as when
    // the user leaves.
    if (!host)
        co_return std::nullopt;
    auto answering = answer(new PosBarcodeScannerScreen(host->window()), host);
    co_return co_await std::move(answering);
}

void PosBarcodeScannerScreen::_onDetect(const QStringList &codes)
{
    if (done())
        return;
    // A capture of "  " and " 560 " takes "560"; entries after it are not read.
    for (const QString &value : codes) {
        const QString code = value.trimmed();
        if (!code.isEmpty()) {
            take(code);
            return;
        }
    }
}
