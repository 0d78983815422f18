#include "classic_art.h"

#include "foundation/formats/vl_text_fit.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

struct Face
{
    QColor top;
    QColor bottom;
    QColor edge;
};

Face faceFor(const QString &name)
{
    // Row letters of the grids go from cool to warm so that rows can be told apart.
    if (name.startsWith(u"pos_botoes_azul"_s))
        return {QColor(0xdb, 0xe8, 0xf6), QColor(0xa9, 0xc4, 0xe4), QColor(0x6f, 0x8f, 0xb8)};
    if (name.startsWith(u"pos_botoes_linha_a"_s))
        return {QColor(0xe3, 0xf1, 0xf7), QColor(0xb6, 0xd8, 0xe8), QColor(0x74, 0xa5, 0xbd)};
    if (name.startsWith(u"pos_botoes_linha_b"_s))
        return {QColor(0xe4, 0xf3, 0xea), QColor(0xb5, 0xdc, 0xc3), QColor(0x70, 0xa8, 0x86)};
    if (name.startsWith(u"pos_botoes_linha_c"_s))
        return {QColor(0xfb, 0xe6, 0xe3), QColor(0xef, 0xb5, 0xad), QColor(0xc0, 0x72, 0x66)};
    if (name.startsWith(u"pos_botoes_linha_d"_s))
        return {QColor(0xf0, 0xe7, 0xf7), QColor(0xd2, 0xbd, 0xe6), QColor(0x92, 0x77, 0xb1)};
    if (name.startsWith(u"pos_botoes_linha_e"_s))
        return {QColor(0xfd, 0xf0, 0xd9), QColor(0xf4, 0xcf, 0x8f), QColor(0xc4, 0x90, 0x3c)};
    return {QColor(0xf2, 0xf3, 0xf5), QColor(0xcf, 0xd3, 0xd9), QColor(0x8d, 0x94, 0x9e)};
}

// A deep shade of the face's own hue: the chosen face, dark enough to stand at least 3:1 from the
// light normal face (a control's state, as a glance must tell it) and to carry a light caption.
QColor chosenShade(const QColor &edge, qreal lightness)
{
    return QColor::fromHslF(qMax<float>(0, edge.hslHueF()), qMin<float>(0.55f, edge.hslSaturationF()), lightness);
}

void paintFrame(QPainter &p, const QRectF &r, const Face &face, int frame)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    if (frame == 0) {
        g.setColorAt(0, face.top);
        g.setColorAt(1, face.bottom);
    } else if (frame == 1) {
        g.setColorAt(0, chosenShade(face.edge, 0.34));
        g.setColorAt(1, chosenShade(face.edge, 0.26));
    } else {
        // The pressed face (unused by the screens): the gradient turned over and darkened.
        g.setColorAt(0, face.bottom.darker(125));
        g.setColorAt(1, face.top.darker(115));
    }
    p.fillRect(r, g);
    p.setBrush(Qt::NoBrush);
    if (frame == 1) {
        // A dark rim and a light line inside it: the chosen key stands out of its row's frame.
        p.setPen(QPen(chosenShade(face.edge, 0.16), 3.0));
        p.drawRect(r.adjusted(1.5, 1.5, -1.5, -1.5));
        p.setPen(QPen(face.top, 1.5));
        p.drawRect(r.adjusted(3.75, 3.75, -3.75, -3.75));
        return;
    }
    p.setPen(QPen(face.edge, 1.5));
    p.drawRect(r.adjusted(0.75, 0.75, -0.75, -0.75));
    if (frame == 0) {
        p.setPen(QPen(QColor(255, 255, 255, 150), 1.5));
        p.drawLine(QPointF(r.left() + 3, r.top() + 2.5), QPointF(r.right() - 3, r.top() + 2.5));
    }
}

} // namespace

