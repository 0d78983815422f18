/*
 * Lays out a quote as an A4 PDF and returns its bytes, on the calling thread or through a worker.
 * The report is first turned into blocks, lists of paint items placed relative to their own top
 * left corner; the blocks are then spread over pages, and only after that is anything painted,
 * because the footer prints the total number of pages. The same writer that receives the painting
 * also measures the texts, so heights found in layout hold on paper. Fonts must be registered
 * before layout, and the drawings filled in before the body is laid out. Input or output that
 * cannot be used ends in a VlFormatException rather than a partial PDF.
 */
#include "quotes/quote_pdf.h"

#include "foundation/formats/vl_outside_text.h"
#include "foundation/service/vl_format_exception.h"
#include "pos/output/pdf_page_box.h"
#include "pos/output/pdf_worker.h"
#include "pos/output/pos_paper_amount.h"
#include "pos/output/pos_qr_code.h"
#include "quotes/quote_drawing.h"
#include "quotes/quote_fiscal.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QJsonArray>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A4 in points, the unit of all sizes here, since the writer runs at 72 units per inch. The
// content is 595.2756 - 2 * 36 = 523.2756 wide.
constexpr double pageWidth = 595.2756;
constexpr double pageHeight = 841.8898;
constexpr double sideMargin = 36;
constexpr double topMargin = 32;
constexpr double contentWidth = pageWidth - 2 * sideMargin;
// What a text of the quote takes at most: characters and lines (a page holds some sixty).
constexpr qsizetype textLength = 32768;
constexpr int textLines = 1024;
// Room kept between the body and the footer.
constexpr double footerGap = 10;
constexpr double qrSide = 85.04;
constexpr double qrMargin = 7.09;
// The page in whole points. finish() passes it to pdfWithExactPageBoxes together with the exact
// size, so it has to stay in step with the A4 size set on the writer.
const QSize wholePage(595, 842);

const QColor dark(0x17, 0x38, 0x4D);
const QColor accent(0x16, 0x7C, 0x80);
const QColor muted(0x60, 0x71, 0x7A);
const QColor lightFill(0xF2, 0xF6, 0xF6);
const QColor ruleColour(0xDC, 0xE5, 0xE7);
const QColor cancelledRed(0xF4, 0x43, 0x36);

// One thing to paint, placed relative to its block.
struct Item
{
    // The kind decides which of the other fields count: text, font and flags for Text, radius for
    // Fill and Frame, topCornersOnly for Fill, and drawing, an index into the list of renderers,
    // for Drawing.
    enum Kind { Text, Fill, Frame, Drawing, Qr };
    Kind kind = Text;
    QRectF rect;
    QString text;
    QFont font;
    QColor colour;
    int flags = 0;
    double radius = 0;
    bool topCornersOnly = false;
    int drawing = -1;

    static Item fill(const QRectF &rect, const QColor &colour, double radius = 0, bool topCornersOnly = false)
    {
        Item item;
        item.kind = Fill;
        item.rect = rect;
        item.colour = colour;
        item.radius = radius;
        item.topCornersOnly = topCornersOnly;
        return item;
    }
    static Item frame(const QRectF &rect, const QColor &colour, double radius)
    {
        Item item = fill(rect, colour, radius);
        item.kind = Frame;
        return item;
    }
    static Item words(const QRectF &rect, const QString &text, const QFont &font, const QColor &colour, int flags)
    {
        Item item = fill(rect, colour);
        item.kind = Text;
        item.text = text;
        item.font = font;
        item.flags = flags;
        return item;
    }
    static Item picture(Kind kind, const QRectF &rect, int drawing = -1)
    {
        Item item;
        item.kind = kind;
        item.rect = rect;
        item.drawing = drawing;
        return item;
    }
};

// A piece of the flow: the items of a header, footer or body part and its height.
struct Block
{
    // Space wanted above the block. It is dropped when the block comes first on a page, and it is
    // not part of height.
    double before = 0;
    double height = 0;
    QList<Item> items;
};

struct Page
{
    // Body blocks with their top and their scale (1 unless the block is taller than a page).
    struct Placed
    {
        // Points into the list of body blocks held by buildWithFaces, so that list must stay alive
        // and unchanged until the pages are painted.
        const Block *block;
        double top;
        double scale;
    };
    QList<Placed> body;
};

// Answers the family name under which a face was registered. The cache is a plain static without a
// lock, so calls must stay on one thread. Only a success is stored: empty bytes, or a font Qt does
// not accept, throw again on every call.
QString fontFamily(const QByteArray &bytes)
{
    // One registration per face and run: the database keeps what it was given. Found by the bytes
    // themselves, which is quick: each PDF of the run asks again, on the interface thread.
    static QHash<QByteArray, QString> families;
    const auto known = families.constFind(bytes);
    if (known != families.constEnd())
        return *known;
    if (bytes.isEmpty())
        throw VlFormatException(QuotePdf::fontFailure);
    const int id = QFontDatabase::addApplicationFontFromData(bytes);
    const QStringList names = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (names.isEmpty())
        throw VlFormatException(QuotePdf::fontFailure);
    families.insert(bytes, names.constFirst());
    return names.constFirst();
}

