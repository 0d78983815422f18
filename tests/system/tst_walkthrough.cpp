// One walk through the running program as a user meets it: the real window, App and native
// components against the demo back-office (its own process, over TLS), in any of the thirteen
// languages the program speaks. It signs in with the demonstration button, opens every module of
// the drawer and every screen of the top bar, sells at a table, and fails, naming the module and
// the screen, on a placeholder, an error card, a failure message, a text in another language's
// words than the walk's, a text cut short or running into another control, a character no
// installed font draws, or a request the demo server does not know.
//
// Each language is a row of walk and runs in a child process of this program (a private session
// bus with an unlocked keychain when the machine has one), so that settings, language and
// keychain start fresh. A run walks Portuguese, English and one more language, a different one
// each day; VELMORA_WALK_LANGUAGES names others ("it,de") or "all". Pictures of every screen
// passed go to the folder given with --pictures DIR.
#include "app_delegate.h"
#include "entities/ui/vl_value_list.h"
#include "foundation/formats/vl_field_labels.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/service/velmora_service.h"
#include "foundation/ui/vl_snack_bar.h"
#include "foundation/ui/vl_table_fit.h"
#include "main_window.h"
#include "pictures_argument.h"
#include "pos/output/ui/pos_document_paper.h"
#include "walk_buttons.h"
#include "walk_driver.h"
#include "walk_fit.h"
#include "walk_labels.h"
#include "walk_program.h"
#include "walk_texts.h"
#include "workspace/module_table.h"
#include "workspace/screen_factories.h"
#include "workspace/ui/workspace_screen.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTabBar>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>
#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;
using WalkProgram::DemoServer;
using WalkProgram::visibleWidgets;
using WalkProgram::waitFor;

namespace {

constexpr auto caseVariable = "VELMORA_WALK_CASE";
constexpr auto picturesVariable = "VELMORA_WALK_PICTURES";
constexpr auto languagesVariable = "VELMORA_WALK_LANGUAGES";

QString slug(QString text)
{
    text = text.normalized(QString::NormalizationForm_D).toLower();
    QString out;
    for (QChar c : std::as_const(text)) {
        if (c.isLetterOrNumber() && c.unicode() < 128)
            out += c;
        else if (!out.isEmpty() && !out.endsWith(u'-') && (c.isSpace() || c == u'/' || c == u'-'))
            out += u'-';
    }
    while (out.endsWith(u'-'))
        out.chop(1);
    return out;
}

bool shown(const QWidget *w)
{
    return w && w->isVisible() && w->window()->isVisible();
}

// Walks the window and collects every fault it meets, each named by where it was seen.
class Walker : public WalkProgram::WalkDriver
{
public:
    Walker(MainWindow *window, QString language, QString pictures)
        : WalkDriver({.tapMs = 10000,
                      .showMs = 20000,
                      .settleMs = 10000,
                      .quietTurns = 8,
                      .coveredBusy = false,
                      .refuseUnderDialog = true,
                      .wantsWayBack = true}),
          _window(window), _language(std::move(language)), _pictures(std::move(pictures))
    {}

    QStringList faults;
    // Part of the one message bar the step now looked at expects (a confirmation); empty: none.
    QString confirmation;

    // Checks the screen now shown and keeps its picture.
    void look(const QString &where) override
    {
        picture(where);
        check(where);
    }

    // Keeps a picture of the screen now shown, once it has settled.
    void picture(const QString &where)
    {
        settle();
        ++_step;
        if (!_pictures.isEmpty()) {
            QDir().mkpath(_pictures);
            const QString name = u"%1-%2-%3.png"_s.arg(_step, 2, 10, QChar(u'0')).arg(_language, slug(where));
            WalkProgram::screenShot(_window).save(_pictures + u'/' + name);
        }
    }

    // The faults of the screen now shown: placeholders, errors, texts outside the catalogue.
    void check(const QString &where)
    {
        QSet<QString> seen;
        bool placeholder = false;
        for (QWidget *w : visibleWidgets()) {
            if (!placeholder &&
                (w->objectName().startsWith(u"placeholder-"_s) || w->objectName().endsWith(u"module-pending"_s))) {
                placeholder = true;
                add(where, u"a placeholder is shown (%1)"_s.arg(w->objectName()));
            }
            if (auto *label = qobject_cast<QLabel *>(w))
                for (const QString &notice : notBuilt())
                    if (label->text().contains(notice))
                        add(where, u"a \"not built\" notice is shown: "_s + label->text());
            if (w->objectName().endsWith(u"error-card"_s)) {
                QStringList texts;
                for (QLabel *label : w->findChildren<QLabel *>())
                    if (!label->text().isEmpty())
                        texts << label->text();
                add(where, u"an error card is shown: "_s + texts.join(u' '));
            } else if (auto *label = qobject_cast<QLabel *>(w); label && isErrorLine(w) && !label->text().isEmpty()) {
                bool inCard = false;
                for (QWidget *up = w->parentWidget(); up && !inCard; up = up->parentWidget())
                    inCard = up->objectName().endsWith(u"error-card"_s);
                if (!inCard)
                    add(where, u"an error is shown (%1): %2"_s.arg(w->objectName(), label->text()));
            }
            QString message;
            if (auto *bar = qobject_cast<VlSnackBar *>(w))
                message = bar->text();
            else if (auto *label = qobject_cast<QLabel *>(w); label && w->objectName() == u"snack-bar"_s)
                message = label->text();
            if (!message.isEmpty() && (confirmation.isEmpty() || !message.contains(confirmation)))
                add(where, u"a message bar is shown: "_s + message);
            if (!message.isEmpty() && !seen.contains(message)) {
                seen.insert(message);
                checkText(where, message, w);
            }
            if (auto *paper = qobject_cast<PosDocumentPaper *>(w))
                for (const PosDocumentBlock &block : paper->blocks())
                    for (int cell = 0; cell < block.cells.size(); ++cell)
                        if (!block.isAmount(cell) && block.kind != PosDocumentBlock::Kind::qr)
                            onPaper(where, block.cells.at(cell));
            for (const QString &text : WalkTexts::textsOf(w))
                if (!seen.contains(text)) {
                    seen.insert(text);
                    checkText(where, text, w);
                }
        }
        for (const QString &fault : WalkFit::faults())
            add(where, fault);
        for (const QString &fault : WalkButtons::deadButtons())
            add(where, fault);
        labels.append(WalkLabels::shownNow(where));
    }

