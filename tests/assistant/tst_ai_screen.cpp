// The chat screen offscreen against the fake assistant and the fake back-office (ratings).
#include "answer_gap.h"
#include "assistant/ui/ai_screen.h"
#include "fake_assistant.h"
#include "fake_backoffice.h"
#include "fake_components.h"
#include "foundation/formats/vl_number_format.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/ui/vl_snack_bar.h"
#include "hang_guard.h"
#include "test_helpers.h"
#include "text_document_probe.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Walks the widgets of that name in child order and keeps each later one that is not hidden, so
// the newest shown card wins. With A hidden, B and C shown and D hidden it returns C. If all are
// hidden the first is returned, so callers that care must still check visibility; if none exists
// it is null. isHidden() reports a widget's own hidden flag, so one inside a parent not yet shown
// still counts.
template <typename T> T *last(QWidget &root, const QString &name)
{
    T *found = nullptr;
    for (T *w : root.findChildren<T *>(name))
        if (!w->isHidden() || !found)
            found = w;
    return found;
}

// Whether some installed font holds every character of the text (else a box is drawn).
QString undrawable(const QString &text)
{
    // Looking a character up in every family is slow, so the verdict is kept per code point for
    // the whole run, and the list of families is read once.
    static QHash<char32_t, bool> known;
    static const QStringList families = QFontDatabase::families();
    QString missing;
    // Going through UCS-4 keeps a character outside the basic plane, such as an emoji, as one code
    // point instead of two surrogates that no font would hold.
    for (const char32_t c : text.toUcs4()) {
        // Spaces and format characters, the zero-width space among them, draw nothing, so a font
        // lacking them is no defect.
        if (QChar::isSpace(c) || QChar::category(c) == QChar::Other_Format)
            continue;
        auto found = known.find(c);
        if (found == known.end()) {
            bool any = false;
            // The assignment inside the condition leaves any true when the loop breaks, and false
            // when it runs through every family without a match.
            for (const QString &family : families)
                if ((any = QFontMetrics(QFont(family)).inFontUcs4(c)))
                    break;
            found = known.insert(c, any);
        }
        // A missing character is added once per occurrence, so the result can repeat it; callers
        // rely on it being empty or not, and print it on failure.
        if (!*found)
            missing += QString::fromUcs4(&c, 1);
    }
    return missing;
}

// Texts a server can send in any of its fields, each of which held the window for seconds in
// one place or another.
QString hostile(const QString &kind)
{
    // 128 * 1024 is 131,072 letters with no place where a line could break.
    if (kind == u"128 KB without a break"_s)
        return QString(128 * 1024, u'a');
    // "palavra " has 8 characters, so 256 * 1024 repeats make 2,097,152, ending in a space that a
    // trimming reader drops.
    if (kind == u"2 MB of words"_s)
        return u"palavra "_s.repeated(256 * 1024);
    if (kind == u"1 M CJK characters in one word"_s)
        return QString(1024 * 1024, QChar(0x4E2D));
    // Any other kind is its own text, which lets a data row pass an ordinary string next to the
    // named large ones.
    return kind;
}

// The longest the window left the user waiting, in ms, and a limit of one second (five times
// that under the sanitizers).
constexpr qint64 answerLimitMs = 1000 * vlSanitizerSlowdown;

// Whether a widget lies within a rectangle (the screen's, the window's).
bool within(const QWidget *w, const QRect &area)
{
    // The widget's corner is mapped to global coordinates, so the area must be global too. A null
    // widget counts as outside, which spares callers a check of their own.
    return w && area.contains(QRect(w->mapToGlobal(QPoint()), w->size()));
}

// Whether a thumb icon is drawn filled: its palm, inside the outline, is painted.
bool filledThumb(QPushButton *button, bool down)
{
    // The pixmap is asked for at 24 by 24 with a device pixel ratio of 1, so the sampled pixel is
    // the same on every display. The palm is probed at (14, 15) for the thumb up and at (14, 9)
    // for the thumb down; an alpha above 128 means painted, while an outline leaves that spot
    // transparent.
    const QImage icon = button->icon().pixmap(QSize(24, 24), 1.0).toImage();
    return icon.pixelColor(14, down ? 9 : 15).alpha() > 128;
}
} // namespace

// Each test fills _top and _next with the replies it wants, opens a real screen on the two local
// servers, drives it through its widgets or its state, and checks the conversation, the widgets
// and the requests received. Replies must be queued before the request that is to take them. A
// conversation starts with one opening message, and each answered question adds two, so after the
// first exchange index 1 is the question and index 2 its answer.
class TestAiScreen : public QObject
{
    Q_OBJECT

private:
    FakeBackoffice _backoffice;
    FakeAssistant _assistant;
    // Empty until initTestCase() installs the fakes; init() and the saving test then reach the
    // file dialogs through it.
    FakeComponents _components{};
    // The reply to the request for previous questions. It is kept apart from _next so that opening
    // a screen does not use up a reply meant for a question.
    FakeAssistantReply _top;
    // Replies to the other assistant requests, taken in order, one per request, whether that is a
    // question or a clear command.
    QList<FakeAssistantReply> _next;
    // A member rather than a local because the data function writes the picture and the test rows
    // need it later; the folder goes away with the test object.
    QTemporaryDir _pictures;

    VelmoraSession session() const
    {
        return VelmoraSession::fromRow(
            {{u"Sessao"_s, u"S-1"_s}, {u"Empresa"_s, u"DEMO1"_s}, {u"Utilizador"_s, u"ana"_s}, {u"Nivel"_s, u"0"_s}},
            u"ana"_s);
    }

    std::unique_ptr<AiScreen> open()
    {
        // The endpoints are pointed at the fakes before start(), so that the opening reads already
        // go to them. The caller owns the screen, which closes when the test's pointer goes out of
        // scope.
        auto screen = std::make_unique<AiScreen>(session(), _backoffice.serviceUrl());
        screen->state()->setEndpoints(QUrl(_assistant.url()), QUrl(_backoffice.serviceUrl()));
        screen->resize(1100, 760);
        screen->show();
        screen->start();
        return screen;
    }

