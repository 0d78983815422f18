#pragma once

#include <chrono>

// Every time-out, delay and retry interval of the system, in one place with the
// production defaults. Tests shorten them; nothing else writes them.
struct VlTimings
{
    using ms = std::chrono::milliseconds;

    ms serviceRequest{30000};      // VL / Access whole exchange
    ms posRequest{25000};          // Mob whole exchange
    ms posCloseRequest{120000};    // POS.Close / POS.PartialClose
    ms posVatConfirm{15000};       // Pos.Vat during a close
    ms vatCheckService{10000};     // EU checkVat
    ms productPicture{20000};      // picture download
    ms ticketRefresh{450};
    ms searchDebounce{400};
    ms pickerDebounce{300};
    ms userPicturePreview{500};
    ms deliveryMapDebounce{700};
    ms articleFeedback{650};
    ms fieldHint{1400};
    ms closeTableRetry{350};
    int closeTableTries{3};
    ms closeFiscalRetry{700};
    int closeFiscalTries{6};
    ms bluetoothBeforePrint{500};
    ms bluetoothAfterPrint{1200};
    ms networkPrint{8000};         // each of connect, flush and close of a TCP print
    ms quoteEditorReady{30000};
    ms pinLock{30000};
    ms smtpConnect{20000};         // SMTP connection and TLS handshake
    ms smtpSend{120000};           // one whole SMTP exchange, attachments included
    ms aiHeaders{30000};           // assistant: status line and headers
    ms aiLine{180000};             // assistant: between streamed lines, or the whole body
    ms aiRating{30000};            // assistant: a rating's whole exchange

    static VlTimings &current();
    // Restores the production defaults.
    static void reset();
};
