/*
 * Qt Test cases that build the classic sales-screen widgets directly, tap them and compare what
 * they then report or paint. Key faces are grabbed as images or measured for contrast, the slot
 * grids are filled with generated lists and read back slot by slot, and a row of keys is compared
 * with the size each caption would take alone. Rows from a "_data" function feed the test of the
 * same name. The timings are global state, so init() puts them back before each test function and
 * data row.
 */
#include "face_contrast.h"
#include "foundation/formats/vl_text_fit.h"
#include "foundation/runtime/vl_timings.h"
#include "pos/screens/ui/classic_art.h"
#include "pos/screens/ui/classic_brand_header.h"
#include "pos/screens/ui/classic_buttons.h"
#include "pos/screens/ui/classic_cached_article_image.h"
#include "pos/screens/ui/classic_slot_grids.h"

#include <QtTest>
#include <QtWidgets>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The index is part of both code and name, so a label found in a slot tells which entry landed
// there: entry 8 is "C8" and "Familia 8". A count of 0 gives an empty list.
QList<ClassicSlotCategory> categories(int count)
{
    QList<ClassicSlotCategory> list;
    for (int i = 0; i < count; ++i)
        list << ClassicSlotCategory{u"C"_s + QString::number(i), u"Familia "_s + QString::number(i)};
    return list;
}

// The picture address stays empty, so a test that wants a picture must set it on the entry itself.
QList<ClassicSlotArticle> articles(int count)
{
    QList<ClassicSlotArticle> list;
    for (int i = 0; i < count; ++i)
        list << ClassicSlotArticle{u"R"_s + QString::number(i), u"Artigo "_s + QString::number(i), QString()};
    return list;
}

// Works in image pixels, not widget coordinates, so it still finds the middle when a grab is
// scaled for the display. A 55 x 45 image is read at (27, 22).
QColor centreOf(const QImage &image)
{
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

} // namespace