    // Every label the walk read, for the one check of the program's words at its end.
    QList<WalkLabels::Shown> labels;

    // The walk's language (its catalogue code).
    const QString &language() const { return _language; }

    // A text of the paper (the invoice page, a printed receipt), traced at the walk's end.
    void onPaper(const QString &where, const QString &text)
    {
        if (!text.trimmed().isEmpty())
            _paperTexts.append({where, text, paperLanguage});
    }
    // The paper's second language, once the walk chose its own there (a locale key, "de_DE").
    std::optional<QString> paperLanguage;

    // Traces every text seen, once the server's data of the whole walk is known: a program text
    // that is none of the one place's words fails, and so does a paper's word.
    void traceAll(const QString &servedFile)
    {
        texts().setServedTexts(servedTexts(servedFile));
        QSet<QString> reported;
        const auto report = [&](const QString &where, const QString &fault) {
            if (!reported.contains(fault)) {
                reported.insert(fault);
                add(where, u"words: "_s + fault);
            }
        };
        for (const auto &[where, text] : std::as_const(_traceLater))
            if (const QString fault = texts().untraced(text); !fault.isEmpty())
                report(where, fault);
        for (const auto &[where, text, second] : std::as_const(_paperTexts))
            for (const QString &fault : texts().paperFaults(text, second))
                report(where, fault);
    }

    QAbstractButton *button(const QString &objectName) override
    {
        for (QWidget *w : visibleWidgets())
            if (w->objectName() == objectName)
                if (auto *b = qobject_cast<QAbstractButton *>(w))
                    return b;
        return nullptr;
    }

    void add(const QString &where, const QString &what) override { faults.append(where + u": "_s + what); }

    // The object name of the first visible, enabled button whose name starts with prefix.
    QString firstNamed(const QString &prefix, int ms = 20000)
    {
        QString found;
        waitFor(
            [&] {
                for (QWidget *w : visibleWidgets())
                    if (w->objectName().startsWith(prefix) && w->isEnabled() && qobject_cast<QAbstractButton *>(w)) {
                        found = w->objectName();
                        return true;
                    }
                return false;
            },
            ms);
        return found;
    }

private:
    // A tab by the text it shows (its tooltip, or its name, when it shows none).
    QString tabTitle(QAbstractButton *tab, const QString &name, const QString &) override
    {
        const QString title = tab->text().remove(u'&').trimmed();
        return !title.isEmpty() ? title : tab->toolTip().isEmpty() ? name : tab->toolTip();
    }
    QString tabTitle(QTabBar *bar, int index) override { return bar->tabText(index).remove(u'&'); }

    // A stuck screen's picture, and what keeps a screen busy too long.
    void notShown(const QString &where) override { look(where + u" (stuck)"_s); }
    void unsettled() override
    {
        if (QWidget *w = busyWidget(_manner.coveredBusy)) {
            QStringList chain;
            for (QWidget *up = w; up; up = up->parentWidget())
                chain << (up->objectName().isEmpty() ? QString::fromLatin1(up->metaObject()->className())
                                                     : up->objectName());
            qWarning().noquote() << "walk: still busy:" << chain.join(u" < "_s);
        }
    }

    // A screen's own error line ("document-error", "field-error-X", "entity-tab-error" ...).
    static bool isErrorLine(const QWidget *w)
    {
        const QString name = w->objectName();
        return name.endsWith(u"-error"_s) || name.contains(u"-error-"_s) || name.startsWith(u"error-"_s);
    }

    // The notices of a screen that is not built yet, in every language: the catalogue's texts
    // that say so, and the point of sale's.
    const QStringList &notBuilt()
    {
        if (_notBuilt.isEmpty()) {
            static const QStringList portuguese{u"Ainda não disponível"_s,
                                                u"ainda não disponível"_s,
                                                u"ainda não está disponível"_s,
                                                u"entram na próxima passagem"_s,
                                                u"integração específica está pendente"_s,
                                                u"a implementar"_s};
            const auto catalogs = VlTranslations::catalogs();
            const auto source = catalogs.value(u"pt"_s);
            for (auto it = source.cbegin(); it != source.cend(); ++it)
                for (const QString &notice : portuguese)
                    if (it.key().contains(notice))
                        for (const WalkTexts::Language &l : WalkTexts::languages())
                            _notBuilt << it.key() << catalogs.value(l.code).value(it.key());
            for (const WalkTexts::Language &l : WalkTexts::languages())
                _notBuilt << PosText::fromCode(l.configured).ui(u"originalButtonPending"_s);
            _notBuilt.removeAll(QString());
            _notBuilt.removeDuplicates();
        }
        return _notBuilt;
    }

    // Whether a widget is the point of sale's: its screens (drawn on their own canvases), its
    // history and reports, or the page it is embedded in.
    static bool atTheTill(const QWidget *w)
    {
        for (; w; w = w->parentWidget()) {
            const QString &name = w->objectName();
            if (name == u"embedded-pos-screen"_s || name.startsWith(u"classic-"_s) || name.startsWith(u"pos-"_s))
                return true;
        }
        return false;
    }