// The two faces of a quote, by family, once added to the font database.
struct QuoteFaces
{
    QString regular;
    QString medium;
};

QuoteFaces quoteFaces(const QuotePdfInput &input)
{
    return {fontFamily(input.regularFont), fontFamily(input.mediumFont)};
}

// The text of a value without its tags and outer spaces: "<b>Porta</b> " becomes "Porta". A "<"
// with no ">" after it stays as it is, and entities are not decoded.
QString clean(const QJsonValue &value)
{
    static const QRegularExpression markup(u"<[^>]*>"_s);
    return quoteValueText(value).remove(markup).trimmed();
}

// Turns the report into blocks and paints nothing itself. It keeps references to the input, the
// fiscal marks and the QR code, and a plain pointer to the device, so all four must outlive it.
// Within a block y grows downwards from 0.
class QuoteLayout
{
public:
    QuoteLayout(const QuotePdfInput &input, const QuoteFaces &faces, const QuoteFiscal &marks, const PosQrCode &qr,
                QPaintDevice *device)
        : _in(input), _report(input.quoteReport), _marks(marks), _qr(qr), _device(device), _regular(faces.regular),
          _medium(faces.medium)
    {}

    // Not owned. One entry for each input drawing, in the same order and null where it cannot be
    // drawn, because piece() looks a drawing up by the number of its line. Must be filled before
    // body() is called.
    QList<QSvgRenderer *> drawings;

    Block header();
    Block footer(int page, int pages);
    QList<Block> body();

private:
    QFont font(double size, bool bold) const
    {
        QFont f(bold ? _medium : _regular);
        f.setWeight(bold ? QFont::Medium : QFont::Normal);
        f.setPointSizeF(size);
        f.setHintingPreference(QFont::PreferNoHinting);
        // No ligatures: a reader of the PDF finds the words as they are typed.
        f.setStyleStrategy(QFont::PreferNoShaping);
        return f;
    }
    QString text(const char *field) const { return clean(_report.value(QLatin1String(field))); }
    QString tr(const QString &source) const { return _in.translateText ? _in.translateText(source) : source; }
    // An amount of the quote as the PDF prints it. One the server wrote that does not read as a
    // number refuses the PDF: it is never printed as 0,00.
    QString figure(const QJsonValue &value) const
    {
        // An empty value is let through to the formatter, which decides how a missing amount
        // looks. Without a formatter the amount is printed as it was written.
        const QString written = quoteValueText(value).trimmed();
        if (!written.isEmpty() && !quoteNumber(written))
            throw VlFormatException(PosPaperAmount::refusalText(written));
        return _in.formatAmount ? _in.formatAmount(value) : written;
    }
    // The trim removes the space left over when the quote has no "Moeda", so right-aligned amounts
    // still end at the edge.
    QString money(const QJsonValue &value) const { return QString(figure(value) + u' ' + text("Moeda")).trimmed(); }
    // The height a text takes when wrapped to the width; the 1e6 is just a box too tall to limit
    // it. An empty text counts as one line, so a field without a value keeps its place and the
    // columns beside it stay level.
    double textHeight(const QString &value, const QFont &f, double width, int flags = Qt::TextWordWrap) const
    {
        const QFontMetricsF metrics(f, _device);
        if (value.isEmpty())
            return metrics.height();
        return metrics.boundingRect(QRectF(0, 0, width, 1e6), flags, value).height();
    }
    double textWidth(const QString &value, const QFont &f) const
    {
        return QFontMetricsF(f, _device).horizontalAdvance(value);
    }
    // A text at (x, y) wrapped to a width; answers its height. What the server wrote is read up to
    // a bound, "…" where cut: a text of megabytes would take minutes to lay out, and a block of it
    // would be scaled onto its page past reading.
    double put(Block &block, double x, double y, double width, const QString &value, const QFont &f,
               const QColor &colour, int align = Qt::AlignLeft)
    {
        // The same flags go to the measuring and into the item for painting. If the two differed,
        // the text could wrap otherwise on paper than the height returned here, and what is
        // stacked below would overlap it. The item also keeps the cut text, not the original.
        const int flags = align | Qt::AlignTop | Qt::TextWordWrap;
        const QString shown = vlOutsideBlock(value, f, width, textLines, textLength, _device, false);
        const double h = textHeight(shown, f, width, flags);
        block.items.append(Item::words(QRectF(x, y, width, h), shown, f, colour, flags));
        return h;
    }
    // The `label`: translated, upper case, bold 7 muted.
    double label(Block &block, double x, double y, double width, const QString &source, int align = Qt::AlignLeft)
    {
        return put(block, x, y, width, tr(source).toUpper(), font(7, true), muted, align);
    }
    // The `field`: a label, 5 pt, a value in normal 10 dark.
    double field(Block &block, double x, double y, double width, const QString &source, const QString &value,
                 int align = Qt::AlignLeft)
    {
        const double h = label(block, x, y, width, source, align) + 5;
        return h + put(block, x, y + h, width, value, font(10, false), dark, align);
    }
    // Moves every item from an index to the end of the list, so it must be called before items
    // that already have their final place are appended.
    static void shift(QList<Item> &items, qsizetype from, double dy)
    {
        for (qsizetype i = from; i < items.size(); ++i)
            items[i].rect.translate(0, dy);
    }

