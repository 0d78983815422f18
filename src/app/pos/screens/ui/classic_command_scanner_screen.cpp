/*
 * Takes the first value of a capture that classicCommandCode() accepts and closes the camera page
 * with it. The base class runs the camera and the answer; this class supplies the texts, the
 * formats and the size of the guide, and judges captures in _onDetect(). A refused value only
 * changes the hint, so reading goes on.
 */
#include "classic_command_scanner_screen.h"

#include "foundation/localisation/pos_text.h"
#include "pos/screens/classic_command_code.h"

using namespace Qt::StringLiterals;

namespace {
constexpr int cardDigits = 6;

BarcodeScanner::Formats cardFormats()
{
    return BarcodeScanner::Format::Qr | BarcodeScanner::Format::Code39 | BarcodeScanner::Format::Code128 |
           BarcodeScanner::Format::Itf | BarcodeScanner::Format::Codabar | BarcodeScanner::Format::Ean8 |
           BarcodeScanner::Format::Ean13;
}
} // namespace

ClassicCommandScannerScreen::ClassicCommandScannerScreen(QWidget *parent)
    : ClassicCameraPage(PosText::of().ui(u"scanCommand"_s),
                        PosText::of().ui(u"scanCommandHelp"_s, {{u"digits"_s, cardDigits}}), cardFormats(),
                        QSize(280, 160), parent)
{
    setObjectName(u"classic-command-scanner"_s);
}

QCoro::Task<std::optional<QString>> ClassicCommandScannerScreen::scan(QWidget *host)
{
    if (!host)
        co_return std::nullopt;
    auto answering = answer(new ClassicCommandScannerScreen(host->window()), host);
    co_return co_await std::move(answering);
}

void ClassicCommandScannerScreen::_onDetect(const QStringList &codes)
{
    if (done())
        return;
    // Blank values are passed over without a hint. For a blank, a refused and an accepted value in
    // one capture, the loop skips the first, changes the hint for the second and takes the third.
    for (const QString &value : codes) {
        if (value.trimmed().isEmpty())
            continue;
        if (const auto code = classicCommandCode(value)) {
            take(*code);
            return;
        }
        _rejected = value;
        setHint(PosText::of().ui(u"cardDigitsRequired"_s, {{u"digits"_s, cardDigits}}));
    }
}
