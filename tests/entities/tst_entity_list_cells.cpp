/*
 * Checks the small pieces a customer list row is drawn from: who the entity is, its tax country
 * and flag, its status icons, and the address and link for its map. Most tests pass a row of named
 * text fields to a function and compare the result. The flag tests also paint a cell into an image
 * and examine its pixels, so they cover both the code lookup and the picture that ends up on
 * screen. Labels depend on the process-wide locale code set before the first test, so a test that
 * changes the code puts it back for those after it.
 */
#include "entities/entity_flag_codes.h"
#include "entities/entity_list_cells.h"
#include "entities/entity_map_utils.h"
#include "entities/ui/entity_cells_painter.h"
#include "foundation/localisation/pos_locale_controller.h"

#include <QImage>
#include <QPainter>
#include <QUrlQuery>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Points of a 22 x 16 flag and the colour each should have.
using Spots = QList<std::pair<QPoint, QString>>;

// The tax cell of one row painted as the customer list paints it, on white.
QImage taxCell(const VlRow &row)
{
    // The cell is 24 units high, more than the 16 of a flag, so the vertical placing is tested as
    // well. The premultiplied format matters later: the cell is compared with an image built in
    // the same format.
    QImage image(220, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    QFont font;
    // A size in pixels keeps the text the same height whatever the screen's density, so the area
    // scanned for the written code stays valid.
    font.setPixelSize(14);
    EntityCellsPainter::paintTaxIdentity(painter, image.rect(), row, font);
    return image;
}

// A rough name of a pixel's colour, enough to tell a flag's fields apart.
QString colourName(QColor c)
{
    // The first range that fits wins, and the order counts where ranges overlap. For example, (0,
    // 120, 105) fits both green and blue and is named green, while (0, 150, 200) has too much blue
    // for green and falls through to blue.
    const int r = c.red(), g = c.green(), b = c.blue();
    if (r > 200 && g > 200 && b > 200)
        return u"white"_s;
    if (r < 60 && g < 60 && b < 60)
        return u"black"_s;
    if (r > 150 && g < 90 && b < 90)
        return u"red"_s;
    if (g > 110 && r < 100 && b < 110)
        return u"green"_s;
    if (b > 100 && r < 90)
        return u"blue"_s;
    if (r > 180 && g > 150 && b < 90)
        return u"yellow"_s;
    return u"other"_s;
}

// Whether the rectangle holds any pixel that is neither white nor grey (a flag's colour).
bool hasColour(const QImage &image, const QRect &rect)
{
    // Both loops include the last row and column because QRect's bottom() and right() lie inside
    // the rectangle: a height of 16 from y 3 ends at 18.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The spread between the strongest and weakest channel measures colour. White, black
            // and the greys of smoothed text have a spread near 0, while (200, 30, 30) has 170;
            // the margin of 40 lets a faint tint pass as grey.
            if (std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 40)
                return true;
        }
    return false;
}
} // namespace