    Block clientRow();
    Block piece(int index, const QJsonObject &line);
    Block taxTable(const QJsonArray &taxes);
    Block totals();

    const QuotePdfInput &_in;
    const QJsonObject &_report;
    const QuoteFiscal &_marks;
    const PosQrCode &_qr;
    QPaintDevice *_device;
    QString _regular;
    QString _medium;
};

// Stacks an optional cancelled banner, then two columns side by side (company on the left,
// document on the right), then a rule across the page. The taller column sets where the rule goes.
Block QuoteLayout::header()
{
    Block block;
    double y = 0;
    // The flag may arrive as a number, a boolean or a text, so it is compared as text: "1" or
    // "true" in any case. Any other value prints no banner.
    if (QStringList{u"1"_s, u"true"_s}.contains(text("Anulado").toLower()))
        y += put(block, 0, y, contentWidth, tr(u"Anulado"_s).toUpper(), font(16, true), cancelledRed, Qt::AlignHCenter);

    // The fiscal document number wins. Without one it is put together from the report: type "ORC",
    // series "A" and number "12" give "ORC A/12".
    QString number = _marks.uniqueDocument;
    if (number.isEmpty())
        number = QString(text("Tipo_Documento") + u' ' + text("Serie") + u'/' + text("Numero_Documento")).trimmed();
    const QString atcud = _marks.atcud.isEmpty() ? QString() : u"ATCUD:"_s + _marks.atcud;
    const QString draft = _marks.isDraft ? tr(u"Rascunho"_s) : QString();
    struct Right
    {
        QString value;
        QFont font;
        QColor colour;
        double gapAfter;
    };
    QList<Right> right{{tr(u"Orçamento"_s).toUpper(), font(7, true), muted, 5},
                       {number, font(16, true), accent, 4},
                       {text("Data_Documento"), font(9, false), muted, 0}};
    if (!atcud.isEmpty())
        right.append({atcud, font(8, true), dark, 0});
    if (!draft.isEmpty())
        right.append({draft, font(10, true), dark, 0});
    // The right column is as wide as its widest text, plus 1 so that rounding does not wrap it,
    // but at most half the content, 261.64; longer texts wrap. With a right column of 120 the left
    // one gets 523.28 - 20 - 120 = 383.28.
    double rightWidth = 0;
    for (const Right &r : right)
        rightWidth = std::max(rightWidth, textWidth(r.value, r.font) + 1);
    rightWidth = std::min(rightWidth, contentWidth / 2);
    const double leftWidth = contentWidth - 20 - rightWidth;

    double left = put(block, 0, y, leftWidth, text("Empresa_Nome"), font(15, true), dark) + 5;
    QStringList details;
    for (const char *f : {"Empresa_NIF", "Empresa_Morada", "Empresa_Localidade"})
        if (!text(f).isEmpty())
            details.append(text(f));
    if (!details.isEmpty())
        left += put(block, 0, y + left, leftWidth, details.join(u" · "_s), font(8, false), muted);
    // The free header text is skipped when it merely repeats the company name, which is already
    // printed above.
    const QString extra = text("Cabecalho");
    if (!extra.isEmpty() && extra != text("Empresa_Nome"))
        left += put(block, 0, y + left, leftWidth, extra, font(8, false), muted);
    double rightHeight = 0;
    for (const Right &r : right)
        rightHeight += put(block, contentWidth - rightWidth, y + rightHeight, rightWidth, r.value, r.font, r.colour,
                           Qt::AlignRight) +
                       r.gapAfter;
    y += std::max(left, rightHeight) + 14;
    block.items.append(Item::fill(QRectF(0, y, contentWidth, 2), accent));
    block.height = y + 2 + 18;
    return block;
}

// Called once as page 1 of 1 just to learn the height, and again for each page when painting. The
// result holds its own height, and the caller places it up from the bottom margin.
Block QuoteLayout::footer(int page, int pages)
{
    Block block;
    // This sentence does not go through tr(), so it stays in Portuguese whatever language the rest
    // of the quote is translated to.
    double y = put(block, 0, 0, contentWidth, u"Este documento não serve de fatura"_s, font(8, true), dark);
    if (!_marks.certification.isEmpty())
        y += put(block, 0, y, contentWidth, _marks.certification, font(7, false), dark);
    // The rule sits in the middle of a gap of 16: 7.5 above it, 1 for the line and 7.5 below.
    block.items.append(Item::fill(QRectF(0, y + 7.5, contentWidth, 1), ruleColour));
    y += 16;
    // The page number is measured first and the footer text gets the remaining width less a gap of
    // 15, so a long text wraps before it reaches the number.
    const QString pageText = QString::number(page) + u" / "_s + QString::number(pages);
    const double pageTextWidth = textWidth(pageText, font(8, false)) + 1;
    const double rodape = put(block, 0, y, contentWidth - 15 - pageTextWidth, text("Rodape"), font(7, false), muted);
    const double number =
        put(block, contentWidth - pageTextWidth, y, pageTextWidth, pageText, font(8, false), muted, Qt::AlignRight);
    block.height = y + std::max(rodape, number);
    return block;
}

