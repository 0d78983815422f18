#pragma once

#include "pos/core/global_data.h"
#include "pos/core/invoice/pos_history_document.h"
#include "pos_page_parts.h"

#include <QCoroTask>
#include <QFrame>
#include <QWidget>
#include <functional>
#include <optional>

class PosHistoryModel;
class QLabel;
class VlOutsideLabel;
class QLineEdit;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;
struct PosPageError;

// One history entry: its label and date, its customer, its total; a tap opens it.
class _HistoryCard : public QFrame
{
public:
    _HistoryCard(const PosHistoryDocument &document, std::function<void()> onTap, QWidget *parent = nullptr);

    QString titleText() const;
    QString totalText() const;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> _onTap;
    VlOutsideLabel *_title;
    QLabel *_total;
};

// The sales history over the sales screen: the last documents the server holds, a search box,
// and a second copy of any of them in the invoice preview. Answers nothing when left.
class PosHistoryScreen : public PosMessagePage
{
    Q_OBJECT
public:
    explicit PosHistoryScreen(GlobalData sessionData, QWidget *parent = nullptr);
    ~PosHistoryScreen() override;

    PosHistoryModel *model() const { return _model; }
    QLineEdit *searchField() const { return _search; }
    QList<_HistoryCard *> cards() const;

    // The second copy of one entry, shown in the invoice preview.
    QCoro::Task<> _openDocument(PosHistoryDocument document);

private:
    void render();
    void renderCards();

    PosHistoryModel *_model;
    QToolButton *_refresh;
    QStackedLayout *_body;
    QWidget *_spinner;
    QWidget *_errorView;
    QLabel *_errorText;
    QLabel *_empty;
    QWidget *_listView;
    QLineEdit *_search;
    QToolButton *_clear;
    QLabel *_noMatch;
    QWidget *_cardsHost;
    QVBoxLayout *_cardsLayout;
};
