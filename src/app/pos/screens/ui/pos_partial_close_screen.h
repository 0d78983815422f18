#pragma once

#include "pos/core/linha_pos.h"
#include "pos/core/pos_partial_close_line.h"
#include "pos/screens/pos_partial_close_selection.h"

#include <QFrame>
#include <QList>
#include <QToolButton>
#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;

// The summary at the top of the partial-close page: chosen amount, what stays open, lines chosen.
class _SummaryCard : public QFrame
{
public:
    explicit _SummaryCard(QWidget *parent = nullptr);
    void showValues(const mpq_class &selectedAmount, const mpq_class &openAmount, int lineCount);

private:
    QLabel *_selected;
    QLabel *_open;
    QLabel *_lines;
};

// The circular minus or plus button of a line card.
class _QtyButton : public QToolButton
{
public:
    _QtyButton(const QString &glyph, QWidget *parent = nullptr);
};

// One ticket line: minus, chosen quantity over the line's, the line's texts, plus.
class _LineSelectorCard : public QFrame
{
public:
    _LineSelectorCard(const LinhaPos &line, double lineQuantity, QWidget *parent = nullptr);
    void showQuantity(double quantity);
    _QtyButton *minus() const { return _minus; }
    _QtyButton *plus() const { return _plus; }

private:
    double _lineQuantity;
    _QtyButton *_minus;
    _QtyButton *_plus;
    QLabel *_quantity;
};

// The partial-close page: choose lines and quantities of the ticket to issue now. Answers
// through finished the chosen lines, or nothing when left with the back control.
class PosPartialCloseScreen : public QWidget
{
    Q_OBJECT
public:
    PosPartialCloseScreen(QString position, QList<LinhaPos> lines, QWidget *parent = nullptr);

    const PosPartialCloseSelection &selection() const { return _selection; }
    QPushButton *continueButton() const { return _continue; }
    const QList<_LineSelectorCard *> &cards() const { return _cards; }

Q_SIGNALS:
    void finished(std::optional<QList<PosPartialCloseLine>> lines);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void change(int index, int step);
    void refresh();
    void finish(std::optional<QList<PosPartialCloseLine>> lines);

    PosPartialCloseSelection _selection;
    _SummaryCard *_summary;
    QList<_LineSelectorCard *> _cards;
    QPushButton *_continue;
    bool _finished = false;
};
