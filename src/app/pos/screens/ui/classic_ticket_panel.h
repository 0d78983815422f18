#pragma once

#include "pos/screens/classic_ticket_panel_data.h"

#include <QWidget>
#include <functional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

// The left column of the sales screen: total, column heads, the ticket's lines (scrolled,
// kinetic) and the subtotal, tax and total block. A tap on a line reports its reference.
class ClassicTicketPanel : public QWidget
{
    Q_OBJECT
public:
    explicit ClassicTicketPanel(QWidget *parent = nullptr);

    void setData(const ClassicTicketPanelData &data);
    void setSelectedLine(const std::optional<QString> &reference);
    const ClassicTicketPanelData &data() const { return _data; }
    // Texts shown, for the screen's tests and accessibility.
    QString totalText() const;
    QStringList lineTexts() const;
    QWidget *lineWidget(int index) const;
    // Re-reads the texts of the current language.
    void retranslate();

    // Cents as two decimals with a decimal comma; nothing for a missing amount.
    static QString money(const std::optional<mpz_class> &cents);

Q_SIGNALS:
    void lineTapped(const QString &reference);

private:
    void rebuildLines();
    void placeTotals();

    ClassicTicketPanelData _data;
    std::optional<QString> _selectedLine;
    QLabel *_totalLabel;
    QLabel *_totalValue;
    QLabel *_headDescription;
    QLabel *_headQuantity;
    QLabel *_headValue;
    QScrollArea *_scroll;
    QWidget *_linesHost = nullptr;
    QWidget *_totals;
    QLabel *_subtotalLabel;
    QLabel *_subtotalValue;
    QLabel *_taxLabel;
    QLabel *_taxValue;
    QLabel *_grandLabel;
    QLabel *_grandValue;
};