    void checkText(const QString &where, const QString &text, const QWidget *shownBy)
    {
        if (!_texts) { // once the program has loaded its catalogues
            _texts.emplace(_language);
            for (const QString &fault : _texts->catalogueFaults())
                add(u"catalogue"_s, fault);
        }
        // A required field's caption: the label before the mark is the program's own text.
        const QString caption = text.endsWith(u" *"_s) && text.size() > 2 ? text.chopped(2) : text;
        if (const QString fault = _texts->fault(caption); !fault.isEmpty())
            add(where, fault);
        // The point of sale writes its amounts with a decimal comma in every language (its rule);
        // the rest of the program in the language's form.
        if (const QString fault =
                _texts->amountFault(caption, atTheTill(shownBy) ? std::optional<QChar>(u',') : std::nullopt);
            !fault.isEmpty())
            add(where, fault);
        _traceLater.append({where, caption});
        // A text that words exactly one meaning of the label place is read with it, tagged or not.
        const QString word = WalkLabels::word(caption);
        QSet<QString> meanings;
        QString source;
        for (const QString &each : _texts->sourcesOf(caption))
            if (const VlMeaning *meaning = vlMeaningOfSource(each)) {
                meanings.insert(meaning->name);
                source = each;
            }
        if (meanings.size() == 1 && !word.isEmpty())
            labels.append({source, word, where});
    }

    WalkTexts &texts()
    {
        if (!_texts)
            _texts.emplace(_language);
        return *_texts;
    }

    static QSet<QString> servedTexts(const QString &file)
    {
        QFile in(file);
        QSet<QString> served;
        if (in.open(QIODevice::ReadOnly))
            for (const QByteArray &line : in.readAll().split('\n'))
                if (!line.isEmpty())
                    served.insert(QString::fromUtf8(line));
        return served;
    }

    MainWindow *_window;
    QString _language;
    QString _pictures;
    std::optional<WalkTexts> _texts;
    QList<std::pair<QString, QString>> _traceLater;                          // where, text
    QList<std::tuple<QString, QString, std::optional<QString>>> _paperTexts; // where, text, second language
    QStringList _notBuilt;
    int _step = 0;
};

} // namespace

class TestWalkthrough : public QObject
{
    Q_OBJECT

    static QString inside() { return qEnvironmentVariable(caseVariable); }

    // VELMORA_WALK_LANGUAGES ("it,de", or "all"); by default Portuguese, English and one of the
    // other eleven, a different one each day (UTC), so that the daily runs meet every language.
    static QStringList walkedLanguages()
    {
        QStringList all;
        for (const WalkTexts::Language &l : WalkTexts::languages())
            all << l.code;
        const QString asked = qEnvironmentVariable(languagesVariable).trimmed();
        if (asked == u"all"_s)
            return all;
        if (!asked.isEmpty()) {
            QStringList codes;
            for (const QString &code : asked.split(u',', Qt::SkipEmptyParts))
                codes << code.trimmed();
            return codes;
        }
        const QStringList others = all.mid(2); // after pt and en
        const qint64 day = QDateTime::currentDateTimeUtc().date().toJulianDay();
        return {all.at(0), all.at(1), others.at(int(day % others.size()))};
    }

    // Runs inner_walk in a child process for one language; answers its output.
    static QByteArray runInner(const QString &language, const QString &locale, const QString &home)
    {
        return WalkProgram::runChild(caseVariable, language, u"inner_walk"_s, home, locale, 480000);
    }

private Q_SLOTS:
    // Every language is a row; a run walks those walkedLanguages() names and skips the others.
    void walk_data()
    {
        QTest::addColumn<QString>("language");
        for (const WalkTexts::Language &l : WalkTexts::languages())
            QTest::newRow(qPrintable(l.code)) << l.code;
    }

    void walk()
    {
        if (!inside().isEmpty())
            QSKIP("the outer walk");
        QFETCH(QString, language);
        const QStringList walked = walkedLanguages();
        for (const QString &code : walked)
            if (!WalkTexts::language(code))
                QFAIL(qPrintable(
                    u"%1 names no language of the walk (\"%2\")"_s.arg(QString::fromLatin1(languagesVariable), code)));
        if (!walked.contains(language))
            QSKIP(qPrintable(u"this run walks %1 (VELMORA_WALK_LANGUAGES=%2 walks this one, =all every one)"_s.arg(
                walked.join(u", "_s), language)));
        QTemporaryDir home(QDir::tempPath() + u"/velmora-walk-XXXXXX"_s); // no space: the keyring's output is eval'ed
        const QByteArray output = runInner(language, WalkTexts::language(language)->locale, home.path());
        const bool passed = !output.startsWith("FAILED") && !output.startsWith("timed out") &&
                            !output.startsWith("did not") && output.contains("PASS   : TestWalkthrough::inner_walk()");
        if (!passed)
            std::fputs(output.constData(), stderr); // the walk's own report, whole
        QVERIFY2(passed, "the walk failed (its report is above)");
    }

