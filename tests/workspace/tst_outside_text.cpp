// Server and user text that looks like markup, shown where Qt would otherwise decide the format
// by itself: the tooltips of the customer list, an entity tab, a kanban card and the smaller
// fields, the deletion question, page titles, and the company header's sealed HTML. Each shows
// the characters and reads no file, and the header's HTML cannot keep the window busy. A name naming /dev/zero is shown
// in a child run of this program, watched for time and memory, so that a regression ends the test instead of the
// machine.
#include "answer_gap.h"
#include "hang_guard.h"
#include "kanban/kanban_fixture.h"
#include "test_helpers.h"
#include "text_document_probe.h"
#include "thread_work.h"

#include "documents/ui/document_search_company_header.h"
#include "entities/ui/vl_value_list.h"
#include "foundation/colours/ui/kanban_color_palette_dialog.h"
#include "foundation/colours/ui/vl_user_image.h"
#include "foundation/formats/vl_outside_text.h"
#include "foundation/formats/vl_plain_tool_tip.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/ui/vl_cell_delegate.h"
#include "foundation/ui/vl_outside_choices.h"
#include "foundation/ui/vl_page_bar.h"
#include "kanban/ui/kanban_card_dialog.h"
#include "shell/ui/company_workspace.h"
#include "workspace/entity_form_dialog_state.h"
#include "workspace/ui/entity_form_dialog.h"
#include "workspace/ui/vl_customer_list.h"
#include "workspace/ui/vl_entity_tab_dialog.h"
#include "workspace/vl_list_modules.h"
#include "workspace/vl_record_forms.h"
#include "workspace/vl_result_table_model.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolTip>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

const char *const childSwitch = "VL_OUTSIDE_TEXT_CHILD";
const QString devZero = u"<img src=\"file:///dev/zero\">"_s;

VlRow vlRow(const QStringList &pairs)
{
    VlRow row;
    for (qsizetype i = 0; i + 1 < pairs.size(); i += 2)
        row.insert(pairs.at(i), pairs.at(i + 1));
    return row;
}

// The tooltip on show.
QLabel *shownToolTip()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "qtooltip_label"_L1 && widget->isVisible())
            return qobject_cast<QLabel *>(widget);
    return nullptr;
}

