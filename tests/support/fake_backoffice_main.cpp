// The fake back-office as a program, for trying the application without a company server:
//   fake-backoffice [--port N] [--ca-out PATH] [--app-config-out INI]... [--printer-jobs DIR]
//                   [--hostile KIND] [--served-texts PATH] [--close-delay SECONDS]
// --app-config-out writes a preferences file (QSettings INI) whose "app_config" device
// settings record has this server as its one, active connection.
// --printer-jobs runs a receipt printer on 127.0.0.1 (raw TCP, 80 mm paper), names it in
// that record, and keeps each print there as job-NNNN.bin beside job-NNNN.txt, its text.
// Prints "listening <service address>" on standard output once it accepts connections, after
// "assistant <address>": a demo assistant on 127.0.0.1 whose answers stream notes, then a chart.
// The point of sale offers a small café menu whose pictures the server itself serves
// under /imagens/; the sign-in sessions point their picture path there.
// --hostile KIND puts one hostile text (words, unbroken, cjk, override, tabs, controls) in every
// text field of every reply of the server and of its assistant (FakeHostile).
// --served-texts PATH appends every text the replies carry to PATH, one a line, each once.
// --close-delay SECONDS makes the point of sale commit each close that long after it arrives (a
// busy server): a close can then be in the server's hands while the program stops.
#include "fake_agenda_backoffice.h"
#include "fake_assistant.h"
#include "fake_backoffice.h"
#include "fake_backoffice_hostile.h"
#include "fake_customer_book.h"
#include "fake_debt_receipt.h"
#include "fake_demo_books.h"
#include "fake_document_finder.h"
#include "fake_document_print.h"
#include "fake_document_store.h"
#include "fake_kanban_backoffice.h"
#include "fake_pos_backoffice.h"
#include "fake_quote_backoffice.h"
#include "fake_receipt_printer.h"
#include "fake_record_data.h"
#include "fake_tablet_admin.h"
#include "fake_workspace_data.h"
#include "smtp_sink.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QSet>
#include <QSettings>
#include <QTextStream>
#include <QtMath>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// The device settings record with the demo server as its only connection and, when
// one runs, the demo receipt printer; the other keys keep the record's defaults.
QString demoAppConfig(quint16 port, const QString &printerAddress)
{
    const QString server = u"127.0.0.1:%1"_s.arg(port);
    QJsonObject connection{
        {u"id"_s, u"demo"_s}, {u"description"_s, u"Demo"_s}, {u"server"_s, server}, {u"useHttps"_s, true}};
    QJsonObject c;
    c.insert(u"apiUrl"_s, QString(u"https://"_s + server + u"/service.asmx"_s));
    c.insert(u"server"_s, server);
    c.insert(u"useHttps"_s, true);
    c.insert(u"apiConfigurations"_s, QJsonArray{connection});
    c.insert(u"activeApiId"_s, u"demo"_s);
    c.insert(u"speechLocale"_s, u"pt-PT"_s);
    if (!printerAddress.isEmpty()) {
        c.insert(u"printerType"_s, u"ip"_s);
        c.insert(u"printerIp"_s, printerAddress);
        c.insert(u"printerPaperSize"_s, u"mm80"_s);
    }
    return QString::fromUtf8(QJsonDocument(c).toJson(QJsonDocument::Compact));
}

// ---------------------------------------------------------------- demo menu pictures
//
// Flat illustrations drawn with shapes only (no text, so no fonts are needed), on a
// 160 x 120 canvas rendered at twice that size.

QColor rgb(unsigned value, int alpha = 255)
{
    QColor c = QColor::fromRgb(QRgb(value));
    c.setAlpha(alpha);
    return c;
}

void fill(QPainter &p, const QColor &color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
}

void stroke(QPainter &p, const QColor &color, double width)
{
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
}

void backdrop(QPainter &p, unsigned color)
{
    fill(p, rgb(color));
    p.drawEllipse(QPointF(80, 60), 56, 56);
}

void shadow(QPainter &p, double cx, double y, double width)
{
    fill(p, QColor(0, 0, 0, 30));
    p.drawEllipse(QPointF(cx, y), width / 2, 5);
}

void steam(QPainter &p, const QList<double> &xs, double bottom)
{
    stroke(p, QColor(255, 255, 255, 220), 3);
    for (double x : xs) {
        QPainterPath s;
        s.moveTo(x, bottom);
        s.cubicTo(x - 7, bottom - 8, x + 7, bottom - 14, x, bottom - 24);
        p.drawPath(s);
    }
}

// A cup seen slightly from above: handle, body, rim with the drink, on a saucer.
struct Cup
{
    double cx, top, topWidth, bottomWidth, height, rimHeight;
    unsigned color, drink;
};

void drawCup(QPainter &p, const Cup &c, bool saucer = true)
{
    const double bottom = c.top + c.height;
    if (saucer) {
        fill(p, rgb(0xd9d4cc));
        p.drawEllipse(QRectF(c.cx - 46, bottom - 5, 92, 16));
        fill(p, rgb(0xf7f5f0));
        p.drawEllipse(QRectF(c.cx - 46, bottom - 8, 92, 15));
        fill(p, rgb(0xe6e1d8));
        p.drawEllipse(QRectF(c.cx - 24, bottom - 4, 48, 8));
    }
    stroke(p, rgb(c.color), 5);
    p.drawEllipse(QRectF(c.cx + c.topWidth / 2 - 9, c.top + 4, 20, c.height * 0.55));
    QPainterPath body;
    body.moveTo(c.cx - c.topWidth / 2, c.top);
    body.lineTo(c.cx + c.topWidth / 2, c.top);
    body.cubicTo(c.cx + c.topWidth / 2, c.top + c.height * 0.65, c.cx + c.bottomWidth / 2 + 6, bottom,
                 c.cx + c.bottomWidth / 2, bottom);
    body.lineTo(c.cx - c.bottomWidth / 2, bottom);
    body.cubicTo(c.cx - c.bottomWidth / 2 - 6, bottom, c.cx - c.topWidth / 2, c.top + c.height * 0.65,
                 c.cx - c.topWidth / 2, c.top);
    fill(p, rgb(c.color));
    p.drawPath(body);
    // The shaded right side and a highlight on the left.
    p.save();
    p.setClipPath(body);
    fill(p, QColor(0, 0, 0, 22));
    p.drawRect(QRectF(c.cx + c.topWidth * 0.18, c.top, c.topWidth, c.height + 2));
    p.restore();
    stroke(p, QColor(255, 255, 255, 120), 3);
    p.drawLine(QPointF(c.cx - c.topWidth / 2 + 7, c.top + 8),
               QPointF(c.cx - c.topWidth / 2 + 10, c.top + c.height * 0.6));
    fill(p, rgb(c.color).lighter(112));
    p.drawEllipse(QRectF(c.cx - c.topWidth / 2, c.top - c.rimHeight / 2, c.topWidth, c.rimHeight));
    fill(p, rgb(c.drink));
    p.drawEllipse(QRectF(c.cx - c.topWidth / 2 + 3.5, c.top - c.rimHeight / 2 + 2.5, c.topWidth - 7, c.rimHeight - 5));
}

// A glass seen from the side: its contents in bands from the top, then the glass over them.
struct Band
{
    double from;
    unsigned color;
};

QPainterPath glassPath(double topLeft, double topRight, double bottomLeft, double bottomRight, double top,
                       double bottom)
{
    QPainterPath g;
    g.moveTo(topLeft, top);
    g.lineTo(topRight, top);
    g.lineTo(bottomRight, bottom - 4);
    g.quadTo(bottomRight - 1, bottom, bottomRight - 5, bottom);
    g.lineTo(bottomLeft + 5, bottom);
    g.quadTo(bottomLeft + 1, bottom, bottomLeft, bottom - 4);
    g.closeSubpath();
    return g;
}

void drawGlass(QPainter &p, const QPainterPath &glass, const QList<Band> &bands)
{
    const QRectF box = glass.boundingRect();
    p.save();
    p.setClipPath(glass);
    fill(p, QColor(255, 255, 255, 90));
    p.drawRect(box);
    for (qsizetype i = 0; i < bands.size(); ++i) {
        const double to = i + 1 < bands.size() ? bands[i + 1].from : box.bottom();
        fill(p, rgb(bands[i].color));
        p.drawRect(QRectF(box.left(), bands[i].from, box.width(), to - bands[i].from + 0.5));
    }
    fill(p, QColor(255, 255, 255, 70));
    p.drawRect(QRectF(box.left(), box.bottom() - 6, box.width(), 6));
    fill(p, QColor(0, 0, 0, 18));
    p.drawRect(QRectF(box.center().x() + box.width() * 0.2, box.top(), box.width(), box.height()));
    p.restore();
    stroke(p, QColor(255, 255, 255, 150), 3);
    p.drawLine(QPointF(box.left() + 7, box.top() + 10), QPointF(box.left() + 9, box.bottom() - 12));
    stroke(p, QColor(255, 255, 255, 230), 1.6);
    p.drawPath(glass);
}