// The client takes the full width when there are no "Observacoes". With them the row is split into
// two columns of (523.28 - 24) / 2 = 249.64 each.
Block QuoteLayout::clientRow()
{
    Block block;
    const QString destination = text("Observacoes");
    const double share = destination.isEmpty() ? contentWidth : (contentWidth - 24) / 2;
    double left = label(block, 0, 0, share, u"Cliente"_s) + 6;
    left += put(block, 0, left, share, text("Nome"), font(12, true), dark) + 4;
    for (const char *f : {"Cliente_NIF", "Cliente_Morada", "Cliente_Localidade"})
        if (!text(f).isEmpty())
            left += put(block, 0, left, share, text(f), font(9, false), muted);
    double right = 0;
    if (!destination.isEmpty())
        right = field(block, share + 24, 0, share, u"Destino / obra"_s, destination);
    block.height = std::max(left, right) + 14;
    return block;
}

// One line of the quote as a framed card: a title bar, then the drawing on the left and a column
// of characteristics, quantity and amounts on the right. The index counts from 0 among the lines
// that are objects, and also selects the piece's details and its drawing.
Block QuoteLayout::piece(int index, const QJsonObject &line)
{
    Block block;
    const QJsonObject details = index < _in.pieceDetails.size() ? _in.pieceDetails.at(index) : QJsonObject();
    const auto detail = [&](const char *key) { return clean(details.value(QLatin1String(key))); };
    // What counts is whether the key is there, not whether it has a value: a width present but
    // empty in the details hides the line's own "Largura". A size is printed when both measures
    // have text, as in "1200 × 900 mm".
    const QString width = details.contains(u"width"_s) ? detail("width") : clean(line.value(u"Largura"_s));
    const QString height = details.contains(u"height"_s) ? detail("height") : clean(line.value(u"Altura"_s));

    QStringList characteristics;
    if (!width.isEmpty() && !height.isEmpty())
        characteristics.append(width + u" × "_s + height + u" mm"_s);
    QStringList look;
    for (const char *key : {"color", "openingType", "openingDirection"})
        if (!detail(key).isEmpty())
            look.append(tr(detail(key)));
    if (!look.isEmpty())
        characteristics.append(look.join(u" · "_s));
    QStringList glass;
    if (!detail("glassMode").isEmpty())
        glass.append(tr(u"Vidro"_s) + u": "_s + tr(detail("glassMode")));
    for (const char *key : {"glassOuter", "glassInner", "glassGap"})
        if (!detail(key).isEmpty())
            glass.append(detail(key));
    if (!glass.isEmpty())
        characteristics.append(glass.join(u" · "_s));
    if (!detail("shutter").isEmpty())
        characteristics.append(detail("shutter"));

    // Title bar.
    const QString number = QString::number(index + 1).rightJustified(2, u'0');
    const QFont numberFont = font(12, true);
    const double numberWidth = textWidth(number, numberFont) + 1;
    const double descriptionX = 14 + numberWidth + 12;
    const double descriptionWidth = contentWidth - descriptionX - 14;
    // Items are painted in list order, so the bar's background must enter the list before its
    // texts, while its height is known only after them. An empty rectangle holds its place and is
    // filled in below.
    const qsizetype barFill = block.items.size();
    block.items.append(Item::fill({}, lightFill, 7, true));
    const double numberHeight = put(block, 14, 7, numberWidth, number, numberFont, accent);
    const double descriptionHeight =
        put(block, descriptionX, 7, descriptionWidth, clean(line.value(u"Descricao"_s)), font(11, true), dark);
    const double bar = 14 + std::max(numberHeight, descriptionHeight);
    block.items[barFill].rect = QRectF(0, 0, contentWidth, bar);

    // Content: drawing box and the characteristics column, centred on each other.
    const double columnX = 10 + 178 + 18;
    const double columnWidth = contentWidth - 10 - columnX;
    // From here the column is laid out from y = 0 and moved into place once its height is known.
    // The drawing box is added after that move, as it is given its final position directly.
    const qsizetype columnStart = block.items.size();
    double c = 0;
    for (const QString &characteristic : std::as_const(characteristics))
        c += put(block, columnX, c, columnWidth, characteristic, font(9, false), dark) + 3;
    c += 4;
    // Quantity and unit price share the column in halves of (307.28 - 12) / 2 = 147.64. The line
    // total below starts 40 further left than its half, to make room for its larger font.
    const double half = (columnWidth - 12) / 2;
    const double quantity = field(block, columnX, c, half, u"Quantidade"_s, clean(line.value(u"Quantidade"_s)));
    const double price = field(block, columnX + columnWidth - half, c, half, u"Preço unitário"_s,
                               money(line.value(u"Preco"_s)), Qt::AlignRight);
    c += std::max(quantity, price) + 5;
    block.items.append(Item::fill(QRectF(columnX, c, columnWidth, 1), ruleColour));
    c += 1 + 5;
    const QFont totalFont = font(13, true);
    const double totalHeight = QFontMetricsF(totalFont, _device).height();
    const double labelHeight = QFontMetricsF(font(9, false), _device).height();
    // The label is smaller than the amount beside it, so it is lowered by half the difference of
    // their line heights to centre the two on each other.
    put(block, columnX, c + (totalHeight - labelHeight) / 2, half, tr(u"Total da linha"_s), font(9, false), muted);
    put(block, columnX + columnWidth - half - 40, c, half + 40, money(line.value(u"Valor_Total"_s)), totalFont, accent,
        Qt::AlignRight);
    c += totalHeight;

    // The row is at least as tall as the drawing box, and the shorter of the two is centred. A
    // column of 80 gives a row of 100 and moves down 10; a column of 140 gives a row of 140 and
    // the box moves down 20.
    const double row = std::max(100.0, c);
    const double top = bar + 10;
    shift(block.items, columnStart, top + (row - c) / 2);
    const QRectF box(10, top + (row - 100) / 2, 178, 100);
    const QRectF inner = box.adjusted(5, 5, -5, -5);
    // A line beyond the end of the drawings and a drawing that could not be read look the same on
    // paper: a text in place of the picture.
    if (index < drawings.size() && drawings.at(index)) {
        block.items.append(Item::picture(Item::Drawing, inner, index));
    } else {
        block.items.append(
            Item::words(inner, tr(u"Sem imagem"_s), font(9, false), muted, Qt::AlignCenter | Qt::TextWordWrap));
    }
    block.height = top + row + 10;
    // The frame closes the card at its visible height. The 12 added afterwards is the space to the
    // next card and lies outside the frame.
    block.items.append(Item::frame(QRectF(0, 0, contentWidth, block.height), ruleColour, 7));
    block.height += 12;
    return block;
}

