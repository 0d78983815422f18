#pragma once

#include "foundation/service/velmora_row.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <optional>

// The questions and the preview of the saved-quote actions, which the quote screen shows
// (the widgets live on the screen's side; the flows that ask them do not).
class QuoteDialogs
{
public:
    virtual ~QuoteDialogs() = default;
    // "Enviar por email": the address typed, blanks around it removed; none when cancelled.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> askEmail() = 0;
    // "Passar a fatura": the Tipo_Documento chosen among the offered rows; none when cancelled.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> askInvoiceType(VelmoraRows types) = 0;
    // The full-screen preview "Orçamento" of the bytes; completes when it has been closed.
    [[nodiscard]] virtual QCoro::Task<> showPreview(QByteArray pdf, QString fileName) = 0;
    // A passing message at the bottom of the screen.
    virtual void showMessage(const QString &text) = 0;
};
