/*
 * Shows an invoice as a fixed-width sheet of paper, or the reason it cannot be shown. A rebuild
 * makes the look, the blocks and the painter in that order, then fixes the widget's height from
 * the result. It leaves one of two states behind, a painter with an empty refusal or a refusal
 * text without a painter, and both measuring and painting choose their branch by the refusal.
 */
#include "pos/output/ui/pos_document_paper.h"

#include "foundation/localisation/velmora_error_text.h"
#include "pos/output/pos_document_painter.h"

#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

using Style = PosDocumentStyle;

// Narrow and wide documents share this width; they differ in type scale, side insets and a few
// sizes. The text column is 338 - 2 * 26 = 286 pixels when narrow and 338 - 2 * 30 = 278 when
// wide.
constexpr int paperWidth = 338;

// The paper's type in logical pixels, scaled by k (1.00 narrow, 1.03 wide).
PosDocumentLook paperLook(bool narrow, const QWidget *device)
{
    const double k = narrow ? 1.00 : 1.03;
    const double dpi = device->logicalDpiY() > 0 ? device->logicalDpiY() : 96;
    PosDocumentLook look;
    const auto set = [&](Style style, double size, int weight, double lineHeight, bool italic = false) {
        // For example, 10.5 pixels at scale 1.00 and 96 dpi become 7.875 points, which render as
        // 10.5 pixels again. The stored line height is in pixels: 1.15 * 10.5 = 12.075.
        QFont f(u"Roboto"_s);
        // Fractional pixel sizes: through points at the screen's resolution.
        f.setPointSizeF(size * k * 72.0 / dpi);
        f.setWeight(QFont::Weight(weight));
        f.setItalic(italic);
        look.fonts.at(size_t(style)) = f;
        look.lineHeights.at(size_t(style)) = lineHeight * size * k;
    };
    set(Style::body, 10.5, 400, 1.15);
    set(Style::small, 8.8, 400, 1.15);
    set(Style::header, 8.8, 400, 1.15);
    set(Style::smallItalic, 8.8, 400, 1.15, true);
    set(Style::smallBold, 8.8, 800, 1.15);
    set(Style::secondTitle, 8.8, 700, 1.15);
    set(Style::tiny, 7.2, 400, 1.08);
    set(Style::bodyBold, 10.5, 800, 1.15);
    set(Style::company, 13.5, 800, 1.15);
    set(Style::title, 18, 900, 1.1);
    set(Style::total, 15.5, 900, 0);
    look.itemTotalFont = look.font(Style::small);
    look.itemTotalFont.setWeight(QFont::ExtraBold);
    look.side = narrow ? 26 : 30;
    look.top = 24;
    look.bottom = 26;
    look.currency = u" €"_s;
    look.qrSide = narrow ? 150 : 170;
    look.rule = 1;
    look.thinLine = 0.7;
    look.thinLinePadding = 2;
    look.totalRuleGap = narrow ? 16 : 22;
    look.totalRulePiece = 70;
    look.shrinkTotalLabel = false;
    look.paymentHalves = true;
    look.itemRowTop = true;
    return look;
}

} // namespace

PosDocumentPaper::PosDocumentPaper(PosInvoice invoice, bool narrow, PosDocumentLanguage language, QWidget *parent)
    : QWidget(parent), _invoice(std::move(invoice)), _narrow(narrow), _language(language)
{
    setObjectName(u"document-paper"_s);
    setFixedWidth(paperWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 3);
    shadow->setColor(QColor(0, 0, 0, 60));
    setGraphicsEffect(shadow);
    rebuild();
}

// Defined here because the header only forward-declares the look and the painter, and unique_ptr
// needs the complete types to delete them.
PosDocumentPaper::~PosDocumentPaper() = default;

void PosDocumentPaper::setDocument(bool narrow, PosDocumentLanguage language)
{
    if (narrow == _narrow && language == _language)
        return;
    _narrow = narrow;
    _language = language;
    rebuild();
}

void PosDocumentPaper::rebuild()
{
    // The painter was built on the current look, so it goes before that look is replaced. It also
    // stays null if the build below throws.
    _painter.reset();
    _look = std::make_unique<PosDocumentLook>(paperLook(_narrow, this));
    try {
        _blocks = PosDocumentSections::build(_invoice, _language);
        _refusal.clear();
        _painter = std::make_unique<PosDocumentPainter>(_blocks, *_look, this, paperWidth);
    } catch (...) {
        _blocks.clear();
        _refusal = VelmoraErrorText::forDisplay(std::current_exception());
    }
    // Has to follow the build, since the height is read from the new painter or the new refusal.
    setFixedHeight(heightForWidth(paperWidth));
    updateGeometry();
    update();
}

QRectF PosDocumentPaper::refusalBox(int width) const
{
    const double side = _look->side;
    // The room is practically endless in height, so word wrapping alone decides how tall the text
    // gets. The result keeps the full column width and takes only its height from the measurement.
    const QRectF room(side, _look->top, std::max(width - 2 * side, 1.0), 1e6);
    const QRectF used = QFontMetricsF(_look->font(Style::body), const_cast<PosDocumentPaper *>(this))
                            .boundingRect(room, Qt::AlignLeft | Qt::TextWordWrap, _refusal);
    return {room.topLeft(), QSizeF(room.width(), used.height())};
}

int PosDocumentPaper::heightForWidth(int) const
{
    // The paper has one width; its layout, fitted once for it, answers every ask.
    if (!_refusal.isEmpty())
        return int(std::ceil(refusalBox(paperWidth).bottom() + _look->bottom));
    return _painter ? int(std::ceil(_painter->height())) : 0;
}

QSize PosDocumentPaper::sizeHint() const
{
    return {paperWidth, heightForWidth(paperWidth)};
}

void PosDocumentPaper::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(Qt::black);
    // Uses the same box and font as the height calculation, so the wrapped text fits the widget.
    if (!_refusal.isEmpty()) {
        painter.setFont(_look->font(Style::body));
        painter.drawText(refusalBox(paperWidth), Qt::AlignLeft | Qt::TextWordWrap, _refusal);
        return;
    }
    if (_painter)
        _painter->paint(&painter);
}