void drawCafe(QPainter &p)
{
    backdrop(p, 0xf6e7d6);
    steam(p, {70, 86}, 44);
    drawCup(p, {78, 60, 48, 32, 30, 9, 0xffffff, 0x5b3a24});
    fill(p, rgb(0xb07a45));
    p.drawEllipse(QRectF(64, 57.5, 24, 4));
}

void drawGalao(QPainter &p)
{
    backdrop(p, 0xf6e7d6);
    shadow(p, 80, 104, 60);
    drawGlass(p, glassPath(56, 104, 62, 98, 14, 104), {{18, 0xfff8ee}, {32, 0xb98555}, {56, 0xe8cfae}});
    stroke(p, rgb(0xb0b6bd), 3);
    p.drawLine(QPointF(92, 4), QPointF(82, 50));
}

void drawMeiaDeLeite(QPainter &p)
{
    backdrop(p, 0xf6e7d6);
    steam(p, {72, 88}, 40);
    drawCup(p, {78, 54, 58, 38, 38, 11, 0x2a9d8f, 0xc89b6d});
}

void drawCappuccino(QPainter &p)
{
    backdrop(p, 0xf6e7d6);
    drawCup(p, {78, 60, 66, 38, 32, 20, 0xd9694a, 0xfff3e0});
    // A heart of cocoa on the foam, squashed by the view from above.
    QPainterPath heart;
    heart.moveTo(78, 66);
    heart.cubicTo(60, 58, 68, 50, 78, 55);
    heart.cubicTo(88, 50, 96, 58, 78, 66);
    fill(p, rgb(0xa8703f));
    p.drawPath(heart);
}

void drawCha(QPainter &p)
{
    backdrop(p, 0xf6e7d6);
    steam(p, {66}, 44);
    drawCup(p, {76, 60, 52, 34, 30, 10, 0xffffff, 0xc7782a});
    stroke(p, rgb(0x8a8a8a), 1.2);
    QPainterPath thread;
    thread.moveTo(88, 58);
    thread.cubicTo(96, 48, 100, 44, 104, 38);
    p.drawPath(thread);
    fill(p, rgb(0x6baf5b));
    p.drawRoundedRect(QRectF(99, 24, 14, 15), 2, 2);
    fill(p, rgb(0xffffff, 200));
    p.drawEllipse(QPointF(106, 31.5), 3, 3);
}

void drawAgua(QPainter &p)
{
    backdrop(p, 0xdcedf7);
    shadow(p, 80, 106, 54);
    fill(p, rgb(0x1f618d));
    p.drawRoundedRect(QRectF(68, 6, 24, 11), 2.5, 2.5);
    fill(p, rgb(0x9fd3f0, 230));
    p.drawRect(QRectF(71, 16, 18, 10));
    QPainterPath bottle;
    bottle.moveTo(71, 25);
    bottle.lineTo(89, 25);
    bottle.cubicTo(89, 34, 102, 34, 102, 46);
    bottle.lineTo(102, 98);
    bottle.quadTo(102, 106, 94, 106);
    bottle.lineTo(66, 106);
    bottle.quadTo(58, 106, 58, 98);
    bottle.lineTo(58, 46);
    bottle.cubicTo(58, 34, 71, 34, 71, 25);
    fill(p, rgb(0x5dade2, 225));
    p.drawPath(bottle);
    p.save();
    p.setClipPath(bottle);
    fill(p, QColor(0, 0, 0, 20));
    p.drawRect(QRectF(88, 20, 20, 90));
    fill(p, rgb(0xffffff));
    p.drawRect(QRectF(56, 60, 48, 24));
    stroke(p, rgb(0x2e86c1), 3);
    QPainterPath wave;
    wave.moveTo(56, 74);
    wave.cubicTo(66, 66, 74, 80, 82, 72);
    wave.cubicTo(90, 64, 96, 78, 106, 70);
    p.drawPath(wave);
    p.restore();
    stroke(p, QColor(255, 255, 255, 170), 3);
    p.drawLine(QPointF(64, 44), QPointF(64, 56));
    p.drawLine(QPointF(64, 88), QPointF(64, 98));
}

void drawSumo(QPainter &p)
{
    backdrop(p, 0xdcedf7);
    shadow(p, 80, 104, 56);
    stroke(p, rgb(0xe74c3c), 4);
    p.drawLine(QPointF(86, 60), QPointF(100, 8));
    drawGlass(p, glassPath(58, 102, 63, 97, 26, 104), {{36, 0xf5a623}});
    // An orange wheel on the rim.
    fill(p, rgb(0xf39c12));
    p.drawEllipse(QPointF(60, 30), 14, 14);
    fill(p, rgb(0xfbd38d));
    p.drawEllipse(QPointF(60, 30), 11.5, 11.5);
    stroke(p, rgb(0xf39c12), 1.4);
    for (int i = 0; i < 8; ++i) {
        const double a = i * M_PI / 4;
        p.drawLine(QPointF(60, 30), QPointF(60 + 11 * std::cos(a), 30 + 11 * std::sin(a)));
    }
}

void drawRefrigerante(QPainter &p)
{
    backdrop(p, 0xdcedf7);
    shadow(p, 80, 104, 52);
    fill(p, rgb(0xb71c1c));
    p.drawEllipse(QRectF(58, 96, 44, 9));
    fill(p, rgb(0xe53935));
    p.drawRect(QRectF(58, 26, 44, 74));
    p.save();
    p.setClipRect(QRectF(58, 26, 44, 74));
    stroke(p, rgb(0xffffff), 6);
    QPainterPath swoosh;
    swoosh.moveTo(52, 72);
    swoosh.cubicTo(68, 56, 84, 84, 108, 60);
    p.drawPath(swoosh);
    fill(p, QColor(0, 0, 0, 28));
    p.drawRect(QRectF(90, 26, 14, 74));
    fill(p, QColor(255, 255, 255, 70));
    p.drawRect(QRectF(64, 26, 5, 74));
    p.restore();
    fill(p, rgb(0xaab2b9));
    p.drawRect(QRectF(60, 19, 40, 8));
    fill(p, rgb(0xd5d8dc));
    p.drawEllipse(QRectF(58, 22, 44, 9));
    fill(p, rgb(0xeef0f2));
    p.drawEllipse(QRectF(60, 15, 40, 9));
    fill(p, rgb(0x9aa3ab));
    p.drawRoundedRect(QRectF(74, 17, 12, 5), 2.5, 2.5);
}

void drawImperial(QPainter &p)
{
    backdrop(p, 0xdcedf7);
    shadow(p, 80, 104, 52);
    const QPainterPath glass = glassPath(57, 103, 65, 95, 22, 104);
    drawGlass(p, glass, {{22, 0xfffdf5}, {38, 0xf5b041}});
    fill(p, rgb(0xfffdf5));
    for (double x = 60; x <= 100; x += 8)
        p.drawEllipse(QPointF(x, 22), 6.5, 6.5);
    fill(p, QColor(255, 255, 255, 170));
    for (const QPointF &b : {QPointF(72, 60), QPointF(86, 52), QPointF(78, 78), QPointF(90, 88), QPointF(70, 92)})
        p.drawEllipse(b, 1.8, 1.8);
}

void drawVinho(QPainter &p)
{
    backdrop(p, 0xdcedf7);
    shadow(p, 80, 104, 40);
    fill(p, QColor(255, 255, 255, 220));
    p.drawEllipse(QRectF(62, 98, 36, 9));
    p.drawRect(QRectF(78, 70, 4, 32));
    QPainterPath bowl;
    bowl.moveTo(58, 16);
    bowl.lineTo(102, 16);
    bowl.cubicTo(106, 56, 94, 74, 80, 74);
    bowl.cubicTo(66, 74, 54, 56, 58, 16);
    p.save();
    p.setClipPath(bowl);
    fill(p, QColor(255, 255, 255, 90));
    p.drawRect(QRectF(50, 10, 60, 70));
    fill(p, rgb(0x8e1b3a));
    p.drawRect(QRectF(50, 44, 60, 40));
    fill(p, rgb(0xa93250));
    p.drawEllipse(QRectF(54, 41, 52, 7));
    fill(p, QColor(0, 0, 0, 22));
    p.drawRect(QRectF(86, 10, 30, 70));
    p.restore();
    stroke(p, QColor(255, 255, 255, 160), 3);
    p.drawLine(QPointF(64, 26), QPointF(66, 50));
    stroke(p, QColor(255, 255, 255, 230), 1.6);
    p.drawPath(bowl);
}

