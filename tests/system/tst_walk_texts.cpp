// The walk's text checks. The language check, on the shipped catalogues: which visible texts it
// reports in which walk, and that it finds a screen text whose catalogue entry is gone or blank.
// The fit check, on small windows of known texts: what it must report (a text cut short or
// clipped, one running into a field or cut by what holds it or lies over it, a value wider than
// its field, a drop-down's choice wider than its box, a character no font draws) and what it must
// leave alone.
#include "walk_fit.h"
#include "walk_texts.h"

#include "foundation/formats/vl_text_fit.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/pos_translation_assets.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/password/ui/password_change_dialog.h"
#include "foundation/service/velmora_service.h"
#include "foundation/service/velmora_session.h"
#include "foundation/ui/vl_cell_delegate.h"
#include "pos/screens/ui/classic_buttons.h"
#include "pos/screens/ui/classic_list_rows.h"
#include "pos/screens/ui/pos_partial_close_screen.h"
#include "shipped_assets.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTreeWidget>
#include <QtTest>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The shipped catalogue, with one change to one language's entry of a source text: removed when
// the replacement is null, else replaced by it.
void loadCatalogue(const QString &language = {}, const QString &source = {}, const QString &replacement = {})
{
    // Each call starts again from the shipped file, so a change made by one test never adds to
    // that of another, and a call without arguments undoes them all.
    QJsonObject catalogue = QJsonDocument::fromJson(vlShippedAsset(VlTranslations::assetPath)).object();
    if (!language.isEmpty()) {
        QJsonObject texts = catalogue.value(language).toObject();
        // Null and empty differ here: only a null replacement takes the entry out, while an empty
        // one is stored as a blank entry.
        if (replacement.isNull())
            texts.remove(source);
        else
            texts.insert(source, replacement);
        // value().toObject() gave a copy, so the changed texts must be put back or the edit would
        // be lost.
        catalogue.insert(language, texts);
    }
    VlTranslations::loadFromJson(QJsonDocument(catalogue).toJson(QJsonDocument::Compact));
    // The change above touches the shared catalogue only; the point of sale's own texts and the
    // language names are loaded as shipped.
    PosTranslationAssets::setTranslationsFromJson(vlShippedAsset(PosTranslationAssets::translationsPath));
    PosTranslationAssets::setLanguageNamesFromJson(vlShippedAsset(PosTranslationAssets::languageNamesPath));
}

// What the walk reports on a window: the fault of each text it shows.
QStringList faultsOn(QWidget *window, WalkTexts &texts)
{
    // The faults of the catalogue itself come first. A blank entry shows nothing on any widget, so
    // reading the widgets alone could not find it.
    QStringList faults = texts.catalogueFaults();
    // findChildren() returns descendants only, so the window is added by hand to have its own
    // texts judged too.
    QList<QWidget *> widgets{window};
    widgets += window->findChildren<QWidget *>();
    for (QWidget *w : std::as_const(widgets))
        if (w->isVisible())
            for (const QString &text : WalkTexts::textsOf(w))
                if (const QString fault = texts.fault(text); !fault.isEmpty())
                    faults << fault;
    return faults;
}

// A widget that paints its text itself, cut to its width where it must be, as the program's
// painters do.
class PaintedText : public QWidget
{
public:
    PaintedText(const QString &text, QWidget *parent) : QWidget(parent), _text(text) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The text is cut while it is being painted and no property of the widget holds it, so a
        // check that only asked widgets for their text would miss it.
        painter.drawText(rect(), Qt::AlignCenter, VlTextFit::elided(fontMetrics(), _text, Qt::ElideRight, width()));
    }

private:
    QString _text;
};

// A widget that paints texts itself at given places, as the dashboard's tiles and the ticket
// panel do: each text at its baseline, optionally clipped to a box.
class PaintedTexts : public QWidget
{
public:
    struct Text
    {
        // The coordinates are the widget's own, and baseline is the point where the text's left
        // end sits on its line, not the corner of a box.
        QString text;
        QPoint baseline;
        QRect clip; // null: no clip of its own
    };
    PaintedTexts(QList<Text> texts, QWidget *parent) : QWidget(parent), _texts(std::move(texts))
    {
        // The widget paints in the very font that titleFont() gives to callers, so a clip worked
        // out from that font's metrics fits what is drawn.
        setFont(titleFont());
    }

    static QFont titleFont()
    {
        // The size is set in pixels rather than points, so the places in the rows below do not
        // shift with the screen's resolution.
        QFont f;
        f.setPixelSize(16);
        f.setBold(true);
        return f;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        for (const Text &text : std::as_const(_texts)) {
            // A painter keeps its clip from one drawText() to the next. Switching it for each text
            // stops the box of one from cutting the following one.
            painter.setClipping(!text.clip.isNull());
            if (!text.clip.isNull())
                painter.setClipRect(text.clip);
            painter.drawText(text.baseline, text.text);
        }
    }

private:
    QList<Text> _texts;
};

// A table of one cell of width 90 showing text, its cells drawn by Qt's own delegate or the
// program's.
void table(QWidget *window, const QString &text, bool shared)
{
    // The same cell drawn by either delegate lets the rows tell apart two ways of finding a cut:
    // Qt's delegate is reported as "in a cell", the program's as "on" the widget.
    auto *view = new QTableWidget(1, 1, window);
    view->setGeometry(10, 0, 200, 60);
    view->setColumnWidth(0, 90);
    view->setTextElideMode(Qt::ElideRight);
    // With wrapping on, a long text could go to a second line instead of being cut at the column's
    // 90 pixels.
    view->setWordWrap(false);
    view->setItem(0, 0, new QTableWidgetItem(text));
    if (shared)
        VlCellDelegate::install(view);
}

