#pragma once

#include "platform/web_view.h"
#include "quotes/quote_dialogs.h"
#include "quotes/quote_history_dialog_state.h"
#include "quotes/quote_service.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonArray>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <optional>

class VelmoraService;

enum class QuoteScreenMode {
    Editor,       // "Orçamentos": the page drives the work
    History,      // "Histórico de orçamentos": the history landing first
    Consultation, // one quote, read-only (from the agenda)
};

// The quote screen without its widgets: the editor page's start script and language, the
// page's calls through the "vlQuote" handler, the busy flag that keeps saves and closes
// apart, and the page's ready call. The screen renders it and hands it its web view.
class _QuoteScreenState : public QObject
{
    Q_OBJECT
public:
    // The editor page and the folder the view is kept in.
    static inline const QString pageUrl = QStringLiteral("qrc:/assets/orcamentos/index.html");
    static inline const QString pageFolder = QStringLiteral("qrc:/assets/orcamentos/");

    _QuoteScreenState(VelmoraService *service, VelmoraSession session, bool history,
                      std::optional<QString> documento = std::nullopt, QObject *parent = nullptr);

    QuoteScreenMode mode() const { return _mode; }
    const std::optional<QString> &documento() const { return _documento; }
    QuoteService &api();
    QString title() const;

    // Screen state; every change is followed by changed().
    bool loading = true;
    bool busy = false;
    std::optional<QString> errorText;
    std::optional<QString> startScript;
    bool editorOpened = false;       // history mode: a quote is open in the page
    bool consultationLoaded = false; // consultation mode: the quote is in the page
    bool consultationLoading = false;
    QHash<QString, QString> englishTable;
    QString pageLanguage;
    // Where the page's translation files are read from (tests point it elsewhere).
    QString assetFolder = QStringLiteral(":/assets/orcamentos/");

    WebView *view() const { return _view; }
    bool editorReady() const { return _editorReady; }
    bool canLeave() const { return !busy; }

    // The screen's own texts in the session's language; the page's English table wins.
    QString _t(const QString &text) const;
    // The same as a function that owns what it reads: a PDF's worker calls it, and the screen may
    // be gone by then.
    std::function<QString(const QString &)> _translator() const;
    // The session's language, which the screen speaks.
    QString languageCode() const { return _session.uiLanguageCode(); }
    // Builds the start script from the catalogues and the page's translation files.
    [[nodiscard]] QCoro::Task<> _prepareLocalization();
    // The screen made its web view: installs the start script, the handler and the folder
    // rule, and loads the page.
    void attachView(WebView *view);
    // No web view could be made (no component, or its plugin failed to load).
    void viewUnavailable();
    // "Recarregar": the start script again while there is no view, else the page again.
    void reloadEditor();
    // Answers one call of the page: (action name, parameter object).
    [[nodiscard]] QCoro::Task<QJsonValue> request(QJsonArray arguments);
    // Completes once the page has called Editor_Pronto; fails after VlTimings::quoteEditorReady.
    [[nodiscard]] QCoro::Task<> _ensureEditor();

    // The actions on a saved quote (quote_saved_actions.cpp). The screen shows their dialogs.
    QuoteDialogs *dialogs = nullptr;
    // The client chosen on the history landing, when one is.
    std::optional<QString> chosenClient;
    // Shows the PDF of a quote; completes when the preview has been closed.
    [[nodiscard]] QCoro::Task<> report(QString documento);
    // The PDF of a Quote.Report payload, with the page's drawings and piece details.
    [[nodiscard]] QCoro::Task<QByteArray> pdf(QJsonObject report);
    // Asks for an address and has the server mail the PDF: true once registered, false when
    // the user cancelled.
    [[nodiscard]] QCoro::Task<bool> email(QString documento);
    // The history table's showPdf, openCutSheet and createInvoice; each fails with the text the
    // table shows. A confirmed invoice ends the screen with invoiced().
    [[nodiscard]] QCoro::Task<> _historyPdf(VelmoraRow row);
    [[nodiscard]] QCoro::Task<> _historyCut(VelmoraRow row);
    [[nodiscard]] QCoro::Task<> _historyInvoice(VelmoraRow row);

    // The history landing and the consultation (quote_screen_history.cpp).
    // The clients of Quote.Clients whose Entidade is a whole number above 0, once read.
    std::optional<VelmoraRows> historyClients;
    // Counts the landings built: each return to the landing makes a fresh history table.
    int landingGeneration = 0;
    // The screen's questions: the client of a copy (nothing when cancelled), and whether to
    // leave a quote with unsaved changes.
    std::function<QCoro::Task<std::optional<QString>>(VelmoraRows clients, std::optional<QString> preselected)>
        askCopyClient;
    std::function<QCoro::Task<bool>()> askLeaveUnsaved;

    static VelmoraRows wholeClients(const VelmoraRows &rows);
    // A JSON value as the page's parameters are read: numbers plainly, booleans and null as words.
    static QString parameterText(const QJsonValue &value);
    // The page's open functions are called through this wrapper, so a throw becomes {error}.
    static QString openCall(const QString &function, const QJsonObject &argument);
    [[nodiscard]] QCoro::Task<> loadHistoryClients();
    void chooseClient(const QString &code);
    // What the history table of the chosen client runs.
    QuoteHistoryActions historyActions();
    [[nodiscard]] QCoro::Task<QJsonObject> _resolveHistorySelection(QuoteHistoryChoice choice, QString client);
    [[nodiscard]] QCoro::Task<> _openSelectedHistory(QuoteHistoryChoice choice);
    [[nodiscard]] QCoro::Task<> _backToHistory();
    // Whether the page may be left: true at once when it holds no unsaved items, else the user's
    // answer to the one leave question ("Voltar ao histórico", "Fechar", Escape).
    [[nodiscard]] QCoro::Task<bool> _mayLeavePage();
    // What the page answers true to exactly when it holds items, may change them, and they differ
    // from the state last saved or opened.
    static QString unsavedItemsScript();
    [[nodiscard]] QCoro::Task<> loadConsultation();
    // The consultation overlay's "Recarregar".
    void reloadConsultation();

Q_SIGNALS:
    void changed();
    void editorReadyChanged();
    // Consultation mode: the page is ready and the quote is not loaded yet.
    void consultationLoadRequested();
    // An invoice was created from a quote: the screen closes with this row (Documento is the
    // created document's number).
    void invoiced(const VelmoraRow &result);

private:
    [[nodiscard]] QCoro::Task<QJsonValue> _dispatch(QString action, QHash<QString, QString> params);
    // One save or close: refused while another runs; the busy flag is cleared however it ends.
    [[nodiscard]] QCoro::Task<QJsonValue> _whileBusy(std::function<QCoro::Task<QJsonObject>()> work);
    [[nodiscard]] QCoro::Task<QJsonValue> _save(QHash<QString, QString> params);
    [[nodiscard]] QCoro::Task<QJsonValue> _close(QHash<QString, QString> params);
    QString _editorError() const;

    QPointer<VelmoraService> _service;
    VelmoraSession _session;
    QuoteScreenMode _mode;
    std::optional<QString> _documento;
    std::optional<QuoteService> _api;
    QPointer<WebView> _view;
    bool _editorReady = false;
};