Block QuoteLayout::taxTable(const QJsonArray &taxes)
{
    Block block;
    block.before = 6;
    // Column widths as parts of the content width; they add up to 1. The row helper reads one for
    // each cell, so a row must not have more than four cells.
    const QList<double> shares{0.16, 0.24, 0.24, 0.36};
    // Puts the cells side by side with 6 of padding left and right and 5 above and below, and
    // answers the height of the tallest one with its padding, by which the caller moves y on.
    const auto row = [&](const QStringList &cells, const QFont &f, double y) {
        double x = 0;
        double h = 0;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            const double w = contentWidth * shares.at(i);
            h = std::max(
                h, put(block, x + 6, y + 5, w - 12, cells.at(i), f, dark, i < 3 ? Qt::AlignRight : Qt::AlignLeft));
            x += w;
        }
        return h + 10;
    };
    const qsizetype fill = block.items.size();
    block.items.append(Item::fill({}, lightFill));
    double y = row({tr(u"IVA"_s), tr(u"Incidência"_s), tr(u"Valor"_s), tr(u"Motivo de isenção"_s)}, font(8, true), 0);
    block.items[fill].rect = QRectF(0, 0, contentWidth, y);
    for (const QJsonValue &entry : taxes) {
        if (!entry.isObject())
            continue;
        const QJsonObject tax = entry.toObject();
        block.items.append(Item::fill(QRectF(0, y, contentWidth, 1), ruleColour));
        y += 1;
        const QString rate = figure(tax.value(u"Taxa"_s)) + u'%';
        y += row({rate, money(tax.value(u"Incidencia"_s)), money(tax.value(u"Valor"_s)), clean(tax.value(u"Lei"_s))},
                 font(8, false), y);
    }
    block.height = y;
    return block;
}

