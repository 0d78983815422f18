#include "vl_text_fit.h"

#include <QFontInfo>
#include <QMutex>
#include <QMutexLocker>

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

} // namespace

namespace VlTextFit {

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

QFont fittedFont(const QString &text, QFont font, qreal width, int floorPixels)
{
    int size = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    font.setPixelSize(size);
    while (size > floorPixels && QFontMetricsF(font).horizontalAdvance(text) > width)
        font.setPixelSize(--size);
    return font;
}

void setCutWatcher(CutWatcher listener)
{
    const QMutexLocker locker(&watcherLock());
    watcher() = std::move(listener);
}

} // namespace VlTextFit