    void inner_walk()
    {
        const QString language = inside();
        if (language.isEmpty())
            QSKIP("runs inside walk");
        QTemporaryDir work;
        const QString settingsFolder = qEnvironmentVariable("XDG_CONFIG_HOME") + u"/Velmora"_s;
        QVERIFY(QDir().mkpath(settingsFolder));
        DemoServer server;
        QString error;
        const QString settingsFile = settingsFolder + u"/Velmora Desk.ini"_s;
        const QString served = work.path() + u"/served.txt"_s;
        QVERIFY2(server.start(work.path(), settingsFile,
                              {u"--mail-sink"_s, work.path() + u"/mail"_s, u"--served-texts"_s, served}, &error),
                 qPrintable(error));
        WalkProgram::setSettingsLanguage(settingsFile, WalkTexts::language(language)->configured);

        WalkFit::watch();
        MainWindow window;
        window.show();
        Walker walker(&window, language, qEnvironmentVariable(picturesVariable));

        // Sign-in, then the demonstration button.
        QVERIFY2(waitFor([&] { return walker.button(u"login-demo"_s) != nullptr; }, 30000),
                 "the sign-in screen never showed its demonstration button");
        walker.look(u"sign-in"_s);
        QVERIFY(walker.tap(u"login-demo"_s, u"sign-in"_s));
        WorkspaceScreen *workspace = nullptr;
        if (!waitFor(
                [&] {
                    workspace = window.findChild<WorkspaceScreen *>();
                    return shown(workspace);
                },
                30000)) {
            walker.look(u"sign-in failed"_s);
            QFAIL(qPrintable(u"the workspace never showed after the demonstration sign-in\n"_s +
                             walker.faults.join(u'\n')));
        }
        walker.look(u"Início"_s);

        // Every module of the drawer.
        for (int index = 0; index < WorkspaceModules::count(); ++index) {
            const QString entry = u"drawer-module-"_s + QString::number(index);
            if (!walker.tap(u"workspace-menu"_s, u"drawer"_s))
                break;
            QAbstractButton *button = nullptr;
            if (!waitFor([&] { return (button = walker.button(entry)) != nullptr; }, 5000))
                continue; // not a drawer entry
            const QString where = u"module "_s + button->text();
            if (!button->isEnabled()) {
                walker.add(where, u"the drawer entry is disabled"_s);
                QTest::keyClick(&window, Qt::Key_Escape);
                continue;
            }
            walker.tap(entry, where);
            walker.look(where);
            walkRecord(workspace, walker, where);
            walker.closeRoute(workspace, where);
        }

        // The screens of the top bar.
        QStringList bar{u"workspace-pos"_s, u"workspace-ai"_s};
        for (int i = 0; i < WorkspaceModules::topShortcuts().size(); ++i)
            bar << u"workspace-shortcut-"_s + QString::number(i);
        for (const QString &name : bar) {
            QAbstractButton *button = walker.button(name);
            const QString where = u"top bar "_s + (button ? button->text() : name);
            if (!walker.tap(name, where))
                continue;
            walker.look(where);
            walkRecord(workspace, walker, where);
            walker.closeRoute(workspace, where);
        }

        // "Ajuda" at the bottom of the menu.
        if (walker.tap(u"workspace-menu"_s, u"drawer"_s) && walker.tap(u"menu-help"_s, u"drawer"_s)) {
            walker.look(u"help"_s);
            walker.closeRoute(workspace, u"help"_s);
        }

        // "Configuração" of the menu (the point of sale's settings, as a route of the workspace).
        if (walker.tap(u"workspace-menu"_s, u"drawer"_s) && walker.tap(u"menu-configuration"_s, u"drawer"_s) &&
            walker.waitShown(u"config-screen"_s, u"menu configuration"_s)) {
            walker.settle();
            walker.look(u"menu configuration"_s);
            walker.closeRoute(workspace, u"menu configuration"_s);
        }
        // The password change, opened and cancelled where the user may change it (the
        // demonstration user may not: the entry is not offered).
        if (walker.tap(u"workspace-menu"_s, u"drawer"_s)) {
            waitFor([&] { return walker.button(u"menu-help"_s) != nullptr; }, 5000);
            if (QAbstractButton *password = walker.button(u"menu-password-change"_s);
                password && password->isEnabled()) {
                walker.tap(u"menu-password-change"_s, u"drawer"_s);
                if (walker.waitShown(u"password-change-dialog"_s, u"password change"_s)) {
                    walker.look(u"password change"_s);
                    walker.tap(u"password-cancel"_s, u"password change"_s);
                    if (!waitFor([&] { return walker.widget(u"password-change-dialog"_s) == nullptr; }, 10000))
                        walker.add(u"password change"_s, u"the dialog did not close"_s);
                }
            } else {
                QTest::keyClick(&window, Qt::Key_Escape);
                waitFor([&] { return walker.button(u"menu-help"_s) == nullptr; }, 5000);
            }
        }

        walkSale(walker, work.path());

        for (const QString &action : server.unknownActions())
            walker.faults.append(u"the demo server does not know the request "_s + action);
        walker.traceAll(served);
        // One word per meaning and per action over every screen walked.
        for (const QString &fault : WalkLabels::faults(walker.labels, VlTranslations::code()))
            walker.faults.append(u"words: "_s + fault);
        for (const QString &fault : std::as_const(walker.faults))
            qWarning().noquote() << "walk:" << fault;
        QVERIFY2(walker.faults.isEmpty(), qPrintable(u"%1 faults (listed above)"_s.arg(walker.faults.size())));
    }

private:
    // A sale at a free table: three articles, paid in two parts, closed, the invoice shown and
    // printed on the demo's receipt printer.
    static void walkSale(Walker &walker, const QString &work)
    {
        const QString where = u"point of sale"_s;
        if (!walker.tap(u"workspace-pos"_s, where) || !walker.waitShown(u"classic-pos-screen"_s, where))
            return;
        walker.settle();
        // A free table (the demo keeps tickets open at 2 and 5).
        if (!walker.tap(u"choose-position"_s, where) || !walker.waitShown(u"classic-terminal-selector"_s, where))
            return;
        walker.look(where + u" tables"_s);
        if (!walker.tap(u"table-8"_s, where + u" tables"_s))
            return;
        waitFor([&] { return walker.widget(u"classic-terminal-selector"_s) == nullptr; }, 10000);
        walker.settle();
        // Three different articles of the first page.
        QList<QAbstractButton *> tiles;
        for (QWidget *w : visibleWidgets())
            if (w->inherits("ClassicArticleButton") && !static_cast<QAbstractButton *>(w)->text().isEmpty())
                tiles.append(static_cast<QAbstractButton *>(w));
        if (tiles.size() < 3) {
            walker.add(where, u"fewer than three articles to sell"_s);
            return;
        }
        for (int i = 0; i < 3; ++i) {
            QTest::mouseClick(tiles.at(i), Qt::LeftButton, {}, tiles.at(i)->rect().center());
            walker.settle();
        }
        if (!waitFor([&] { return walker.widget(u"ticket-line-2"_s) != nullptr; }, 10000))
            walker.add(where, u"the ticket does not show three lines"_s);
        walker.look(where + u" ticket"_s);
        // Paid in two parts: 1 in the first method, the rest by card.
        if (!walker.tap(u"key-Fechar"_s, where) || !walker.waitShown(u"classic-payment-screen"_s, where))
            return;
        walker.settle();
        walker.look(where + u" payment"_s);
        walker.tap(u"payment-0"_s, where + u" payment"_s);
        walker.tap(u"payment-key-1"_s, where + u" payment"_s);
        walker.tap(u"payment-finish"_s, where + u" payment"_s);
        walker.settle();
        walker.look(where + u" first part paid"_s);
        walker.tap(u"payment-3"_s, where + u" payment"_s);
        // A new method reads its document series again; a user glances at the page meanwhile.
        QTest::qWait(1500);
        walker.tap(u"payment-finish"_s, where + u" payment"_s);
        waitFor([&] { return walker.widget(u"pos-invoice-preview"_s) || walker.widget(u"snack-bar"_s); }, 30000);
        if (walker.widget(u"snack-bar"_s))
            walker.look(where + u" close"_s);
        if (!walker.waitShown(u"pos-invoice-preview"_s, where + u" close"_s, 30000))
            return;
        walker.look(where + u" invoice"_s);
        // The paper in the walk's language as its second language, where the paper offers it.
        if (auto *languages = qobject_cast<QComboBox *>(walker.widget(u"second-language"_s))) {
            for (int i = 0; i < languages->count(); ++i) {
                const auto locale = PosDocumentLanguages::locale(PosDocumentLanguages::values().value(i));
                if (locale && walker.language() != u"pt"_s &&
                    VlTranslations::code(locale->bcp47Name()) == walker.language()) {
                    languages->setCurrentIndex(i);
                    Q_EMIT languages->activated(i);
                    walker.paperLanguage = PosDocumentLanguages::localeKey(PosDocumentLanguages::values().value(i));
                    walker.settle();
                    walker.look(where + u" invoice, second language"_s);
                    break;
                }
            }
        }
        // Mailed to the demo's mail server.
        const QDir mail(work + u"/mail"_s);
        walker.tap(u"pill-email"_s, where + u" invoice"_s);
        QWidget *dialog = nullptr;
        waitFor(
            [&] {
                for (QWidget *top : QApplication::topLevelWidgets())
                    if (top->isVisible() && top->inherits("PosEmailAddressDialog"))
                        dialog = top;
                return dialog != nullptr;
            },
            20000);
        if (!dialog) {
            walker.add(where + u" invoice"_s, u"the e-mail dialog never showed"_s);
        } else {
            auto *field = dialog->findChild<QLineEdit *>();
            field->clear();
            QTest::keyClicks(field, u"cliente@exemplo.pt"_s);
            walker.look(where + u" e-mail"_s);
            QTest::keyClick(field, Qt::Key_Return);
            if (!waitFor([&] { return !mail.entryList({u"message-*.json"_s}, QDir::Files).isEmpty(); }, 30000))
                walker.add(where + u" invoice"_s, u"no mail reached the mail server"_s);
            walker.confirmation = u"cliente@exemplo.pt"_s;
            walker.look(where + u" mailed"_s);
            walker.confirmation.clear();
        }
        // Printed on the demo's receipt printer.
        const QDir receipts(work + u"/receipts"_s);
        const qsizetype before = receipts.entryList({u"*.bin"_s}, QDir::Files).size();
        walker.tap(u"print"_s, where + u" invoice"_s);
        if (!waitFor([&] { return receipts.entryList({u"*.bin"_s}, QDir::Files).size() > before; }, 20000))
            walker.add(where + u" invoice"_s, u"nothing reached the receipt printer"_s);
        // The printed paper's words, each field of each line (fields stand two spaces apart); a
        // line that goes on in lower case or across a " / " is the rest of the first field above,
        // wrapped in its column.
        waitFor([&] { return receipts.entryList({u"*.txt"_s}, QDir::Files).size() > before; }, 10000);
        const QStringList jobs = receipts.entryList({u"*.txt"_s}, QDir::Files, QDir::Name);
        QFile job(jobs.isEmpty() ? QString() : receipts.filePath(jobs.last()));
        if (job.open(QIODevice::ReadOnly)) {
            static const QRegularExpression apart(u"\\s{2,}"_s);
            QList<QStringList> lines;
            for (const QString &line : QString::fromUtf8(job.readAll()).split(u'\n')) {
                const QString rest = line.trimmed();
                if (!lines.isEmpty() && !lines.last().isEmpty() && !rest.isEmpty() &&
                    (rest.front().isLower() || rest.startsWith(u"/ "_s) || lines.last().first().endsWith(u'/')))
                    lines.last().first() += u' ' + rest;
                else
                    lines << line.split(apart, Qt::SkipEmptyParts);
            }
            for (const QStringList &fields : std::as_const(lines))
                for (const QString &field : fields)
                    walker.onPaper(where + u" receipt"_s, field);
        }
        walker.look(where + u" printed"_s);

        // The point of sale's other pages and dialogs, each opened and closed again.
        const struct
        {
            QStringList taps; // the last one opens the page
            const char16_t *page;
            const char16_t *close;
            const char16_t *name;
        } stops[] = {
            {{u"function-history"_s}, u"pos-history", u"back", u"history"},
            {{u"function-reports"_s}, u"pos-reports", u"back", u"reports"},
            {{u"function-copy"_s}, u"copy-document-dialog", u"copy-cancel", u"copy"},
            {{u"function-others"_s, u"option_Calculadora"_s},
             u"calculator-dialog",
             u"calculator-cancel",
             u"calculator"},
            // "*" first: the quantity waits for a factor while the article is searched.
            {{u"key-*"_s, u"function-products"_s}, u"article-search-dialog", u"article-cancel", u"article search"},
            {{u"function-others"_s, u"option_Entrega"_s}, u"classic-delivery-screen", u"delivery-back", u"delivery"},
        };
        for (const auto &stop : stops) {
            const QString at = where + u' ' + QString::fromUtf16(stop.name);
            bool tapped = true;
            for (const QString &name : stop.taps)
                tapped = tapped && walker.tap(name, at);
            if (!tapped || !walker.waitShown(QString::fromUtf16(stop.page), at))
                continue;
            walker.look(at);
            QAbstractButton *close = walker.button(QString::fromUtf16(stop.close));
            if (!close) {
                walker.add(at, u"no way back"_s);
                break;
            }
            QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
            if (!waitFor([&] { return walker.widget(QString::fromUtf16(stop.page)) == nullptr; }, 10000))
                walker.add(at, u"did not close"_s);
            walker.settle();
        }

        walkCustomers(walker, where + u" customers"_s);

        // The configuration behind a PIN: set here as a user sets it, refused once when wrong.
        const QString pin = where + u" configuration PIN"_s;
        // Under the point of sale's own title bar: its back arrow leads back (the page's own
        // arrow shows only where the page stands alone).
        if (!openConfiguration(walker, where + u" configuration"_s))
            return;
        walker.look(where + u" configuration"_s);
        if (walker.tap(u"config-pin-switch"_s, pin) && enterPin(walker, {walkPin(), walkPin()}, pin) &&
            waitFor([&] { return !walker.widget(u"configuration-pin-dialog"_s); }, 10000) &&
            walker.closeBy(u"embedded-pos-configuration-back"_s, u"config-screen"_s, pin) &&
            openConfiguration(walker, pin) && walker.waitShown(u"config-locked"_s, pin)) {
            // The locked configuration asks for the PIN at once; its button asks again.
            if (!waitFor([&] { return walker.widget(u"configuration-pin-dialog"_s) != nullptr; }, 3000))
                walker.tap(u"config-unlock"_s, pin);
            walker.look(pin + u" locked"_s);
            if (enterPin(walker, {u"1357"_s}, pin)) {
                const auto refused = [&] {
                    auto *error = qobject_cast<QLabel *>(walker.widget(u"configuration-pin-error"_s));
                    return error && !error->text().isEmpty() && walker.widget(u"configuration-pin-dialog"_s);
                };
                if (!waitFor(refused, 10000))
                    walker.add(pin, u"a wrong PIN was not refused"_s);
                else
                    walker.picture(pin + u" refused"_s);
                if (enterPin(walker, {walkPin()}, pin) &&
                    waitFor([&] { return !walker.widget(u"configuration-pin-dialog"_s); }, 10000) &&
                    waitFor([&] { return !walker.widget(u"config-locked"_s); }, 10000)) {
                    walker.look(pin + u" unlocked"_s);
                    walker.closeBy(u"embedded-pos-configuration-back"_s, u"config-screen"_s, pin);
                } else {
                    walker.add(pin, u"the right PIN did not open the configuration"_s);
                }
            }
        } else {
            walker.add(pin, u"the PIN was not set, or the configuration did not ask for it"_s);
        }
    }