namespace ClassicArt {

QFont font(double pixelSize, bool bold)
{
    static const bool substituted = [] {
        QFont::insertSubstitutions(u"Arial"_s, {u"Liberation Sans"_s, u"Arimo"_s, u"Roboto"_s, u"Helvetica"_s});
        return true;
    }();
    Q_UNUSED(substituted);
    QFont f(u"Arial"_s);
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    f.setBold(bold);
    return f;
}

QFont drawFitted(QPainter &painter, const QRectF &rect, int alignment, const QString &text, double size, bool bold,
                 Qt::TextElideMode elide)
{
    VlTextFit::Options options;
    options.elide = elide;
    const VlTextFit::Fit fitted = VlTextFit::fit(text, font(size, bold), QSizeF(rect.width(), 0), options);
    VlTextFit::draw(painter, rect, fitted, Qt::Alignment(alignment));
    return fitted.font;
}

QColor captionColor()
{
    return QColor(0x33, 0x38, 0x40);
}

QColor chosenCaptionColor()
{
    return QColor(0xff, 0xff, 0xff);
}

QColor textColor()
{
    return QColor(0x2f, 0x3e, 0x52);
}

QImage sprite(const QString &name)
{
    static QHash<QString, QImage> cache;
    if (auto it = cache.constFind(name); it != cache.constEnd())
        return *it;
    constexpr int width = 160;
    constexpr int frameHeight = 80;
    QImage image(width, frameHeight * 3, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const Face face = faceFor(name);
    for (int frame = 0; frame < 3; ++frame)
        paintFrame(p, QRectF(0, frame * frameHeight, width, frameHeight), face, frame);
    p.end();
    cache.insert(name, image);
    return image;
}

void paintBase(QPainter &painter, const QRectF &target)
{
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(target.width() / canvasWidth, target.height() / canvasHeight);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient page(0, 0, 0, canvasHeight);
    page.setColorAt(0, QColor(0xe9, 0xee, 0xf4));
    page.setColorAt(1, QColor(0xd5, 0xdd, 0xe7));
    painter.fillRect(QRectF(0, 0, canvasWidth, canvasHeight), page);

    // Top strip behind the brand, the fields and the function buttons.
    QLinearGradient strip(0, 0, 0, 84);
    strip.setColorAt(0, QColor(0x24, 0x36, 0x4d));
    strip.setColorAt(1, QColor(0x33, 0x4b, 0x69));
    painter.fillRect(QRectF(280, 0, canvasWidth - 280, 84), strip);

    // Left column: the ticket.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xfb, 0xfc, 0xfe));
    painter.drawRect(QRectF(0, 0, 280, canvasHeight));
    painter.setBrush(QColor(0x24, 0x36, 0x4d));
    painter.drawRect(QRectF(0, 0, 280, 84));

    // Wells under the keypad, the category grid and the article grid.
    painter.setBrush(QColor(0xc4, 0xcf, 0xdc));
    painter.drawRoundedRect(QRectF(280, 86, 190, 250), 6, 6);
    painter.drawRoundedRect(QRectF(280, 336, 190, 254), 6, 6);
    painter.drawRoundedRect(QRectF(476, 86, 484, 503), 6, 6);
    painter.restore();
}

QPainterPath logoPath(const QSizeF &size)
{
    // Design space 198 x 183: a left stem, two diamonds beside it and a folded ribbon.
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addRect(QRectF(0, 0, 43, 183));
    for (double y : {67.0, 103.0}) {
        QPolygonF diamond{{52, y - 17}, {69, y}, {52, y + 17}, {35, y}};
        path.addPolygon(diamond);
        path.closeSubpath();
    }
    QPolygonF ribbon{{78, 0}, {118, 0}, {160, 96}, {160, 0}, {198, 0}, {198, 183}, {158, 183}, {116, 87}, {116, 183},
                     {78, 183}};
    path.addPolygon(ribbon);
    path.closeSubpath();
    const double s = std::min(size.width() / 198.0, size.height() / 183.0);
    QTransform t;
    t.translate((size.width() - 198.0 * s) / 2.0, (size.height() - 183.0 * s) / 2.0);
    t.scale(s, s);
    return t.map(path);
}

} // namespace ClassicArt
