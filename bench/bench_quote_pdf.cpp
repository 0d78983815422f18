// A 60-item quote PDF (header, footer, blocks, taxes, totals and the official QR code) against
// its 60 drawings alone rendered into the same PDF writer, in the same run. The drawings are
// the part nothing can avoid, so the whole document should cost at most a few times them.
#include "foundation/formats/vl_number_format.h"
#include "quotes/quote_fiscal.h"
#include "quotes/quote_pdf.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <algorithm>
#include <cstdio>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Builds one fixed quote and times the full document against its drawings alone. The input
// function fills the lines, drawings and piece details in one loop, so the three lists share an
// index, then adds the report fields, the callbacks and the fonts. The main function passes that
// same input to both sides in each round and keeps the shortest time of each, so the two minimums
// may come from different rounds. The target is printed but not enforced: the exit code does not
// depend on the ratio.
constexpr int kItems = 60;
constexpr int kRounds = 5;

// Only i % 7 matters, so widths run from 120 to 180 in steps of 10 and item 7 gets the same
// drawing as item 0.
QString drawing(int i)
{
    // A window frame with its sashes and opening marks, as the editor page draws one.
    const int w = 120 + i % 7 * 10;
    // The frame is inset by half its stroke: at w = 120 it spans 2 to 118, and the 4-wide stroke
    // reaches exactly 0 and 120.
    QString svg = u"<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %1 140\">"
                  "<rect x=\"2\" y=\"2\" width=\"%2\" height=\"136\" fill=\"#eef4f6\" stroke=\"#17384D\" "
                  "stroke-width=\"4\"/>"_s.arg(w)
                      .arg(w - 4);
    for (int sash = 0; sash < 2; ++sash) {
        // At w = 120 the sashes start at 10 and 62 and are 46 wide, which leaves a gap of 6
        // between them.
        const int x = 10 + sash * (w - 16) / 2;
        // The marker %1 occurs three times and one arg call fills them all; %3 is the sash's right
        // edge, where the opening mark has its tip.
        svg += u"<rect x=\"%1\" y=\"10\" width=\"%2\" height=\"120\" fill=\"#cfe3ea\" stroke=\"#167C80\" "
               "stroke-width=\"2\"/><polyline points=\"%1,10 %3,70 %1,130\" fill=\"none\" stroke=\"#60717A\" "
               "stroke-dasharray=\"4 3\"/>"_s.arg(x)
                   .arg((w - 28) / 2)
                   .arg(x + (w - 28) / 2);
    }
    return svg + u"<text x=\"8\" y=\"137\" font-size=\"9\">"_s + QString::number(w * 10) + u"</text></svg>"_s;
}

QuotePdfInput input()
{
    QuotePdfInput in;
    QJsonArray lines;
    for (int i = 0; i < kItems; ++i) {
        lines.append(QJsonObject{{u"Descricao"_s, u"Janela oscilo-batente %1"_s.arg(i + 1)},
                                 {u"Quantidade"_s, u"2"_s},
                                 {u"Preco"_s, u"100.00"_s},
                                 {u"Valor_Total"_s, u"200.00"_s},
                                 {u"Largura"_s, u"1200"_s},
                                 {u"Altura"_s, u"1400"_s}});
        in.drawings.append(drawing(i));
        in.pieceDetails.append(QJsonObject{{u"color"_s, u"branco"_s},
                                           {u"openingType"_s, u"oscilobatente"_s},
                                           {u"glassMode"_s, u"duplo"_s},
                                           {u"glassOuter"_s, u"4"_s},
                                           {u"glassGap"_s, u"16"_s},
                                           {u"glassInner"_s, u"4"_s},
                                           {u"shutter"_s, u"Estore manual"_s}});
    }
    in.quoteReport = {
        {u"Empresa_Nome"_s, u"Caixilharia do Sado, Lda"_s},
        {u"Empresa_NIF"_s, u"508123450"_s},
        {u"Tipo_Documento"_s, u"ORC"_s},
        {u"Serie"_s, u"2026"_s},
        {u"Numero_Documento"_s, u"1099"_s},
        {u"Nome"_s, u"Hotel Miradouro do Sado"_s},
        {u"Cliente_NIF"_s, u"509876543"_s},
        {u"Linhas"_s, lines},
        {u"Impostos"_s,
         QJsonArray{QJsonObject{{u"Taxa"_s, 23}, {u"Incidencia"_s, u"12000.00"_s}, {u"Valor"_s, u"2760.00"_s}}}},
        {u"Valor_Total"_s, u"14760.00"_s},
        {u"Valor_Impostos"_s, u"2760.00"_s},
        {u"Moeda"_s, u"EUR"_s},
        {u"Fechado"_s, u"1"_s},
        {u"Serie_Registada"_s, u"1"_s},
        {u"ATCUD"_s, u"JFR7KX2M-1099"_s},
        {u"Hash4"_s, u"Xk3P"_s},
        {u"QrCode"_s, u"A:508123450*B:509876543*C:PT*D:OR*E:N*F:20261215*G:ORC 2026/1099*H:JFR7KX2M-1099*I1:PT*"
                      "I7:12000.00*I8:2760.00*N:2760.00*O:14760.00*Q:Xk3P*R:2456"_s},
    };
    // Text that yields no number is formatted as zero, so a bad amount does not stop the build.
    in.formatAmount = [](const QJsonValue &value) {
        return vlFormatDecimal(quoteNumber(quoteValueText(value).trimmed()).value_or(mpq_class(0)), 2, u"pt"_s);
    };
    // Returns the text unchanged, so no translation lookup enters the measured time.
    in.translateText = [](const QString &text) { return text; };
    QFile regular(u":/assets/Roboto-Regular.ttf"_s);
    QFile medium(u":/assets/Roboto-Medium.ttf"_s);
    // A font that cannot be opened leaves its field empty and the run goes on.
    if (regular.open(QIODevice::ReadOnly))
        in.regularFont = regular.readAll();
    if (medium.open(QIODevice::ReadOnly))
        in.mediumFont = medium.readAll();
    return in;
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before the QGuiApplication, which picks its platform plugin while it is
    // constructed; offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Built once outside the timers, so neither the JSON nor the font reading is measured.
    const QuotePdfInput in = input();
    qint64 bestQuote = std::numeric_limits<qint64>::max();
    qint64 bestDrawings = std::numeric_limits<qint64>::max();
    // Adds up the output of both sides over all rounds, so the printed figure is the sum of ten
    // PDFs, not the size of one.
    qsizetype bytes = 0;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        bytes += QuotePdf::build(in).size();
        bestQuote = std::min(bestQuote, timer.nsecsElapsed());
        timer.restart();
        bytes += QuotePdf::drawingsOnly(in.drawings).size();
        bestDrawings = std::min(bestDrawings, timer.nsecsElapsed());
    }
    std::printf("quote pdf of %d items: %.1f ms; the drawings alone: %.1f ms (%lld bytes written)\n", kItems,
                bestQuote / 1e6, bestDrawings / 1e6, static_cast<long long>(bytes));
    std::printf("ratio quote_pdf_vs_drawings %.2f target 3\n", double(bestQuote) / double(bestDrawings));
    return 0;
}