    // The point of sale's customer search: a search with results, the new-customer form top and
    // bottom, and its save refused by the server (the demo refuses a second customer of a name it
    // holds), then back to the sales screen.
    static void walkCustomers(Walker &walker, const QString &where)
    {
        if (!walker.tap(u"function-entities"_s, where) || !walker.waitShown(u"pos-entity-search"_s, where))
            return;
        walker.settle();
        if (auto *field = qobject_cast<QLineEdit *>(walker.widget(u"entity-search-field"_s))) {
            QTest::keyClicks(field, u"Ferreira"_s);
            if (!waitFor([&] { return walker.widget(u"entity-row-0"_s) != nullptr; }, 20000))
                walker.add(where, u"the search showed no customer"_s);
        } else {
            walker.add(where, u"no search field"_s);
        }
        walker.look(where);
        const QString form = where + u" new"_s;
        if (walker.tap(u"entity-new"_s, form) && walker.waitShown(u"entity-form-new"_s, form)) {
            walker.settle();
            walker.look(form);
            QScrollArea *scroll = nullptr;
            for (QScrollArea *area : walker.widget(u"entity-form-new"_s)->findChildren<QScrollArea *>())
                if (area->isVisible())
                    scroll = area;
            if (scroll) {
                scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
                walker.look(form + u" bottom"_s);
                scroll->verticalScrollBar()->setValue(0);
            }
            // A customer the demo already holds: the server refuses the second one.
            const std::pair<const char16_t *, const char16_t *> typed[] = {{u"field-Nome", u"Ana Ferreira"},
                                                                           {u"field-Morada1", u"Rua Augusta 10"},
                                                                           {u"field-Localidade", u"Lisboa"},
                                                                           {u"field-Codigo_Postal", u"1100-048"},
                                                                           {u"field-Descricao_Postal", u"Lisboa"}};
            for (const auto &[name, text] : typed) {
                if (auto *edit = qobject_cast<QLineEdit *>(walker.widget(QString::fromUtf16(name)))) {
                    edit->setFocus();
                    QTest::keyClicks(edit, QString::fromUtf16(text));
                } else {
                    walker.add(form, u"no field "_s + QString::fromUtf16(name));
                }
            }
            const QString refused = form + u" refused"_s;
            if (walker.tap(u"entity-form-save"_s, refused)) {
                const auto shownBar = [&walker] {
                    auto *bar = qobject_cast<QLabel *>(walker.widget(u"entity-message-bar"_s));
                    return bar && !bar->text().isEmpty();
                };
                if (!waitFor(shownBar, 20000))
                    walker.add(refused, u"the refused save said nothing"_s);
                else if (!walker.widget(u"entity-form-new"_s))
                    walker.add(refused, u"the refused save closed the form"_s);
                walker.look(refused);
            }
            // What was typed is not saved, so leaving asks first; the walk looks at the question and leaves.
            if (walker.tap(u"entity-form-back"_s, form) && walker.waitShown(u"entity-form-leave-question"_s, form)) {
                walker.look(form + u" leave question"_s);
                walker.closeBy(u"entity-form-leave-continue"_s, u"entity-form-new"_s, form);
            }
        }
        walker.closeBy(u"back"_s, u"pos-entity-search"_s, where);
    }