void drawPastelDeNata(QPainter &p)
{
    backdrop(p, 0xfbefd0);
    shadow(p, 80, 98, 92);
    fill(p, rgb(0xa65e23));
    p.drawEllipse(QRectF(36, 52, 88, 44));
    fill(p, rgb(0xd4863a));
    p.drawEllipse(QRectF(36, 44, 88, 44));
    stroke(p, rgb(0xb8692a), 1.5);
    p.drawEllipse(QRectF(40, 47, 80, 38));
    fill(p, rgb(0xf6cf5f));
    p.drawEllipse(QRectF(46, 50, 68, 32));
    fill(p, rgb(0xe9b94a));
    p.drawEllipse(QRectF(54, 58, 52, 20));
    fill(p, rgb(0x5c2f14));
    p.drawEllipse(QRectF(60, 56, 12, 6));
    p.drawEllipse(QRectF(84, 62, 14, 7));
    p.drawEllipse(QRectF(70, 70, 9, 5));
    fill(p, rgb(0x8b4a1f));
    p.drawEllipse(QRectF(76, 53, 8, 4));
    p.drawEllipse(QRectF(96, 56, 7, 4));
    p.drawEllipse(QRectF(56, 66, 7, 4));
}

void drawCroissant(QPainter &p)
{
    backdrop(p, 0xfbefd0);
    shadow(p, 80, 100, 96);
    struct Segment
    {
        double angle, width, height;
        unsigned color;
    };
    const Segment segments[] = {{-62, 22, 28, 0xc77a2c},
                                {62, 22, 28, 0xc77a2c},
                                {-32, 30, 38, 0xd98d36},
                                {32, 30, 38, 0xd98d36},
                                {0, 36, 46, 0xe49c45}};
    for (const Segment &s : segments) {
        const double a = qDegreesToRadians(s.angle);
        p.save();
        p.translate(80 + 40 * std::sin(a), 106 - 40 * std::cos(a));
        p.rotate(s.angle);
        fill(p, rgb(s.color));
        p.setPen(QPen(rgb(0xa65e23), 1.5));
        p.drawEllipse(QRectF(-s.width / 2, -s.height / 2, s.width, s.height));
        fill(p, QColor(255, 255, 255, 60));
        p.drawEllipse(QRectF(-s.width / 2 + 4, -s.height / 2 + 4, s.width * 0.35, s.height * 0.45));
        p.restore();
    }
}

void drawBolaDeBerlim(QPainter &p)
{
    backdrop(p, 0xfbefd0);
    shadow(p, 80, 104, 84);
    p.save();
    p.setClipRect(QRectF(0, 74, 160, 60));
    fill(p, rgb(0xc97e2e));
    p.drawEllipse(QRectF(42, 26, 76, 78));
    p.restore();
    fill(p, rgb(0xf9d56e));
    p.drawRoundedRect(QRectF(39, 64, 82, 15), 7.5, 7.5);
    p.save();
    p.setClipRect(QRectF(0, 0, 160, 70));
    fill(p, rgb(0xdd9540));
    p.drawEllipse(QRectF(40, 26, 80, 88));
    fill(p, QColor(255, 255, 255, 70));
    p.drawEllipse(QRectF(54, 32, 26, 14));
    p.restore();
    fill(p, rgb(0xffffff));
    for (const QPointF &d : {QPointF(58, 48), QPointF(70, 40), QPointF(84, 36), QPointF(98, 44), QPointF(108, 56),
                             QPointF(76, 54), QPointF(92, 56), QPointF(64, 60), QPointF(50, 62), QPointF(102, 64)})
        p.drawEllipse(d, 1.6, 1.6);
}

void drawBoloDeArroz(QPainter &p)
{
    backdrop(p, 0xfbefd0);
    shadow(p, 80, 104, 56);
    p.save();
    p.setClipRect(QRectF(0, 0, 160, 68));
    fill(p, rgb(0xe3a857));
    p.drawEllipse(QRectF(52, 24, 56, 88));
    fill(p, QColor(255, 255, 255, 60));
    p.drawEllipse(QRectF(62, 30, 18, 12));
    p.restore();
    fill(p, rgb(0xffffff));
    for (const QPointF &d : {QPointF(66, 40), QPointF(80, 34), QPointF(94, 42), QPointF(74, 50), QPointF(88, 54),
                             QPointF(62, 58), QPointF(100, 58)})
        p.drawEllipse(d, 1.6, 1.6);
    QPainterPath paper;
    paper.moveTo(52, 64);
    paper.lineTo(108, 64);
    paper.lineTo(100, 104);
    paper.lineTo(60, 104);
    paper.closeSubpath();
    fill(p, rgb(0xfdfbf6));
    p.drawPath(paper);
    p.save();
    p.setClipPath(paper);
    stroke(p, rgb(0xe2dacb), 2);
    for (double x = 56; x <= 106; x += 7)
        p.drawLine(QPointF(x, 64), QPointF(80 + (x - 80) * 0.72, 104));
    fill(p, QColor(0, 0, 0, 18));
    p.drawRect(QRectF(90, 60, 20, 50));
    p.restore();
}

void drawTostaMista(QPainter &p)
{
    backdrop(p, 0xe3f1dc);
    shadow(p, 80, 102, 96);
    auto slice = [&p](const QPolygonF &corners, double inset) {
        fill(p, rgb(0xb5651d));
        p.drawPolygon(corners);
        const QPointF centre = (corners[0] + corners[1] + corners[2]) / 3;
        QPolygonF inner;
        for (const QPointF &c : corners)
            inner << centre + (c - centre) * inset;
        fill(p, rgb(0xf0c27e));
        p.drawPolygon(inner);
        QPainterPath clip;
        clip.addPolygon(inner);
        p.save();
        p.setClipPath(clip);
        stroke(p, rgb(0xc67a2e), 2.5);
        for (double d = -54; d <= 54; d += 18)
            p.drawLine(QPointF(centre.x() + d - 30, centre.y() + 30), QPointF(centre.x() + d + 30, centre.y() - 30));
        p.restore();
    };
    slice({QPointF(30, 88), QPointF(100, 88), QPointF(58, 30)}, 0.8);
    // The ham and the melted cheese between the slices of the front half.
    fill(p, rgb(0xe98a8a));
    p.drawRoundedRect(QRectF(56, 90, 76, 5), 2.5, 2.5);
    QPainterPath cheese;
    cheese.moveTo(58, 88);
    cheese.lineTo(130, 88);
    cheese.quadTo(132, 94, 126, 94);
    cheese.lineTo(104, 94);
    cheese.quadTo(100, 102, 96, 94);
    cheese.lineTo(78, 94);
    cheese.quadTo(74, 100, 70, 94);
    cheese.lineTo(58, 94);
    cheese.closeSubpath();
    fill(p, rgb(0xf6c945));
    p.drawPath(cheese);
    slice({QPointF(56, 88), QPointF(132, 88), QPointF(108, 36)}, 0.8);
    fill(p, rgb(0xb5651d));
    p.drawRoundedRect(QRectF(56, 94, 76, 7), 3, 3);
}

void drawSandes(QPainter &p)
{
    backdrop(p, 0xe3f1dc);
    shadow(p, 80, 102, 100);
    fill(p, rgb(0xd0893d));
    p.drawRoundedRect(QRectF(32, 78, 96, 20), 10, 10);
    fill(p, rgb(0xf6c945));
    QPolygonF cheese;
    cheese << QPointF(38, 70) << QPointF(122, 70) << QPointF(116, 82) << QPointF(106, 76) << QPointF(92, 84)
           << QPointF(76, 76) << QPointF(60, 84) << QPointF(48, 76) << QPointF(38, 80);
    p.drawPolygon(cheese);
    fill(p, rgb(0xe98a8a));
    p.drawRoundedRect(QRectF(34, 68, 92, 8), 4, 4);
    stroke(p, rgb(0x5fae3e), 5);
    QPainterPath lettuce;
    lettuce.moveTo(32, 66);
    for (double x = 32; x < 128; x += 12)
        lettuce.cubicTo(x + 3, 72, x + 9, 72, x + 12, 66);
    p.drawPath(lettuce);
    QPainterPath top;
    top.moveTo(30, 64);
    top.cubicTo(30, 30, 130, 30, 130, 64);
    top.closeSubpath();
    fill(p, rgb(0xe0a458));
    p.drawPath(top);
    stroke(p, rgb(0xf3cf92), 3);
    for (double x = 50; x <= 110; x += 20)
        p.drawLine(QPointF(x - 6, 50), QPointF(x + 6, 40));
}

