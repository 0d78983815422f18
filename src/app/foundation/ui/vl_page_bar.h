#pragma once

#include <QMargins>
#include <QString>

class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;
class QWidget;

// The frame of a full page over the point of sale: the light page background, a column
// layout and its top bar with the back control ("back", the caller connects it) and a
// bold title; the caller adds its own controls to the bar and the column.
struct VlPageBar
{
    QVBoxLayout *column;
    QHBoxLayout *bar;
    QToolButton *back;
    QLabel *title;
};

VlPageBar vlPageBar(QWidget *page, const QString &title, const QMargins &margins);