    // Inside the screen a module or a shortcut opened: one record (or the screen it leads to)
    // opened, looked at, tab by tab where it has tabs, and closed by its own button; the
    // section tabs of the module in turn.
    static void walkRecord(WorkspaceScreen *workspace, Walker &walker, const QString &where)
    {
        if (walker.widget(u"agenda-screen"_s)) {
            const QString at = where + u" event"_s;
            const QString event = walker.widget(u"agenda-tile"_s) ? u"agenda-tile"_s : u"agenda-event"_s;
            if (walker.tap(event, at) && walker.lookWhenShown(u"agenda-editor"_s, at))
                walker.closeBy(u"agenda-editor-close"_s, u"agenda-editor"_s, at);
            return;
        }
        if (walker.widget(u"kanban-screen"_s)) {
            const QString at = where + u" card"_s;
            if (walker.tap(u"kanban-open"_s, at) && walker.lookWhenShown(u"kanban-card-dialog"_s, at)) {
                if (auto *tabs = walker.widget(u"kanban-card-dialog"_s)->findChild<QTabBar *>())
                    walker.walkTabBar(tabs, at);
                walker.closeBy(u"kanban-card-close"_s, u"kanban-card-dialog"_s, at);
            }
            return;
        }
        if (walker.widget(u"ai-screen"_s)) {
            walkConversation(walker, where + u" conversation"_s);
            return;
        }
        if (walker.widget(u"quote-history-landing"_s)) {
            // The closed quote 1036 of Maria do Carmo Ferreira, as a PDF.
            const QString at = where + u" client"_s;
            if (!walker.choose(u"quote-landing-client"_s, at, u"Maria do Carmo"_s) ||
                !walker.lookWhenShown(u"quote-history-table"_s, at))
                return;
            const QString pdf = where + u" quote PDF"_s;
            if (tapQuotePdf(walker, u"1036"_s, pdf) && walker.lookWhenShown(u"quote-pdf-preview"_s, pdf))
                walker.closeBy(u"quote-pdf-close"_s, u"quote-pdf-preview"_s, pdf);
            return;
        }
        if (walker.widget(u"tablet-admin-types"_s)) {
            const QString at = where + u" document type"_s;
            const QString edit = walker.firstNamed(u"tablet-admin-type-edit-"_s, 5000);
            if (walker.tap(edit, at) && walker.lookWhenShown(u"tablet-admin-edit-dialog"_s, at))
                walker.closeBy(u"tablet-admin-edit-cancel"_s, u"tablet-admin-edit-dialog"_s, at);
            return;
        }
        if (workspace->topRoute())
            return;
        const int module = workspace->state()->currentModuleIndex();
        walker.openModuleRecord(module, where);
        switch (module) {
        case WorkspaceModules::Catalogue: {
            const QString categories = sectionTab(walker, WorkspaceModules::Categories, where);
            if (!categories.isEmpty())
                walker.openRow(categories + u" category"_s, u"result-table"_s, u"category-form"_s, {},
                               u"category-back"_s);
            break;
        }
        case WorkspaceModules::CurrentAccount: {
            const QString at = where + u" customer"_s;
            if (walker.choose(u"account-customer"_s, at) && walker.tap(u"account-search"_s, at))
                walker.look(at);
            const QString debts = sectionTab(walker, WorkspaceModules::DebtReceipt, where);
            if (!debts.isEmpty() && walker.choose(u"debt-customer"_s, debts + u" customer"_s) &&
                walker.tap(u"debt-search"_s, debts + u" customer"_s))
                walker.look(debts + u" customer"_s);
            break;
        }
        case WorkspaceModules::DocumentSearch: {
            const QString at = where + u" results"_s;
            if (walker.tap(u"document-search-submit"_s, at) && walker.lookWhenShown(u"document-search-results"_s, at)) {
                const QString pdf = walker.firstNamed(u"document-search-pdf"_s);
                if (!pdf.isEmpty() && walker.tap(pdf, at + u" PDF"_s) &&
                    walker.lookWhenShown(u"document-preview"_s, at + u" PDF"_s))
                    walker.closeBy(u"document-preview-close"_s, u"document-preview"_s, at + u" PDF"_s);
            }
            const QString fiscal = sectionTab(walker, WorkspaceModules::_fiscalModuleIndex(), where);
            const QString record = fiscal + u" record"_s;
            if (!fiscal.isEmpty() && walker.tap(u"fiscal-search"_s, record) &&
                walker.tap(walker.firstNamed(u"fiscal-pdf"_s), record) &&
                walker.lookWhenShown(u"document-preview"_s, record))
                walker.closeBy(u"document-preview-close"_s, u"document-preview"_s, record);
            break;
        }
        default:
            break;
        }
    }

