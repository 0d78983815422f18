/*
 * Draws an invoice as a PDF in the form of a paper roll, each page as tall as its content. The
 * invoice becomes a list of blocks, the blocks are split into pages, and one QPainter draws them
 * all through a QPdfWriter into memory. The writer takes whole points only, so a last step sets
 * the page boxes to their exact sizes. Fonts are registered before the work goes to the worker,
 * and a failing step throws PosException instead of returning a partial file.
 */
#include "pos/output/pos_invoice_pdf.h"

#include "pos/core/pos_errors.h"
#include "pos/output/pdf_page_box.h"
#include "pos/output/pdf_worker.h"
#include "pos/output/pos_document_pages.h"
#include "pos/output/pos_document_painter.h"
#include "pos/output/pos_document_sections.h"

#include <QBuffer>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

using Style = PosDocumentStyle;

constexpr double pointsPerMm = 72.0 / 25.4;
constexpr double verticalMargin = 14;

QString writerFailure()
{
    return u"Não foi possível gerar o PDF."_s;
}

QString fontFailure()
{
    return u"Não foi possível ler o tipo de letra do PDF."_s;
}

// The two Roboto faces of the resources, registered once per run.
struct PdfFonts
{
    QString regular;
    QString bold;
};

// Returns the family name read from the font data, which QFont needs; the path would not select
// the face. Qt reports data it cannot use with a negative id.
QString registerFont(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PosException(fontFailure());
    const int id = QFontDatabase::addApplicationFontFromData(file.readAll());
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (id < 0 || families.isEmpty())
        throw PosException(fontFailure());
    return families.constFirst();
}

// The local static registers both faces on the first call. If that throws, it stays uninitialised
// and the next call tries again.
const PdfFonts &pdfFonts()
{
    static const PdfFonts fonts{registerFont(u":/assets/Roboto-Regular.ttf"_s),
                                registerFont(u":/assets/Roboto-Medium.ttf"_s)};
    return fonts;
}

// Point sizes of the styles: title T, first header line T - 2, total T - 1, body B, small S, tiny X.
struct Sizes
{
    double title, body, small, tiny;
};

// Narrow paper gets a 13.5 point title, so the company line is 11.5 and the total 12.5; wide paper
// gets 15, 13 and 14.
PosDocumentLook pdfLook(bool narrow)
{
    const PdfFonts &faces = pdfFonts();
    const Sizes sizes = narrow ? Sizes{13.5, 7.8, 6.8, 5.6} : Sizes{15, 8.8, 7.6, 6.2};
    const auto font = [&](bool bold, double size) {
        QFont f(bold ? faces.bold : faces.regular);
        f.setWeight(bold ? QFont::Medium : QFont::Normal);
        f.setPointSizeF(size);
        f.setHintingPreference(QFont::PreferNoHinting);
        // No ligatures: the customer's viewer must find "Simplificada" as typed.
        f.setStyleStrategy(QFont::PreferNoShaping);
        return f;
    };
    PosDocumentLook look;
    // The enum value is the index. A new style needs its own line below, or its slot keeps the
    // font it started with.
    const auto set = [&](Style style, bool bold, double size) { look.fonts.at(size_t(style)) = font(bold, size); };
    set(Style::company, true, sizes.title - 2);
    set(Style::header, false, sizes.small);
    set(Style::title, true, sizes.title);
    set(Style::secondTitle, true, sizes.small);
    set(Style::body, false, sizes.body);
    set(Style::bodyBold, true, sizes.body);
    set(Style::small, false, sizes.small);
    set(Style::smallBold, true, sizes.small);
    set(Style::smallItalic, false, sizes.small); // there is no italic face
    set(Style::tiny, false, sizes.tiny);
    set(Style::total, true, sizes.title - 1);
    look.side = narrow ? 10 : 14;
    look.top = verticalMargin;
    look.bottom = verticalMargin;
    look.qrSide = narrow ? 108 : 130;
    look.rule = 0.8;
    look.thinLine = 0.45;
    look.shrinkTotalLabel = true;
    return look;
}

// A page no taller than a PDF viewer shows (200 inches).
constexpr double maxPageHeight = 14400;