void drawPrego(QPainter &p)
{
    backdrop(p, 0xe3f1dc);
    shadow(p, 80, 102, 84);
    fill(p, rgb(0xd89a52));
    p.drawRoundedRect(QRectF(42, 78, 76, 20), 10, 10);
    QPainterPath steak;
    steak.moveTo(38, 70);
    steak.cubicTo(60, 64, 100, 76, 122, 68);
    steak.lineTo(122, 80);
    steak.cubicTo(100, 86, 60, 76, 38, 82);
    steak.closeSubpath();
    fill(p, rgb(0x7b3f1e));
    p.drawPath(steak);
    stroke(p, rgb(0x5a2c12), 2);
    p.drawLine(QPointF(56, 74), QPointF(62, 79));
    p.drawLine(QPointF(92, 75), QPointF(98, 80));
    QPainterPath top;
    top.moveTo(40, 70);
    top.cubicTo(40, 28, 120, 28, 120, 70);
    top.closeSubpath();
    fill(p, rgb(0xe8b06a));
    p.drawPath(top);
    stroke(p, rgb(0xc58a45), 3);
    QPainterPath crease;
    crease.moveTo(62, 42);
    crease.cubicTo(72, 48, 88, 48, 98, 42);
    p.drawPath(crease);
    fill(p, QColor(255, 255, 255, 60));
    p.drawEllipse(QRectF(52, 44, 20, 10));
}

QPainterPath bowlPath(double top, double depth)
{
    QPainterPath bowl;
    bowl.moveTo(36, top);
    bowl.lineTo(124, top);
    bowl.cubicTo(124, top + depth * 0.75, 106, top + depth, 80, top + depth);
    bowl.cubicTo(54, top + depth, 36, top + depth * 0.75, 36, top);
    return bowl;
}

void drawSopa(QPainter &p)
{
    backdrop(p, 0xe3f1dc);
    shadow(p, 80, 102, 70);
    steam(p, {68, 84, 100}, 42);
    fill(p, rgb(0xffffff));
    p.drawPath(bowlPath(62, 40));
    fill(p, rgb(0x3a7ca5));
    p.drawRect(QRectF(40, 72, 80, 5));
    fill(p, rgb(0xf1efe9));
    p.drawEllipse(QRectF(36, 54, 88, 16));
    fill(p, rgb(0x7db545));
    p.drawEllipse(QRectF(40, 56, 80, 12));
    stroke(p, rgb(0x3f7d20), 1.8);
    for (const QLineF &l :
         {QLineF(52, 61, 58, 59), QLineF(66, 64, 72, 62), QLineF(90, 60, 96, 61), QLineF(102, 64, 108, 62)})
        p.drawLine(l);
    fill(p, rgb(0xc0392b));
    p.drawEllipse(QPointF(62, 60), 3, 2);
    p.drawEllipse(QPointF(84, 63), 3, 2);
    stroke(p, rgb(0xb8bec4), 4);
    p.drawLine(QPointF(96, 60), QPointF(122, 40));
    fill(p, rgb(0xd5d8dc));
    p.drawEllipse(QRectF(88, 58, 14, 7));
}

void drawSalada(QPainter &p)
{
    backdrop(p, 0xe3f1dc);
    shadow(p, 80, 102, 74);
    const QPointF leaves[] = {{48, 58}, {60, 50}, {74, 46}, {90, 46}, {104, 50}, {114, 58}, {56, 62}, {100, 62}};
    int i = 0;
    for (const QPointF &l : leaves) {
        p.save();
        p.translate(l);
        p.rotate(-40 + 12 * i);
        fill(p, rgb(i % 2 ? 0x58a441 : 0x7bc35a));
        p.drawEllipse(QRectF(-12, -7, 24, 14));
        p.restore();
        ++i;
    }
    fill(p, rgb(0xe74c3c));
    for (const QPointF &t : {QPointF(70, 54), QPointF(94, 56)})
        p.drawEllipse(t, 7, 7);
    fill(p, rgb(0xf5b7b1));
    for (const QPointF &t : {QPointF(70, 54), QPointF(94, 56)})
        p.drawEllipse(t, 3, 3);
    stroke(p, rgb(0xf39c12), 4);
    p.drawLine(QPointF(80, 50), QPointF(86, 60));
    p.drawLine(QPointF(58, 56), QPointF(62, 64));
    stroke(p, rgb(0x9b59b6), 2);
    p.drawArc(QRectF(102, 48, 12, 9), 0, 180 * 16);
    fill(p, rgb(0xffffff));
    p.drawPath(bowlPath(64, 36));
    fill(p, rgb(0x27ae60));
    p.drawRect(QRectF(40, 72, 80, 4));
    fill(p, QColor(0, 0, 0, 20));
    p.save();
    p.setClipPath(bowlPath(64, 36));
    p.drawRect(QRectF(96, 60, 40, 50));
    p.restore();
}

