/*
 * Provides the parts that list pages share: a page base with messages and a single exit, an error
 * view, a spinner and an icon button. In PosMessagePage, Escape, the Back key and a subclass's own
 * back control all go through finish, which emits finished once, with no answer.
 */
#include "pos_page_parts.h"

#include "foundation/ui/vl_busy_ring.h"
#include "foundation/ui/vl_line_icons.h"
#include "foundation/ui/vl_snack_bar.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QWidget *posCentredSpinner(QWidget *parent)
{
    auto *view = new QWidget(parent);
    auto *layout = new QVBoxLayout(view);
    auto *ring = new VlBusyRing(view);
    ring->setFixedSize(40, 40);
    layout->addStretch(1);
    layout->addWidget(ring, 0, Qt::AlignCenter);
    layout->addStretch(1);
    return view;
}

// The struct owns nothing: the view belongs to the parent, the text and button to the view. The
// caller connects the button and fills in the text.
PosPageError posPageError(QWidget *parent, const QString &retryLabel)
{
    PosPageError error{};
    error.view = new QWidget(parent);
    auto *layout = new QVBoxLayout(error.view);
    auto *icon = new QLabel(u"⚠"_s, error.view);
    QFont iconFont = icon->font();
    iconFont.setPixelSize(40);
    icon->setFont(iconFont);
    icon->setStyleSheet(u"color: #c62828;"_s);
    icon->setAlignment(Qt::AlignCenter);
    error.text = new QLabel(error.view);
    error.text->setObjectName(u"page-error"_s);
    error.text->setTextFormat(Qt::PlainText);
    error.text->setWordWrap(true);
    error.text->setAlignment(Qt::AlignCenter);
    error.retry = new QPushButton(retryLabel, error.view);
    error.retry->setObjectName(u"page-retry"_s);
    error.retry->setMinimumHeight(44);
    layout->addStretch(1);
    layout->addWidget(icon);
    layout->addWidget(error.text);
    layout->addWidget(error.retry, 0, Qt::AlignCenter);
    layout->addStretch(1);
    return error;
}

PosMessagePage::PosMessagePage(QWidget *parent) : QWidget(parent), _snackBar(new VlSnackBar(this)) {}

void PosMessagePage::showMessage(const QString &text)
{
    _lastMessage = text;
    _snackBar->showText(text);
    // The bar is created before a subclass's widgets, which therefore lie above it until it is
    // raised.
    _snackBar->raise();
}

void PosMessagePage::finish()
{
    if (_finished)
        return;
    // Set before the signal, so a receiver that calls back into finish cannot make it emit twice.
    _finished = true;
    Q_EMIT finished(std::nullopt);
}

void PosMessagePage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        finish();
        // Leaving without the base call keeps the event accepted, so the key does not travel on to
        // the parent widget.
        return;
    }
    QWidget::keyPressEvent(event);
}

void PosMessagePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The bar is not left to a layout, so it is placed again for each new size.
    _snackBar->place();
}

QToolButton *posIconButton(QWidget *parent, const QString &objectName, const QString &icon, const QString &tip)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(vlLineIcon(icon));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setMinimumSize(44, 44);
    return button;
}