    // The screen redraws after a reply, not with it: its buttons are enabled a moment after the
    // state says it is free, and a tap on a disabled button is lost.
    static bool tap(QAbstractButton *button)
    {
        // Waits up to Qt's default of five seconds while events go on being processed. A null
        // button or one that stays disabled gives false, so the caller's QVERIFY fails instead of
        // the click being silently lost.
        if (!button || !QTest::qWaitFor([button] { return button->isEnabled(); }))
            return false;
        button->click();
        return true;
    }

    void ask(AiScreen &screen, const QString &question)
    {
        // A failed QVERIFY in a helper leaves the helper and not the test, so after a missed tap
        // the calling test goes on to its next check, with the failure already recorded.
        screen.findChild<QPlainTextEdit *>(u"ai-input"_s)->setPlainText(question);
        QVERIFY(tap(screen.findChild<QPushButton *>(u"ai-send"_s)));
    }

    static QString snack(AiScreen &screen)
    {
        // A missing or hidden bar reads as empty text, so tests can poll it with QTRY_COMPARE or
        // check that nothing was said.
        auto *bar = screen.findChild<VlSnackBar *>();
        return bar && bar->isVisible() ? bar->text() : QString();
    }

    static FakeAssistantReply answer(const QJsonObject &object)
    {
        return FakeAssistantReply::whole("application/json", QJsonDocument(object).toJson(QJsonDocument::Compact));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The order matters: the back-office starts first, the process is told to trust its CA,
        // and the assistant then starts with the same SSL configuration.
        QVERIFY(_backoffice.start());
        _backoffice.trustCaForThisProcess();
        QVERIFY(_assistant.start(_backoffice.serverSslConfiguration()));
        _components = installFakeComponents();
        // The handler reads _top and _next when a request arrives, not when it is installed, so a
        // test can change them while its screen is open. With nothing queued a question gets a
        // plain "ok", which is enough for tests that need just some answer.
        _assistant.setHandler([this](const FakeAssistantRequest &request) {
            if (request.body.contains("command select_top_perguntas"))
                return _top;
            return _next.isEmpty() ? answer({{u"resposta"_s, u"ok"_s}}) : _next.takeFirst();
        });
    }

