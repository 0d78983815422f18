#pragma once

#include <QByteArray>
#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

// The full-screen preview "Orçamento": the PDF's pages drawn by the PDF component one under
// another, "Imprimir" and "Partilhar" through the same component (shown when it is there) with
// the quote's file name, and "Fechar". The bytes are printed and shared as they are.
class QuotePdfPreview : public QDialog
{
    Q_OBJECT
public:
    QuotePdfPreview(QByteArray pdf, QString fileName, std::function<QString(const QString &)> t,
                    QWidget *parent = nullptr);

    // Draws the pages; called once the dialog is shown.
    void renderPages();
    int shownPages() const { return _shown; }
    QString messageText() const;
    QPushButton *printButton() const { return _print; }
    QPushButton *shareButton() const { return _share; }
    QPushButton *closeButton() const { return _close; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showFailure(std::exception_ptr error);

    QByteArray _pdf;
    QString _fileName;
    std::function<QString(const QString &)> _t;
    QVBoxLayout *_pagesColumn;
    QLabel *_message;
    QPushButton *_print;
    QPushButton *_share;
    QPushButton *_close;
    bool _rendering = false;
    int _shown = 0;
};
