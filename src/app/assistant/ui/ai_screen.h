#pragma once

#include "assistant/ai_screen_state.h"
#include "foundation/runtime/vl_next_turn.h"

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class VlSealedHtmlView;
class VlSnackBar;

// The full-page conversation with the company's assistant, opened from the workspace's "IA".
// It renders _AiScreenState and forwards taps; the state does the talking.
class AiScreen : public QWidget
{
    Q_OBJECT
public:
    AiScreen(VelmoraSession session, QString serviceAddress, QWidget *parent = nullptr);
    _AiScreenState *state() const { return _state; }
    // Plugs the screen into the workspace's "IA" route.
    static void installWorkspaceRoute();
    // Tests point it at local servers before the first request.
    void start();

Q_SIGNALS:
    void closed();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void scheduleRender();
    void render();
    QWidget *_message(int index);
    // A message's body, in the card's column: the view that shows it, sealed once.
    _AiMessageBody _sealedBody(const _AiMessage &m, QWidget *card, QVBoxLayout *column);
    QWidget *_filters();
    void _choice(QComboBox *box, const QList<std::pair<QString, QString>> &options, const QString &current,
                 bool enabled, QString _AiScreenState::*field);
    void _toBottom();
    void _details(const QString &title, const QString &text);
    QCoro::Task<> _dislike(int index);
    void _send();

    _AiScreenState *_state;
    VlNextTurn _render{[this] { render(); }};
    QToolButton *_lastQuestion;
    QToolButton *_clearButton;
    QComboBox *_model;
    QComboBox *_program;
    QComboBox *_topic;
    QComboBox *_previous;
    QScrollArea *_scroll;
    QWidget *_list;
    QVBoxLayout *_listLayout;
    QPlainTextEdit *_field;
    QLabel *_fieldNote;
    QPushButton *_sendButton;
    VlSnackBar *_snackBar;
    // The messages' bodies as last shown, for the next redraw to move, not rebuild.
    struct _SealedBody
    {
        QString text;
        bool answer = false;
        bool question = false;
        _AiMessageBody body;
        QPointer<VlSealedHtmlView> view;
        bool used = false;
    };
    QList<_SealedBody> _sealed;
    // What a message's card shows: a card whose message shows the same is kept at a redraw.
    struct _CardKey
    {
        bool question = false;
        QString text;
        bool answered = false;
        QString sql;
        std::optional<qint64> tookMs;
        QString requestId;
        std::optional<QString> fileName;
        bool file = false;
        bool chart = false;
        _AiMessage::Rating rating = _AiMessage::Rating::None;
        std::optional<QString> note;
        static _CardKey of(const _AiMessage &m);
        bool operator==(const _CardKey &) const = default;
    };
    struct _Card
    {
        _CardKey key;
        QPointer<QWidget> holder;
        QPointer<VlSealedHtmlView> view;
    };
    QList<_Card> _cards;                   // by message
    QPointer<VlSealedHtmlView> _shownView; // the view the card built last shows
};