    // Taps the section tab of a module and looks at it; answers where it is, empty on a fault.
    static QString sectionTab(Walker &walker, int module, const QString &where)
    {
        const QString name = u"workspace-tab-"_s + QString::number(module);
        QAbstractButton *tab = walker.button(name);
        const QString at = where + u" tab "_s + (tab ? tab->text() : name);
        if (!walker.tap(name, at))
            return {};
        walker.look(at);
        return at;
    }

    // "Ver PDF" of the history row of a quote number.
    static bool tapQuotePdf(Walker &walker, const QString &number, const QString &where)
    {
        auto *table = qobject_cast<QTableWidget *>(walker.widget(u"quote-history-table"_s));
        for (int row = 0; table && row < table->rowCount(); ++row) {
            bool match = false;
            for (int column = 0; column < table->columnCount() && !match; ++column) {
                QWidget *cell = table->cellWidget(row, column);
                const QTableWidgetItem *item = table->item(row, column);
                match = (item && item->text().contains(number));
                for (QLabel *label : cell ? cell->findChildren<QLabel *>() : QList<QLabel *>())
                    match = match || label->text().contains(number);
            }
            // (The row's keys stand in the table's pinned part.)
            QWidget *actions = match ? VlTableFit::of(table)->cellWidget(row, 6) : nullptr;
            const auto buttons = actions ? actions->findChildren<QAbstractButton *>() : QList<QAbstractButton *>();
            if (!buttons.isEmpty()) {
                table->scrollToItem(table->item(row, 0));
                QTest::mouseClick(buttons.first(), Qt::LeftButton, {}, buttons.first()->rect().center());
                return true;
            }
        }
        walker.add(where, u"no quote "_s + number + u" in the history"_s);
        return false;
    }