using Build = std::function<void(QWidget *window)>;

// The label is placed by hand with no layout, so it keeps exactly this box however long its text
// is. The window owns it; the pointer is returned for further settings.
QLabel *label(QWidget *window, const QString &text, const QRect &rect)
{
    auto *l = new QLabel(text, window);
    l->setGeometry(rect);
    return l;
}

} // namespace

// The macro must stand at global scope, which is why it comes after the unnamed namespace is
// closed. It lets a test table hold a Build and QFETCH take it out again.
Q_DECLARE_METATYPE(Build)

class TestWalkTexts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Sends the standard paths to test folders, so that a run neither reads nor writes the
        // user's own settings.
        QStandardPaths::setTestModeEnabled(true);
        loadCatalogue();
    }
    // Runs after every row. Catalogue and language are shared by the whole process, so a row that
    // changed them would otherwise decide the result of the next.
    void cleanup()
    {
        loadCatalogue();
        PosLocaleController::followDevice();
    }

    // Each window holds one case; the fault expected names it (empty: none is expected).
    void findsTextsThatCannotBeReadWhole_data()
    {
        QTest::addColumn<Build>("build");
        QTest::addColumn<QString>("expected");
        // The rows are stored first and built later, when this function has returned. The builders
        // must therefore capture this word, and the helpers below, by value and not by reference.
        const QString longWord = u"Transportschein"_s;
        QTest::newRow("a label wide enough") << Build([=](QWidget *w) {
            label(w, longWord, {10, 10, 200, 30});
        }) << QString();
        QTest::newRow("a label clipped by its box") << Build([=](QWidget *w) {
            label(w, longWord, {10, 10, 40, 30});
        }) << u"does not fit"_s;
        QTest::newRow("a wrapped label missing its last line") << Build([](QWidget *w) {
            // At 90 pixels the text wraps to several lines, while a height of 20 leaves room for
            // about one.
            label(w, u"Indique o nome ou telefone da comanda"_s, {10, 10, 90, 20})->setWordWrap(true);
        }) << u"lines need"_s;
        QTest::newRow("a button too narrow")
            << Build([=](QWidget *w) { (new QPushButton(longWord, w))->setGeometry(10, 10, 50, 30); })
            << u"does not fit"_s;
        QTest::newRow("a painted text cut short")
            << Build([=](QWidget *w) { (new PaintedText(longWord, w))->setGeometry(10, 10, 40, 30); })
            << u"is cut short"_s;
        QTest::newRow("a painted text whole")
            << Build([=](QWidget *w) { (new PaintedText(longWord, w))->setGeometry(10, 10, 200, 30); }) << QString();
        // This row and the next use the same key of 75 by 25. The shorter caption fits by a
        // smaller font and passes; the longer one is cut even so and must be reported.
        QTest::newRow("a key whose caption steps its font down") << Build([](QWidget *w) {
            (new ClassicButton(u"Lieferschein"_s, u"pos_botoes_cinza_peq.png"_s, 12, w))->setGeometry(10, 10, 75, 25);
        }) << QString();
        QTest::newRow("a key too small for its caption") << Build([](QWidget *w) {
            (new ClassicButton(u"Transportschein Inland"_s, u"pos_botoes_cinza_peq.png"_s, 12, w))
                ->setGeometry(10, 10, 75, 25);
        }) << u"\"Transportschein Inland\" is cut short"_s;
        QTest::newRow("a text cut before it was set") << Build([=](QWidget *w) {
            QLabel *l = label(w, QString(), {10, 10, 200, 30});
            // The label is 200 wide and shows the shortened text with ease, so its box gives
            // nothing away. The cut to 40 pixels can only be noticed when elided() is called,
            // while the window is being built.
            l->setText(VlTextFit::elided(l->fontMetrics(), longWord, Qt::ElideRight, 40));
        }) << u"is cut short"_s;
        QTest::newRow("a label running into a field") << Build([](QWidget *w) {
            (new QLineEdit(w))->setGeometry(45, 10, 100, 30);
            // The label's box spans 10 to 70 and the field starts at 45, so the end of the word
            // lies on the field. In the next row the field starts at 75 and leaves a gap of 5.
            label(w, u"Korting"_s, {10, 10, 60, 30});
        }) << u"runs into"_s;
        QTest::newRow("a label beside a field") << Build([](QWidget *w) {
            (new QLineEdit(w))->setGeometry(75, 10, 100, 30);
            label(w, u"Korting"_s, {10, 10, 60, 30});
        }) << QString();
        const auto hint = [](QWidget *w) {
            QLabel *l = label(w, u"Teclado: Preço"_s, {10, 10, 120, 30});
            // Aligned to the right, the text ends near 130, well past the 100 where the field
            // starts in the two rows below.
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The style gives the label a ground of its own, so where it lies on top it hides the
            // field's edge and stays readable.
            l->setStyleSheet(u"background: #1e2630; color: white;"_s);
        };
        // Of two siblings the later one lies on top. Here that is the hint, which covers the field
        // and reads whole; the next row swaps the order, and the field hides the hint's end.
        QTest::newRow("a hint laid over a field on its own ground") << Build([=](QWidget *w) {
            (new QLineEdit(w))->setGeometry(100, 10, 100, 30);
            hint(w);
        }) << QString();
        QTest::newRow("a field laid over a hint") << Build([=](QWidget *w) {
            hint(w);
            (new QLineEdit(w))->setGeometry(100, 10, 100, 30);
        }) << u"runs into"_s;
        QTest::newRow("a clipped label a user scrolls to") << Build([=](QWidget *w) {
            auto *area = new QScrollArea(w);
            area->setGeometry(0, 0, 300, 60);
            auto *page = new QWidget;
            page->resize(280, 400);
            // The label lies 350 pixels down in a view only 60 high. It must be reported without
            // being scrolled to, since a user can get there.
            label(page, longWord, {10, 350, 40, 30});
            // The page was made without a parent; the scroll area owns it from here.
            area->setWidget(page);
        }) << u"does not fit"_s;
        QTest::newRow("a clipped label a page stands over") << Build([=](QWidget *w) {
            // The label is too narrow for its word, as in the earlier row, but a widget over the
            // whole window puts it on a screen nobody is looking at.
            label(w, longWord, {10, 10, 40, 30});
            (new QWidget(w))->setGeometry(w->rect());
        }) << QString();
        // The text is far wider than the 90 pixels of the column, and the quoted text in the fault
        // must be the whole one, not the shortened form on the screen.
        QTest::newRow("a cell that Qt's delegate cuts")
            << Build([](QWidget *w) { table(w, u"Fatura simplificada de balcão"_s, false); })
            << u"\"Fatura simplificada de balcão\" is cut short in a cell"_s;
        QTest::newRow("a cell whole in Qt's delegate")
            << Build([](QWidget *w) { table(w, u"Fatura"_s, false); }) << QString();
        QTest::newRow("a cell the program cuts, heard")
            << Build([](QWidget *w) { table(w, u"Fatura simplificada de balcão"_s, true); })
            << u"\"Fatura simplificada de balcão\" is cut short on"_s;
        // The program's delegate first tries a smaller font, so an amount slightly too wide is
        // shown whole and is no fault.
        QTest::newRow("a cell the program fits by a smaller font")
            << Build([](QWidget *w) { table(w, u"125 280,00 €"_s, true); }) << QString();
        QTest::newRow("a rich-text label clipped by its box") << Build([=](QWidget *w) {
            // The fault must quote the words without their tags and measure them as drawn; the raw
            // string with its markup would be longer than what the user sees.
            label(w, u"<b>"_s + longWord + u"</b>"_s, {10, 10, 40, 30});
        }) << u"\"Transportschein\" does not fit"_s;
        QTest::newRow("a wrapped rich-text label missing its last line") << Build([](QWidget *w) {
            label(w, u"<i>Indique o nome ou telefone da comanda</i>"_s, {10, 10, 90, 20})->setWordWrap(true);
        }) << u"lines need"_s;
        QTest::newRow("a rich-text label wide enough") << Build([=](QWidget *w) {
            label(w, u"<b>"_s + longWord + u"</b>"_s, {10, 10, 200, 30});
        }) << QString();
        QTest::newRow("a rich-text label running into a field") << Build([](QWidget *w) {
            (new QLineEdit(w))->setGeometry(45, 10, 100, 30);
            label(w, u"<b>Korting</b>"_s, {10, 10, 60, 30});
        }) << u"runs into"_s;
        QTest::newRow("a rich-text character no font draws") << Build([](QWidget *w) {
            // The character lies beyond U+FFFF, so QString holds it as two units, 0xDB80 and
            // 0xDC00. The fault has to name the one character U+F0000, not its halves.
            label(w, u"<b>"_s + QString::fromUcs4(U"\U000F0000") + u" Gostei</b>"_s, {10, 10, 200, 30});
        }) << u"U+F0000"_s;
        QTest::newRow("a label over another label") << Build([](QWidget *w) {
            // Aligned to the right, this text ends near 110, while the second label starts at 65.
            label(w, u"Total a pagar"_s, {10, 10, 100, 30})->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            label(w, u"125,00 €"_s, {65, 10, 100, 30});
        }) << u"runs into"_s;
        QTest::newRow("labels side by side") << Build([](QWidget *w) {
            label(w, u"Total"_s, {10, 10, 80, 30});
            label(w, u"125,00 €"_s, {95, 10, 100, 30});
        }) << QString();
        // The title's box starts at the top of its capitals: the accents above them are cut.
        const auto title = [](QWidget *w, int clipTop) {
            // The baseline is at 35 and the clip starts at clipTop. With capitals 12 pixels high
            // the clipped row passes 35 - 12 = 23, so the letters stay whole and only the accents
            // on Í, Á and Ú are lost. Passing 0 leaves all 35 pixels above the line.
            auto *tile = new PaintedTexts({{u"DÍOLACHÁIN DÚNTA"_s, {10, 35}, {0, clipTop, 280, 60}}}, w);
            tile->setGeometry(5, 0, 280, 60);
        };
        QTest::newRow("a painted title with its accents clipped")
            << Build([=](QWidget *w) { title(w, 35 - QFontMetrics(PaintedTexts::titleFont()).capHeight()); })
            << u"\"DÍOLACHÁIN DÚNTA\" is clipped"_s;
        QTest::newRow("a painted title whole") << Build([=](QWidget *w) { title(w, 0); }) << QString();
        QTest::newRow("a painted title past its widget's edge") << Build([](QWidget *w) {
            (new PaintedTexts({{u"DÍOLACHÁIN DÚNTA"_s, {10, 35}, {}}}, w))->setGeometry(5, 0, 90, 60);
        }) << u"is clipped"_s;
        // The amount starts at 60, before the first text has ended, and the two baselines are only
        // 3 pixels apart, so the glyphs meet.
        QTest::newRow("a painted amount over its details") << Build([](QWidget *w) {
            (new PaintedTexts({{u"2 x Café"_s, {10, 35}, {}}, {u"125,00 €"_s, {60, 38}, {}}}, w))
                ->setGeometry(5, 0, 280, 60);
        }) << u"\"2 x Café\" runs into \"125,00 €\""_s;
        QTest::newRow("a painted character no font draws") << Build([](QWidget *w) {
            (new PaintedTexts({{QString::fromUcs4(U"\U000F0000 Gostei"), {10, 35}, {}}}, w))
                ->setGeometry(5, 0, 280, 60);
        }) << u"U+F0000"_s;
        QTest::newRow("a character no font draws") << Build([](QWidget *w) {
            label(w, QString::fromUcs4(U"\U000F0000 Gostei"), {10, 10, 200, 30});
        }) << u"U+F0000"_s;
        // The star is outside the usual letters, but some font has it. Being unusual must not be
        // enough for a report.
        QTest::newRow("a star the fonts draw") << Build([](QWidget *w) {
            label(w, u"☆ Gostei"_s, {10, 10, 200, 30});
        }) << QString();
        // Lists that do not scroll sideways: Qt elides an item at the list's edge, and an item
        // shown as a widget runs past it unseen.
        const QString longItem = u"Água mineral com gás Pedras Salgadas 0,5 l garrafa"_s;
        // The rows using this list differ in one setting: whether the user can scroll sideways to
        // the end of a long item.
        const auto list = [=](QWidget *w, Qt::ScrollBarPolicy sideways) {
            auto *view = new QListWidget(w);
            view->setGeometry(10, 0, 150, 60);
            view->setHorizontalScrollBarPolicy(sideways);
            return view;
        };
        QTest::newRow("an item cut at the edge of a list that does not scroll sideways")
            << Build([=](QWidget *w) { list(w, Qt::ScrollBarAlwaysOff)->addItem(longItem); })
            << u"is cut short in a cell"_s;
        // The item is as long as in the row before, but here a scroll bar appears and the rest can
        // be reached.
        QTest::newRow("an item of a list that scrolls sideways")
            << Build([=](QWidget *w) { list(w, Qt::ScrollBarAsNeeded)->addItem(longItem); }) << QString();
        QTest::newRow("an item widget past the edge of a list that does not scroll sideways") << Build([=](QWidget *w) {
            QListWidget *view = list(w, Qt::ScrollBarAlwaysOff);
            auto *item = new QListWidgetItem(view);
            auto *cell = new QLabel(longItem);
            // The hint is as wide as the full text, so the label itself cuts nothing. It runs past
            // the 150 pixels of the list, and the list's edge does the cutting.
            item->setSizeHint(cell->sizeHint());
            view->setItemWidget(item, cell);
        }) << u"is cut by the edge of"_s;
        QTest::newRow("an item widget wrapped at the list's width, as the point of sale's lists do")
            << Build([=](QWidget *w) {
                   QListWidget *view = list(w, Qt::ScrollBarAlwaysOff);
                   view->setGeometry(10, 0, 280, 60);
                   auto *item = new QListWidgetItem(view);
                   auto *cell = new QWidget;
                   auto *row = new QHBoxLayout(cell);
                   auto *description = new QLabel(longItem, cell);
                   description->setWordWrap(true);
                   // The stretch of 1 gives the description all the width that the price leaves,
                   // and it wraps within that.
                   row->addWidget(description, 1);
                   row->addWidget(new QLabel(u"1,50"_s, cell));
                   // A width of 0 claims no room sideways, so the item cannot push the row past
                   // the list's edge.
                   item->setSizeHint(QSize(0, 30));
                   view->setItemWidget(item, cell);
                   // Called last, once the row and its widget are in the list, as there would be
                   // nothing to fit before.
                   ClassicListRows::fitToWidth(view, 30);
               })
            << QString();
        QTest::newRow("an item of a tree, under its open branch") << Build([=](QWidget *w) {
            auto *tree = new QTreeWidget(w);
            tree->setGeometry(10, 0, 200, 60);
            tree->setHeaderHidden(true);
            auto *top = new QTreeWidgetItem(tree, {u"Bebidas"_s});
            new QTreeWidgetItem(top, {longItem});
            // The child item holds the long text, and it is on the screen only while its branch is
            // open. It is also indented, which leaves it less width than a top item.
            tree->expandAll();
        }) << u"is cut short in a cell"_s;
        // Fields: a value the program put there is read from its start, read-only or not.
        QTest::newRow("a read-only field holding a longer value") << Build([=](QWidget *w) {
            auto *field = new QLineEdit(longItem, w);
            field->setReadOnly(true);
            field->setGeometry(10, 10, 220, 30);
            // A line edit scrolls to keep its cursor in view, and the cursor starts at the end of
            // a value given this way. Moving it to 0 shows the value from its start.
            field->setCursorPosition(0);
        }) << u"does not fit"_s;
        QTest::newRow("a read-only field holding its value whole") << Build([](QWidget *w) {
            auto *field = new QLineEdit(u"Maria"_s, w);
            field->setReadOnly(true);
            field->setGeometry(10, 10, 220, 30);
        }) << QString();
        // The same value in a field the user may edit: the program put it there, so the cut is
        // reported just the same.
        QTest::newRow("a field holding a value wider than itself")
            << Build([=](QWidget *w) { (new QLineEdit(longItem, w))->setGeometry(10, 10, 220, 30); })
            << u"does not fit"_s;
        QTest::newRow("a number field holding a value wider than itself") << Build([](QWidget *w) {
            auto *field = new QDoubleSpinBox(w);
            // The range must come before the value. A spin box allows 99.99 at most by default and
            // would silently reduce the value to that.
            field->setRange(0, 1e12);
            field->setValue(123456789.25);
            field->setGeometry(10, 10, 60, 30);
        }) << u"\"123456789.25\" does not fit on QDoubleSpinBox"_s;
        QTest::newRow("an editable drop-down holding a value wider than itself") << Build([=](QWidget *w) {
            auto *box = new QComboBox(w);
            // An editable drop-down shows its value in a line edit inside it, which is narrower
            // than the box by the arrow.
            box->setEditable(true);
            box->addItem(longItem);
            box->setGeometry(10, 10, 120, 30);
        }) << u"does not fit"_s;
        // A drop-down sized for twelve characters: its box cuts a longer choice, without an
        // ellipsis, once the user picks it.
        const auto languages = [](QWidget *w, int current) {
            // "Nenhuma" has 7 characters and fits a box made for 12; "Deutsch (Deutschland)" has
            // 21 and does not. The box takes its size from the minimum length, not from its
            // longest choice.
            auto *box = new QComboBox(w);
            box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            box->setMinimumContentsLength(12);
            box->addItems({u"Nenhuma"_s, u"Deutsch (Deutschland)"_s});
            // 1 shows the long choice, 0 hides it behind the short one, and -1 chooses nothing.
            box->setCurrentIndex(current);
            // The size hint is asked for last because it depends on the policy and the length set
            // above.
            box->setGeometry(QRect(QPoint(10, 10), box->sizeHint()));
        };
        QTest::newRow("a drop-down's shown choice cut by its box")
            << Build([=](QWidget *w) { languages(w, 1); }) << u"\"Deutsch (Deutschland)\" does not fit"_s;
        // What the box shows now fits. The fault is about a choice the user has yet to make, so
        // its wording differs from that of the row above.
        QTest::newRow("a drop-down's other choice cut by its box once chosen")
            << Build([=](QWidget *w) { languages(w, 0); }) << u"\"Deutsch (Deutschland)\", a choice of"_s;
        QTest::newRow("a drop-down whose choices act and never stay in it") << Build([=](QWidget *w) {
            languages(w, -1);
            // With nothing chosen the box shows this placeholder. The lookup finds the one
            // drop-down that languages() has just put into the window.
            w->findChild<QComboBox *>()->setPlaceholderText(u"Anteriores"_s);
            // This marks a box that never shows a choice, so the width of its choices does not
            // matter. The name is plain text: a misspelt one would compile and merely leave the
            // mark unseen.
            w->findChild<QComboBox *>()->setProperty("choicesStayInList", true);
        }) << QString();
        QTest::newRow("a button of fixed size too narrow for its text") << Build([](QWidget *w) {
            auto *button = new QPushButton(u"CRÉER LE DOCUMENT"_s, w);
            // The padding takes 18 pixels on either side, so of the button's 160 only 124 are left
            // for the text. Measuring against the full width would judge it too kindly.
            button->setStyleSheet(u"QPushButton { background: #0F766E; color: white; padding: 0 18px; }"_s);
            button->setGeometry(10, 5, 160, 48);
        }) << u"\"CRÉER LE DOCUMENT\" does not fit"_s;
        // Boxes shorter than the font's line cut the accents above capitals and the cedilla.
        QFont tall;
        // A line of a 20 pixel font is taller than the 13 pixel boxes below, which are wide
        // enough, so height alone causes the fault.
        tall.setPixelSize(20);
        QTest::newRow("a label shorter than its font's line") << Build([=](QWidget *w) {
            label(w, u"ÁGUA ÇÃO"_s, {10, 10, 200, 13})->setFont(tall);
        }) << u"\"ÁGUA ÇÃO\" is clipped"_s;
        QTest::newRow("a button shorter than its font's line") << Build([=](QWidget *w) {
            auto *button = new QPushButton(u"ÁGUA ÇÃO"_s, w);
            button->setFont(tall);
            button->setGeometry(10, 10, 200, 13);
        }) << u"\"ÁGUA ÇÃO\" is clipped"_s;
        QTest::newRow("a label as tall as its font's line") << Build([=](QWidget *w) {
            QLabel *l = label(w, u"ÁGUA ÇÃO"_s, {10, 10, 200, 13});
            l->setFont(tall);
            // Replaces the height of 13 given above with the font's ascent plus descent, the least
            // that leaves accents and cedilla whole.
            l->setFixedHeight(QFontMetrics(tall).height());
        }) << QString();
        QTest::newRow("a label wider than what holds it") << Build([](QWidget *w) {
            auto *holder = new QWidget(w);
            holder->setGeometry(10, 10, 100, 30);
            // The label's own box of 200 holds the text; the holder is only 100 wide and cuts it.
            // Comparing a label with its own box alone would find nothing.
            label(holder, u"Transportschein Inland"_s, {0, 0, 200, 30});
        }) << u"is cut by the edge of"_s;
        QTest::newRow("a label on a page the user scrolls sideways") << Build([](QWidget *w) {
            auto *area = new QScrollArea(w);
            area->setGeometry(0, 0, 300, 60);
            auto *page = new QWidget;
            page->resize(600, 400);
            // The label reaches from 250 to 550, past the 300 of the view, but the page is 600
            // wide and can be scrolled, so no part of it is lost.
            label(page, u"Transportschein Inland"_s, {250, 10, 300, 30});
            area->setWidget(page);
        }) << QString();
        QTest::newRow("a panel laid over a label") << Build([](QWidget *w) {
            label(w, u"Transportschein Inland"_s, {10, 10, 200, 30});
            auto *panel = new QFrame(w);
            // The style makes the panel paint a ground, and that is what hides the text. The bare
            // widget of the next row has the same place and size but paints nothing, so the label
            // shows through.
            panel->setStyleSheet(u"background: #223344;"_s);
            panel->setGeometry(120, 0, 100, 50);
        }) << u"is covered by"_s;
        QTest::newRow("a bare container laid over a label") << Build([](QWidget *w) {
            label(w, u"Transportschein Inland"_s, {10, 10, 200, 30});
            (new QWidget(w))->setGeometry(120, 0, 100, 50);
        }) << QString();
    }
    void findsTextsThatCannotBeReadWhole()
    {
        QFETCH(Build, build);
        QFETCH(QString, expected);
        // Must come before build(): one row shortens its text while the window is being built, and
        // a watch begun later would miss that.
        WalkFit::watch();
        QWidget window;
        // The size is set before build() because one row takes the window's rectangle to cover it.
        window.resize(300, 60);
        build(&window);
        window.show();
        // Painted texts can be judged only once they have been painted, so the window has to be on
        // the screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QStringList faults = WalkFit::faults(&window);
        if (expected.isEmpty())
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        else
            QVERIFY2(faults.size() == 1 && faults.first().contains(expected), qPrintable(faults.join(u'\n')));
    }

    void judgesEachText_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("reported");
        QTest::newRow("it: its own word") << u"it"_s << u"Salva"_s << false;
        QTest::newRow("it: the Portuguese source") << u"it"_s << u"Gravar"_s << true;
        QTest::newRow("it: English") << u"it"_s << u"Save"_s << true;
        QTest::newRow("it: the point of sale's own") << u"it"_s << u"Unisci tavoli"_s << false;
        QTest::newRow("it: the point of sale's, in French") << u"it"_s << u"Regrouper les tables"_s << true;
        QTest::newRow("it: a language name in English") << u"it"_s << u"Italian (Italy)"_s << true;
        // This check asks only whether a text belongs to another language. A name found in no
        // catalogue passes here, though tracesEachText() reports the same name when no reply
        // carried it.
        QTest::newRow("it: data of no catalogue") << u"it"_s << u"Maria do Carmo Ferreira"_s << false;
        // The numbers stand where the catalogue's template has its places, so a filled template
        // must be recognised as its own language, and in the next row as Portuguese.
        QTest::newRow("it: a template filled in") << u"it"_s << u"3 di 20 risultati"_s << false;
        QTest::newRow("it: a Portuguese template filled in") << u"it"_s << u"3 de 20 resultados"_s << true;
        // The text as a whole is in no catalogue. The part after the colon is Portuguese and must
        // be judged by itself.
        QTest::newRow("it: a part of a composed text") << u"it"_s << u"Serie: Sem descrição"_s << true;
        QTest::newRow("pt: the source") << u"pt"_s << u"Gravar"_s << false;
        QTest::newRow("pt: English") << u"pt"_s << u"Save"_s << true;
        // The two kinds of Portuguese count as different languages wherever their catalogues
        // differ, and so do the two kinds of Spanish in the row for es-419.
        QTest::newRow("pt-BR: where Brazil words it otherwise") << u"pt-BR"_s << u"Utilizador"_s << true;
        QTest::newRow("pt-BR: its own word") << u"pt-BR"_s << u"Usuário"_s << false;
        QTest::newRow("es-419: Spain's word") << u"es-419"_s << u"Móvil"_s << true;
        QTest::newRow("en: a word of every language") << u"en"_s << u"PDF"_s << false;
    }
    void judgesEachText()
    {
        QFETCH(QString, language);
        QFETCH(QString, text);
        QFETCH(bool, reported);
        WalkTexts texts(language);
        const QString fault = texts.fault(text);
        // An empty fault means the text was accepted, so a row passes when emptiness and reported
        // differ.
        QVERIFY2(fault.isEmpty() != reported, qPrintable(fault.isEmpty() ? u"not reported"_s : fault));
    }

    // The trace of every text the walk sees: the program's words of the walk's language, values,
    // the language's calendar and the server's data are traced; a program text that went around
    // the one place of words is not (a payment method written without its accents, a Portuguese
    // row on a paper whose labels are translated), nor an amount in another language's form.
    void tracesEachText_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("served");
        QTest::addColumn<bool>("traced");
        // One list serves three rows: the name passes when it was served, alone or after "Kunde:",
        // and fails when it was not.
        const QStringList name{u"Maria do Carmo Ferreira"_s};
        QTest::newRow("de: a catalogue text") << u"de"_s << u"Speichern"_s << QStringList() << true;
        QTest::newRow("de: a value") << u"de"_s << u"12,50 €"_s << QStringList() << true;
        QTest::newRow("de: a month of the language") << u"de"_s << u"Dezember 2026"_s << QStringList() << true;
        QTest::newRow("de: the server's data") << u"de"_s << name.first() << name << true;
        QTest::newRow("de: a name no reply carried") << u"de"_s << name.first() << QStringList() << false;
        QTest::newRow("de: the till's word and a number") << u"de"_s << u"Tisch 8"_s << QStringList() << true;
        // Neither source explains the whole line. The label comes from the catalogue and the name
        // from the server, so the line must be traced part by part.
        QTest::newRow("de: a composed line") << u"de"_s << u"Kunde: Maria do Carmo Ferreira"_s << name << true;
        QTest::newRow("pt: a method written without its accents")
            << u"pt"_s << u"Cartao debito"_s << QStringList() << false;
        // The paper prints in capitals what the server sent in small letters, so the comparison
        // must not depend on case.
        QTest::newRow("en: the server's name in the paper's capitals")
            << u"en"_s << u"CONSUMIDOR FINAL"_s << QStringList{u"Consumidor final"_s} << true;
    }
    void tracesEachText()
    {
        QFETCH(QString, language);
        QFETCH(QString, text);
        QFETCH(QStringList, served);
        QFETCH(bool, traced);
        WalkTexts texts(language);
        // The served texts must be set before untraced() is asked, or the server's data would
        // count as untraced.
        texts.setServedTexts(QSet<QString>(served.cbegin(), served.cend()));
        const QString fault = texts.untraced(text);
        // Here the column says traced, not reported, so the comparison is the other way round from
        // judgesEachText(): a row passes when emptiness and traced agree.
        QVERIFY2(fault.isEmpty() == traced, qPrintable(fault.isEmpty() ? u"traced"_s : fault));
    }

    void tracesThePaper_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("second"); // the paper's second language, empty: none
        QTest::addColumn<bool>("faulty");
        QTest::newRow("de: a row with its translation")
            << u"de"_s << u"Total bruto / Bruttosumme"_s << u"de_DE"_s << false;
        QTest::newRow("de: a row left Portuguese") << u"de"_s << u"Total bruto"_s << u"de_DE"_s << true;
        // The same text as in the row before, with the opposite result. Portuguese alone is right
        // on a paper without a second language and a fault on one that has it.
        QTest::newRow("de: a row without a second language") << u"de"_s << u"Total bruto"_s << QString() << false;
        QTest::newRow("de: a method without its accents") << u"de"_s << u"Cartao debito"_s << u"de_DE"_s << true;
        QTest::newRow("de: a method and its translation")
            << u"de"_s << u"Cartão de débito / Debitkarte"_s << u"de_DE"_s << false;
        QTest::newRow("nl: the taxable base in the office's word")
            << u"nl"_s << u"Incidência / Grondslag"_s << u"nl_NL"_s << false;
        // Being Dutch is not enough: on the paper the base must carry the one accepted word, so
        // this other word is a fault.
        QTest::newRow("nl: the taxable base in another word")
            << u"nl"_s << u"Incidência / Belastbaar"_s << u"nl_NL"_s << true;
        QTest::newRow("pt: the issuer's line") << u"pt"_s << u"NIF do emitente: 501234567"_s << QString() << false;
        // The receipt's Portuguese words, read from the paper's one place in any walk language.
        QTest::newRow("pt-BR: the receipt's subtotal") << u"pt-BR"_s << u"Sub Total"_s << QString() << false;
        QTest::newRow("en: the receipt's tax column") << u"en"_s << u"Taxa%"_s << u"en_GB"_s << false;
        // The column heads print the translation on a line of its own, so either half may arrive
        // alone, and neither may be taken for a row left untranslated.
        QTest::newRow("en: its translation below it") << u"en"_s << u"Rate%"_s << u"en_GB"_s << false;
        QTest::newRow("en: the VAT column, translated below it") << u"en"_s << u"IVA"_s << u"en_GB"_s << false;
        QTest::newRow("en: a label with its value") << u"en"_s << u"Qtd. 1,00"_s << u"en_GB"_s << false;
        // A known label may be followed by a value, as in "Qtd. 1,00", but not by a word that has
        // no source of its own.
        QTest::newRow("en: a label with a word") << u"en"_s << u"Qtd. pago"_s << u"en_GB"_s << true;
    }
    void tracesThePaper()
    {
        QFETCH(QString, language);
        QFETCH(QString, text);
        QFETCH(QString, second);
        QFETCH(bool, faulty);
        WalkTexts texts(language);
        const QStringList faults =
            texts.paperFaults(text, second.isEmpty() ? std::nullopt : std::optional<QString>(second));
        QVERIFY2(faults.isEmpty() != faulty, qPrintable(faults.isEmpty() ? u"no fault"_s : faults.join(u'\n')));
    }

    void findsAmountsInAnotherForm_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("faulty");
        QTest::newRow("pt: a card's amount with a point") << u"pt"_s << u"CAFE • 0.80"_s << true;
        QTest::newRow("pt: a card's amount with a comma") << u"pt"_s << u"CAFE • 0,80"_s << false;
        // The same digits are right or wrong by language: "0,80" passes in Portuguese and is a
        // fault in English.
        QTest::newRow("en: an amount with a comma") << u"en"_s << u"Total 0,80"_s << true;
        // The comma here separates thousands and the point comes before the cents, so a comma
        // alone must not condemn an English amount.
        QTest::newRow("en: grouped thousands") << u"en"_s << u"1,234.50"_s << false;
        // "2.30" at the end would look like an amount with a point. The number has a third part
        // before it, so it is not read as one.
        QTest::newRow("pt: a version, not an amount") << u"pt"_s << u"Versão 1.2.30"_s << false;
    }
    void findsAmountsInAnotherForm()
    {
        QFETCH(QString, language);
        QFETCH(QString, text);
        QFETCH(bool, faulty);
        const QString fault = WalkTexts(language).amountFault(text);
        QVERIFY2(fault.isEmpty() != faulty, qPrintable(fault.isEmpty() ? u"no fault"_s : fault));
    }

    // The partial close's line cards read their amount as every other amount of the till does
    // ("CAFE • 0,80", it read "CAFE • 0.80"), in every language; a text that is no amount shows
    // as it came.
    void thePartialCloseCardsWriteTheTillsAmounts_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("shown");
        // Rows are named by the walk's code but carry the configured one, which the locale
        // controller takes. The comma is expected in every language, English included.
        for (const WalkTexts::Language &l : WalkTexts::languages())
            QTest::newRow(qPrintable(l.code)) << l.configured << u"0.80"_s << u"CAFE • 0,80"_s;
        QTest::newRow("no amount") << u"pt-PT"_s << u"n/d"_s << u"CAFE • n/d"_s;
    }
    void thePartialCloseCardsWriteTheTillsAmounts()
    {
        QFETCH(QString, language);
        QFETCH(QString, server);
        QFETCH(QString, shown);
        // The language is set before the card is made, because the card's labels already hold
        // their texts once it is constructed. cleanup() sets it back.
        PosLocaleController::useConfiguredCode(language);
        LinhaPos line;
        line.referencia = u"CAFE"_s;
        line.descricao = u"Café"_s;
        line.quantidade = u"2"_s;
        line.valorLinhaTotal = server;
        // The card is never shown; its labels are read directly, so no wait for a window is
        // needed.
        _LineSelectorCard card(line, 2);
        QStringList texts;
        for (const QLabel *label : card.findChildren<QLabel *>())
            texts << label->text();
        QVERIFY2(texts.contains(shown), qPrintable(texts.join(u" | "_s)));
        WalkTexts walk(VlTranslations::code(language));
        // The till writes a comma in every language, so it is passed as the expected mark instead
        // of leaving the choice to the walk's language, which for English would want a point.
        QVERIFY(walk.amountFault(shown, u',').isEmpty());
        // The counter-check: the form with a point must be reported under the same settings, or
        // the line above could pass merely because the check finds nothing.
        QVERIFY(!walk.amountFault(u"CAFE • 0.80"_s, u',').isEmpty());
    }

    // A real screen in Italian: with the shipped catalogue the check finds nothing on it; with
    // the Italian entry of its "Gravar" gone the button shows English and the check names it;
    // with the entry left blank the button shows nothing and the check names the blank entry.
    void findsAScreenTextWhoseEntryIsBlanked_data()
    {
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("expected");
        // Puts in the word that is already there, so this row runs the same path as the other two
        // with the catalogue unchanged.
        QTest::newRow("shipped") << u"Salva"_s << QString();
        QTest::newRow("entry removed") << QString() << u"\"Save\""_s;
        QTest::newRow("entry blank") << u""_s << u"\"Gravar\""_s;
    }
    void findsAScreenTextWhoseEntryIsBlanked()
    {
        QFETCH(QString, replacement);
        QFETCH(QString, expected);
        // Secures the ground for all three rows. If the shipped word were another, the first row
        // would no longer be a test of the shipped catalogue.
        QCOMPARE(VlTranslations::catalogs().value(u"it"_s).value(u"Gravar"_s), u"Salva"_s);
        // Catalogue and language must be in place before the dialog is made, so that its texts
        // come from them.
        loadCatalogue(u"it"_s, u"Gravar"_s, replacement);
        PosLocaleController::useConfiguredCode(u"it-IT"_s);
        // Declared before the dialog that holds a pointer to it, so it is destroyed after the
        // dialog.
        VelmoraService service;
        PasswordChangeDialog dialog(&service, VelmoraSession());
        dialog.show();
        // faultsOn() skips hidden widgets, so on a dialog not yet shown it would find no text and
        // pass for the wrong reason.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        WalkTexts texts(u"it"_s);
        const QStringList faults = faultsOn(&dialog, texts);
        if (expected.isEmpty())
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        else
            QVERIFY2(faults.size() == 1 && faults.first().contains(expected), qPrintable(faults.join(u'\n')));
    }
};

// Provides the QApplication that the widgets and font metrics need, then runs each test slot with
// its rows.
QTEST_MAIN(TestWalkTexts)
#include "tst_walk_texts.moc"