class TestEntityListCells : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Test mode moves Qt's standard paths to separate test folders, so the user's own settings
        // and data are not touched.
        QStandardPaths::setTestModeEnabled(true);
        // Qt's default locale and the controller's code differ here, so the English labels
        // expected later cannot have come from Qt's default.
        QLocale::setDefault(QLocale(u"pt_PT"_s));
        PosLocaleController::useConfiguredCode(u"en-GB"_s);
    }

    void identity()
    {
        // A description made only of blanks counts as absent, so the name is used, trimmed.
        QCOMPARE(EntityIdentity::name({{u"Descricao"_s, u"  "_s}, {u"Nome"_s, u" Ana "_s}}), u"Ana"_s);
        // Colour words match whatever their case, and a word outside the known set gives None
        // instead of a nearest guess.
        QCOMPARE(EntityIdentity::colour({{u"Cor"_s, u"BLACK"_s}}), EntityIdentity::Colour::Black);
        QCOMPARE(EntityIdentity::colour({{u"Cor"_s, u"Blue"_s}}), EntityIdentity::Colour::Blue);
        QCOMPARE(EntityIdentity::colour({{u"Cor"_s, u"purple"_s}}), EntityIdentity::Colour::None);
        QCOMPARE(EntityIdentity::colourAsset(EntityIdentity::Colour::Yellow), u":/assets/entity_identity/Yellow.gif"_s);
        // The address can come from two pairs of fields, Morada1 with Morada2 or Morada with
        // Numero; both are joined with a comma and a space.
        QCOMPARE(EntityIdentity::address({{u"Morada1"_s, u"Rua A"_s}, {u"Morada2"_s, u"2º Esq"_s}}),
                 u"Rua A, 2º Esq"_s);
        QCOMPARE(EntityIdentity::address({{u"Morada"_s, u"Rua B"_s}, {u"Numero"_s, u"7"_s}}), u"Rua B, 7"_s);
        // With no postal description the code stands alone, without a trailing space.
        QCOMPARE(EntityIdentity::locality({{u"Codigo_Postal"_s, u"1000-001"_s}}), u"1000-001"_s);
        QCOMPARE(EntityIdentity::locality({{u"Codigo_Postal"_s, u"1000-001"_s}, {u"Descricao_Postal"_s, u"Lisboa"_s}}),
                 u"1000-001 Lisboa"_s);
    }

    void tax()
    {
        // The row holds the code in lower case, yet the picture's path needs it in capitals.
        QCOMPARE(EntityTaxIdentity::flagAsset(EntityTaxIdentity::countryCode({{u"Pais"_s, u"pt"_s}})),
                 u":/assets/entity_flags/PT.png"_s);
        // An unlisted code gives an empty path, which is different from a path to a picture that
        // does not exist.
        QCOMPARE(EntityTaxIdentity::flagAsset(u"XK"_s), QString());
        QCOMPARE(EntityTaxIdentity::countryCode({}), QString());
        QCOMPARE(EntityTaxIdentity::countryName({{u"Pais"_s, u"ES"_s}, {u"Pais_Descricao"_s, u"Espanha"_s}}),
                 u"Espanha"_s);
    }

    // The customer list shows the country's flag from the compiled-in pictures, for every listed
    // code; any other code is written as text before the VAT number.
    void taxCellShowsTheCountry_data()
    {
        QTest::addColumn<QString>("pais");
        QTest::addColumn<Spots>("colours");
        // The points are in the flag's own coordinates, x 0 to 21 and y 0 to 15, not in those of
        // the painted cell.
        QTest::newRow("Brazil") << u"BR"_s << Spots{{{1, 1}, u"green"_s}, {{11, 8}, u"blue"_s}, {{4, 8}, u"yellow"_s}};
        QTest::newRow("United Kingdom") << u"gb"_s
                                        << Spots{{{11, 2}, u"red"_s}, {{2, 8}, u"red"_s}, {{3, 0}, u"blue"_s}};
        // The blanks around the code, like the lower case of other rows, check that the cell
        // tidies the value before looking up the flag.
        QTest::newRow("Angola") << u" ao "_s << Spots{{{2, 2}, u"red"_s}, {{2, 13}, u"black"_s}};
        QTest::newRow("Portugal") << u"pt"_s << Spots{{{2, 8}, u"green"_s}, {{18, 8}, u"red"_s}};
        // This code and CS below have been withdrawn from the ISO country list, but they remain
        // listed here and must keep their pictures.
        QTest::newRow("Netherlands Antilles") << u"AN"_s << Spots{{{2, 2}, u"white"_s}, {{2, 8}, u"blue"_s}};
        QTest::newRow("Serbia and Montenegro")
            << u"CS"_s << Spots{{{2, 2}, u"blue"_s}, {{2, 8}, u"white"_s}, {{2, 14}, u"red"_s}};
        // An empty list of points is what sends a row down the branch that expects text instead of
        // a flag.
        QTest::newRow("not listed") << u"XK"_s << Spots{};
    }
    void taxCellShowsTheCountry()
    {
        QFETCH(QString, pais);
        QFETCH(Spots, colours);
        const QImage cell = taxCell({{u"Pais"_s, pais}, {u"Contribuinte"_s, u"123456789"_s}});
        // The same tidying the cell has to do, since the picture lookup accepts exact capitals
        // only: " ao " becomes "AO".
        const QString code = pais.trimmed().toUpper();
        // QRect's centre is rounded down: rows 0 to 23 give 11, and 11 - 8 puts the flag on rows 3
        // to 18. The expected box must use the same rounding, or the comparison below would be one
        // row off.
        const QRect flagBox(0, QRect(0, 0, 220, 24).center().y() - 8, 22, 16); // centred in the row
        if (colours.isEmpty()) {
            // The code itself, in dark text, where a flag would stand; no picture.
            QVERIFY(EntityCellsPainter::flagPicture(code).isNull());
            QVERIFY(!hasColour(cell, flagBox));
            // One dark pixel in the first 16 columns is enough, so the test does not depend on the
            // font's exact shapes.
            bool text = false;
            for (int x = 0; x < 16; ++x)
                for (int y = flagBox.top(); y <= flagBox.bottom(); ++y)
                    text = text || cell.pixelColor(x, y).lightness() < 128;
            QVERIFY2(text, "the code is written where the flag would be");
            return;
        }
        // The picture is loaded straight from the resources, not through the painter, so the
        // expected image does not rely on the code under test.
        const QImage flag(u":/assets/entity_flags/"_s + code + u".png"_s);
        QCOMPARE(flag.size(), QSize(22, 16));
        QImage expected(flag.size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::white);
        // Drawing over white blends any transparent pixels as in the cell. The unnamed painter
        // ends with this statement, so the image is finished before it is compared.
        QPainter(&expected).drawImage(0, 0, flag);
        QCOMPARE(cell.copy(flagBox), expected);
        // The comparison above shows that the cell draws this file; these points show that the
        // file holds the right country's flag.
        for (const auto &[point, name] : colours)
            QVERIFY2(colourName(flag.pixelColor(point)) == name,
                     qPrintable(u"%1 at %2,%3 is %4, not %5"_s.arg(code)
                                    .arg(point.x())
                                    .arg(point.y())
                                    .arg(colourName(flag.pixelColor(point)), name)));
        // The VAT number follows after the 6-unit gap, not over the flag.
        QVERIFY(!hasColour(cell, QRect(22, 0, 6, 24)));
    }

    // Every listed code has its picture at both densities; nothing else has one.
    void everyListedCodeHasAFlag()
    {
        // The exact count makes an accidental loss or addition show up, so a deliberate change to
        // the list must change this number too.
        QCOMPARE(kEntityFlagCodes.size(), size_t(247));
        // Codes with bad pictures are collected, so that one failure names them all.
        QStringList missing;
        for (const std::string_view c : kEntityFlagCodes) {
            // The length is passed because a string_view need not end in a null character.
            const QString code = QString::fromLatin1(c.data(), qsizetype(c.size()));
            QVERIFY(EntityTaxIdentity::isFlagCode(code));
            const QImage small = EntityCellsPainter::flagPicture(code);
            // At density 2 the picture has 44 x 32 pixels and a ratio of 2, so it still covers 22
            // x 16 units when drawn.
            const QImage dense = EntityCellsPainter::flagPicture(code, 2);
            if (small.size() != QSize(22, 16) || dense.size() != QSize(44, 32) || dense.devicePixelRatio() != 2 ||
                !hasColour(small, small.rect()))
                missing.append(code);
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u' ')));
        // Neither function tidies its argument: "pt" is refused although "PT" is listed, so
        // callers must trim and capitalise first.
        for (const QString &code : {u"XK"_s, u"ZZ"_s, u"pt"_s, u"P"_s, u"PTE"_s, QString()})
            QVERIFY2(!EntityTaxIdentity::isFlagCode(code) && EntityCellsPainter::flagPicture(code).isNull(),
                     qPrintable(code));
    }

    void statusIcons_data()
    {
        QTest::addColumn<VlRow>("row");
        QTest::addColumn<QStringList>("assets");
        const QString s = u":/assets/entity_status/"_s;
        QTest::newRow("open TRUE with blank")
            << VlRow{{u"Documento_Aberto"_s, u"TRUE "_s}} << QStringList{s + u"pic.png"_s};
        QTest::newRow("open no") << VlRow{{u"Documento_Aberto"_s, u"false"_s}} << QStringList{s + u"marc_green.png"_s};
        // A flag that reads as neither true nor false shows no icon, instead of being taken for
        // one of them.
        QTest::newRow("open 2") << VlRow{{u"Documento_Aberto"_s, u"2"_s}} << QStringList{};
        // A closed document needs the debt flag to choose between overdue and debt; without it
        // nothing is shown.
        QTest::newRow("closed without debt flag") << VlRow{{u"Documento_Fechado"_s, u"1"_s}} << QStringList{};
        QTest::newRow("overdue") << VlRow{{u"Documento_Fechado"_s, u"1"_s}, {u"Documento_Divida"_s, u"1"_s}}
                                 << QStringList{s + u"x.gif"_s};
        QTest::newRow("debt") << VlRow{{u"Documento_Fechado"_s, u"1"_s}, {u"Documento_Divida"_s, u"0"_s}}
                              << QStringList{s + u"marc.png"_s};
        // When the closed flag is 0 the debt flag has no say: the icon is the no-debt one even
        // though the debt flag is 1.
        QTest::newRow("no debt") << VlRow{{u"Documento_Fechado"_s, u"0"_s}, {u"Documento_Divida"_s, u"1"_s}}
                                 << QStringList{s + u"marc_blue.png"_s};
        // Only exact bands have a picture: 45 is not rounded to a neighbour, while " 90 " matches
        // once trimmed.
        QTest::newRow("band 45") << VlRow{{u"Dias"_s, u"45"_s}} << QStringList{};
        QTest::newRow("band 90") << VlRow{{u"Dias"_s, u" 90 "_s}} << QStringList{s + u"90.png"_s};
    }
    void statusIcons()
    {
        QFETCH(VlRow, row);
        QFETCH(QStringList, assets);
        QStringList got;
        for (const auto &icon : EntityStatusIcons::icons(row))
            got.append(icon.asset);
        // Comparing whole lists also catches an extra icon or a wrong order.
        QCOMPARE(got, assets);
    }

    void labels()
    {
        PosLocaleController::useConfiguredCode(u"en-GB"_s);
        // Zero days is a real band with its own wording, not a missing value.
        const auto icons = EntityStatusIcons::icons({{u"Dias"_s, u"0"_s}});
        QCOMPARE(icons.size(), 1);
        QCOMPARE(icons.first().label, u"Time since last invoicing band: under 30 days"_s);
        QCOMPARE(EntityStatusIcons::icons({{u"Dias"_s, u"60"_s}}).first().label,
                 u"Time since last invoicing band: 60 days"_s);
        PosLocaleController::useConfiguredCode(u"de-DE"_s);
        QCOMPARE(EntityStatusIcons::label(7), u"Tage"_s);
        PosLocaleController::useConfiguredCode(u"ja-JP"_s);
        QCOMPARE(EntityStatusIcons::label(0).isEmpty(), false);
        // The code is shared by the whole process, so English is restored for the tests that
        // follow.
        PosLocaleController::useConfiguredCode(u"en-GB"_s);
    }

    // The map texts: parts trimmed, blanks and case repeats dropped, never an empty part.
    void mapAddress_data()
    {
        QTest::addColumn<QStringList>(
            "roles"); // street, number, line 2, locality, postal, description, city, state, country
        QTest::addColumn<QString>("expected");
        QTest::newRow("all blank") << QStringList(9, u" "_s) << QString();
        // Street and number are joined by a space and the parts by commas, so a blank number must
        // leave neither a stray space nor an empty part.
        QTest::newRow("blank number and description")
            << QStringList{u" Rua A "_s, u""_s, u""_s, u""_s, u"1000-001"_s, u" "_s, u""_s, u""_s, u""_s}
            << u"Rua A, 1000-001"_s;
        // "PORTO" is dropped as a repeat of the locality "Porto", but "4000 Porto" stays because
        // the postal code and its description are compared as one part.
        QTest::newRow("locality repeated as city")
            << QStringList{u"Rua A"_s, u"7"_s,     u"2º Esq"_s, u"Porto"_s,   u"4000"_s,
                           u"Porto"_s, u"PORTO"_s, u""_s,       u"Portugal"_s}
            << u"Rua A 7, 2º Esq, Porto, 4000 Porto, Portugal"_s;
    }
    void mapAddress()
    {
        // Every row must supply nine entries, in the order given beside the column, because they
        // are read by index.
        QFETCH(QStringList, roles);
        QFETCH(QString, expected);
        QCOMPARE(buildEntityPostalMapAddress(roles[0], roles[1], roles[2], roles[3], roles[4], roles[5], roles[6],
                                             roles[7], roles[8]),
                 expected);
    }

    void mapUri()
    {
        const QUrl url = entityGoogleMapsUri(u"  Rua \"A\" & B  "_s);
        // Blanks at the ends do not change the link, so the same address always gives the same
        // URL.
        QCOMPARE(url, entityGoogleMapsUri(u"Rua \"A\" & B"_s));
        QCOMPARE(url.path(), u"/maps"_s);
        const QUrlQuery query(url);
        // The query is parsed back to prove the escaping: an unescaped & would end q early and
        // turn " B" into an item of its own.
        QCOMPARE(query.queryItems(QUrl::FullyDecoded),
                 (QList<std::pair<QString, QString>>{{u"q"_s, u"Rua \"A\" & B"_s}, {u"output"_s, u"embed"_s}}));
    }
};

QTEST_MAIN(TestEntityListCells)
#include "tst_entity_list_cells.moc"