// The closing band: net amount, tax and total over four equal shares, the total taking two, and
// the QR code in a column of its own on the right when there is one.
Block QuoteLayout::totals()
{
    Block block;
    block.before = 6;
    const bool hasQr = _qr.size() > 0;
    const QString atcud = u"ATCUD:"_s + (_marks.atcud.isEmpty() ? u"0"_s : _marks.atcud);
    const double qrBox = qrSide + 2 * qrMargin;
    // The QR box is 85.04 + 2 * 7.09 = 99.22 wide, and its column grows if the ATCUD text is
    // wider. With a column of 99.22 a share is (523.28 - 24 - 14 - 99.22) / 4 = 96.51; without a
    // QR code it is 124.82.
    const double qrColumn = hasQr ? std::max(qrBox, textWidth(atcud, font(8, true)) + 1) : 0;
    const double shares = contentWidth - 24 - (hasQr ? 14 + qrColumn : 0);
    const double share = shares / 4;
    const qsizetype start = block.items.size();

    // Each part is laid out from 0 and then centred on the row.
    QList<QPair<qsizetype, double>> parts;
    const std::optional<mpq_class> total = quoteNumber(text("Valor_Total"));
    const std::optional<mpq_class> taxes = quoteNumber(text("Valor_Impostos"));
    // The net amount is derived, not read, so its place stays blank unless both the total and the
    // tax are numbers.
    if (total && taxes) {
        const qsizetype from = block.items.size();
        double h = label(block, 12, 0, share - 8, u"Valor sem IVA"_s) + 5;
        // The formatter reads a decimal text: the exact difference with six decimals.
        const mpq_class net = *total - *taxes;
        // Rational arithmetic keeps binary rounding out; the division drops whatever lies beyond
        // six decimals. A net of 100 gives 100000000 and "100.000000". A net of 0.05 gives 50000,
        // padded to "0050000" so that a digit remains before the point: "0.050000". The sign is
        // taken apart so that the padding does not land before it.
        const mpz_class scaled = net.get_num() * 1000000 / net.get_den();
        const QString digits = QString::fromStdString(mpz_class(abs(scaled)).get_str()).rightJustified(7, u'0');
        const QString decimal =
            (sgn(scaled) < 0 ? u"-"_s : QString()) + digits.left(digits.size() - 6) + u'.' + digits.right(6);
        h += put(block, 12, h, share - 8, money(decimal), font(11, false), dark);
        parts.append({from, h});
    }
    {
        const qsizetype from = block.items.size();
        const double h = field(block, 12 + share, 0, share - 8, u"IVA"_s, money(_report.value(u"Valor_Impostos"_s)));
        parts.append({from, h});
    }
    {
        const qsizetype from = block.items.size();
        double h = label(block, 12 + 2 * share, 0, 2 * share, u"Valor total"_s, Qt::AlignRight) + 5;
        h += put(block, 12 + 2 * share, h, 2 * share, money(_report.value(u"Valor_Total"_s)),
                 font(hasQr ? 17 : 21, true), accent, Qt::AlignRight);
        parts.append({from, h});
    }
    if (hasQr) {
        const qsizetype from = block.items.size();
        const double x = contentWidth - 12 - qrColumn;
        double h = put(block, x, 0, qrColumn, atcud, font(8, true), dark, Qt::AlignHCenter) + 4;
        const QRectF white(x + (qrColumn - qrBox) / 2, h, qrBox, qrBox);
        block.items.append(Item::fill(white, Qt::white));
        block.items.append(Item::picture(Item::Qr, white.adjusted(qrMargin, qrMargin, -qrMargin, -qrMargin)));
        h += qrBox;
        parts.append({from, h});
    }
    double row = 0;
    for (const auto &part : std::as_const(parts))
        row = std::max(row, part.second);
    // Centres each part on the tallest, below a padding of 12: in a row of 60, a part 40 high
    // moves down 12 + 10 = 22.
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const qsizetype end = i + 1 < parts.size() ? parts.at(i + 1).first : block.items.size();
        for (qsizetype k = parts.at(i).first; k < end; ++k)
            block.items[k].rect.translate(0, 12 + (row - parts.at(i).second) / 2);
    }
    block.height = row + 24;
    // The background goes in front of the other items so that it is painted first. It is inserted
    // last because its height was not known before, and because inserting it shifts the indices
    // that the parts hold.
    block.items.insert(start, Item::fill(QRectF(0, 0, contentWidth, block.height), lightFill, 7));
    return block;
}

// The flow in reading order: client, one card for each line, the tax table if there are taxes, the
// totals. A quote without lines still gets its client row and totals.
QList<Block> QuoteLayout::body()
{
    QList<Block> blocks{clientRow()};
    const QJsonValue lines = _report.value(u"Linhas"_s);
    int index = 0;
    for (const QJsonValue &line : lines.toArray()) {
        // Entries that are not maps take no number, drawing or details.
        if (!line.isObject())
            continue;
        blocks.append(piece(index++, line.toObject()));
    }
    const QJsonValue taxes = _report.value(u"Impostos"_s);
    if (taxes.isArray() && !taxes.toArray().isEmpty())
        blocks.append(taxTable(taxes.toArray()));
    blocks.append(totals());
    return blocks;
}