class TestClassicPosScreenParts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and each data row. The reset must come first,
    // since it would otherwise undo the 120 ms, which is short enough to wait for a badge to
    // clear.
    void init()
    {
        VlTimings::reset();
        VlTimings::current().articleFeedback = 120ms;
    }

    void buttonShowsOneSpriteFrame_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::newRow("normal") << false;
        QTest::newRow("selected") << true;
    }

    void buttonShowsOneSpriteFrame()
    {
        QFETCH(bool, selected);
        // The empty caption keeps text away from the centre pixel that is compared below.
        ClassicButton button(QString(), u"pos_botoes_azul_peq.png"_s, 12);
        button.resize(55, 45);
        button.setSelected(selected);
        const QImage shown = button.grab().toImage();
        // The frame as the sprite holds it, stretched to the button like the screen does.
        const QImage sprite = ClassicArt::sprite(u"pos_botoes_azul_peq.png"_s);
        // The sprite holds three frames stacked from top to bottom: normal first, selected second.
        // In a sprite 135 pixels high, the normal frame would start at 0 and the selected one at
        // 45.
        const int frameHeight = sprite.height() / 3;
        const QImage frame = sprite.copy(0, selected ? frameHeight : 0, sprite.width(), frameHeight);
        const QColor expected = centreOf(frame);
        const QColor actual = centreOf(shown);
        // Stretching the frame can shift its colours a little, so red and blue may each differ by
        // up to 11.
        QVERIFY2(qAbs(expected.red() - actual.red()) < 12 && qAbs(expected.blue() - actual.blue()) < 12,
                 qPrintable(expected.name() + u" vs "_s + actual.name()));
        // The counter-check: the frame for the opposite state must not match. Here a single
        // differing channel is enough, with no tolerance.
        const QColor other = centreOf(sprite.copy(0, selected ? 0 : frameHeight, sprite.width(), frameHeight));
        QVERIFY(other != actual);
    }

    // A chosen key reads as chosen at a glance: for every sprite the screens use, its selected
    // face stands at least 3:1 in contrast from its normal face, and the caption keeps a text's
    // contrast (4.5:1) on both.
    void selectedFaceReadsAsChosen_data()
    {
        QTest::addColumn<QString>("sprite");
        QTest::addColumn<QSize>("size");
        // Seven faces in two sizes give fourteen rows, each named after its sprite so that a
        // failure tells which picture is at fault.
        for (const QString &face :
             {u"azul"_s, u"cinza"_s, u"linha_a"_s, u"linha_b"_s, u"linha_c"_s, u"linha_d"_s, u"linha_e"_s}) {
            const QString small = u"pos_botoes_"_s + face + u"_peq.png"_s;
            QTest::addRow("%s", qPrintable(small)) << small << QSize(75, 45);
            const QString large = u"pos_botoes_"_s + face + u".png"_s;
            QTest::addRow("%s", qPrintable(large)) << large << QSize(91, 95);
        }
    }
    void selectedFaceReadsAsChosen()
    {
        QFETCH(QString, sprite);
        QFETCH(QSize, size);
        ClassicButton button(u"Bargeld"_s, sprite, 12);
        button.resize(size);
        // The same button is measured in both states, so the normal face has to be read before
        // setSelected() changes it.
        const double normal = FaceContrast::faceLuminance(&button);
        button.setSelected(true);
        const double chosen = FaceContrast::faceLuminance(&button);
        const double faces = FaceContrast::ratio(normal, chosen);
        QVERIFY2(faces >= 3.0, qPrintable(u"faces %1 and %2: %3:1"_s.arg(normal).arg(chosen).arg(faces)));
        // The caption has its own colour for each state, so each colour is compared with the face
        // it is drawn on, not with the other one.
        const double onNormal = FaceContrast::ratio(FaceContrast::luminance(ClassicArt::captionColor()), normal);
        const double onChosen = FaceContrast::ratio(FaceContrast::luminance(ClassicArt::chosenCaptionColor()), chosen);
        QVERIFY2(onNormal >= 4.5 && onChosen >= 4.5,
                 qPrintable(u"captions %1:1 and %2:1"_s.arg(onNormal).arg(onChosen)));
    }

    void buttonWithoutActionIgnoresTaps()
    {
        ClassicButton button(u"Inserir"_s, u"pos_botoes_cinza_peq.png"_s, 12);
        button.resize(75, 25);
        int taps = 0;
        connect(&button, &QAbstractButton::clicked, this, [&] { ++taps; });
        button.setTappable(false);
        button.show();
        // The counter is not cleared between the two clicks. It must stay 0 here and reach exactly
        // 1 below, which shows that the earlier tap was dropped and not kept for later.
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(taps, 0);
        QVERIFY(!button.isEnabled());
        // A key that is switched off still gives its caption to screen readers.
        QCOMPARE(button.accessibleName(), u"Inserir"_s);
        button.setTappable(true);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(taps, 1);
    }

    void articleTapsCountInBadgeAndClear()
    {
        ClassicArticleButton tile(u"Café"_s, u"pos_botoes_linha_a.png"_s);
        tile.resize(91, 95);
        tile.show();
        int calls = 0;
        connect(&tile, &ClassicArticleButton::tapped, this, [&] { ++calls; });
        // The taps follow each other well within the 120 ms set in init(), so they add up to "+1",
        // "+2", "+3" instead of starting again.
        for (int i = 1; i <= 3; ++i) {
            QTest::mouseClick(&tile, Qt::LeftButton);
            QCOMPARE(tile.badgeText(), u"+"_s + QString::number(i));
            QCOMPARE(calls, i); // the tap acts at once
        }
        // This wait runs the event loop, which lets the badge time out. The 2000 ms is only an
        // upper limit, and the wait ends as soon as the text is empty.
        QTRY_COMPARE_WITH_TIMEOUT(tile.badgeText(), QString(), 2000);
        // The count goes back to 0 together with the text, and the clearing itself must not send
        // another tapped signal, so calls stays at 3.
        QCOMPARE(tile.tapCount(), 0);
        QCOMPARE(calls, 3);
    }

    void badgeLastsFromTheLastTap()
    {
        // Chosen to lie between one wait and two: 200 < 300 < 400. A badge timed from the first
        // tap would be gone at the check after the second wait, while one timed from the last tap
        // still shows "+2".
        VlTimings::current().articleFeedback = 300ms;
        ClassicArticleButton tile(u"Café"_s, u"pos_botoes_linha_a.png"_s);
        tile.resize(91, 95);
        QElapsedTimer clock;
        clock.start();
        tile.click();
        QTest::qWait(200);
        tile.click();
        const qint64 lastTap = clock.elapsed();
        QTest::qWait(200); // 400 ms after the first tap, 200 after the last
        QCOMPARE(tile.badgeText(), u"+2"_s);
        QTRY_COMPARE_WITH_TIMEOUT(tile.badgeText(), QString(), 2000);
        // lastTap is read after click() has returned, when the badge's time is already running, so
        // the bound is 290 and not the full 300.
        QVERIFY(clock.elapsed() - lastTap >= 290);
    }

    void inactiveTileShowsNoBadge()
    {
        ClassicArticleButton tile(u"Café"_s, u"pos_botoes_linha_a.png"_s);
        tile.setTappable(false);
        int calls = 0;
        connect(&tile, &ClassicArticleButton::tapped, this, [&] { ++calls; });
        // click() needs no visible window, so the tile is never shown. Neither the badge nor the
        // signal may react.
        tile.click();
        QCOMPARE(tile.badgeText(), QString());
        QCOMPARE(calls, 0);
    }

    void newLabelResetsBadge()
    {
        ClassicArticleButton tile(u"Café"_s, u"pos_botoes_linha_a.png"_s);
        tile.click();
        // Setting the same text again is no change and keeps the count, while a different text
        // clears it at once. No events are processed between these calls, so a timer cannot be
        // what empties the badge.
        tile.setLabel(u"Café"_s);
        QCOMPARE(tile.badgeText(), u"+1"_s);
        tile.setLabel(u"Chá"_s);
        QCOMPARE(tile.badgeText(), QString());
    }

    void categoryPaging_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("slot0");
        QTest::addColumn<QString>("slot1");
        QTest::addColumn<int>("shownOnFirstPage");
        // With no categories the slots stay blank, and the test also checks that the first one is
        // disabled.
        QTest::newRow("none") << 0 << QString() << QString() << 0;
        QTest::newRow("ten fit") << 10 << u"Familia 0"_s << u"Familia 1"_s << 10;
        // Up to ten names fill the slots directly. From eleven on, slots 0 and 1 become the back
        // and forward keys and eight names remain per page. Eleven split as 8 + 3, so back and
        // forward both lead to page 2. Twenty split as 8 + 8 + 4, so back from the first page
        // wraps to page 3.
        QTest::newRow("eleven page") << 11 << u"< Pag 2"_s << u"Pag 2 >"_s << 8;
        QTest::newRow("three pages") << 20 << u"< Pag 3"_s << u"Pag 2 >"_s << 8;
    }

    void categoryPaging()
    {
        QFETCH(int, count);
        ClassicCategoryGrid grid;
        grid.setCategories(categories(count));
        QFETCH(QString, slot0);
        QFETCH(QString, slot1);
        QCOMPARE(grid.slotButton(0)->label(), slot0);
        QCOMPARE(grid.slotButton(1)->label(), slot1);
        int shown = 0;
        for (int s = 0; s < ClassicCategoryGrid::slotCount; ++s) {
            ClassicButton *b = grid.slotButton(s);
            // The paging keys read "< Pag" or "Pag", so this prefix counts only slots that hold a
            // category.
            if (b->label().startsWith(u"Familia"_s)) {
                QVERIFY(b->isEnabled());
                ++shown;
            }
        }
        QFETCH(int, shownOnFirstPage);
        QCOMPARE(shown, shownOnFirstPage);
        if (count == 0)
            QVERIFY(!grid.slotButton(0)->isEnabled());
    }

    void categoryPagingBackWrapsAndSelectsFirstOfPage()
    {
        ClassicCategoryGrid grid;
        grid.setCategories(categories(11));
        QStringList chosen;
        connect(&grid, &ClassicCategoryGrid::categoryChosen, this, [&](const QString &code) { chosen << code; });
        // The first page holds entries 0 to 7, so the last page starts at entry 8. It shows C8, C9
        // and C10 in slots 2 to 4, and slot 5 is left empty.
        grid.slotButton(0)->click(); // back from the first page: the last page
        // page() counts from 0, while the labels count from 1: page 1 is the one labelled "Pag 2".
        QCOMPARE(grid.page(), 1);
        // Turning the page also chooses its first category, and the signal must come exactly once.
        QCOMPARE(chosen, QStringList{u"C8"_s});
        QCOMPARE(grid.selectedCategory(), u"C8"_s);
        QCOMPARE(grid.slotButton(2)->label(), u"Familia 8"_s);
        QVERIFY(grid.slotButton(2)->isSelected());
        QCOMPARE(grid.slotButton(5)->label(), QString());
        QVERIFY(!grid.slotButton(5)->isEnabled());
        // Selection is exclusive: choosing C9 in slot 3 has to release slot 2.
        grid.slotButton(3)->click();
        QCOMPARE(chosen.last(), u"C9"_s);
        QVERIFY(grid.slotButton(3)->isSelected());
        QVERIFY(!grid.slotButton(2)->isSelected());
    }

    void blankNamesLeaveSlotsEmpty_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reference");
        QTest::newRow("question mark") << u"?"_s << u"R1"_s;
        QTest::newRow("N/a") << u"N/a"_s << u"R1"_s;
        QTest::newRow("empty") << u"  "_s << u"R1"_s;
        // Here the name is a proper one, and the reference "0" alone makes the slot blank.
        QTest::newRow("reference 0") << u"Bica"_s << u"0"_s;
    }

    void blankNamesLeaveSlotsEmpty()
    {
        QFETCH(QString, name);
        QFETCH(QString, reference);
        ClassicArticleGrid grid;
        grid.setArticles({ClassicSlotArticle{reference, name, QString()}}, u"C1"_s);
        // A blank slot still returns a widget, but a disabled one that is not an article tile.
        QWidget *slot = grid.slotWidget(0);
        QVERIFY(!qobject_cast<ClassicArticleButton *>(slot));
        QVERIFY(!slot->isEnabled());
        // Categories have no such reference, so only the rows with a blank name apply to them.
        // "Bica" would be a valid category name.
        if (reference != u"0"_s) {
            ClassicCategoryGrid categoriesGrid;
            categoriesGrid.setCategories({ClassicSlotCategory{u"C1"_s, name}});
            QVERIFY(!categoriesGrid.slotButton(0)->isEnabled());
            QCOMPARE(categoriesGrid.slotButton(0)->label(), QString());
        }
    }

    void articlePagingMovesTilesAndDropsBadges()
    {
        ClassicArticleGrid grid;
        // With 26 articles the grid pages: slots 0 and 1 become paging keys and the first page
        // takes articles 0 to 22 from slot 2 on. The second page holds 23, 24 and 25 in slots 2 to
        // 4, which leaves slot 5 without a tile.
        grid.setArticles(articles(26), u"C1"_s);
        auto *pager = qobject_cast<ClassicButton *>(grid.slotWidget(1));
        QVERIFY(pager);
        QCOMPARE(pager->label(), u"Pag 2 >"_s);
        auto *tile = qobject_cast<ClassicArticleButton *>(grid.slotWidget(2));
        QVERIFY(tile);
        QCOMPARE(tile->label(), u"Artigo 0"_s);
        QList<int> tapped;
        // The signal carries the position in the whole list, not the slot. Slot 2 reports 0 on the
        // first page and 23 on the second.
        connect(&grid, &ClassicArticleGrid::articleTapped, this, [&](int index) { tapped << index; });
        tile->click();
        QCOMPARE(tapped, QList<int>{0});
        QCOMPARE(tile->badgeText(), u"+1"_s);

        pager->click();
        QCOMPARE(grid.page(), 1);
        // The slot is asked again after paging, because the widget it held before may have been
        // replaced.
        auto *moved = qobject_cast<ClassicArticleButton *>(grid.slotWidget(2));
        QVERIFY(moved);
        QCOMPARE(moved->label(), u"Artigo 23"_s);
        QCOMPARE(moved->badgeText(), QString()); // another article: fresh tile at once
        QVERIFY(!qobject_cast<ClassicArticleButton *>(grid.slotWidget(5)));
        moved->click();
        QCOMPARE(tapped.last(), 23);

        // A rebuild with the same articles keeps a tile and its badge.
        grid.setArticles(articles(26), u"C1"_s);
        // Compares the widget itself, not just its label. The rebuild also has to stay on the
        // second page, or slot 2 would hold "Artigo 0" again.
        QCOMPARE(grid.slotWidget(2), moved);
        QCOMPARE(moved->badgeText(), u"+1"_s);
    }

    void articlePicturesMadeOncePerAddress()
    {
        ClassicArticleGrid grid;
        // Counts the factory calls, which shows when a picture is built anew and when it is
        // reused.
        int made = 0;
        grid.setImageFactory([&](const ClassicSlotArticle &) {
            ++made;
            return new QLabel;
        });
        grid.setImageScope(u"https://img|E1"_s);
        QList<ClassicSlotArticle> list = articles(3);
        list[1].picture = u"https://img/p1.png"_s;
        // Only entry 1 has an address, so the first call makes one picture and the second, with an
        // unchanged list, makes none. Three articles need no paging keys, so entry 1 sits in slot
        // 1.
        grid.setArticles(list, u"C1"_s);
        grid.setArticles(list, u"C1"_s);
        QCOMPARE(made, 1);
        auto *tile = qobject_cast<ClassicArticleButton *>(grid.slotWidget(1));
        QVERIFY(tile->image());
        QVERIFY(!qobject_cast<ClassicArticleButton *>(grid.slotWidget(0))->image());
        list[1].picture = u"https://img/p2.png"_s;
        grid.setArticles(list, u"C1"_s);
        QCOMPARE(made, 2);
        // The scope is part of a picture's identity: changing it alone rebuilds the picture,
        // without another setArticles().
        grid.setImageScope(u"https://img|E2"_s);
        QCOMPARE(made, 3);
    }

    void pictureTilesKeepTwoLineNames()
    {
        ClassicArticleGrid grid;
        grid.setImageScope(u"https://img|E1"_s);
        grid.setImageFactory([](const ClassicSlotArticle &a) -> QWidget * {
            // An address without a host fails at once: the tile draws its "no picture" mark and the name.
            return new ClassicCachedArticleImage(u"https://img|E1"_s, a.picture, a.name);
        });
        QList<ClassicSlotArticle> list = articles(1);
        list[0].name = u"Sumo de laranja natural"_s;
        list[0].picture = u"imagens/sumo.png"_s;
        grid.setArticles(list, u"C1"_s);
        grid.show();
        auto *image = grid.findChild<ClassicCachedArticleImage *>();
        QVERIFY(image);
        // Read after show(), because the picture's name area is only useful once the layout has
        // given it a size.
        QVERIFY(image->height() > 0);
        const QStringList shown = ClassicButton::captionShown(image->nameArea(), list[0].name, 11, 2);
        QCOMPARE(shown.size(), 2);
        // Joining the two lines with a space must give back the full name, which proves that no
        // word was lost or split.
        QCOMPARE(shown.join(u' '), list[0].name);
        // A name too long for two lines is cut with an ellipsis and does not take a third line.
        const QStringList cut = ClassicButton::captionShown(
            image->nameArea(), u"Sandes de fiambre e queijo com alface, tomate e maionese caseira"_s, 11, 2);
        QCOMPARE(cut.size(), 2);
        QVERIFY2(cut.last().endsWith(u'…'), qPrintable(cut.last()));
    }

    // A row of keys reads in one size: the smallest at which each of its shown keys fits, never
    // below the readable floor; a key that leaves (hidden) or shortens its label lets the row grow
    // back. Rows as the sales and payment screens lay them out, in German.
    void keyRowSharesOneSize_data()
    {
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QList<double>>("sizes");
        QTest::addColumn<QSize>("face");
        QTest::addColumn<int>("longest");    // the key whose own fit sets the row's size
        QTest::addColumn<bool>("growsBack"); // without it the others share a larger size
        // The two keys ask for different sizes, 15 and 14, so this row also covers the rule that a
        // key never grows past its own size.
        QTest::newRow("close beside quick")
            << QStringList{u"Schließen"_s, u"Schnell"_s} << QList<double>{15, 14} << QSize(55, 45) << 0 << true;
        QTest::newRow("document types") << QStringList{u"Vereinf. Rg."_s,  u"Gutschr."_s,     u"Lieferschein"_s,
                                                       u"Transportsch."_s, u"Eingangssch."_s, u"Rg/Quittung"_s}
                                        << QList<double>{12, 12, 12, 12, 12, 12} << QSize(75, 25) << 3 << false;
        QTest::newRow("function keys") << QStringList{u"Einfügen"_s, u"Löschen"_s, u"Alle lösch."_s, u"Kontakte"_s,
                                                      u"Artikel"_s}
                                       << QList<double>{12, 12, 12, 12, 12} << QSize(75, 25) << 2 << false;
    }
    void keyRowSharesOneSize()
    {
        QFETCH(QStringList, labels);
        QFETCH(QList<double>, sizes);
        QFETCH(QSize, face);
        QFETCH(int, longest);
        QFETCH(bool, growsBack);
        QWidget page;
        QList<ClassicButton *> row;
        for (int i = 0; i < labels.size(); ++i) {
            auto *key = new ClassicButton(labels[i], u"pos_botoes_cinza_peq.png"_s, sizes[i], &page);
            // Keys stand side by side with a gap of 5: for a face 55 wide they start at 0, 60 and
            // so on. The page owns them as their parent, and the list only points to them.
            key->setFaceGeometry(QRect(QPoint(i * (face.width() + 5), 0), face));
            row << key;
        }
        // The size at which one caption fits by itself. Label and wanted size come from the data
        // row, not from the key, so a size already shared cannot feed back into the expected
        // value.
        const auto alone = [&](int i) {
            return ClassicButton::layoutCaption(row[i]->faceRect(), labels[i], sizes[i], 0, false).font.pixelSize();
        };
        ClassicButton::shareRow(row);
        page.show();
        // A start value above any size in the rows, so the first key always replaces it.
        int smallest = 1000;
        for (int i = 0; i < row.size(); ++i)
            smallest = std::min(smallest, alone(i));
        QVERIFY(smallest >= VlTextFit::readableFloor);
        // Confirms that the key named in the data row really is the tightest one, which the steps
        // below depend on.
        QCOMPARE(smallest, alone(longest));
        for (int i = 0; i < row.size(); ++i) {
            // The shared size is a ceiling: a smallest fit of 13 would give 13 to keys asking for
            // 15 and 14. The caption must also be whole at that size.
            QCOMPARE(row[i]->captionSize(), std::min<double>(sizes[i], smallest));
            QVERIFY2(row[i]->captionWhole(), qPrintable(labels[i]));
        }
        // Without the longest key the others go back to the size they share without it.
        row[longest]->hide();
        int rest = 1000;
        for (int i = 0; i < row.size(); ++i)
            if (i != longest)
                rest = std::min(rest, alone(i));
        // Leaving a key out can never lower the minimum, but it may stay equal when another key is
        // just as tight. Only rows marked growsBack must gain.
        QVERIFY(rest >= smallest);
        if (growsBack)
            QVERIFY(rest > smallest);
        for (int i = 0; i < row.size(); ++i)
            if (i != longest)
                QCOMPARE(row[i]->captionSize(), std::min<double>(sizes[i], rest));
        // Back, with a short label: it no longer holds the row down.
        row[longest]->show();
        row[longest]->setLabel(u"X"_s);
        // A single letter fits at the full size its key asks for, so the row is now limited by
        // that size or by the other keys, whichever is smaller. With 15 asked and a rest of 14,
        // the row takes 14.
        const int shortened = std::min(rest, int(sizes[longest]));
        for (int i = 0; i < row.size(); ++i)
            QCOMPARE(row[i]->captionSize(), std::min<double>(sizes[i], shortened));
    }

    void brandDetailsClip()
    {
        const QPainterPath path = nuvexaDetailsPath(QSizeF(198, 198));
        const QRectF bounds = path.boundingRect();
        // At 198 x 198 the shape is centred vertically: it leaves 7.5 free above and 198 - 190.5 =
        // 7.5 below.
        QCOMPARE(bounds.top(), 7.5);
        QCOMPARE(bounds.bottom(), 190.5);
        QCOMPARE(bounds.left(), 0.0);
        QCOMPARE(bounds.right(), 69.0);
        // These two points lie on either side of the top edge at 7.5, so they fix where the shape
        // begins.
        QVERIFY(path.contains(QPointF(42, 8)));
        QVERIFY(!path.contains(QPointF(42, 7)));
        QVERIFY(path.contains(QPointF(52, 74.5)));
        QVERIFY(path.contains(QPointF(52, 110.5)));
        QVERIFY(path.contains(QPointF(66, 74.5)));
        QVERIFY(!path.contains(QPointF(60, 92.5))); // between the two diamonds
        // The path scales with the given size. At half size the top 7.5 becomes 3.75, the right
        // edge 69 becomes 34.5 and the height 183 becomes 91.5.
        const QPainterPath half = nuvexaDetailsPath(QSizeF(99, 99));
        QCOMPARE(half.boundingRect(), QRectF(0, 3.75, 34.5, 91.5));
    }

    void brandHeaderShowsMarkAndTakesNoTaps()
    {
        ClassicBrandHeader header;
        header.resize(270, 70);
        header.show();
        auto *mark = header.findChild<ClassicNuvexaMark *>();
        QVERIFY(mark);
        // The mark is centred in height: (70 - 48) / 2 = 11. The pixel loops below use the same
        // square, x from 14 to 61 and y from 11 to 58.
        QCOMPARE(mark->geometry(), QRect(14, 11, 48, 48));
        // With this attribute Qt passes mouse events to whatever lies under the header.
        QVERIFY(header.testAttribute(Qt::WA_TransparentForMouseEvents));
        const QImage image = header.grab().toImage();
        // The mark is white on the dark strip: some white and some grey pixels inside it.
        int white = 0;
        int grey = 0;
        for (int y = 11; y < 59; ++y)
            for (int x = 14; x < 62; ++x) {
                // Pixels blended at the edges may count as neither colour. White needs all three
                // channels above 240, while grey is judged by red and blue alone, each less than 6
                // from its target.
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 240 && c.green() > 240 && c.blue() > 240)
                    ++white;
                else if (qAbs(c.red() - 0x8a) < 6 && qAbs(c.blue() - 0x9c) < 6)
                    ++grey;
            }
        // The square has 48 x 48 = 2304 pixels. Asking for more than 100 of each colour rules out
        // a blank or evenly filled mark without fixing its exact outline.
        QVERIFY(white > 100);
        QVERIFY(grey > 100);
    }
};

// Creates the QApplication that widgets need before any can be built, then runs the test slots.
// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(TestClassicPosScreenParts)
#include "tst_classic_pos_screen_parts.moc"
