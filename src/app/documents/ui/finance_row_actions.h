#pragma once

#include "foundation/service/velmora_row.h"

#include <QWidget>
#include <functional>

class QLabel;
class QToolButton;
class VlBusyRing;

// The trailing cell of a finance row: the payment-state dot (red cancelled, blue settled, green
// open) and the print button, right-aligned in 96 units with the dot, 48 without. A row that
// cannot be printed shows neither.
class FinanceRowActions : public QWidget
{
    Q_OBJECT
public:
    FinanceRowActions(VelmoraRow row, bool showStatus, bool printing, std::function<void()> onPrint,
                      QWidget *parent = nullptr);

    static constexpr int statusWidth = 96;
    static constexpr int plainWidth = 48;

    // The dot's colour and hover text for a row.
    static QColor statusColour(const VelmoraRow &row);
    static QString statusText(const VelmoraRow &row);

    QWidget *dot() const { return _dot; }
    QToolButton *printButton() const { return _print; }

private:
    QWidget *_dot = nullptr;
    QToolButton *_print = nullptr;
    VlBusyRing *_ring = nullptr;
};

// One line: green "Não pago", red "Anulado", blue "Pago".
class FinanceStatusLegend : public QWidget
{
    Q_OBJECT
public:
    explicit FinanceStatusLegend(QWidget *parent = nullptr);
};