// Paints in list order, later items over earlier ones. The caller must have moved the painter's
// origin to the top left corner of the block.
void paintItems(QPainter &painter, const QList<Item> &items, const QList<QSvgRenderer *> &drawings, const PosQrCode &qr)
{
    for (const Item &item : items) {
        switch (item.kind) {
        case Item::Text:
            painter.setFont(item.font);
            painter.setPen(item.colour);
            painter.drawText(item.rect, item.flags, item.text);
            break;
        case Item::Fill:
            painter.setPen(Qt::NoPen);
            painter.setBrush(item.colour);
            if (item.radius <= 0) {
                painter.drawRect(item.rect);
            } else if (item.topCornersOnly) {
                // A fully rounded rectangle joined with a square one that starts below the top
                // corners: the bottom corners come out square, so the bar meets the card's content
                // without gaps.
                QPainterPath path;
                path.addRoundedRect(item.rect, item.radius, item.radius);
                QPainterPath lower;
                lower.addRect(item.rect.adjusted(0, item.radius, 0, 0));
                painter.drawPath(path.united(lower));
            } else {
                painter.drawRoundedRect(item.rect, item.radius, item.radius);
            }
            painter.setBrush(Qt::NoBrush);
            break;
        case Item::Frame:
            painter.setPen(QPen(item.colour, 1));
            painter.setBrush(Qt::NoBrush);
            // The pen is 1 wide and centred on its path, so drawing half a unit inside keeps the
            // whole line within the rectangle.
            painter.drawRoundedRect(item.rect.adjusted(0.5, 0.5, -0.5, -0.5), item.radius, item.radius);
            break;
        case Item::Drawing: {
            // value() answers null for an index outside the list, so such an item paints nothing.
            QSvgRenderer *renderer = drawings.value(item.drawing);
            if (!renderer)
                break;
            // Fitted into the box with its own proportions, centred.
            QSizeF size = renderer->viewBoxF().size();
            if (size.isEmpty())
                size = renderer->defaultSize();
            if (size.isEmpty())
                size = item.rect.size();
            // A drawing of 200 × 100 in the box of 168 × 90 is scaled by 0.84 to 168 × 84, leaving
            // 3 free above and below.
            size.scale(item.rect.size(), Qt::KeepAspectRatio);
            const QRectF target(item.rect.center() - QPointF(size.width() / 2, size.height() / 2), size);
            painter.save();
            painter.setClipRect(item.rect, Qt::IntersectClip);
            renderer->render(&painter, target);
            painter.restore();
            break;
        }
        case Item::Qr:
            qr.paint(&painter, item.rect);
            break;
        }
    }
}

// The writer writes into the buffer through a pointer. The buffer is declared first so that it is
// destroyed last, also when an exception ends the build.
struct PdfTarget
{
    QBuffer buffer;
    std::unique_ptr<QPdfWriter> writer;

    PdfTarget()
    {
        buffer.open(QIODevice::WriteOnly);
        writer = std::make_unique<QPdfWriter>(&buffer);
        // One device unit is one point.
        writer->setResolution(72);
        writer->setCreator(u"Velmora Desk"_s);
        writer->setPageSize(QPageSize(QPageSize::A4));
        writer->setPageMargins(QMarginsF(0, 0, 0, 0));
    }

    // Call once, after the painter has ended: the writer is deleted here, and a painter still
    // active would be left without its device.
    QByteArray finish()
    {
        writer.reset();
        buffer.close();
        std::optional<QByteArray> exact =
            pdfWithExactPageBoxes(buffer.data(), wholePage, QSizeF(pageWidth, pageHeight));
        if (!exact)
            throw VlFormatException(QuotePdf::writerFailure);
        return *std::move(exact);
    }
};

