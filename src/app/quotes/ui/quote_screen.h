#pragma once

#include "quotes/quote_screen_state.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;
class VlSnackBar;

// The quote screen: the editor page full screen in a web view kept in its resource folder,
// with a thin progress bar, an error banner with "Recarregar" and the close controls. It
// renders _QuoteScreenState, with the history landing in history mode and the consultation's
// cover until the consulted quote is in the page.
class QuoteScreen : public QWidget, public QuoteDialogs
{
    Q_OBJECT
public:
    QuoteScreen(VelmoraService *service, VelmoraSession session, bool history,
                std::optional<QString> documento = std::nullopt, QWidget *parent = nullptr);
    _QuoteScreenState *state() const { return _state; }
    // Plugs the screen into the workspace's "Orçamentos" and "Histórico de orçamentos".
    static void installWorkspaceRoute();
    // One quote read-only as a page of the window's navigator, which it closes itself.
    static QWidget *consultationPage(VelmoraService *service, VelmoraSession session, QString documento);
    // Prepares the start script; the web view follows once it exists.
    void start();

    // The saved-quote actions' dialogs: "Enviar por email", "Passar a fatura", the preview.
    [[nodiscard]] QCoro::Task<std::optional<QString>> askEmail() override;
    [[nodiscard]] QCoro::Task<std::optional<QString>> askInvoiceType(VelmoraRows types) override;
    [[nodiscard]] QCoro::Task<> showPreview(QByteArray pdf, QString fileName) override;
    void showMessage(const QString &text) override;
    VlSnackBar *snackBar() const { return _snack; }

    QWidget *historySlot() const { return _historySlot; }
    QWidget *consultationSlot() const { return _consultationSlot; }

Q_SIGNALS:
    // Closed by "Fechar" or back, with no result.
    void closed();
    // "Voltar ao histórico".
    void backToHistoryRequested();
    // Closed after an invoice was made from a quote, with the created document's row.
    void invoiced(const VelmoraRow &result);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    void _ensureView();
    void _leave();

    _QuoteScreenState *_state;
    bool _leaving = false;
    QLabel *_title;
    QToolButton *_backToHistory;
    QPushButton *_close;
    QProgressBar *_progress;
    QWidget *_banner;
    QLabel *_bannerText;
    QWidget *_editorLayer;
    QStackedWidget *_editorBody;
    QWidget *_spinner;
    QWidget *_errorIcon;
    QWidget *_historySlot;
    QWidget *_consultationSlot;
    VlSnackBar *_snack;
};
