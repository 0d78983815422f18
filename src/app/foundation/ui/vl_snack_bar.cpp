#include "vl_snack_bar.h"

#include <QTimer>

using namespace Qt::StringLiterals;

VlSnackBar::VlSnackBar(QWidget *parent) : QLabel(parent), _timer(new QTimer(this))
{
    setObjectName(u"snack-bar"_s);
    setTextFormat(Qt::PlainText);
    setStyleSheet(u"background: #323232; color: white; padding: 12px; border-radius: 6px;"_s);
    setWordWrap(true);
    hide();
    _timer->setSingleShot(true);
    _timer->setInterval(4000);
    connect(_timer, &QTimer::timeout, this, &QWidget::hide);
}

void VlSnackBar::showText(const QString &text)
{
    setText(text);
    place();
    show();
    raise();
    _timer->start();
}

void VlSnackBar::place()
{
    const QWidget *page = parentWidget();
    if (!page)
        return;
    setMaximumWidth(std::max(200, page->width() - 40));
    adjustSize();
    move((page->width() - width()) / 2, page->height() - height() - 16);
}