QByteArray pictureOf(void (*draw)(QPainter &))
{
    QImage image(320, 240, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(2, 2);
        draw(p);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// A valid EAN-13 from its first twelve digits.
QString ean13(const QString &twelve)
{
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += twelve.at(i).digitValue() * (i % 2 ? 3 : 1);
    return twelve + QString::number((10 - sum % 10) % 10);
}

struct DemoArticle
{
    const char *reference;
    const char *description;
    const char *category;
    int priceCents;
    int vatRate;
    void (*draw)(QPainter &);
};

// A café's menu: what the point of sale sells, each with its picture served under /imagens/.
// A Portuguese tax number with its check digit, from eight leading digits.
QString portugueseTaxNumber(int leading)
{
    const QString digits = QString::number(leading).rightJustified(8, u'0');
    int sum = 0;
    for (int i = 0; i < 8; ++i)
        sum += digits.at(i).digitValue() * (9 - i);
    const int rest = sum % 11;
    return digits + QString::number(rest < 2 ? 0 : 11 - rest);
}

// The demo customers with a street address and a valid tax number, so their records open
// complete in the forms and the point of sale accepts them on a ticket.
QList<FakeRow> demoCustomers(QList<FakeRow> rows)
{
    const QStringList streets{u"Rua Augusta"_s,         u"Avenida da Boavista"_s,  u"Rua do Souto"_s,
                              u"Rua Ferreira Borges"_s, u"Rua de Santo António"_s, u"Avenida Lourenço Peixinho"_s};
    const QStringList postal{u"1100-048"_s, u"4100-119"_s, u"4700-329"_s, u"3000-180"_s, u"8000-283"_s, u"3800-164"_s};
    for (qsizetype i = 0; i < rows.size(); ++i) {
        FakeRow &row = rows[i];
        const QString town = FakeListData::field(row, u"Localidade"_s);
        row.removeIf([](const QPair<QString, QString> &f) { return f.first == "Numero"_L1; });
        row.append({u"Morada1"_s, streets.at(i % streets.size())});
        row.append({u"Numero"_s, QString::number(10 + i * 7)});
        row.append({u"Codigo_Postal"_s, postal.at(i % postal.size())});
        row.append({u"Descricao_Postal"_s, town});
        for (auto &f : row)
            if (f.first == "Contribuinte"_L1 && f.second != "999999990"_L1)
                f.second = portugueseTaxNumber(50123400 + int(i) * 1371);
        row.append({u"Tipo_Entidade"_s, u"C"_s});
        row.append({u"Activo"_s, u"1"_s});
        // The district and municipality of the town, from the lists the form reads.
        for (const auto &[state, stateName] : FakeListData::demoStates())
            if (stateName == town && state.startsWith(u"PT|"_s)) {
                row.append({u"Estado"_s, state.mid(3)});
                for (const auto &[city, cityName] : FakeListData::demoCities().value(state))
                    if (cityName == town)
                        row.append({u"Municipio"_s, city});
            }
    }
    // The customers abroad with the addresses and tax numbers of their countries.
    struct Abroad
    {
        const char16_t *street, *number, *postal, *town, *taxNumber;
    };
    const QHash<QString, Abroad> abroad{
        {u"BR"_s, {u"Rua Oscar Freire", u"379", u"01426-001", u"São Paulo", u"12345678909"}},
        {u"GB"_s, {u"Baker Street", u"221", u"NW1 6XE", u"London", u"GB123456782"}},
        {u"AO"_s, {u"Avenida 4 de Fevereiro", u"42", u"", u"Luanda", u"5417031245"}},
    };
    for (FakeRow &row : rows) {
        const auto found = abroad.constFind(FakeListData::field(row, u"Pais"_s));
        if (found == abroad.cend())
            continue;
        row.removeIf([](const QPair<QString, QString> &f) {
            return f.first == "Morada1"_L1 || f.first == "Numero"_L1 || f.first == "Codigo_Postal"_L1 ||
                   f.first == "Descricao_Postal"_L1 || f.first == "Localidade"_L1 || f.first == "Contribuinte"_L1 ||
                   f.first == "Estado"_L1 || f.first == "Municipio"_L1;
        });
        row.append({u"Morada1"_s, QString::fromUtf16(found->street)});
        row.append({u"Numero"_s, QString::fromUtf16(found->number)});
        row.append({u"Codigo_Postal"_s, QString::fromUtf16(found->postal)});
        row.append({u"Localidade"_s, QString::fromUtf16(found->town)});
        row.append({u"Descricao_Postal"_s, QString::fromUtf16(found->town)});
        row.append({u"Contribuinte"_s, QString::fromUtf16(found->taxNumber)});
    }
    return rows;
}

// The customers of the demo's documents (the Documento list, the document search, the current
// accounts, the stock movements) and of its quotes, in the customer list under the codes their
// documents and quotes carry, so that every picker and the list know one customer by one code.
void addDocumentCustomers(FakeListData::CustomerBook &book)
{
    struct Extra
    {
        const char16_t *code, *name, *taxNumber, *town, *street, *number, *postal, *phone, *email;
    };
    const QString mercearia = portugueseTaxNumber(50765432);
    const QString forno = portugueseTaxNumber(50987654);
    const Extra extras[] = {
        {u"C0300", u"Padaria Lusitana, Lda", u"508332214", u"Lisboa", u"Rua da Prata", u"112", u"1100-419",
         u"213 456 780", u"compras@padaria-lusitana.pt"},
        {u"C0298", u"Mercearia Avenida", nullptr, u"Porto", u"Avenida dos Aliados", u"58", u"4000-065", u"222 345 671",
         u"geral@mercearia-avenida.pt"},
        {u"C0297", u"Restaurante O Forno", nullptr, u"Braga", u"Rua do Souto", u"21", u"4700-329", u"253 123 456",
         u"reservas@oforno.pt"},
    };
    // The clients of the quotes (a window maker's works the company also quotes for).
    const QString almeida = portugueseTaxNumber(50765410);
    const QString carmo = portugueseTaxNumber(23456789);
    const QString miradouro = portugueseTaxNumber(50987650);
    const QString jardins = portugueseTaxNumber(90123456);
    const Extra quoteClients[] = {
        {u"13", u"Construções Almeida & Filhos, Lda", nullptr, u"Setúbal", u"Avenida Luísa Todi", u"210", u"2900-456",
         u"265 112 908", u"obras@almeida-filhos.pt"},
        {u"14", u"Maria do Carmo Ferreira", nullptr, u"Setúbal", u"Rua do Bocage", u"8, 2.º Esq.", u"2910-012",
         u"912 345 678", u"mcarmo.ferreira@example.pt"},
        {u"15", u"Hotel Miradouro do Sado", nullptr, u"Setúbal", u"Estrada da Rasca, km", u"3", u"2900-700",
         u"265 001 122", u"reservas@miradourosado.pt"},
        {u"16", u"Condomínio Jardins da Ria", nullptr, u"Aveiro", u"Praceta da Ria", u"2", u"3800-100", u"917 450 331",
         u"administracao@jardinsdaria.pt"},
    };
    const auto taxNumberOf = [&](const QString &code) {
        if (code == u"C0298"_s)
            return mercearia;
        if (code == u"C0297"_s)
            return forno;
        if (code == u"13"_s)
            return almeida;
        if (code == u"14"_s)
            return carmo;
        if (code == u"15"_s)
            return miradouro;
        return jardins;
    };
    QList<Extra> all(std::begin(extras), std::end(extras));
    all.append(QList<Extra>(std::begin(quoteClients), std::end(quoteClients)));
    for (const Extra &extra : std::as_const(all)) {
        const QString code = QString::fromUtf16(extra.code);
        const QString town = QString::fromUtf16(extra.town);
        const QString taxNumber = extra.taxNumber ? QString::fromUtf16(extra.taxNumber) : taxNumberOf(code);
        FakeRow row{{u"Codigo"_s, code},
                    {u"Entidade"_s, code},
                    {u"Nome"_s, QString::fromUtf16(extra.name)},
                    {u"Contribuinte"_s, taxNumber},
                    {u"Localidade"_s, town},
                    {u"Pais"_s, u"PT"_s},
                    {u"Pais_Descricao"_s, u"Portugal"_s},
                    {u"Telefone"_s, QString::fromUtf16(extra.phone)},
                    {u"Email"_s, QString::fromUtf16(extra.email)},
                    {u"Morada1"_s, QString::fromUtf16(extra.street)},
                    {u"Numero"_s, QString::fromUtf16(extra.number)},
                    {u"Codigo_Postal"_s, QString::fromUtf16(extra.postal)},
                    {u"Descricao_Postal"_s, town},
                    {u"Tipo_Entidade"_s, u"C"_s},
                    {u"Activo"_s, u"1"_s}};
        for (const auto &[state, stateName] : FakeListData::demoStates())
            if (stateName == town && state.startsWith(u"PT|"_s)) {
                row.append({u"Estado"_s, state.mid(3)});
                for (const auto &[city, cityName] : FakeListData::demoCities().value(state))
                    if (cityName == town)
                        row.append({u"Municipio"_s, city});
            }
        book.append(row);
    }
}

QList<FakePosProduct> demoMenu(FakeBackoffice &server)
{
    static const QHash<QString, QString> categories = {
        {u"CAF"_s, u"Cafetaria"_s}, {u"BEB"_s, u"Bebidas"_s}, {u"PAS"_s, u"Pastelaria"_s}, {u"SNA"_s, u"Snacks"_s}};
    // Food and coffee at the reduced rate, alcohol and soft drinks at the normal one.
    const DemoArticle articles[] = {
        {"CAFE", "Café", "CAF", 80, 13, drawCafe},
        {"GALAO", "Galão", "CAF", 140, 13, drawGalao},
        {"MEIALEITE", "Meia de leite", "CAF", 130, 13, drawMeiaDeLeite},
        {"CAPPUCCINO", "Cappuccino", "CAF", 220, 13, drawCappuccino},
        {"CHA", "Chá", "CAF", 120, 13, drawCha},
        {"AGUA50", "Água 50 cl", "BEB", 120, 13, drawAgua},
        {"SUMOLARANJA", "Sumo de laranja natural", "BEB", 280, 23, drawSumo},
        {"REFRI33", "Refrigerante lata 33 cl", "BEB", 180, 23, drawRefrigerante},
        {"IMPERIAL", "Imperial", "BEB", 160, 23, drawImperial},
        {"VINHOTINTO", "Copo de vinho tinto", "BEB", 300, 23, drawVinho},
        {"NATA", "Pastel de nata", "PAS", 130, 13, drawPastelDeNata},
        {"CROISSANT", "Croissant", "PAS", 150, 13, drawCroissant},
        {"BERLIM", "Bola de Berlim", "PAS", 170, 13, drawBolaDeBerlim},
        {"BOLOARROZ", "Bolo de arroz", "PAS", 120, 13, drawBoloDeArroz},
        {"TOSTAMISTA", "Tosta mista", "SNA", 320, 13, drawTostaMista},
        {"SANDESFIAMBRE", "Sandes de fiambre e queijo", "SNA", 290, 13, drawSandes},
        {"PREGO", "Prego no pão", "SNA", 480, 13, drawPrego},
        {"SOPA", "Sopa do dia", "SNA", 250, 13, drawSopa},
        {"SALADA", "Salada mista", "SNA", 420, 13, drawSalada},
    };
    QList<FakePosProduct> menu;
    int n = 0;
    for (const DemoArticle &a : articles) {
        const QString reference = QString::fromUtf8(a.reference);
        const QString category = QString::fromUtf8(a.category);
        const QString picture = u"imagens/"_s + reference.toLower() + u".png"_s;
        server.setStaticFile(u"/"_s + picture, pictureOf(a.draw), "image/png");
        FakePosProduct product;
        product.reference = reference;
        product.description = QString::fromUtf8(a.description);
        product.priceCents = a.priceCents;
        product.vatRate = a.vatRate;
        product.barcode = ean13(u"560123450"_s + QString::number(++n).rightJustified(3, u'0'));
        product.category = category;
        product.categoryDescription = categories.value(category);
        product.image = picture;
        menu.append(product);
    }
    return menu;
}
// The café menu that the point of sale sells, as the catalogue holds it.
QList<FakeRow> demoCatalogue(const QList<FakePosProduct> &menu)
{
    QList<FakeRow> rows;
    for (const FakePosProduct &product : menu) {
        const qint64 cents = product.priceCents;
        rows.append({{u"Referencia"_s, product.reference},
                     {u"Descricao"_s, product.description},
                     {u"Categoria"_s, product.category},
                     {u"Descricao_Categoria"_s, product.categoryDescription},
                     {u"Unidade"_s, u"UN"_s},
                     {u"EAN"_s, product.barcode},
                     {u"Preco_Venda"_s, u"%1,%2"_s.arg(cents / 100).arg(cents % 100, 2, 10, QChar(u'0'))},
                     {u"Codigo_Iva_Empresa"_s, product.vatRate == 13 ? u"INT"_s : u"NOR"_s},
                     {u"Imagem"_s, product.image.section(u'/', -1)},
                     {u"POS"_s, u"1"_s},
                     {u"PDV_Nome"_s, product.description},
                     {u"Categoria_Financeira"_s, u"VND"_s},
                     {u"Centro_Custo"_s, u"VND"_s},
                     {u"Activo"_s, u"1"_s}});
    }
    return rows;
}

// The menu's families, and one the café no longer uses.
QList<FakeRow> demoCategories()
{
    return {{{u"Codigo"_s, u"CAF"_s}, {u"Descricao"_s, u"Cafetaria"_s}, {u"Activo"_s, u"1"_s}},
            {{u"Codigo"_s, u"BEB"_s}, {u"Descricao"_s, u"Bebidas"_s}, {u"Activo"_s, u"1"_s}},
            {{u"Codigo"_s, u"PAS"_s}, {u"Descricao"_s, u"Pastelaria"_s}, {u"Activo"_s, u"1"_s}},
            {{u"Codigo"_s, u"SNA"_s}, {u"Descricao"_s, u"Snacks"_s}, {u"Activo"_s, u"1"_s}},
            {{u"Codigo"_s, u"PRA"_s}, {u"Descricao"_s, u"Pratos do dia"_s}, {u"Activo"_s, u"0"_s}}};
}

int activeCustomers(const FakeListData::CustomerBook &customers)
{
    int count = 0;
    for (const FakeRow &row : customers.rows())
        if (FakeListData::field(row, u"Activo"_s) != u"0"_s)
            ++count;
    return count;
}

// The chart of new customers over the months of the other charts: the months before as the
// demo's history has them, this month's two and the `made` since the demo started.
QList<FakeRow> newCustomerPoints(const QList<FakeRow> &home, int made)
{
    const QList<int> counts{3, 1, 4, 2, 5, 2 + made};
    QList<FakeRow> points;
    for (const FakeRow &row : home)
        if (FakeListData::field(row, u"Codigo"_s) == u"VendasMensaisData"_s && points.size() < counts.size())
            points.append({{u"Tipo"_s, u"Grafico"_s},
                           {u"Codigo"_s, u"ClientesNovosData"_s},
                           {u"Grupo"_s, u"entitiesChart"_s},
                           {u"Valor"_s, QString::number(counts.at(points.size()))},
                           {u"Unidade"_s, QString()},
                           {u"Etiqueta"_s, FakeListData::field(row, u"Etiqueta"_s)}});
    return points;
}

// The header of the invoice a quote becomes: today's, in series A, of the quote's customer.
FakeRow quoteInvoiceHeader(const FakeQuoteBackoffice::Quote &quote, const QString &type,
                           const FakeListData::CustomerBook &customers)
{
    const QString today = QDate::currentDate().toString(u"yyyy-MM-dd"_s);
    const std::optional<FakeRow> customer = customers.find(quote.entidade);
    return {{u"Tipo_Documento"_s, type},
            {u"Serie"_s, u"A"_s},
            {u"Data_Documento"_s, today},
            {u"Entidade"_s, quote.entidade},
            {u"Nome"_s, customer ? FakeListData::field(*customer, u"Nome"_s) : QString()},
            {u"Moeda"_s, u"EUR"_s},
            {u"Estado"_s, u"Aberto"_s},
            {u"Observacoes"_s, u"Orçamento n.º "_s + quote.documento}};
}

// Each window of the quote as a line of its invoice, at the normal rate.
QList<FakeRow> quoteInvoiceLines(const FakeQuoteBackoffice::Quote &quote)
{
    QList<FakeRow> lines;
    for (const FakeRow &line : FakeQuoteBackoffice::lineRows(quote.linhasXml))
        lines.append(FakeDocumentStore::line(0, int(lines.size()) + 1, FakeListData::field(line, u"Referencia"_s),
                                             FakeListData::field(line, u"Descricao"_s),
                                             FakeListData::field(line, u"Quantidade"_s),
                                             FakeListData::field(line, u"Preco"_s), u"NOR"_s, u"23"_s));
    return lines;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"fake-backoffice"_s);
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Local stand-in for the back-office SOAP service, with demo data."_s);
    parser.addHelpOption();
    const QCommandLineOption portOption(u"port"_s, u"Port to listen on (0: a free one)."_s, u"N"_s, u"0"_s);
    const QCommandLineOption caOption(u"ca-out"_s, u"Write the CA certificate (PEM) to this file."_s, u"PATH"_s);
    const QCommandLineOption configOption(u"app-config-out"_s,
                                          u"Write a preferences INI file pointing the app at this server."_s, u"INI"_s);
    const QCommandLineOption printerOption(u"printer-jobs"_s,
                                           u"Run a receipt printer and keep its jobs in this folder."_s, u"DIR"_s);
    parser.addOption(portOption);
    parser.addOption(caOption);
    parser.addOption(configOption);
    parser.addOption(printerOption);
    const QCommandLineOption mailOption(
        u"mail-sink"_s, u"Run the company's SMTP server and keep the mails it receives in this folder."_s, u"DIR"_s);
    parser.addOption(mailOption);
    const QCommandLineOption hostileOption(
        u"hostile"_s,
        u"Put this hostile text in every text field of every reply (words, unbroken, cjk, override, tabs, controls)."_s,
        u"KIND"_s);
    parser.addOption(hostileOption);
    const QCommandLineOption closeDelayOption(u"close-delay"_s,
                                              u"Commit each point-of-sale close this many seconds after it arrives."_s,
                                              u"SECONDS"_s, u"0"_s);
    parser.addOption(closeDelayOption);
    const QCommandLineOption servedOption(
        u"served-texts"_s, u"Append every text the replies carry to this file, one a line, each once."_s, u"PATH"_s);
    parser.addOption(servedOption);
    parser.process(app);

    QTextStream err(stderr);
    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535) {
        err << "fake-backoffice: bad port " << parser.value(portOption) << Qt::endl;
        return 2;
    }
    const FakeHostile::Kind *hostile = nullptr;
    if (parser.isSet(hostileOption) && !(hostile = FakeHostile::kind(parser.value(hostileOption)))) {
        err << "fake-backoffice: no hostile text named " << parser.value(hostileOption) << Qt::endl;
        return 2;
    }
    FakeBackoffice server;
    // The program runs in another process: its declarations of writes are not heard here.
    server.setCheckWriteDeclarations(false);
    server.seedDemoData();
    if (parser.isSet(servedOption))
        server.setServedTextsFile(parser.value(servedOption));
    // The dashboard's figures and a point of sale that keeps its tables and tickets.
    server.setHandler(u"Home.Read"_s,
                      [](const FakeSoapRequest &) { return FakeSoapReply::rows(FakeWorkspaceData::homeRows()); });
    FakePosBackoffice pointOfSale;
    const uint closeDelay = parser.value(closeDelayOption).toUInt(&ok);
    if (!ok || closeDelay > 600) {
        err << "fake-backoffice: bad close delay " << parser.value(closeDelayOption) << Qt::endl;
        return 2;
    }
    pointOfSale.setCloseCommitDelay(int(closeDelay) * 1000);
    const QList<FakePosProduct> menu = demoMenu(server);
    pointOfSale.setProducts(menu);
    // One customer list for the workspace, the POS customer form and the payment's VAT look-up.
    FakeListData::CustomerBook customers(demoCustomers(server.demoData().customers));
    addDocumentCustomers(customers);
    FakeListData::installCustomerRecords(server, customers, [&server](const QString &session) {
        for (const FakeRow &row : server.demoData().sessions)
            if (FakeListData::field(row, u"Sessao"_s) == session)
                return true;
        return false;
    });
    pointOfSale.setCustomerBook(customers);
    // Documents to open from the Documento list, and the saves of the record forms.
    FakeListData::RecordBook records;
    records.setArticles(demoCatalogue(menu));
    records.setCategories(demoCategories());
    const auto signedIn = [&server](const QString &session) {
        for (const FakeRow &row : server.demoData().sessions)
            if (FakeListData::field(row, u"Sessao"_s) == session)
                return true;
        return false;
    };
    FakeListData::installRecords(server, records, signedIn);
    FakeListData::installCatalogLookups(server, signedIn);
    // Series A and B of every document type that takes them, as the payment page offers them:
    // the morning's sales are numbered in the first, as a new sale is.
    for (const QString &type : {u"FS"_s, u"FT"_s, u"FR"_s, u"DB"_s, u"GT"_s, u"GE"_s, u"RC"_s})
        pointOfSale.setDocumentSeries(type, {u"A"_s, u"B"_s});
    // The morning's sales, closed, for the sales history and the reports.
    const struct
    {
        const char *table;
        QStringList articles;
        const char *type;
        const char *payment;
    } closedSales[] = {
        {"1", {u"CAFE"_s, u"CAFE"_s, u"NATA"_s}, "FS", "NU"},
        {"3", {u"GALAO"_s, u"CROISSANT"_s}, "FS", "MB"},
        {"4", {u"PREGO"_s, u"IMPERIAL"_s, u"SUMOLARANJA"_s}, "FR", "MB"},
        {"6", {u"SOPA"_s, u"SALADA"_s, u"AGUA50"_s, u"CHA"_s}, "FS", "NU"},
        {"7", {u"TOSTAMISTA"_s, u"MEIALEITE"_s, u"BERLIM"_s}, "FT", "VI"},
    };
    for (const auto &sale : closedSales)
        pointOfSale.closeTicket(pointOfSale.openTicket(QString::fromUtf8(sale.table), sale.articles),
                                QString::fromUtf8(sale.type), QString::fromUtf8(sale.payment));
    // A café at work: two tables already have a ticket.
    pointOfSale.openTicket(u"2"_s, {u"GALAO"_s, u"NATA"_s, u"NATA"_s});
    pointOfSale.openTicket(u"5"_s, {u"IMPERIAL"_s, u"IMPERIAL"_s, u"TOSTAMISTA"_s});
    // The payment page's choices: two sellers, two warehouses, and a registered customer found
    // by its tax number.
    pointOfSale.addSeller(u"1"_s, u"ana.sousa@velmora-demo.pt"_s);
    pointOfSale.addSeller(u"2"_s, u"rui.lopes@velmora-demo.pt"_s);
    pointOfSale.addWarehouse(u"A1"_s, u"Loja"_s);
    pointOfSale.addWarehouse(u"A2"_s, u"Armazém central"_s);
    // (Padaria Lusitana, tax number 508332214, is customer C0300 of the customer list.)
    pointOfSale.install(server);
    // Document types with their series and the demo user's own settings.
    FakeTabletAdmin administration;
    administration.install(server);
    // "Orçamentos": a window maker's price catalogue, its clients, two open quotes and a closed one
    // with its official marks, the invoice types and the clients' cut sheets.
    FakeQuoteBackoffice quotes;
    quotes.install(server);
    // "Agenda": this week's appointments and the quotes beside them.
    FakeAgendaBackoffice agenda;
    agenda.install(server);
    if (!server.start(quint16(port))) {
        err << "fake-backoffice: " << server.errorString() << Qt::endl;
        return 1;
    }
    // Report pages, fiscal records and the e-mail of documents.
    FakeDocumentPrint::install(server);
    // The documents' headers, lines, taxes, payments and context for the document form, over the
    // Documento list's records; the customers' addresses from the customer book; the lookups that
    // other screens answer stay theirs.
    FakeDocumentStore documentStore(records);
    // A credit note of Café Central: in the Spanish company below its DADOS panel offers the
    // AEAT rectification reason.
    documentStore.putHeader({{u"Documento"_s, u"1001"_s},
                             {u"Tipo_Documento"_s, u"NC"_s},
                             {u"Serie"_s, u"A"_s},
                             {u"Data_Documento"_s, u"2026-12-15"_s},
                             {u"Entidade"_s, u"4"_s},
                             {u"Nome"_s, u"Café Central"_s},
                             {u"Valor"_s, u"-16.24"_s},
                             {u"Moeda"_s, u"EUR"_s},
                             {u"Estado"_s, u"Aberto"_s}});
    documentStore.setLines(u"1001"_s, {FakeDocumentStore::line(4101, 1, u"NATA"_s, u"Pastel de nata (devolução)"_s,
                                                               u"-12"_s, u"1.10"_s, u"INT"_s, u"13"_s)});
    documentStore.setImports(u"1000"_s, {{{u"DI"_s, u"26PT000123"_s},
                                          {u"DI_Data"_s, u"2026-12-01"_s},
                                          {u"Data_Desembaraco"_s, u"2026-12-03"_s},
                                          {u"Estado_Desembaraco"_s, u"Desembaraçado"_s},
                                          {u"Valor_Aduaneiro"_s, u"1250.00"_s}}});
    // The same user also works for a company in Spain.
    server.demoData().sessions.append({{u"Sessao"_s, u"6e0b1d55-7c2a-4f3e-9b8d-2a4c6e8f0a13"_s},
                                       {u"Empresa"_s, u"DEMO3"_s},
                                       {u"Descricao"_s, u"Velmora Demo España"_s},
                                       {u"Utilizador"_s, u"demo"_s},
                                       {u"Codigo_Lingua"_s, u"ES"_s},
                                       {u"Nivel"_s, u"1"_s},
                                       {u"POS"_s, u"1"_s},
                                       {u"Pais"_s, u"ES"_s}});
    // The documents' customers are in the customer book: their addresses are the book's.
    documentStore.setAddressSource([customers](const QString &code) -> std::optional<QList<FakeRow>> {
        if (!customers.find(code))
            return std::nullopt;
        return customers.subRecords(u"Morada"_s, code);
    });
    documentStore.install(server,
                          [&server](const QString &session) {
                              for (const FakeRow &row : server.demoData().sessions)
                                  if (FakeListData::field(row, u"Sessao"_s) == session)
                                      return true;
                              return false;
                          },
                          {u"Lookup.DocumentType"_s, u"Lookup.DocumentSeries"_s, u"Lookup.PaymentTerm"_s,
                           u"DebtReceipt.Lookup"_s, u"Lookup.Vat"_s, u"Lookup.Currency"_s, u"Lookup.Seller"_s,
                           u"Lookup.Warehouse"_s, u"Company.Header"_s});
    // The company's books over the store's documents: the history of the last months, what each
    // document still owes, and the receipts "Dívida / Recibo" issues.
    FakeDemoBooks books(documentStore, customers);
    documentStore.setContextSource([books](const QString &customer) {
        return FakeRow{{u"Cliente_Valor_Divida"_s, FakeDemoBooks::amountOf(books.overdue(customer))},
                       {u"Ultimo_Documento_Data"_s, books.lastClosedOn(customer)}};
    });
    // Every article a demo document's line names is in the catalogue, so that a line's edit
    // reads its article (Catalog.Read) as it would on a company's server.
    {
        QList<FakeRow> articles = records.articles();
        QSet<QString> known;
        for (const FakeRow &article : std::as_const(articles))
            known.insert(FakeListData::field(article, u"Referencia"_s));
        for (const FakeRow &header : records.documents()) {
            const QString number = FakeListData::field(header, u"Documento"_s);
            for (const FakeRow &line : documentStore.lines(number)) {
                const QString reference = FakeListData::field(line, u"Referencia"_s);
                if (reference.isEmpty() || known.contains(reference))
                    continue;
                known.insert(reference);
                QString price = FakeListData::field(line, u"Preco"_s);
                price.replace(u'.', u',');
                articles.append({{u"Referencia"_s, reference},
                                 {u"Descricao"_s, FakeListData::field(line, u"Descricao"_s)},
                                 {u"Unidade"_s, u"UN"_s},
                                 {u"Preco_Venda"_s, price},
                                 {u"Codigo_Iva_Empresa"_s, FakeListData::field(line, u"Codigo_Iva_Empresa"_s)},
                                 {u"Servico"_s, u"0"_s},
                                 {u"Activo"_s, u"1"_s}});
            }
        }
        records.setArticles(articles);
    }
    // Open items, receipts and statements of "Dívida / Recibo", kept by the books.
    FakeDebtReceipt debts;
    debts.install(server);
    debts.setBooks(
        {[books] { return books.customers(); }, [books](const QString &entity) { return books.openItems(entity); },
         [books](const QString &entity, const QList<FakeRow> &selections, const QString &type,
                 const QString &series) mutable { return books.settle(entity, selections, type, series); },
         [books](const QString &document, const QString &classe) mutable { books.setClass(document, classe); }});
    // The quotes' clients are customers of the book, and a quote turned into an invoice is a
    // document of the store: an invoice in the making (its lines the quote's windows at the
    // normal rate) that the Documento list, the search, the debts and the dashboard know once it
    // is finalised.
    // (Quotes are made for known customers: the generic consumer is not offered.)
    quotes.useBooks(
        {[customers] {
             QList<FakeRow> rows;
             for (const FakeRow &row : customers.rows())
                 if (FakeListData::field(row, u"Contribuinte"_s) != u"999999990"_s)
                     rows.append({{u"Entidade"_s, FakeListData::field(row, u"Entidade"_s)},
                                  {u"Nome"_s, FakeListData::field(row, u"Nome"_s)}});
             // By name, as the other customer pickers list them: a customer made
             // during the demo, first in the book, takes its place among the others.
             std::stable_sort(rows.begin(), rows.end(), [](const FakeRow &a, const FakeRow &b) {
                 return FakeListData::field(a, u"Nome"_s).localeAwareCompare(FakeListData::field(b, u"Nome"_s)) < 0;
             });
             return rows;
         },
         [customers](const QString &code) { return customers.find(code); },
         {u"13"_s, u"14"_s, u"15"_s, u"16"_s},
         [documentStore, customers](const FakeQuoteBackoffice::Quote &quote, const QString &type) {
             return documentStore.create(quoteInvoiceHeader(quote, type, customers), quoteInvoiceLines(quote));
         },
         [documentStore](const QString &document) {
             return FakeListData::field(documentStore.header(document), u"Estado"_s) == u"Fechado"_s;
         }});
    // The kanban boards, their cards and the card pictures.
    FakeKanbanBackoffice kanban;
    kanban.install(server);
    // Customers with open documents, the document search and the current accounts, all from the
    // books: the search lists every document and receipt, and each current account its movements.
    FakeDocumentFinder finder;
    finder.install(server);
    finder.setDocuments({});
    finder.setCustomerSource([books] { return books.customers(); });
    finder.setDocumentSource([books] { return books.documents(); });
    finder.setMovementSource([books](const QString &entity) { return books.movements(entity); });
    // The dashboard counts what the books hold: the documents of the day, what every customer
    // owes, and the sales of an invoice finalised on top of the month's figures.
    QSet<QString> storedAtStart;
    for (const FakeRow &document : documentStore.records())
        storedAtStart.insert(FakeListData::field(document, u"Documento"_s));
    QSet<QString> customersAtStart;
    for (const FakeRow &customer : customers.rows())
        customersAtStart.insert(FakeListData::field(customer, u"Entidade"_s));
    server.setHandler(
        u"Home.Read"_s, [books, storedAtStart, customersAtStart, kanban, quotes, customers](const FakeSoapRequest &) {
            qint64 sales = 0;
            for (const FakeRow &row : books.documents()) {
                const QString type = FakeListData::field(row, u"Tipo_Documento"_s);
                if (!storedAtStart.contains(FakeListData::field(row, u"Documento"_s)) &&
                    FakeListData::field(row, u"Fechado"_s) == u"1"_s &&
                    QStringList{u"FT"_s, u"FR"_s, u"FS"_s, u"ND"_s, u"NC"_s}.contains(type))
                    sales += FakeDemoBooks::centsOf(FakeListData::field(row, u"Valor_Total"_s));
            }
            const QString owed = FakeDemoBooks::amountOf(books.owedByAll());
            QList<FakeRow> rows = FakeWorkspaceData::homeRows();
            const QString lastMonth = FakeListData::field(rows.last(), u"Etiqueta"_s);
            for (FakeRow &row : rows)
                for (auto &entry : row) {
                    if (entry.first != u"Valor"_s)
                        continue;
                    const QString code = FakeListData::field(row, u"Codigo"_s);
                    const bool thisMonth = FakeListData::field(row, u"Etiqueta"_s) == lastMonth;
                    if (code == u"DocumentosHoje"_s)
                        entry.second = QString::number(books.documentsOn(QDate::currentDate()));
                    else if (code == u"VendasTotal"_s || (code == u"VendasMensaisData"_s && thisMonth))
                        entry.second = FakeDemoBooks::amountOf(FakeDemoBooks::centsOf(entry.second) + sales);
                    else if (code == u"ValorAberto"_s || (code == u"DividasMensaisData"_s && thisMonth))
                        entry.second = owed;
                    // The figures a screen also shows: the open cards of the kanban boards, the open
                    // quotes of the last 30 days, the active customers of the list.
                    else if (code == u"KanbanAbertos"_s)
                        entry.second = QString::number(kanban.openCardCount());
                    else if (code == u"OrcamentosAbertos"_s)
                        entry.second = QString::number(quotes.openWithin(30));
                    else if (code == u"ClientesAtivos"_s)
                        entry.second = QString::number(activeCustomers(customers));
                }
            int made = 0;
            for (const FakeRow &customer : customers.rows())
                made += !customersAtStart.contains(FakeListData::field(customer, u"Entidade"_s));
            rows += newCustomerPoints(rows, made);
            return FakeSoapReply::rows(rows);
        });
    // Each document's report page shows that document: as the search lists it, else as the
    // document store holds it; any other keeps the report page's stand-in.
    server.setFileMaker(u"/relatorios/documento.aspx"_s, [finder, documentStore](const QUrlQuery &query) {
        const QString document = query.queryItemValue(u"d"_s, QUrl::FullyDecoded);
        if (document.isEmpty())
            return QByteArray();
        for (const FakeRow &row : finder.documents())
            if (FakeListData::field(row, u"Documento"_s) == document)
                return FakeDocumentPrint::documentReport(row);
        // As Document.Read answers it: a created document's amounts come from its lines.
        const FakeRow header = documentStore.record(document);
        if (!header.isEmpty())
            return FakeDocumentPrint::documentReport(header);
        return QByteArray();
    });
    // The sign-in sessions' picture path: this server's picture folder.
    for (FakeRow &session : server.demoData().sessions)
        session.append({u"Caminho"_s, server.baseUrl() + u"imagens/"_s});
    if (parser.isSet(caOption) && !server.writeCaCertificate(parser.value(caOption))) {
        err << "fake-backoffice: cannot write " << parser.value(caOption) << Qt::endl;
        return 1;
    }
    FakeReceiptPrinter printer;
    if (parser.isSet(printerOption)) {
        printer.setJobDirectory(parser.value(printerOption), 576);
        if (!printer.start()) {
            err << "fake-backoffice: the receipt printer cannot listen" << Qt::endl;
            return 1;
        }
    }
    // The company's mail server: STARTTLS with this server's certificate, a password made for this run.
    SmtpSink mailSink;
    if (parser.isSet(mailOption)) {
        FakeSmtpAccount account;
        account.password = QString::number(QRandomGenerator::system()->generate64(), 36);
        if (!mailSink.start(SmtpSink::Tls::StartTls, server.serverSslConfiguration(), account.user, account.password,
                            false, parser.value(mailOption))) {
            err << "fake-backoffice: the mail server cannot start: " << mailSink.errorString() << Qt::endl;
            return 1;
        }
        account.port = mailSink.port();
        pointOfSale.setSmtpAccount(account);
    }
    const QString printerAddress = parser.isSet(printerOption) ? printer.address() : QString();
    for (const QString &path : parser.values(configOption)) {
        QSettings settings(path, QSettings::IniFormat);
        settings.setValue(u"app_config"_s, demoAppConfig(server.port(), printerAddress));
        settings.sync();
        if (settings.status() != QSettings::NoError) {
            err << "fake-backoffice: cannot write " << path << Qt::endl;
            return 1;
        }
    }
    // The company's assistant: streamed notes, then answers with a chart; ratings come back here.
    FakeAssistant assistant;
    assistant.setHandler(&FakeAssistant::demoReply);
    if (hostile) {
        server.setHostileText(hostile->text);
        assistant.setHandler([text = hostile->text](const FakeAssistantRequest &request) {
            return FakeHostile::assistantReply(request, text);
        });
    }
    if (!assistant.start(server.serverSslConfiguration())) {
        err << "fake-backoffice: the assistant cannot listen" << Qt::endl;
        return 1;
    }
    server.setHandler(u"IA.PUT_QUESTION"_s, [](const FakeSoapRequest &) {
        return FakeSoapReply::rows({{{u"Erro"_s, u"0"_s}}});
    });
    QTextStream out(stdout);
    out << "assistant " << assistant.url() << Qt::endl;
    out << "listening " << server.serviceUrl() << Qt::endl;
    return app.exec();
}