// Keeps a reference to the blocks, so the caller's list must outlive the builder.
class InvoicePdfBuilder
{
public:
    InvoicePdfBuilder(const QList<PosDocumentBlock> &blocks, double pageWidth, PosDocumentLanguage language)
        : _blocks(blocks), _pageWidth(pageWidth), _look(pdfLook(pageWidth <= PosInvoicePdf::narrowLimit)),
          _labels(language)
    {}

    QByteArray build()
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // One device unit is one point.
        writer.setResolution(72);
        writer.setCreator(u"Velmora Desk"_s);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // Measures the whole document on the same device that will draw it; the page split works
        // from this.
        const PosDocumentPainter whole(_blocks, _look, &writer, _pageWidth);
        QList<PdfPageBox> boxes;
        QPainter painter;
        for (const QList<PosDocumentBlock> &blocks :
             posDocumentPages(whole, _look, &writer, _pageWidth, maxPageHeight, _labels)) {
            const PosDocumentPainter page(blocks, _look, &writer, _pageWidth);
            // Rounds up to a thousandth of a point, so the page is not shorter than its content:
            // 512.34567 becomes 512.346.
            const double height = std::ceil(page.height() * 1000) / 1000;
            // The writer keeps whole points; the page box is set to the exact size afterwards.
            const QSize size(int(std::ceil(_pageWidth)), int(std::ceil(height)));
            // A page of 226.77 by 512.346 points is written as 227 by 513. The size must be set
            // before begin or newPage, since it applies to pages started afterwards.
            writer.setPageSize(QPageSize(size, QPageSize::Point, QString(), QPageSize::ExactMatch));
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            // No box yet means the first page, which begin opens itself; calling newPage there as
            // well would leave a blank page in front.
            if (boxes.isEmpty()) {
                if (!painter.begin(&writer))
                    throw PosException(writerFailure());
                painter.setRenderHint(QPainter::Antialiasing);
            } else if (!writer.newPage()) {
                throw PosException(writerFailure());
            }
            // One entry per page, in page order: the size as written, then the size wanted.
            boxes.append({size, QSizeF(_pageWidth, height)});
            page.paint(&painter);
        }
        // The buffer holds a complete PDF only after this. It also fails when begin never ran, so
        // an empty list of pages throws.
        if (!painter.end())
            throw PosException(writerFailure());
        buffer.close();
        std::optional<QByteArray> exact = pdfWithExactPageBoxes(buffer.data(), boxes);
        if (!exact)
            throw PosException(writerFailure());
        return *std::move(exact);
    }

private:
    const QList<PosDocumentBlock> &_blocks;
    double _pageWidth;
    PosDocumentLook _look;
    PosInvoiceLabels _labels;
};

} // namespace

PosInvoicePdfPageFormat posInvoicePdfPageFormat(PosInvoicePdfPaperSize paper)
{
    // 80 mm comes to about 226.77 points, 58 mm to about 164.41.
    const double millimetres = paper == PosInvoicePdfPaperSize::mm80 ? 80 : 58;
    return {millimetres * pointsPerMm, 0, QMarginsF(0, 0, 0, 0)};
}

// Only the width of the format is used; the height follows from the content.
QByteArray PosInvoicePdf::build(const PosInvoice &invoice, const PosInvoicePdfPageFormat &format,
                                PosDocumentLanguage language)
{
    const QList<PosDocumentBlock> blocks = PosDocumentSections::build(invoice, language);
    return InvoicePdfBuilder(blocks, format.width, language).build();
}

QCoro::Task<QByteArray> PosInvoicePdf::_buildPosInvoicePdf(PosInvoice invoice, PosInvoicePdfPaperSize paper,
                                                           PosDocumentLanguage language)
{
    // The fonts are added to the font database here, before the PDF goes to its worker.
    pdfFonts();
    // The lambda owns its invoice, so the worker does not depend on the caller's copy.
    auto building = buildPdfAway([invoice = std::move(invoice), paper, language] {
        return build(invoice, posInvoicePdfPageFormat(paper), language);
    });
    co_return co_await std::move(building);
}
