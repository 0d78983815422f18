#pragma once

#include "pos/core/global_data.h"
#include "pos/screens/product_rows.h"

#include <QCoroTask>
#include <QDialog>
#include <optional>

class ClassicArticleSearch;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QToolButton;

// Finds an article that is not on the grid, by text or by a scanned barcode, and closes with
// the article tapped. It changes nothing on the server.
class ClassicArticleSearchDialog : public QDialog
{
    Q_OBJECT
public:
    ClassicArticleSearchDialog(GlobalData session, QString entityCode, QWidget *parent = nullptr);

    // Searches the field's text.
    QCoro::Task<> runSearch();
    // The barcode scanner page; a code read becomes the search text and is searched.
    QCoro::Task<> scan();

    ClassicArticleSearch *search() const { return _search; }
    const std::optional<ProdutoPos> &answer() const { return _answer; }

    // Opens the dialog; the article tapped, or nothing.
    [[nodiscard]] static QCoro::Task<std::optional<ProdutoPos>> choose(QWidget *parent, GlobalData session,
                                                                       QString entityCode);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();

    ClassicArticleSearch *_search;
    std::optional<ProdutoPos> _answer;
    bool _focused = false;

    QLineEdit *_query;
    QToolButton *_scanButton;
    QToolButton *_searchButton;
    QProgressBar *_progress;
    QLabel *_message;
    QListWidget *_list;
};