    // A question to the assistant and its answer.
    static void walkConversation(Walker &walker, const QString &where)
    {
        QWidget *input = walker.widget(u"ai-input"_s);
        if (!input) {
            walker.add(where, u"no field for a question"_s);
            return;
        }
        const auto messages = [&walker] {
            QWidget *screen = walker.widget(u"ai-screen"_s);
            qsizetype count = 0;
            for (QWidget *w : screen ? screen->findChildren<QWidget *>() : QList<QWidget *>())
                count += w->objectName() == u"ai-text"_s || w->objectName() == u"ai-html"_s;
            return count;
        };
        const qsizetype before = messages();
        input->setFocus();
        QTest::keyClicks(input, u"Quanto vendemos hoje?"_s);
        if (!walker.tap(u"ai-send"_s, where))
            return;
        if (!waitFor([&] { return !walker.widget(u"ai-progress"_s) && messages() > before + 1; }, 30000))
            walker.add(where, u"the assistant never answered"_s);
        // Rated as a user who liked it: the chosen thumb turns filled and a thank-you shows.
        else if (walker.tap(u"ai-like"_s, where) &&
                 !waitFor([&] { return walker.widget(u"ai-note"_s) != nullptr; }, 10000))
            walker.add(where, u"the rating was never acknowledged"_s);
        // Then to the end of the conversation, where the thumbs and the thank-you stand.
        walker.settle();
        walker.tap(u"ai-to-bottom"_s, where);
        walker.look(where);
    }

    // The PIN the walk gives the configuration.
    static QString walkPin() { return u"2468"_s; }

    // The point of sale's configuration, from its "Outros" menu.
    static bool openConfiguration(Walker &walker, const QString &where)
    {
        return walker.tap(u"function-others"_s, where) && walker.tap(u"option_Configuração"_s, where) &&
               walker.waitShown(u"config-screen"_s, where);
    }

    // Types PINs into the fields of the PIN dialog, in order, and confirms.
    static bool enterPin(Walker &walker, const QStringList &pins, const QString &where)
    {
        if (!walker.waitShown(u"configuration-pin-dialog"_s, where))
            return false;
        QWidget *dialog = walker.widget(u"configuration-pin-dialog"_s);
        const auto fields = dialog->findChildren<QLineEdit *>();
        if (fields.size() < pins.size()) {
            walker.add(where, u"the PIN dialog has no field for the PIN"_s);
            return false;
        }
        for (int i = 0; i < pins.size(); ++i) {
            fields.at(i)->clear();
            fields.at(i)->setFocus();
            QTest::keyClicks(fields.at(i), pins.at(i));
        }
        return walker.tap(u"configuration-pin-confirm"_s, where);
    }
};

// "--pictures DIR" keeps a picture of every screen walked in DIR; the other arguments are Qt Test's.
int main(int argc, char **argv)
{
    // The engine's sandbox refuses to run as root, which only test machines do.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QList<char *> arguments = vlTakePicturesArgument(argc, argv, picturesVariable);
    // Pictures are taken on the screen of a tablet held in landscape.
    std::optional<WalkProgram::TabletScreen> screen;
    if (qEnvironmentVariableIsSet(picturesVariable))
        screen.emplace();
    int count = int(arguments.size());
    QApplication app(count, arguments.data());
    AppDelegate delegate(app); // the host's identity: settings file and keychain entries
    TestWalkthrough test;
    return QTest::qExec(&test, count, arguments.data());
}

#include "tst_walkthrough.moc"