// Builds the whole PDF from faces already registered. The target is declared before the painter,
// so if something throws midway the painter goes first, while its device still exists.
QByteArray buildWithFaces(const QuotePdfInput &input, const QuoteFaces &faces)
{
    const QuoteFiscal marks = QuoteFiscal::read(input.quoteReport);
    PosQrCode qr;
    if (!marks.qrText.isEmpty()) {
        qr = PosQrCode::encode(marks.qrText, PosQrCode::Level::M, 9);
        if (qr.size() == 0 || qr.version() < 9 || qr.version() > 40)
            throw VlFormatException(QuotePdf::qrFailure);
    }
    // A missing or null list is a quote without lines. Any other type is refused here, because
    // toArray() would silently make it empty and the PDF would come out without its pieces.
    const QJsonValue lines = input.quoteReport.value(u"Linhas"_s);
    if (!lines.isUndefined() && !lines.isNull() && !lines.isArray())
        throw VlFormatException(u"O relatório do orçamento não tem uma lista de linhas válida."_s);

    PdfTarget target;
    QuoteLayout layout(input, faces, marks, qr, target.writer.get());
    // Owns the renderers that layout.drawings points to. A drawing that is refused still takes a
    // place in both lists; otherwise the later drawings would move to the wrong pieces. The
    // pointers stay valid as this vector grows, since only the owners move.
    std::vector<std::unique_ptr<QSvgRenderer>> renderers;
    for (const QString &svg : input.drawings) {
        const std::optional<QByteArray> safe = QuoteDrawing::sanitize(svg);
        auto renderer = safe ? std::make_unique<QSvgRenderer>(*safe) : nullptr;
        layout.drawings.append(renderer && renderer->isValid() ? renderer.get() : nullptr);
        renderers.push_back(std::move(renderer));
    }

    // Layout: the header and a footer are the same height on every page; body blocks fill the
    // space between, a block taller than that space is scaled down to fit one page.
    const Block header = layout.header();
    const double footerHeight = layout.footer(1, 1).height;
    const double bodyTop = topMargin + header.height;
    const double bodyBottom = pageHeight - topMargin - footerHeight - footerGap;
    const double room = bodyBottom - bodyTop;
    if (room <= 0)
        throw VlFormatException(QuotePdf::writerFailure);
    const QList<Block> body = layout.body();
    QList<Page> pages{Page{}};
    double y = bodyTop;
    for (const Block &block : body) {
        // A block that does not fit starts a new page, but not from an empty one, which would
        // leave a blank page. With the body from 150 to 750, a block of 100 at y = 700 would end
        // at 800, so it goes to 150 on the next page. One of 900 is scaled by 600 / 900, in width
        // as well as in height.
        const bool pageEmpty = pages.last().body.isEmpty();
        const double before = pageEmpty ? 0 : block.before;
        const double scale = block.height > room ? room / block.height : 1.0;
        if (!pageEmpty && y + before + block.height * scale > bodyBottom) {
            pages.append(Page{});
            y = bodyTop;
            pages.last().body.append({&block, y, scale});
        } else {
            pages.last().body.append({&block, y + before, scale});
            y += before;
        }
        y += block.height * scale;
    }

    // Painting.
    QPainter painter;
    if (!painter.begin(target.writer.get()))
        throw VlFormatException(QuotePdf::writerFailure);
    painter.setRenderHint(QPainter::Antialiasing);
    for (qsizetype p = 0; p < pages.size(); ++p) {
        // Beginning to paint already opens the first page, so a new one is asked for from the
        // second on.
        if (p > 0 && !target.writer->newPage())
            throw VlFormatException(QuotePdf::writerFailure);
        painter.save();
        painter.translate(sideMargin, topMargin);
        paintItems(painter, header.items, layout.drawings, qr);
        painter.restore();
        for (const Page::Placed &placed : std::as_const(pages.at(p).body)) {
            painter.save();
            painter.translate(sideMargin, placed.top);
            painter.scale(placed.scale, placed.scale);
            paintItems(painter, placed.block->items, layout.drawings, qr);
            painter.restore();
        }
        // Built anew for each page, since its number and the total are known only now that the
        // blocks have been placed.
        const Block footer = layout.footer(int(p + 1), int(pages.size()));
        painter.save();
        painter.translate(sideMargin, pageHeight - topMargin - footer.height);
        paintItems(painter, footer.items, layout.drawings, qr);
        painter.restore();
    }
    if (!painter.end())
        throw VlFormatException(QuotePdf::writerFailure);
    return target.finish();
}

} // namespace

QByteArray QuotePdf::build(const QuotePdfInput &input)
{
    return buildWithFaces(input, quoteFaces(input));
}

// Paints drawings without texts, so it needs no fonts: twelve to a page, in two columns and six
// rows. An empty list gives one blank page.
QByteArray QuotePdf::drawingsOnly(const QStringList &drawings)
{
    PdfTarget target;
    QPainter painter;
    if (!painter.begin(target.writer.get()))
        throw VlFormatException(writerFailure);
    painter.setRenderHint(QPainter::Antialiasing);
    QList<QSvgRenderer *> renderers;
    std::vector<std::unique_ptr<QSvgRenderer>> owned;
    QList<Item> items;
    for (qsizetype i = 0; i < drawings.size(); ++i) {
        // The page is turned when the next drawing arrives, so exactly twelve make no empty second
        // page. Only the items are cleared: they refer to drawings by their index in the whole
        // list, so the renderers must go on growing.
        if (i > 0 && i % 12 == 0) {
            paintItems(painter, items, renderers, PosQrCode());
            items.clear();
            target.writer->newPage();
        }
        const std::optional<QByteArray> safe = QuoteDrawing::sanitize(drawings.at(i));
        owned.push_back(safe ? std::make_unique<QSvgRenderer>(*safe) : nullptr);
        renderers.append(owned.back() && owned.back()->isValid() ? owned.back().get() : nullptr);
        // Slot 5 is column 1, row 2, at x = 36 + 260 = 296 and y = 32 + 240 = 272.
        const int slot = int(i % 12);
        items.append(Item::picture(
            Item::Drawing, QRectF(sideMargin + (slot % 2) * 260, topMargin + (slot / 2) * 120, 168, 90), int(i)));
    }
    paintItems(painter, items, renderers, PosQrCode());
    if (!painter.end())
        throw VlFormatException(writerFailure);
    return target.finish();
}

QCoro::Task<QByteArray> buildQuotePdf(QuotePdfInput input)
{
    // The faces are added to the font database here, before the quote goes to its worker.
    const QuoteFaces faces = quoteFaces(input);
    // The input moves into the function given to the worker, which then owns all that the layout
    // refers to. The faces are taken from it on the line before, as it must not be read here after
    // the move.
    auto building = buildPdfAway([input = std::move(input), faces] { return buildWithFaces(input, faces); });
    co_return co_await std::move(building);
}
