#include "vl_text_fit.h"

#include <QFontInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QRectF>
#include <QTextLayout>
#include <QTextOption>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

QMutex &watcherLock()
{
    static QMutex lock;
    return lock;
}

VlTextFit::CutWatcher &watcher()
{
    static VlTextFit::CutWatcher current;
    return current;
}

// Either kind of metrics: a text as wide as the room is whole (Qt's eliding measures a hair
// differently), and any cut is reported.
template <typename Metrics, typename Width>
QString elidedBy(const Metrics &metrics, const QString &text, Qt::TextElideMode mode, Width width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const QString shown = metrics.elidedText(text, mode, width);
    if (shown != text)
        VlTextFit::reportCut(text, shown);
    return shown;
}

int pixelSizeOf(const QFont &font)
{
    return font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
}

// The text broken into lines no wider than width: only between words (at blanks, after a slash or
// a hyphen; empty when a word alone is wider), or anywhere (what a text that fits no other way shows).
// A line break in the text always starts a new line.
QStringList brokenLines(const QString &text, const QFont &font, qreal width, bool anywhere)
{
    QStringList lines;
    for (const QString &paragraph : text.split(u'\n')) {
        if (paragraph.isEmpty()) {
            lines << QString();
            continue;
        }
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(anywhere ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            if (!anywhere && line.naturalTextWidth() > width) {
                layout.endLayout();
                return {};
            }
            lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
    }
    return lines;
}

// The fit of lines in font: line slots, and the ink that leaves them (accents over capitals in
// the first line, descenders in the last) counted into the height.
VlTextFit::Fit measured(const QFont &font, const QStringList &lines, bool whole, qreal lineSpacing)
{
    const QFontMetricsF metrics(font);
    VlTextFit::Fit fit;
    fit.font = font;
    fit.lines = lines;
    fit.whole = whole;
    fit.lineHeight = metrics.height() * lineSpacing;
    qreal width = 0;
    for (const QString &line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    qreal inkBelow = 0;
    if (!lines.isEmpty()) {
        // A line is centred on its slot: its baseline lies (slot - height) / 2 + ascent below the slot's top.
        const qreal lead = (fit.lineHeight - metrics.height()) / 2;
        fit.inkAbove = std::max<qreal>(0, -metrics.tightBoundingRect(lines.first()).top() - metrics.ascent() - lead);
        inkBelow = std::max<qreal>(0, metrics.tightBoundingRect(lines.last()).bottom() - metrics.descent() - lead);
    }
    fit.size = QSizeF(width, lines.size() * fit.lineHeight + fit.inkAbove + inkBelow);
    return fit;
}

} // namespace

namespace VlTextFit {

Fit fit(const QString &text, const QFont &font, const QSizeF &room, const Options &options)
{
    QFont sized = font;
    const int start = pixelSizeOf(font);
    sized.setPixelSize(start);
    if (text.isEmpty())
        return measured(sized, {}, true, options.lineSpacing);
    const int floor = std::min(readableFloor, start);
    const qreal width = room.width();
    const bool bounded = room.height() > 0;
    const auto holds = [&](const Fit &f) {
        return f.lines.size() == 1 || !bounded || f.size.height() <= room.height();
    };
    // On one line, the text's own line breaks are blanks.
    const QString flat = QString(text).replace(u'\n', u' ');
    const auto oneLine = [&](int size) -> std::optional<Fit> {
        sized.setPixelSize(size);
        if (QFontMetricsF(sized).horizontalAdvance(flat) <= width)
            return measured(sized, {flat}, true, options.lineSpacing);
        return std::nullopt;
    };
    const auto wrapped = [&](int size) -> std::optional<Fit> {
        sized.setPixelSize(size);
        const QStringList lines = brokenLines(text, sized, width, false);
        if (lines.isEmpty() || (options.maxLines > 0 && lines.size() > options.maxLines))
            return std::nullopt;
        Fit f = measured(sized, lines, true, options.lineSpacing);
        return holds(f) ? std::optional<Fit>(f) : std::nullopt;
    };

    if (options.oneLineFirst || options.maxLines == 1) {
        for (int size = start; size >= floor; --size)
            if (auto f = oneLine(size))
                return *f;
    }
    if (options.maxLines != 1) {
        for (int size = start; size >= floor; --size)
            if (auto f = wrapped(size))
                return *f;
    }

    // Nothing readable holds it: cut at the floor, and say so.
    sized.setPixelSize(floor);
    const QFontMetricsF metrics(sized);
    QStringList lines;
    if (options.maxLines == 1) {
        lines << metrics.elidedText(flat, options.elide, width);
    } else {
        lines = brokenLines(text, sized, width, true);
        const qreal lineHeight = metrics.height() * options.lineSpacing;
        int fitting = bounded ? std::max(1, int(room.height() / lineHeight)) : int(lines.size());
        if (options.maxLines > 0)
            fitting = std::min(fitting, options.maxLines);
        if (lines.size() > fitting) {
            lines = lines.mid(0, fitting);
            lines.last() = metrics.elidedText(lines.last() + u"…"_s, Qt::ElideRight, width);
        }
    }
    if (options.announce)
        reportCut(text, lines.join(u' '));
    return measured(sized, lines, false, options.lineSpacing);
}

void draw(QPainter &painter, const QRectF &box, const Fit &fit, Qt::Alignment alignment)
{
    if (fit.lines.isEmpty())
        return;
    qreal top = box.top();
    if (alignment & Qt::AlignBottom)
        top = box.bottom() - fit.size.height();
    else if (alignment & Qt::AlignVCenter)
        top = box.top() + (box.height() - fit.size.height()) / 2;
    top += fit.inkAbove;
    const int flags =
        int(alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextDontClip | Qt::TextSingleLine;
    painter.save();
    painter.setFont(fit.font);
    for (const QString &line : fit.lines) {
        painter.drawText(QRectF(box.left(), top, box.width(), fit.lineHeight), flags, line);
        top += fit.lineHeight;
    }
    painter.restore();
}

int sharedPixelSize(const QList<RowEntry> &row, const Options &options)
{
    Options probe = options;
    probe.announce = false;
    int shared = 0;
    for (const RowEntry &entry : row) {
        if (entry.text.isEmpty())
            continue;
        probe.maxLines = entry.maxLines;
        const int own = fit(entry.text, entry.font, entry.room, probe).font.pixelSize();
        shared = shared == 0 ? own : std::min(shared, own);
    }
    if (shared == 0) {
        for (const RowEntry &entry : row)
            shared = std::max(shared, pixelSizeOf(entry.font));
    }
    return shared;
}

QFont fittedFont(const QString &text, const QFont &font, qreal width)
{
    Options probe;
    probe.announce = false;
    return fit(text, font, QSizeF(width, 0), probe).font;
}

void reportCut(const QString &whole, const QString &shown)
{
    // Copied out so that a listener may itself draw (and cut) without holding the lock.
    CutWatcher listener;
    {
        const QMutexLocker locker(&watcherLock());
        listener = watcher();
    }
    if (listener)
        listener(whole, shown);
}

QString elided(const QFontMetricsF &metrics, const QString &text, Qt::TextElideMode mode, qreal width)
{
    return elidedBy(metrics, text, mode, width);
}

QString elided(const QFontMetrics &metrics, const QString &text, Qt::TextElideMode mode, int width)
{
    return elidedBy(metrics, text, mode, width);
}

void setCutWatcher(CutWatcher listener)
{
    const QMutexLocker locker(&watcherLock());
    watcher() = std::move(listener);
}

} // namespace VlTextFit