    void init()
    {
        // Runs before every test and every data row. It undoes what an earlier one may have
        // changed: the shortened timeout, the failing _top, replies left in the queue, recorded
        // requests and saved files.
        VlTimings::reset();
        // One option gives the drop-down exactly one previous question, which the label test later
        // counts and picks.
        _top = answer({{u"resposta"_s, u"<option>Vendas do mês</option>"_s}});
        _next.clear();
        _backoffice.clearRequests();
        // Accepts every rating with an Erro of 0 unless a test installs another handler.
        _backoffice.setHandler(u"IA.PUT_QUESTION"_s, [](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"Erro"_s, u"0"_s}}});
        });
        _components.fileDialogs->saved.clear();
        _components.fileDialogs->cancelSave = false;
    }

    void noteThenAnswer()
    {
        // Two NDJSON lines in one reply: the first has a "fim" of 0 and carries a progress note,
        // the second holds the answer and its chart. The note has to be seen on its own before the
        // answer replaces it.
        _next = {FakeAssistantReply::lines(
            "application/x-ndjson",
            {R"({"fim":"0","texto":"A consultar as vendas..."})",
             R"({"resposta":"Vendas: 10 €","chart_spec":{"type":"bar","x_field":"m","data":[{"m":"jan","v":10}],"series":[{"field":"v"}]}})"},
            600)};
        auto screen = open();
        // The drop-down is enabled once the previous questions have loaded. Waiting for it leaves
        // the question as the last request the assistant gets, which the body checks below depend
        // on.
        QTRY_VERIFY(vlEnabled<QComboBox>(screen.get(), u"ai-previous"_s));
        // The spaces around the question must be gone both in the conversation and in the prompt
        // that is sent.
        ask(*screen, u"  Vendas de janeiro?  "_s);
        // The label may not exist until the first redraw, so each poll looks it up again and reads
        // a missing one as empty text.
        QTRY_COMPARE(last<QLabel>(*screen, u"ai-status"_s) ? last<QLabel>(*screen, u"ai-status"_s)->text() : QString(),
                     u"A consultar as vendas..."_s);
        // While an answer is on its way a second question cannot be sent.
        QVERIFY(!screen->findChild<QPushButton *>(u"ai-send"_s)->isEnabled());
        QTRY_VERIFY(!screen->state()->busy);
        // The opening message, the question and the answer: the progress note must not stay behind
        // as a fourth message.
        QCOMPARE(screen->state()->messages.size(), 3);
        QCOMPARE(screen->state()->messages.at(1).text, u"Vendas de janeiro?"_s);
        QCOMPARE(screen->state()->messages.at(2).text, u"Vendas: 10 €"_s);
        QCOMPARE(screen->state()->messages.at(2).asked, u"Vendas de janeiro?"_s);
        QTRY_VERIFY(screen->findChild<QWidget *>(u"ai-chart"_s));
        // The redraw may either remove the status label or just hide it; both count as gone.
        QTRY_VERIFY(!last<QLabel>(*screen, u"ai-status"_s) || last<QLabel>(*screen, u"ai-status"_s)->isHidden());
        const QByteArray body = _assistant.requests().last().body;
        QVERIFY(body.contains(R"("prompt":"Vendas de janeiro?")"));
        QVERIFY(body.contains(R"("programa":"quolta","modulo":"Geral","modelo":"medio")"));
    }

    void timeoutPutsTheQuestionBack()
    {
        // A silent reply stands for a service that never answers, so the request ends by its
        // timeout.
        FakeAssistantReply silent;
        silent.silent = true;
        _next = {silent};
        auto screen = open();
        QTRY_VERIFY(vlEnabled<QComboBox>(screen.get(), u"ai-previous"_s));
        // Short only for the question: the opening reads keep their time on a loaded machine.
        VlTimings::current().aiHeaders = std::chrono::milliseconds(300);
        ask(*screen, u"Dívidas?"_s);
        QTRY_COMPARE(snack(*screen), u"O serviço IA não respondeu. Tente novamente."_s);
        // The unanswered question is taken out of the conversation again and returned to the
        // field, so the user can resend it without typing it anew.
        QCOMPARE(screen->state()->messages.size(), 1);
        QCOMPARE(screen->findChild<QPlainTextEdit *>(u"ai-input"_s)->toPlainText(), u"Dívidas?"_s);
        QVERIFY(!screen->state()->busy);
    }

    void bodies_data()
    {
        QTest::addColumn<bool>("isAnswer");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("html");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("sources");
        // Bold markup makes the answer HTML, and HTML is shown whole: "Fontes: A" stays in the
        // text and the sources are empty.
        QTest::newRow("bold answer is HTML, no sources")
            << true << u"<b>Total</b> Fontes: A"_s << true << u"<b>Total</b> Fontes: A"_s << QString();
        // In a plain answer the heading splits the text. What comes before it is shown, without
        // the line break, and the heading with the rest becomes the sources.
        QTest::newRow("plain answer with sources")
            << true << u"Resumo das vendas\nFontes: Documentos, Recibos"_s << false << u"Resumo das vendas"_s
            << u"Fontes: Documentos, Recibos"_s;
        QTest::newRow("relevance heading, plain a")
            << true << u"Texto. Fonte e relevancia : X"_s << false << u"Texto."_s << u"Fonte e relevancia : X"_s;
        // The heading is found inside a word too: "Subfontes: y" splits into "Ver Sub" and
        // "fontes: y". The row pins this behaviour down.
        QTest::newRow("inside a word") << true << u"Ver Subfontes: y"_s << false << u"Ver Sub"_s << u"fontes: y"_s;
        // Entities are decoded in the plain text, so "A &amp; B" is shown as "A & B".
        QTest::newRow("referências") << true << u"A &amp; B\nReferências: Z"_s << false << u"A & B"_s
                                     << u"Referências: Z"_s;
        QTest::newRow("a question's tags are text") << false << u"<b>x</b>"_s << false << u"x"_s << QString();
        QTest::newRow("no heading") << true << u"Só texto"_s << false << u"Só texto"_s << QString();
    }

    void bodies()
    {
        QFETCH(bool, isAnswer);
        QFETCH(QString, text);
        QFETCH(bool, html);
        QFETCH(QString, shown);
        QFETCH(QString, sources);
        _AiMessage m;
        m.text = text;
        // Having an answer object, even an empty one, is what marks the message as an answer. A
        // question leaves it unset and its tags are stripped instead of drawn.
        if (isAnswer)
            m.answer = VlAiResponse();
        const _AiMessageBody body = _AiMessageBody::of(m);
        QCOMPARE(body.html, html);
        QCOMPARE(body.shown, shown);
        QCOMPARE(body.sources, sources);
    }

    void clearRestartsTheConversation()
    {
        auto screen = open();
        ask(*screen, u"Olá"_s);
        QTRY_COMPARE(screen->state()->messages.size(), 3);
        QVERIFY(tap(screen->findChild<QToolButton *>(u"ai-clear"_s)));
        // Back to the single opening message. The conversation shrinks after the assistant has
        // replied to the clear command, hence the polling.
        QTRY_COMPARE(screen->state()->messages.size(), 1);
        QVERIFY(!screen->state()->messages.first().question);
        QVERIFY(screen->state()->lastQuestion.isEmpty());
        QVERIFY(_assistant.requests().last().body.contains(R"("prompt":"command clear history")"));
        // A failed clear keeps the conversation.
        ask(*screen, u"De novo"_s);
        QTRY_COMPARE(screen->state()->messages.size(), 3);
        // Queued after the second answer has arrived, because the question would otherwise take
        // this failure and the clear would get the default reply.
        _next = {FakeAssistantReply::whole("text/html", "", 500)};
        QVERIFY(tap(screen->findChild<QToolButton *>(u"ai-clear"_s)));
        QTRY_COMPARE(snack(*screen), u"O serviço IA respondeu com HTTP 500."_s);
        QCOMPARE(screen->state()->messages.size(), 3);
    }

    void ratingSendsTheSql()
    {
        // An answer that carries SQL gets the SQL button, and its rating sends that SQL.
        _next = {answer({{u"resposta"_s, u"São 3 clientes."_s}, {u"sql"_s, u"SELECT COUNT(*) FROM Clientes"_s}})};
        auto screen = open();
        ask(*screen, u"Quantos clientes?"_s);
        QTRY_VERIFY(last<QPushButton>(*screen, u"ai-like"_s));
        QVERIFY(last<QPushButton>(*screen, u"ai-sql"_s));
        screen->state()->_module = u"Vendas"_s; // the topic chosen at the moment of rating
        last<QPushButton>(*screen, u"ai-like"_s)->click();
        QTRY_COMPARE(screen->state()->messages.at(2).rating, _AiMessage::Rating::Liked);
        QTRY_VERIFY(last<QLabel>(*screen, u"ai-note"_s));
        // The rating turns to Liked after the back-office has been asked, so by now exactly one
        // request must have been recorded.
        QCOMPARE(_backoffice.requests().size(), 1);
        const QByteArray body = _backoffice.requests().first().rawBody;
        // Resposta holds the SQL and not the sentence "São 3 clientes." that the user read.
        QVERIFY(
            body.contains("<Pergunta>Quantos clientes?</Pergunta><Resposta>SELECT COUNT(*) FROM Clientes</Resposta>"));
        QVERIFY(body.contains("<Modulo>Vendas</Modulo>"));
        QVERIFY(body.contains("<Like>1</Like>"));
    }

    void cancelledDislikeSendsNothing()
    {
        auto screen = open();
        ask(*screen, u"Olá"_s);
        QTRY_VERIFY(last<QPushButton>(*screen, u"ai-dislike"_s));
        last<QPushButton>(*screen, u"ai-dislike"_s)->click();
        QDialog *dialog = nullptr;
        // The dialog is looked up again on each poll, and the visibility check keeps a dialog that
        // is closed but not yet deleted from being taken for the new one.
        QTRY_VERIFY((dialog = screen->findChild<QDialog *>(u"ai-dislike-dialog"_s)) && dialog->isVisible());
        dialog->reject();
        // Nothing can be polled for when nothing should happen, so the test allows 100 ms in which
        // a wrongly sent rating would turn up.
        QTest::qWait(100);
        QVERIFY(_backoffice.requests().isEmpty());
        QCOMPARE(screen->state()->messages.at(2).rating, _AiMessage::Rating::None);

        last<QPushButton>(*screen, u"ai-dislike"_s)->click();
        QTRY_VERIFY((dialog = screen->findChild<QDialog *>(u"ai-dislike-dialog"_s)) && dialog->isVisible());
        // The correction is sent trimmed, as the Ideal check below shows.
        dialog->findChild<QPlainTextEdit *>(u"ai-correction"_s)->setPlainText(u"  Faltam os recibos  "_s);
        dialog->accept();
        QTRY_COMPARE(screen->state()->messages.at(2).rating, _AiMessage::Rating::Disliked);
        QVERIFY(_backoffice.requests().first().rawBody.contains("<Ideal>Faltam os recibos</Ideal>"));
        QVERIFY(_backoffice.requests().first().rawBody.contains("<Like>0</Like>"));
    }

    // The rating buttons and the timing line draw their thumbs and clock as the program's icons:
    // both thumbs outlined before rating, the chosen one filled after it; no text of the card
    // carries a symbol that no installed font can draw.
    void ratedAnswerShowsItsThumb()
    {
        // The time and the id make the timing line, expected as "1234 ms • id r-7", with no
        // thousands separator.
        _next = {answer({{u"resposta"_s, u"São 3 clientes."_s}, {u"took_ms"_s, 1234}, {u"request_id"_s, u"r-7"_s}})};
        auto screen = open();
        ask(*screen, u"Quantos clientes?"_s);
        QTRY_VERIFY(last<QPushButton>(*screen, u"ai-like"_s));
        // Looks the card up on each call instead of keeping a pointer, since a redraw can replace
        // the widgets. Hidden labels and buttons are left out because the user does not see their
        // text.
        const auto cardTexts = [&screen] {
            QStringList texts;
            QFrame *card = last<QFrame>(*screen, u"ai-answer"_s);
            for (QLabel *label : card->findChildren<QLabel *>())
                if (!label->isHidden())
                    texts.append(label->text());
            for (QPushButton *button : card->findChildren<QPushButton *>())
                if (!button->isHidden())
                    texts.append(button->text());
            return texts;
        };
        // The checks inside return from the lambda and not from the test, so a mismatch is
        // recorded and the later steps still run.
        const auto expectThumbs = [&](bool liked, bool disliked) {
            QPushButton *like = last<QPushButton>(*screen, u"ai-like"_s);
            QPushButton *dislike = last<QPushButton>(*screen, u"ai-dislike"_s);
            QCOMPARE(like->text(), u"Gostei"_s);
            QCOMPARE(dislike->text(), u"Não gostei"_s);
            QCOMPARE(filledThumb(like, false), liked);
            QCOMPARE(filledThumb(dislike, true), disliked);
            QVERIFY(!like->icon().isNull() && !dislike->icon().isNull());
            for (const QString &text : cardTexts())
                QVERIFY2(undrawable(text).isEmpty(), qPrintable(text + u": "_s + undrawable(text)));
        };
        expectThumbs(false, false);
        QCOMPARE(last<QLabel>(*screen, u"ai-timing"_s)->text(), u"1234 ms • id r-7"_s);
        QVERIFY(!last<QLabel>(*screen, u"ai-timing-icon"_s)->pixmap().isNull());

        last<QPushButton>(*screen, u"ai-like"_s)->click();
        QTRY_COMPARE(screen->state()->messages.at(2).rating, _AiMessage::Rating::Liked);
        // The state changes before the screen is redrawn, so the icon has to be polled for even
        // though the rating is already known.
        QTRY_VERIFY(filledThumb(last<QPushButton>(*screen, u"ai-like"_s), false));
        expectThumbs(true, false);

        // A rated answer can be rated again: the dislike, accepted here with no correction typed,
        // replaces the like, and the first thumb goes back to its outline.
        last<QPushButton>(*screen, u"ai-dislike"_s)->click();
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = screen->findChild<QDialog *>(u"ai-dislike-dialog"_s)) && dialog->isVisible());
        dialog->accept();
        QTRY_COMPARE(screen->state()->messages.at(2).rating, _AiMessage::Rating::Disliked);
        QTRY_VERIFY(filledThumb(last<QPushButton>(*screen, u"ai-dislike"_s), true));
        expectThumbs(false, true);
    }

    void savingProposesACleanName_data()
    {
        QTest::addColumn<QJsonValue>("name");
        QTest::addColumn<QString>("proposed");
        // Everything up to the last slash or backslash is dropped and the colon is taken out:
        // "../../rel\vendas:2026.csv" becomes "vendas2026.csv".
        QTest::newRow("folders and separators") << QJsonValue(u"../../rel\\vendas:2026.csv"_s) << u"vendas2026.csv"_s;
        QTest::newRow("no name") << QJsonValue() << u"resposta"_s;
        // A name of dots alone would point at a folder, so the default name is proposed instead.
        QTest::newRow("only dots") << QJsonValue(u".."_s) << u"resposta"_s;
    }

    void savingProposesACleanName()
    {
        QFETCH(QJsonValue, name);
        QFETCH(QString, proposed);
        QJsonObject reply{{u"resposta"_s, u"Segue o ficheiro."_s}, {u"file_bytes"_s, u"bWVzO3RvdGFsCg=="_s}};
        // A default QJsonValue is null and not undefined, so the "no name" row sends file_name as
        // a JSON null. The key would be left out just for an undefined value.
        if (!name.isUndefined())
            reply.insert(u"file_name"_s, name);
        _next = {answer(reply)};
        auto screen = open();
        ask(*screen, u"Exportar"_s);
        QTRY_VERIFY(last<QPushButton>(*screen, u"ai-save"_s));
        last<QPushButton>(*screen, u"ai-save"_s)->click();
        QTRY_COMPARE(_components.fileDialogs->saved.size(), 1);
        const auto saved = _components.fileDialogs->saved.first();
        QCOMPARE(saved.name, proposed);
        QCOMPARE(saved.title, u"Guardar ficheiro da IA"_s);
        // The dialog must get the decoded bytes, not the base64 text that the reply carries.
        QCOMPARE(saved.bytes, QByteArray("mes;total\n"));
        QTRY_COMPARE(snack(*screen), u"Ficheiro guardado: /tmp/velmora-saved/"_s + proposed);
    }

    void failedTopQuestionsOnlyChangeTheirLabel()
    {
        _top = FakeAssistantReply::whole("text/html", "", 500);
        auto screen = open();
        auto *previous = screen->findChild<QComboBox *>(u"ai-previous"_s);
        // A failed load is told in the drop-down's own placeholder. It must not raise the snack
        // bar or add a message, since the user did not ask for anything yet.
        QTRY_COMPARE(previous->placeholderText(), u"Não foi possível carregar as perguntas anteriores."_s);
        QVERIFY(!previous->isEnabled());
        QVERIFY(snack(*screen).isEmpty());
        QCOMPARE(screen->state()->messages.size(), 1);
    }

    // An answer of tables nested thirty deep kept Qt laying it out for good: it now shows within
    // a second of its arrival as its text, and the window goes on answering. An answer with an
    // ordinary table is still drawn as HTML.
    void nestedTablesCannotHoldTheWindow_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("tables");
        // The thirty tables are never closed, so each sits in a cell of the one before. The
        // expected nesting of 0 means the text is shown without any table.
        QTest::newRow("thirty nested tables")
            << u"<table><tr><td>"_s.repeated(30) + u"<b>Total</b> 10 €"_s << u"Total 10 €"_s << 0;
        // The ordinary table keeps its one level, and each cell counts as a line of its own in the
        // shown text.
        QTest::newRow("ordinary table")
            << u"<table><tr><th>Mês</th><th>Vendas</th></tr><tr><td>jan</td><td>10 €</td></tr></table>"_s
            << u"Mês\nVendas\njan\n10 €"_s << 1;
    }
    void nestedTablesCannotHoldTheWindow()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(int, tables);
        _next = {answer({{u"resposta"_s, text}})};
        auto screen = open();
        QTRY_VERIFY(vlEnabled<QComboBox>(screen.get(), u"ai-previous"_s));
        // The interface thread's work from the answer's arrival to its card shown.
        qint64 arrived = -1;
        // Notes the moment of the first change that finds three messages. The check for a negative
        // value keeps later redraws from moving that starting point.
        connect(screen->state(), &_AiScreenState::changed, screen.get(), [&arrived, &screen] {
            if (screen->state()->messages.size() == 3 && arrived < 0)
                arrived = VlThreadWork::nowMs();
        });
        // QTRY polls on the interface thread, so its own timeout could not end the test while a
        // layout blocks that thread. The guard covers that case with a limit of 20 seconds.
        const VlHangGuard guard("showing the answer", std::chrono::seconds(20));
        ask(*screen, u"Vendas?"_s);
        QTRY_VERIFY(last<QTextBrowser>(*screen, u"ai-html"_s) &&
                    last<QTextBrowser>(*screen, u"ai-html"_s)->isVisible());
        // Checked before the subtraction, because a leftover -1 would give a meaningless duration.
        QVERIFY(arrived >= 0);
        const qint64 work = VlThreadWork::nowMs() - arrived;
        QVERIFY2(work < 1000 * vlSanitizerSlowdown, qPrintable(u"%1 ms"_s.arg(work)));
        bool answered = false;
        // A zero timer fires when the event loop gets its turn, so it shows that the window still
        // handles events after the card was drawn.
        QTimer::singleShot(0, screen.get(), [&answered] { answered = true; });
        QTRY_VERIFY_WITH_TIMEOUT(answered, 1000);
        const QTextDocument *document = last<QTextBrowser>(*screen, u"ai-html"_s)->document();
        QCOMPARE(vlShownLines(*document), shown);
        QCOMPARE(vlTableNesting(document->rootFrame()), tables);
    }

    // The previous questions' drop-down holds its whole label in a long-worded language (the
    // longer one of a failed load too), on a wide screen and on a narrow one where the choices
    // wrap; picking a question puts it in the field and the label shows again.
    void previousQuestionsShowTheirWholeLabel_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("failed");
        QTest::newRow("it") << u"it-IT"_s << false;
        QTest::newRow("de") << u"de-DE"_s << false;
        QTest::newRow("it, failed load") << u"it-IT"_s << true;
        QTest::newRow("de, failed load") << u"de-DE"_s << true;
    }
    void previousQuestionsShowTheirWholeLabel()
    {
        QFETCH(QString, language);
        QFETCH(bool, failed);
        // Without the catalogue loaded the labels could not appear in Italian or German, and the
        // width check would measure the wrong text.
        QFile catalogue(VlTranslations::assetPath);
        QVERIFY(catalogue.open(QIODevice::ReadOnly));
        VlTranslations::loadFromJson(catalogue.readAll());
        PosLocaleController::useConfiguredCode(language);
        // The language holds for the whole process and other tests compare Portuguese texts, so it
        // is restored even when a check leaves the test early.
        const auto portuguese = qScopeGuard([] { PosLocaleController::useConfiguredCode(u"pt-PT"_s); });
        if (failed)
            _top = FakeAssistantReply::whole("text/html", "", 500);
        auto screen = open();
        auto *previous = screen->findChild<QComboBox *>(u"ai-previous"_s);
        QVERIFY(previous);
        // Translated after the language was switched, so the expected label is in the same
        // language as the screen's.
        const QString label =
            vlTr(failed ? u"Não foi possível carregar as perguntas anteriores."_s : u"Perguntas anteriores"_s);
        QTRY_COMPARE(previous->placeholderText(), label);
        QTRY_COMPARE(previous->isEnabled(), !failed);
        for (const int width : {1100, 800}) {
            screen->resize(width, 760);
            QTest::qWait(20);
            // The option is filled by hand so that the style can say how much room is left for
            // text once the frame and the arrow are taken off. Comparing with the full width of
            // the box would let a cut label pass.
            QStyleOptionComboBox option;
            option.initFrom(previous);
            option.rect = previous->rect();
            option.frame = true;
            option.subControls = QStyle::SC_All;
            const QRect text =
                previous->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, previous);
            QVERIFY2(text.width() >= previous->fontMetrics().horizontalAdvance(label),
                     qPrintable(u"%1 for %2"_s.arg(text.width()).arg(label)));
            // A box wide enough for its label must not gain that width by running past the
            // screen's edge, above all at 800 pixels.
            QVERIFY(screen->rect().contains(QRect(previous->mapTo(screen.get(), QPoint()), previous->size())));
        }
        // A failed load leaves the drop-down disabled, so there is nothing to pick.
        if (failed)
            return;
        QCOMPARE(previous->count(), 1);
        previous->showPopup();
        QAbstractItemView *list = previous->view();
        QTRY_VERIFY(list->isVisible());
        // A real click in the open list goes the same way as the user's pick, where setting the
        // index from code would not.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
        QTRY_COMPARE(screen->findChild<QPlainTextEdit *>(u"ai-input"_s)->toPlainText(), u"Vendas do mês"_s);
        // The index goes back to -1 after the pick, which makes the placeholder label show again
        // and allows the same question to be picked twice.
        QCOMPARE(previous->currentIndex(), -1);
    }

    // A previous question of any length from the server is shown on one line measured from its
    // beginning; picked, the whole question goes into the field.
    void longPreviousQuestionShownOnOneLine()
    {
        // Latin and Hebrew letters alternate, so the writing direction changes at every character,
        // which is costly to lay out. From 7 characters, growing by 2, the text stops at 131,073.
        QString question = u"Vendas "_s;
        while (question.size() < 128 * 1024)
            question += u"a\u05D0"_s;
        _top = answer(
            QJsonObject{{u"resposta"_s, QString(u"<option>"_s + question + u"</option><option>Stock</option>"_s)}});
        const VlHangGuard guard("loading a long previous question", std::chrono::seconds(60));
        auto screen = open();
        auto *previous = screen->findChild<QComboBox *>(u"ai-previous"_s);
        QVERIFY(previous);
        QTRY_COMPARE(previous->count(), 2);
        // The item shows a cut text but carries the whole question as its data, which is what a
        // pick needs.
        QCOMPARE(previous->itemData(0).toString(), question);
        // At most 512 characters of the question and the "…" that marks the cut.
        QVERIFY2(previous->itemText(0).size() <= 513, qPrintable(QString::number(previous->itemText(0).size())));
        QVERIFY(previous->itemText(0).startsWith(u"Vendas a"_s));
        QVERIFY(previous->itemText(0).endsWith(u"…"_s));
        QCOMPARE(previous->itemText(1), u"Stock"_s);
    }

    // An answer's HTML that names a picture of this disk is drawn as if the picture were not
    // there: nothing is read.
    void answersReadNoPicture_data()
    {
        QTest::addColumn<QString>("markup");
        QVERIFY(_pictures.isValid());
        const QString path = _pictures.filePath(u"big.png"_s);
        // Large enough that the answer would grow visibly if the picture were loaded, which is
        // what the size comparison relies on.
        QImage big(400, 400, QImage::Format_RGB32);
        big.fill(Qt::red);
        QVERIFY(big.save(path));
        QTest::newRow("file address") << u"<img src=\""_s + QUrl::fromLocalFile(path).toString() + u"\">"_s;
        QTest::newRow("local path") << u"<img src=\""_s + path + u"\">"_s;
    }
    void answersReadNoPicture()
    {
        QFETCH(QString, markup);
        const QString total = u"<b>Total</b> 10 €"_s;
        // The first answer is the measure: the second has the same text plus the picture's markup,
        // so any difference in size comes from the picture.
        _next = {answer({{u"resposta"_s, total}}), answer({{u"resposta"_s, QString(total + markup)}})};
        auto screen = open();
        QTRY_VERIFY(vlEnabled<QComboBox>(screen.get(), u"ai-previous"_s));
        ask(*screen, u"Vendas?"_s);
        // Being free again is awaited along with the count, because the next question cannot be
        // sent while the screen is busy.
        QTRY_VERIFY(screen->state()->messages.size() == 3 && !screen->state()->busy);
        ask(*screen, u"Outra vez?"_s);
        QTRY_VERIFY(screen->state()->messages.size() == 5 && !screen->state()->busy);
        QList<QTextBrowser *> answers;
        // The list is rebuilt on each poll, since views found earlier may have been replaced by a
        // redraw; without the clear() they would pile up and the count of two would be wrong.
        QTRY_VERIFY([&] {
            answers.clear();
            for (QTextBrowser *view : screen->findChildren<QTextBrowser *>(u"ai-html"_s))
                if (view->isVisible())
                    answers.append(view);
            return answers.size() == 2;
        }());
        // Both documents get the same width so that their heights can be compared, and grab()
        // forces the painting during which a picture would be drawn.
        for (QTextBrowser *view : answers) {
            view->document()->setTextWidth(400);
            (void)view->grab();
        }
        QCOMPARE(answers.at(1)->document()->size(), answers.at(0)->document()->size());
    }

    // A question from outside put in the field (a previous question of the server, a question
    // card, the last question): the field takes at most what a field takes, says how much was
    // left out, and the window answers within a second while it is put and while a key is typed.
    void outsideQuestionInTheField_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("kind");
        // Three ways by two large kinds make six rows; the ordinary question below covers the case
        // where nothing is cut.
        for (const QString &way : {u"previous question"_s, u"question card"_s, u"last question"_s})
            for (const QString &kind : {u"128 KB without a break"_s, u"2 MB of words"_s})
                QTest::newRow(qPrintable(way + u", "_s + kind)) << way << kind;
        QTest::newRow("previous question, ordinary") << u"previous question"_s << u"Vendas do mês"_s;
    }
    void outsideQuestionInTheField()
    {
        QFETCH(QString, way);
        QFETCH(QString, kind);
        const QString question = hostile(kind);
        if (way == u"previous question"_s)
            _top = answer(QJsonObject{{u"resposta"_s, QString(u"<option>"_s + question + u"</option>"_s)}});
        const VlHangGuard guard("putting a question in the field", std::chrono::seconds(120));
        auto screen = open();
        auto *field = screen->findChild<QPlainTextEdit *>(u"ai-input"_s);
        QTRY_VERIFY(vlEnabled<QComboBox>(screen.get(), u"ai-previous"_s));
        // The question is placed straight into the state instead of being asked, so the test
        // measures putting it in the field and not sending it. lastQuestion feeds the button of
        // the same name, and changed() makes the screen draw the card.
        if (way != u"previous question"_s) {
            _AiMessage asked;
            asked.question = true;
            asked.text = question;
            screen->state()->messages.append(asked);
            screen->state()->lastQuestion = question;
            Q_EMIT screen->state()->changed();
            QTRY_VERIFY(last<QPushButton>(*screen, u"ai-put-question"_s));
            // Lets the drawing of the card finish first, so that its cost is not counted in the
            // gap measured next.
            QTest::qWait(50);
        }
        VlAnswerGap gap;
        if (way == u"previous question"_s)
            Q_EMIT screen->findChild<QComboBox *>(u"ai-previous"_s)->activated(0);
        else if (way == u"question card"_s)
            last<QPushButton>(*screen, u"ai-put-question"_s)->click();
        else
            QVERIFY(tap(screen->findChild<QToolButton *>(u"ai-last-question"_s)));
        QTRY_VERIFY(!field->toPlainText().isEmpty());
        (void)screen->grab();
        // Typing at the very end of the text makes the field lay out its last line again, which is
        // the slow spot for text without breaks.
        field->setFocus();
        QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_X);
        (void)screen->grab();
        QTest::qWait(20);
        QVERIFY2(gap.longestWork() < answerLimitMs, qPrintable(u"the window waited %1 ms, %2 ms of them the interface thread's work"_s.arg(gap.longest()).arg(gap.longestWork())));
        const QString held = field->toPlainText();
        // The question as the screen holds it (a previous question is read trimmed).
        const QString whole = way == u"previous question"_s ? screen->state()->previousQuestions.value(0) : question;
        auto *note = screen->findChild<QLabel *>(u"ai-input-note"_s);
        QVERIFY(note);
        // A question that fits is held whole, followed by the typed "x", and no note is shown.
        if (whole.size() <= 4096) {
            QCOMPARE(held, whole + u"x"_s);
            QVERIFY(!note->isVisible());
            return;
        }
        // 4096 characters of the question and the one typed afterwards.
        QVERIFY2(held.size() <= 4096 + 1, qPrintable(QString::number(held.size())));
        // Dropping the typed "x" must leave an unbroken beginning of the question.
        QVERIFY(whole.startsWith(held.chopped(1)));
        // What was left out is said, in the field's own words.
        QVERIFY(note->isVisible());
        // The typed "x" is in the field but not in the question, hence the + 1. For 131,072
        // characters with 4,097 held, the note says 131,072 - 4,097 + 1 = 126,976.
        QCOMPARE(note->text(),
                 vlTr(u"Só uma parte da pergunta cabe no campo: ficaram de fora {p0} caracteres."_s,
                      {.languageCode = std::nullopt,
                       .values = {{u"p0"_s, vlFormatNumber(double(whole.size() - held.size() + 1), 0)}}}));
    }

    // The SQL and the sources of an answer open in a box that shows them as a block of outside
    // text: within a second, on the screen, scrolled inside, "…" where cut.
    void detailsShowOutsideText_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("kind");
        for (const QString &what : {u"ai-sql"_s, u"ai-sources"_s})
            for (const QString &kind : {u"128 KB without a break"_s, u"2 MB of words"_s})
                QTest::newRow(qPrintable(what + u", "_s + kind)) << what << kind;
        QTest::newRow("ordinary SQL") << u"ai-sql"_s << u"SELECT COUNT(*) FROM Clientes"_s;
    }
    void detailsShowOutsideText()
    {
        QFETCH(QString, what);
        QFETCH(QString, kind);
        const QString text = hostile(kind);
        // For the sources the large text follows a "Fontes: " heading, so it leaves the answer's
        // visible part and opens through the sources button.
        _next = {what == u"ai-sql"_s ? answer({{u"resposta"_s, u"São 3 clientes."_s}, {u"sql"_s, text}})
                                     : answer({{u"resposta"_s, QString(u"São 3 clientes.\nFontes: "_s + text)}})};
        const VlHangGuard guard("opening the details", std::chrono::seconds(120));
        auto screen = open();
        ask(*screen, u"Quantos clientes?"_s);
        QTRY_VERIFY(last<QPushButton>(*screen, what));
        // The card's own drawing is left to finish before the measurement starts, so the gap
        // covers opening the box alone.
        QTest::qWait(50);
        VlAnswerGap gap;
        last<QPushButton>(*screen, what)->click();
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = screen->findChild<QDialog *>(u"ai-details"_s)) && dialog->isVisible());
        (void)dialog->grab();
        QTest::qWait(20);
        QVERIFY2(gap.longestWork() < answerLimitMs, qPrintable(u"the window waited %1 ms, %2 ms of them the interface thread's work"_s.arg(gap.longest()).arg(gap.longestWork())));
        // The box is a window of its own, so it is held against the display's free area and not
        // against the chat screen.
        QVERIFY(within(dialog, dialog->screen()->availableGeometry()));
        auto *view = dialog->findChild<QTextBrowser *>();
        QVERIFY(view);
        // Zero-width spaces may be put in to give long words a place to break; they are not part
        // of the text and are removed before comparing.
        const QString shown = view->toPlainText().remove(QChar(0x200B));
        const QString whole = what == u"ai-sql"_s ? text : u"Fontes: "_s + text;
        // A short text must be shown exactly. A long one must end in "…", and what stands before
        // it must be an unbroken beginning of the original.
        if (whole.size() < 4096)
            QCOMPARE(shown, whole);
        else
            QVERIFY2(shown.endsWith(u'…') && whole.startsWith(shown.chopped(1)), qPrintable(shown.right(40)));
        dialog->reject();
    }

    // The assistant's other texts: a status note, an error text in the snack bar, a request id
    // and a file name. Each shows within a second at every redraw, within the window, its start
    // in view, "…" where cut.
    void otherAnswerTexts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("128 KB without a break") << u"128 KB without a break"_s;
        QTest::newRow("2 MB of words") << u"2 MB of words"_s;
        QTest::newRow("1 M CJK characters in one word") << u"1 M CJK characters in one word"_s;
    }
    void otherAnswerTexts()
    {
        QFETCH(QString, kind);
        const QString text = hostile(kind);
        const VlHangGuard guard("showing the assistant's texts", std::chrono::seconds(180));
        auto screen = open();
        QTRY_VERIFY(vlEnabled<QComboBox>(screen.get(), u"ai-previous"_s));
        // In global coordinates, as within() expects. It is taken once, which holds as long as the
        // test neither moves nor resizes the screen.
        const QRect window(screen->mapToGlobal(QPoint()), screen->size());
        // Each round announces a change, lets the scheduled redraw run and forces a paint. A fresh
        // gap per call keeps the texts' costs apart, and the longest single stretch of work is
        // returned.
        const auto redraws = [&screen](int times) {
            VlAnswerGap gap;
            for (int i = 0; i < times; ++i) {
                Q_EMIT screen->state()->changed();
                QTest::qWait(10);
                (void)screen->grab();
            }
            return gap.longestWork();
        };
        // Accepts the text whole, or its beginning followed by "…". Zero-width spaces added as
        // break points are removed from the shown part before it is compared.
        const auto cutOrWhole = [&text](const QString &shown) {
            return shown == text || (shown.endsWith(u'…') && text.startsWith(shown.chopped(1).remove(QChar(0x200B))));
        };

        // The status note, redrawn as notes come.
        screen->state()->busy = true;
        // Set directly in the state, with no request running, so the note stays as long as the
        // test needs it.
        screen->state()->status = text;
        qint64 waited = redraws(3);
        QVERIFY2(waited < answerLimitMs, qPrintable(u"status note: the window waited %1 ms"_s.arg(waited)));
        // The note shows with the redraw the screen schedules, a moment later on a busy machine.
        QLabel *status = nullptr;
        QTRY_VERIFY((status = last<QLabel>(*screen, u"ai-status"_s)) && status->isVisible());
        QVERIFY2(within(status, window), qPrintable(u"status note %1 px wide"_s.arg(status->width())));
        QVERIFY(cutOrWhole(status->text()));
        // The send button is disabled while the screen is busy, so the made-up status has to be
        // cleared before a question can be asked.
        screen->state()->busy = false;
        screen->state()->status.clear();
        Q_EMIT screen->state()->changed();

        // The server's error text in the snack bar.
        _next = {answer({{u"erro"_s, u"1"_s}, {u"erro_texto"_s, text}})};
        // Started before the question is sent, so the time to read the large reply counts as well
        // as the time to show it.
        VlAnswerGap gap;
        ask(*screen, u"Vendas?"_s);
        QTRY_VERIFY(!snack(*screen).isEmpty());
        (void)screen->grab();
        QVERIFY2(gap.longestWork() < answerLimitMs, qPrintable(u"snack bar: the window waited %1 ms, %2 ms of them the interface thread's work"_s.arg(gap.longest()).arg(gap.longestWork())));
        auto *bar = screen->findChild<VlSnackBar *>();
        // The bar may not grow past the window, neither in width nor in height, however long the
        // error is.
        QVERIFY2(within(bar, window), qPrintable(u"snack bar at %1, %2 px high"_s.arg(bar->y()).arg(bar->height())));
        QVERIFY(cutOrWhole(bar->text()));

        // A request id and a file name, redrawn with the conversation.
        _next = {answer({{u"resposta"_s, u"Vendas: 10 €"_s},
                         {u"took_ms"_s, 12},
                         {u"request_id"_s, text},
                         {u"file_name"_s, text},
                         {u"file_bytes"_s, u"eA=="_s}})};
        ask(*screen, u"Vendas?"_s);
        // The timing line and the save button belong to the same answer; both must be there before
        // the redraws are timed.
        QTRY_VERIFY(last<QLabel>(*screen, u"ai-timing"_s) && last<QPushButton>(*screen, u"ai-save"_s));
        waited = redraws(3);
        QVERIFY2(waited < answerLimitMs, qPrintable(u"request id: the window waited %1 ms"_s.arg(waited)));
        for (QWidget *w : {static_cast<QWidget *>(last<QLabel>(*screen, u"ai-timing"_s)),
                           static_cast<QWidget *>(last<QPushButton>(*screen, u"ai-save"_s))})
            QVERIFY2(within(w, window), qPrintable(w->objectName() + u" %1 px wide"_s.arg(w->width())));
        // Takes what follows the first " • id ", so "12 ms • id abc" gives "abc", and the duration
        // does not disturb the comparison.
        QVERIFY(cutOrWhole(last<QLabel>(*screen, u"ai-timing"_s)->text().section(u" • id "_s, 1)));
        QVERIFY(cutOrWhole(last<QPushButton>(*screen, u"ai-save"_s)->text()));
    }
};

// Runs the private slots in turn on an application object, calling init() before each row. The
// class with Q_OBJECT is declared in this source file, so its moc file has to be included after
// it.
QTEST_MAIN(TestAiScreen)
#include "tst_ai_screen.moc"
