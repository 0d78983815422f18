#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <functional>

// What the quote PDF needs besides the report: the page's drawings and piece details of each
// line (by position), the amount and text formatting of the quote screen, and the two Roboto
// faces (regular for the base font, medium for bold text). The formatting is called on the PDF's
// worker: it owns what it reads, never the screen that asked.
struct QuotePdfInput
{
    QJsonObject quoteReport;
    QStringList drawings;
    QList<QJsonObject> pieceDetails;
    std::function<QString(const QJsonValue &)> formatAmount;
    std::function<QString(const QString &)> translateText;
    QByteArray regularFont;
    QByteArray mediumFont;
};

// The A4 quote: header and footer on every page, the client row, one block per quote line
// with its drawing, the tax table and the totals box with the official QR code. Laid out into
// boxes first, then painted. All or nothing: fails with a VlFormatException (the fiscal marks'
// disagreements, an unrepresentable QR code, a bad font or report) and answers no bytes. Laid out
// and written on a worker, so that a long quote never holds the window.
[[nodiscard]] QCoro::Task<QByteArray> buildQuotePdf(QuotePdfInput input);

namespace QuotePdf {
inline const QString qrFailure = QStringLiteral("Não foi possível representar o QR Code oficial.");
inline const QString fontFailure = QStringLiteral("Não foi possível ler o tipo de letra do PDF.");
inline const QString writerFailure = QStringLiteral("Não foi possível gerar o PDF.");
// The same build, at once.
QByteArray build(const QuotePdfInput &input);
// The drawings alone, each in a 168 x 90 pt box, twelve to a page of the same writer settings:
// the baseline the document's cost is measured against.
QByteArray drawingsOnly(const QStringList &drawings);
} // namespace QuotePdf