// What a tooltip, or a label left to decide its format, shows of a text.
QString shownText(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// A tooltip as it was drawn: its text and the height it took.
struct Tip
{
    bool shown = false;
    QString text;
    int height = 0;
    int width = 0;
};

// The tooltip a widget shows for a pointer resting at one of its points, drawn once. Every
// tooltip reuses one label: what it showed is read at once.
Tip hover(QWidget *widget, QPoint at)
{
    QHelpEvent event(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
    QLabel *label = shownToolTip();
    if (!label)
        return {};
    (void)label->grab();
    return {true, label->text(), label->sizeHint().height(), label->sizeHint().width()};
}

Tip hover(QAbstractItemView *view, QPoint at)
{
    return hover(view->viewport(), at);
}

// The size of a picture as a document holds it (bytes, image or pixmap).
QSize pictureSize(const QVariant &held)
{
    if (held.userType() == QMetaType::QByteArray)
        return QImage::fromData(held.toByteArray()).size();
    if (held.userType() == QMetaType::QPixmap)
        return qvariant_cast<QPixmap>(held).size();
    return qvariant_cast<QImage>(held).size();
}

// The cell that shows a text: as it is, or as a cell shows a line of outside text.
QTableWidgetItem *itemHolding(const QTableWidget *table, const QString &text)
{
    const QString line = vlOutsideLine(text);
    for (int r = 0; table && r < table->rowCount(); ++r)
        for (int c = 0; c < table->columnCount(); ++c)
            if (table->item(r, c) && (table->item(r, c)->text() == text || table->item(r, c)->text() == line))
                return table->item(r, c);
    return nullptr;
}

// Resident memory of a process in KiB (0 once it is gone).
qint64 residentKib(qint64 pid)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Texts a server can send in a name or a description, each of which held the window for seconds
// in one place or another.
QString hostile(const QString &kind)
{
    if (kind == u"128 KB without a break"_s)
        return QString(128 * 1024, u'a');
    if (kind == u"2 MB of words"_s)
        return u"palavra "_s.repeated(256 * 1024) + u"fim"_s;
    if (kind == u"8 KB name"_s)
        return u"Padaria"_s.repeated(8 * 1024 / 7);
    if (kind == u"20 KB description"_s)
        return u"Preço de balcão para revenda, "_s.repeated(20 * 1024 / 30) + u"fim"_s;
    if (kind == u"1 M CJK characters in one word"_s)
        return QString(1024 * 1024, QChar(0x4E2D));
    return kind;
}

// The longest the window may leave the user waiting: a second (five under the sanitizers).
constexpr qint64 answerLimitMs = 1000 * vlSanitizerSlowdown;

// What a tooltip or a box shows of a text is the whole text, or its start and an ellipsis.
bool wholeOrCut(QString shown, const QString &whole)
{
    shown.remove(QChar(0x200B));
    shown = shown.simplified();
    const QString all = QString(whole).simplified();
    return shown == all || (shown.endsWith(u'…') && all.startsWith(shown.chopped(1).trimmed()));
}

} // namespace

class TestOutsideText : public QObject
{
    Q_OBJECT
    QTemporaryDir _dir;
    std::unique_ptr<QWidget> _shown;

    // Markup that shows a 400 x 400 picture of this disk when rendered.
    QString picture() const { return u"<img src=\""_s + QUrl::fromLocalFile(picturePath()).toString() + u"\">"_s; }
    QString picturePath() const { return _dir.filePath(u"big.png"_s); }

    // The customer list with one customer, its tooltips at the name, tax id and address cells.
    QList<Tip> customerListTips(const QString &name, const QString &tax, const QString &address)
    {
        auto *model = new VlCustomerListModel;
        auto *list = new VlCustomerList(model);
        model->setParent(list);
        _shown.reset(list);
        model->setRows({vlRow({u"Codigo"_s, u"C1"_s, u"Nome"_s, name, u"Contribuinte"_s, tax, u"Morada1"_s, address,
                               u"Localidade"_s, u"Lisboa"_s})});
        list->resize(1200, 600);
        list->show();
        if (!QTest::qWaitForWindowExposed(list))
            return {};
        QListView *view = list->listView();
        // The row's cells: code 160, then name, tax id and address in 3, 2 and 3 eighths of the rest.
        const QRect row = view->visualRect(model->index(0, 0)).adjusted(10, 0, -10, 0);
        const int unit = (row.width() - 160 - 24) / 8;
        const int x = row.left() + 160;
        const int y = row.center().y();
        QList<Tip> tips;
        for (const QPoint at : {QPoint(x + unit, y), QPoint(x + unit * 3 + 12 + unit, y), QPoint(row.right() - 20, y)})
            tips.append(hover(view, at));
        return tips;
    }

    // The customer form on its price tab, whose one row holds the description.
    _EntityFormDialog *priceTab(const QString &description)
    {
        VlEntityFormArgs args;
        args.row = vlRow({u"Codigo"_s, u"C1"_s, u"Nome"_s, u"Padaria"_s});
        args.lookup = [description](QString action, QString) -> QCoro::Task<VlRows> {
            if (action == _EntityFormDialogState::tabQueryAction(8))
                co_return VlRows{vlRow({u"Entidade"_s, u"C1"_s, u"Referencia"_s, u"R1"_s, u"Descricao"_s, description,
                                        u"Valor"_s, u"1.20"_s, u"Data"_s, u"2026-01-15"_s})};
            co_return VlRows();
        };
        auto *form = new _EntityFormDialog(args);
        _shown.reset(form);
        form->resize(1200, 800);
        form->show();
        if (!QTest::qWaitForWindowExposed(form))
            return nullptr;
        form->state()->_selectTab(8);
        if (!QTest::qWaitFor([form, description] { return itemHolding(form->tabTable(), description); }, 5000))
            return nullptr;
        return form;
    }

    // The deletion question of the price row, open.
    static QMessageBox *askToDelete(_EntityFormDialog *form, std::optional<QCoro::Task<>> &asking)
    {
        asking.emplace(form->state()->_deleteEntityTabRow(8, form->state()->tabRows(8).value().constFirst()));
        QMessageBox *box = nullptr;
        (void)QTest::qWaitFor(
            [form, &box] {
                box = form->findChild<QMessageBox *>(u"entity-delete-confirm"_s);
                return box && box->isVisible();
            },
            5000);
        return box;
    }

    // The kanban card's notes, whose one note is the text; the dialog is left open.
    QTableWidget *kanbanNotes(KanbanFixture &fixture, const QString &text)
    {
        // Kanban values lose their tags and then decode &lt; and &gt;: markup arrives encoded.
        const QString encoded = QString(text).replace(u'<', u"&lt;"_s).replace(u'>', u"&gt;"_s);
        fixture.server->setHandler(u"Kanban.Notes"_s, [encoded](const FakeSoapRequest &) {
            return FakeSoapReply::rows({{{u"IDMessage"_s, u"1"_s},
                                         {u"From"_s, u"ana"_s},
                                         {u"To"_s, u"demo"_s},
                                         {u"Message"_s, encoded},
                                         {u"Data"_s, u"2026-01-15 10:15"_s},
                                         {u"Like"_s, u"0"_s}}});
        });
        fixture.kanban.setValue(KanbanFixture::Email, u"label"_s, encoded);
        KanbanObject data;
        data.insert(u"id"_s, KanbanFixture::Email);
        data.insert(u"label"_s, encoded);
        auto *dialog = new KanbanCardDialog(KanbanService(fixture.service, KanbanFixture::session()),
                                            KanbanCard(data, u"todo"_s), {});
        _shown.reset(dialog);
        dialog->resize(1100, 760);
        dialog->show();
        const int notes = _KanbanCardDialogState::Notes;
        dialog->findChild<QTabBar *>()->setCurrentIndex(notes);
        const auto table = [dialog] { return dialog->findChild<QTableWidget *>(u"kanban-table"_s); };
        if (!QTest::qWaitFor([&] { return itemHolding(table(), text); }, 5000))
            return nullptr;
        return table();
    }

    // The open card's user picture, once its data tab is drawn.
    VlUserImage *kanbanData() const
    {
        _shown->findChild<QTabBar *>()->setCurrentIndex(_KanbanCardDialogState::Data);
        VlUserImage *user = nullptr;
        (void)QTest::qWaitFor(
            [this, &user] {
                user = _shown->findChild<VlUserImage *>();
                return user && user->isVisible();
            },
            5000);
        return user;
    }

private Q_SLOTS:
    void initTestCase()
    {
        KanbanFixture::initTestCase();
        QVERIFY(_dir.isValid());
        QImage big(400, 400, QImage::Format_RGB32);
        big.fill(Qt::red);
        QVERIFY(big.save(picturePath()));
    }

    void cleanup()
    {
        _shown.reset();
        QToolTip::hideText();
    }

    void customerListTooltipsShowTheCharacters()
    {
        const QString name = u"Padaria "_s + picture() + u" Lisboeta"_s;
        const QString tax = u"<b>PT</b>"_s + picture();
        const QString address = u"Rua "_s + picture();
        const QList<Tip> tips = customerListTips(name, tax, address);
        QCOMPARE(tips.size(), 3);
        const QStringList shown{name, tax, address + u"\nLisboa"_s};
        for (int i = 0; i < 3; ++i) {
            QVERIFY2(tips.at(i).shown, qPrintable(shown.at(i)));
            QCOMPARE(shownText(tips.at(i).text), shown.at(i));
            // The 400-dot picture is not read into the tooltip.
            QVERIFY2(tips.at(i).height < 200, qPrintable(tips.at(i).text));
        }
    }

    void entityTabCellsAndTheDeletionQuestionShowTheCharacters_data()
    {
        QTest::addColumn<QString>("description");
        QTest::newRow("picture") << u"Preço "_s + picture();
        QTest::newRow("link") << u"<a href=\"file:///usr/share/applications/x.desktop\">Preço de balcão</a>"_s;
    }
    void entityTabCellsAndTheDeletionQuestionShowTheCharacters()
    {
        QFETCH(QString, description);
        _EntityFormDialog *form = priceTab(description);
        QVERIFY(form);
        QTableWidgetItem *cell = itemHolding(form->tabTable(), description);
        const Tip tip = hover(form->tabTable(), form->tabTable()->visualItemRect(cell).center());
        QVERIFY(tip.shown);
        QCOMPARE(shownText(tip.text), description);
        QVERIFY2(tip.height < 200, qPrintable(tip.text));

        std::optional<QCoro::Task<>> asking;
        QMessageBox *box = askToDelete(form, asking);
        QVERIFY(box);
        auto *informative = box->findChild<QLabel *>(u"qt_msgbox_informativelabel"_s);
        QVERIFY(informative);
        // As written, but for the invisible breaks that let the box wrap a long word.
        QCOMPARE(informative->text().remove(QChar(0x200B)),
                 vlTr(u"Confirma a eliminação de {p0}?"_s,
                      VlTrOptions{std::nullopt, {{u"p0"_s, vlOutsideValue(description)}}}));
        QCOMPARE(informative->textFormat(), Qt::PlainText);
        QVERIFY(!informative->openExternalLinks());
        QVERIFY(informative->sizeHint().height() < 200);
        box->reject();
        vlRun(std::move(*asking));
    }

    // The customer list and the result tables show a server's name, however long, as a line of
    // its cell, and its tooltip as a block within the screen: the list paints and each tooltip
    // shows within a second, the tooltip no wider or taller than the screen, "…" where cut.
    void longNamesInListsAndTooltips_data()
    {
        QTest::addColumn<QString>("kind");
        for (const QString &kind :
             {u"128 KB without a break"_s, u"2 MB of words"_s, u"8 KB name"_s, u"1 M CJK characters in one word"_s})
            QTest::newRow(qPrintable(kind)) << kind;
    }
    void longNamesInListsAndTooltips()
    {
        QFETCH(QString, kind);
        const QString name = hostile(kind);
        const VlHangGuard guard("painting the list and its tooltips", std::chrono::seconds(240));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        VlAnswerGap gap;
        const QList<Tip> tips = customerListTips(name, name, name);
        (void)_shown->grab();
        QVERIFY2(gap.longestWork() < answerLimitMs,
                 qPrintable(u"customer list: the window waited %1 ms, %2 ms of them the interface thread's work"_s
                                .arg(gap.longest())
                                .arg(gap.longestWork())));
        QCOMPARE(tips.size(), 3);
        for (const Tip &tip : tips) {
            QVERIFY(tip.shown);
            QVERIFY2(tip.width <= screen.width() && tip.height <= screen.height(),
                     qPrintable(u"a tooltip of %1 by %2 px"_s.arg(tip.width).arg(tip.height)));
        }
        QVERIFY(wholeOrCut(shownText(tips.at(0).text), name));

        // The catalogue's result table, through its model and the cells' delegate.
        auto *model = new VlResultTableModel;
        auto *table = new QTableView;
        model->setParent(table);
        _shown.reset(table);
        model->setModule(VlModule::Catalogue);
        model->setRows({{{u"Referencia"_s, u"R1"_s}, {u"Descricao"_s, name}}});
        table->setModel(model);
        VlCellDelegate::install(table);
        table->resize(1000, 400);
        gap.restart();
        table->show();
        QVERIFY(QTest::qWaitForWindowExposed(table));
        (void)table->grab();
        int described = -1;
        for (int column = 0; column < model->columnCount(); ++column)
            if (model->index(0, column).data(Qt::DisplayRole).toString().startsWith(name.left(8)))
                described = column;
        QVERIFY(described >= 0);
        const Tip tip = hover(table, table->visualRect(model->index(0, described)).center());
        QVERIFY2(gap.longestWork() < answerLimitMs,
                 qPrintable(u"result table: the window waited %1 ms, %2 ms of them the interface thread's work"_s
                                .arg(gap.longest())
                                .arg(gap.longestWork())));
        QVERIFY(tip.shown);
        QVERIFY2(tip.width <= screen.width() && tip.height <= screen.height(),
                 qPrintable(u"a tooltip of %1 by %2 px"_s.arg(tip.width).arg(tip.height)));
        QVERIFY(wholeOrCut(shownText(tip.text), name));
        QVERIFY(wholeOrCut(model->index(0, described).data(Qt::DisplayRole).toString(), name));
    }

    // The deletion question of a record whose description is long shows within a second, on
    // the screen, its buttons in view and its text's start shown first, the rest scrolled or
    // cut with "…".
    void longDescriptionInTheDeletionQuestion_data()
    {
        QTest::addColumn<QString>("kind");
        for (const QString &kind : {u"20 KB description"_s, u"128 KB without a break"_s, u"2 MB of words"_s})
            QTest::newRow(qPrintable(kind)) << kind;
    }
    void longDescriptionInTheDeletionQuestion()
    {
        QFETCH(QString, kind);
        const QString description = hostile(kind);
        const VlHangGuard guard("asking to delete", std::chrono::seconds(240));
        _EntityFormDialog *form = priceTab(description);
        QVERIFY(form);
        QTest::qWait(50);
        VlAnswerGap gap;
        std::optional<QCoro::Task<>> asking;
        QMessageBox *box = askToDelete(form, asking);
        QVERIFY(box);
        (void)box->grab();
        QVERIFY2(gap.longestWork() < answerLimitMs,
                 qPrintable(u"the window waited %1 ms, %2 ms of them the interface thread's work"_s.arg(gap.longest())
                                .arg(gap.longestWork())));
        const QRect screen = box->screen()->availableGeometry();
        QVERIFY2(screen.contains(box->frameGeometry()),
                 qPrintable(u"a box at %1, %2 of %3 by %4 px on a screen of %5 by %6"_s.arg(box->frameGeometry().x())
                                .arg(box->frameGeometry().y())
                                .arg(box->frameGeometry().width())
                                .arg(box->frameGeometry().height())
                                .arg(screen.width())
                                .arg(screen.height())));
        for (QAbstractButton *button : box->buttons())
            QVERIFY(box->rect().contains(QRect(button->mapTo(box, QPoint()), button->size())));
        auto *informative = box->findChild<QLabel *>(u"qt_msgbox_informativelabel"_s);
        QVERIFY(informative);
        // Its first line in view.
        QVERIFY(box->rect().contains(QRect(informative->mapTo(box, QPoint()), QSize(10, 10))));
        const QString question = vlTr(u"Confirma a eliminação de {p0}?"_s);
        QVERIFY(informative->text().startsWith(question.left(question.indexOf(u"{p0}"_s))));
        QVERIFY2(informative->text().contains(u'…'), qPrintable(informative->text().right(40)));
        box->reject();
        vlRun(std::move(*asking));
    }

    // A message box given a text taller than the screen scrolls it inside itself: the box stays
    // on the screen with its buttons, and the text's start is what shows first.
    void tallTextScrollsInsideTheBox()
    {
        QWidget parent;
        parent.resize(600, 400);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        QString text;
        for (int line = 1; line <= 300; ++line)
            text += u"Linha %1 da descrição do registo.\n"_s.arg(line);
        auto asking = vlConfirmDeletion(&parent, vlTr(u"Eliminar registo?"_s), text);
        QMessageBox *box = nullptr;
        QTRY_VERIFY((box = parent.findChild<QMessageBox *>(u"entity-delete-confirm"_s)) && box->isVisible());
        (void)box->grab();
        QVERIFY(box->screen()->availableGeometry().contains(box->frameGeometry()));
        for (QAbstractButton *button : box->buttons())
            QVERIFY(box->rect().contains(QRect(button->mapTo(box, QPoint()), button->size())));
        auto *area = box->findChild<QScrollArea *>();
        QVERIFY(area);
        QCOMPARE(area->verticalScrollBar()->value(), 0);
        QVERIFY(area->verticalScrollBar()->maximum() > 0);
        auto *informative = box->findChild<QLabel *>(u"qt_msgbox_informativelabel"_s);
        QVERIFY(informative->text().startsWith(u"Linha 1 da descrição"_s));
        QVERIFY(area->isAncestorOf(informative));
        if (const QString folder = qEnvironmentVariable("VELMORA_OUTSIDE_TEXT_PICTURES"); !folder.isEmpty())
            QVERIFY(box->grab().save(QDir(folder).filePath(u"outside-tall-question.png"_s)));
        box->reject();
        QVERIFY(!vlRun(std::move(asking)));
    }

    // A description that opens a right-to-left override and leaves it open turns no word of the
    // question around it: the question mark stays after it, to its right.
    void overrideInADescriptionTurnsNoOtherWord()
    {
        const QString description = u"Cliente \u202ECafé Central"_s;
        _EntityFormDialog *form = priceTab(description);
        QVERIFY(form);
        std::optional<QCoro::Task<>> asking;
        QMessageBox *box = askToDelete(form, asking);
        QVERIFY(box);
        auto *informative = box->findChild<QLabel *>(u"qt_msgbox_informativelabel"_s);
        const QString text = informative->text();
        QTextLayout layout(text, informative->font());
        QTextOption option;
        option.setTextDirection(Qt::LeftToRight);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        QVERIFY(line.isValid());
        const qsizetype mark = text.lastIndexOf(u'?');
        const qsizetype cafe = text.indexOf(u"Café"_s);
        QVERIFY(mark > 0 && cafe > 0);
        // The mark's left edge lies right of every letter of the name.
        const qreal markX = line.cursorToX(int(mark));
        for (qsizetype i = cafe; i < text.indexOf(u"Central"_s) + 7; ++i)
            QVERIFY2(line.cursorToX(int(i)) <= markX,
                     qPrintable(u"\"%1\" drawn right of the question mark"_s.arg(text.at(i))));
        QVERIFY(line.cursorToX(int(text.indexOf(u"Confirma"_s))) < line.cursorToX(int(cafe)));
        box->reject();
        vlRun(std::move(*asking));
    }

    // An ordinary deletion question and tooltip draw as they did before the bounds: the box the
    // same, pixel for pixel, as a message box given the same words as they came, and the tooltip
    // the same text. With VELMORA_OUTSIDE_TEXT_PICTURES=DIR their pictures, in Portuguese and in
    // English, go to DIR (those of docs/).
    void ordinaryTextsDrawAsBefore_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("pt") << u"pt-PT"_s;
        QTest::newRow("en") << u"en-GB"_s;
    }
    void ordinaryTextsDrawAsBefore()
    {
        QFETCH(QString, language);
        QFile catalogue(VlTranslations::assetPath);
        QVERIFY(catalogue.open(QIODevice::ReadOnly));
        VlTranslations::loadFromJson(catalogue.readAll());
        PosLocaleController::useConfiguredCode(language);
        const auto portuguese = qScopeGuard([] { PosLocaleController::useConfiguredCode(u"pt-PT"_s); });
        const QString folder = qEnvironmentVariable("VELMORA_OUTSIDE_TEXT_PICTURES");
        const QString code = language.left(2);

        const QString description = u"Preço de balcão, Café Central"_s;
        _EntityFormDialog *form = priceTab(description);
        QVERIFY(form);
        std::optional<QCoro::Task<>> asking;
        QMessageBox *box = askToDelete(form, asking);
        QVERIFY(box);
        const QImage bounded = box->grab().toImage();
        {
            // The box as it was built before: the same words as they came, characters only.
            QMessageBox before(QMessageBox::Question, box->windowTitle(), box->text(), QMessageBox::NoButton);
            before.setTextFormat(Qt::PlainText);
            before.setInformativeText(
                vlTr(u"Confirma a eliminação de {p0}?"_s, VlTrOptions{std::nullopt, {{u"p0"_s, description}}}));
            for (QLabel *label : before.findChildren<QLabel *>())
                label->setTextFormat(Qt::PlainText);
            for (QAbstractButton *button : box->buttons())
                before.addButton(button->text(), box->buttonRole(button));
            before.show();
            QVERIFY(QTest::qWaitForWindowExposed(&before));
            QCOMPARE(before.size(), box->size());
            QVERIFY(before.grab().toImage() == bounded);
        }
        if (!folder.isEmpty())
            QVERIFY(bounded.save(QDir(folder).filePath(u"outside-deletion-question-%1.png"_s.arg(code))));
        box->reject();
        vlRun(std::move(*asking));

        const QString name = u"Café Central, Lda."_s;
        const QString address = u"Rua Augusta 100"_s;
        QCOMPARE(vlPlainToolTip(name), Qt::convertFromPlainText(name, Qt::WhiteSpaceNormal));
        const QList<Tip> tips = customerListTips(name, u"509999999"_s, address);
        QCOMPARE(tips.size(), 3);
        QCOMPARE(tips.at(0).text, Qt::convertFromPlainText(name, Qt::WhiteSpaceNormal));
        QCOMPARE(tips.at(2).text, Qt::convertFromPlainText(address + u"\nLisboa"_s, Qt::WhiteSpaceNormal));
        if (!folder.isEmpty()) {
            // The list with the tooltip of the address over it, as a user sees it.
            QImage list = _shown->grab().toImage();
            QLabel *tip = shownToolTip();
            if (!tip)
                (void)hover(_shown->findChild<QListView *>(), QPoint(_shown->width() - 60, 40));
            if ((tip = shownToolTip())) {
                QPainter painter(&list);
                painter.drawImage(tip->mapToGlobal(QPoint()) - _shown->mapToGlobal(QPoint()), tip->grab().toImage());
            }
            QVERIFY(
                list.copy(0, 0, list.width(), 220).save(QDir(folder).filePath(u"outside-tooltip-%1.png"_s.arg(code))));
        }
    }

    // A drop-down's choices from the server show as a line of the box's field, "…" where cut,
    // fitted again as the box is resized; each keeps its data.
    void outsideChoicesFitTheirBox()
    {
        QComboBox box;
        const QString whole = u"Morada de entrega "_s.repeated(400);
        VlOutsideChoices::add(&box, whole, u"M1"_s);
        VlOutsideChoices::add(&box, u"Sede"_s, u"M2"_s);
        box.resize(220, 40);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QStyleOptionComboBox option;
        option.initFrom(&box);
        for (const int width : {220, 480, 160}) {
            box.resize(width, 40);
            option.rect = box.rect();
            const QRect field =
                box.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &box);
            const QString shown = box.itemText(0);
            QVERIFY2(shown.endsWith(u'…') && whole.startsWith(shown.chopped(1).trimmed()), qPrintable(shown));
            QVERIFY2(box.fontMetrics().horizontalAdvance(shown) <= field.width(), qPrintable(shown));
        }
        QCOMPARE(box.itemText(1), u"Sede"_s);
        QCOMPARE(box.itemData(0).toString(), u"M1"_s);
        QVERIFY(box.sizeHint().width() < 1000);
    }

    void kanbanCardTooltipsShowTheCharacters()
    {
        KanbanFixture fixture;
        fixture.init();
        const QString note = u"Ver "_s + picture();
        QTableWidget *table = kanbanNotes(fixture, note);
        QVERIFY(table);
        Tip tip = hover(table, table->visualItemRect(itemHolding(table, note)).center());
        QVERIFY(tip.shown);
        QCOMPARE(shownText(tip.text), note);
        QVERIFY2(tip.height < 200, qPrintable(tip.text));
        // The card's user, as its picture's tooltip on the data tab.
        QVERIFY(kanbanData());
        tip = hover(kanbanData(), QPoint(5, 5));
        QVERIFY(tip.shown);
        QCOMPARE(shownText(tip.text), note);
        QVERIFY2(tip.height < 200, qPrintable(tip.text));
        _shown.reset();
        fixture.cleanup();
    }

    // Smaller places that show a server or user text in a tooltip or a title.
    void fieldsAndTitlesShowTheCharacters()
    {
        const QString text = u"Lisboa "_s + picture();
        VlValueList field(u"Zona"_s, u"Z1"_s, {{u"Z1"_s, text}}, {});
        QCOMPARE(shownText(field.findChild<QLabel *>(u"value-list-text"_s)->toolTip()), text);

        VlUserImage user(QString(), 40, text);
        QCOMPARE(shownText(user.toolTip()), text);

        VlResultTableModel results;
        results.setModule(VlModule::Catalogue);
        results.setRows({{{u"Referencia"_s, text}}});
        QCOMPARE(shownText(results.index(0, 0).data(Qt::ToolTipRole).toString()), text);

        QWidget page;
        const VlPageBar bar = vlPageBar(&page, text, QMargins());
        QCOMPARE(bar.title->textFormat(), Qt::PlainText);

        QWidget board;
        auto picking = showKanbanColorPalette(&board, u"#FF0000"_s, text);
        QDialog *palette = nullptr;
        QTRY_VERIFY((palette = board.findChild<QDialog *>()) && palette->isVisible());
        QLabel *heading = nullptr;
        for (QLabel *label : palette->findChildren<QLabel *>())
            if (label->text() == text)
                heading = label;
        QVERIFY(heading);
        QCOMPARE(heading->textFormat(), Qt::PlainText);
        palette->reject();
        vlRun(std::move(picking));
    }

    void companySelectorTooltipShowsTheCharacters()
    {
        const QString company = u"Padaria "_s + picture();
        const auto session = [](const QString &code, const QString &description) {
            return VelmoraSession::fromRow({{u"Sessao"_s, u"5c1d2e3f-0000-4000-8000-0000000000d"_s + code.right(1)},
                                            {u"Empresa"_s, code},
                                            {u"Descricao"_s, description},
                                            {u"Codigo_Lingua"_s, u"PT"_s}},
                                           u"demo"_s);
        };
        VelmoraService service;
        CompanyWorkspace page(&service, {session(u"DEMO1"_s, company), session(u"DEMO2"_s, u"Outra"_s)}, {});
        QVERIFY(page.selector());
        QCOMPARE(shownText(page.selector()->itemData(0, Qt::ToolTipRole).toString()), company);
    }

    // The company header renders the back office's HTML: a picture it names is not read.
    void companyHeaderReadsNoPicture_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("without");
        QTest::addColumn<QString>("name");
        const QString head = u"<p><b>Velmora Demo</b><br>Rua Augusta 100</p>"_s;
        const QString address = QUrl::fromLocalFile(picturePath()).toString();
        QTest::newRow("file address") << head + picture() << head << address;
        QTest::newRow("local path") << head + u"<img src=\""_s + picturePath() + u"\">"_s << head << picturePath();
        QTest::newRow("table background")
            << u"<table background=\""_s + picturePath() + u"\"><tr><td>x</td></tr></table>"_s
            << u"<table><tr><td>x</td></tr></table>"_s << picturePath();
    }
    void companyHeaderReadsNoPicture()
    {
        QFETCH(QString, html);
        QFETCH(QString, without);
        QFETCH(QString, name);
        const auto drawn = [](DocumentSearchCompanyHeader &header, const QString &text) {
            header.resize(600, 100);
            header.setHeader(text);
            auto *browser = header.findChild<QTextBrowser *>(u"company-header"_s);
            browser->document()->setTextWidth(560);
            (void)browser->grab();
            return browser->document();
        };
        DocumentSearchCompanyHeader pictured;
        DocumentSearchCompanyHeader bare;
        QTextDocument *document = drawn(pictured, html);
        QCOMPARE(document->size(), drawn(bare, without)->size());
        // What the view holds under the picture's name is not the picture.
        QVERIFY(pictureSize(document->resource(QTextDocument::ImageResource, QUrl(name))).width() <= 1);
    }

    // Tables nested thirty deep (450 characters) kept Qt laying the header out for good: it now
    // shows within a second as its text, and the window goes on answering. An ordinary header,
    // tables included, is still drawn as HTML.
    void companyHeaderCannotHoldTheWindow_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<int>("tables");
        const QString name = u"<b>Velmora Demo, Lda</b>"_s;
        QTest::newRow("thirty nested tables")
            << u"<table><tr><td>"_s.repeated(30) + name << u"Velmora Demo, Lda"_s << false << 0;
        QTest::newRow("ordinary header") << u"<p>"_s + name + u"<br>Rua Augusta 100</p>"_s
                                         << u"Velmora Demo, Lda\nRua Augusta 100"_s << true << 0;
        QTest::newRow("header in a table")
            << u"<table><tr><td>"_s + name + u"</td><td>NIF 500100200</td></tr></table>"_s
            << u"Velmora Demo, Lda\nNIF 500100200"_s << true << 1;
    }
    void companyHeaderCannotHoldTheWindow()
    {
        QFETCH(QString, html);
        QFETCH(QString, shown);
        QFETCH(bool, bold);
        QFETCH(int, tables);
        DocumentSearchCompanyHeader header;
        header.resize(600, 100);
        header.show();
        QVERIFY(QTest::qWaitForWindowExposed(&header));
        const VlHangGuard guard("showing the company header", std::chrono::seconds(10));
        VlThreadWork work;
        header.setHeader(html);
        (void)header.grab();
        QVERIFY2(work.ms() < 1000 * vlSanitizerSlowdown, qPrintable(u"%1 ms"_s.arg(work.ms())));
        bool answered = false;
        QTimer::singleShot(0, &header, [&answered] { answered = true; });
        QTRY_VERIFY_WITH_TIMEOUT(answered, 1000);
        const QTextDocument *document = header.findChild<QTextBrowser *>(u"company-header"_s)->document();
        QCOMPARE(vlShownLines(*document), shown);
        QCOMPARE(vlHasBold(*document), bold);
        QCOMPARE(vlTableNesting(document->rootFrame()), tables);
    }

    // The issue's own case: a name that names /dev/zero, shown in the customer list, an entity
    // tab, its deletion question, a kanban card and the company header. The child run must end
    // by itself, quickly and small; reading /dev/zero would grow it until the watch stops it.
    void devZeroNameLeavesTheProgramRunning()
    {
#ifndef Q_OS_LINUX
        QSKIP("the child's memory is watched through /proc");
#endif
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(childSwitch), u"1"_s);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {u"devZeroChild"_s});
        QVERIFY(child.waitForStarted(10000));
        constexpr qint64 limitKib = 1536 * 1024;
        constexpr qint64 limitMs = 90000;
        QElapsedTimer clock;
        clock.start();
        qint64 peak = 0;
        while (child.state() != QProcess::NotRunning && clock.elapsed() < limitMs && peak < limitKib) {
            child.waitForFinished(10);
            peak = std::max(peak, residentKib(child.processId()));
        }
        const bool running = child.state() != QProcess::NotRunning;
        if (running) {
            child.kill();
            child.waitForFinished(10000);
        }
        const QByteArray output = child.readAll();
        QVERIFY2(!running, qPrintable(u"stopped after %1 ms at %2 MiB"_s.arg(clock.elapsed()).arg(peak / 1024)));
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
        QVERIFY2(output.contains("PASS   : TestOutsideText::devZeroChild()"), output.constData());
    }

    // Run by the test above in a watched process of its own.
    void devZeroChild()
    {
        if (qEnvironmentVariableIsEmpty(childSwitch))
            QSKIP("run in a watched child by devZeroNameLeavesTheProgramRunning");
        const QString name = u"Padaria "_s + devZero;
        for (const Tip &tip : customerListTips(name, name, name))
            QVERIFY(tip.shown);

        _EntityFormDialog *form = priceTab(name);
        QVERIFY(form);
        QVERIFY(hover(form->tabTable(), form->tabTable()->visualItemRect(itemHolding(form->tabTable(), name)).center())
                    .shown);
        std::optional<QCoro::Task<>> asking;
        QMessageBox *box = askToDelete(form, asking);
        QVERIFY(box);
        (void)box->grab();
        box->reject();
        vlRun(std::move(*asking));

        KanbanFixture fixture;
        fixture.init();
        QTableWidget *notes = kanbanNotes(fixture, name);
        QVERIFY(notes);
        QVERIFY(hover(notes, notes->visualItemRect(itemHolding(notes, name)).center()).shown);
        QVERIFY(kanbanData());
        QVERIFY(hover(kanbanData(), QPoint(5, 5)).shown);
        _shown.reset();
        fixture.cleanup();

        DocumentSearchCompanyHeader header;
        header.resize(600, 100);
        header.setHeader(u"<p>Velmora Demo</p>"_s + devZero);
        header.show();
        (void)header.grab();
    }
};

QTEST_MAIN(TestOutsideText)
#include "tst_outside_text.moc"
