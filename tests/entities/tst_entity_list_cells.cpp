#include "entities/entity_list_cells.h"
#include "entities/entity_map_utils.h"
#include "foundation/localisation/pos_locale_controller.h"

#include <QUrlQuery>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestEntityListCells : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale(u"pt_PT"_s));
        PosLocaleController::useConfiguredCode(u"en-GB"_s);
    }

    void identity()
    {
        QCOMPARE(EntityIdentity::name({{u"Descricao"_s, u"  "_s}, {u"Nome"_s, u" Ana "_s}}), u"Ana"_s);
        QCOMPARE(EntityIdentity::colour({{u"Cor"_s, u"BLACK"_s}}), EntityIdentity::Colour::Black);
        QCOMPARE(EntityIdentity::colour({{u"Cor"_s, u"Blue"_s}}), EntityIdentity::Colour::Blue);
        QCOMPARE(EntityIdentity::colour({{u"Cor"_s, u"purple"_s}}), EntityIdentity::Colour::None);
        QCOMPARE(EntityIdentity::colourAsset(EntityIdentity::Colour::Yellow), u":/assets/entity_identity/Yellow.gif"_s);
        QCOMPARE(EntityIdentity::address({{u"Morada1"_s, u"Rua A"_s}, {u"Morada2"_s, u"2º Esq"_s}}),
                 u"Rua A, 2º Esq"_s);
        QCOMPARE(EntityIdentity::address({{u"Morada"_s, u"Rua B"_s}, {u"Numero"_s, u"7"_s}}), u"Rua B, 7"_s);
        QCOMPARE(EntityIdentity::locality({{u"Codigo_Postal"_s, u"1000-001"_s}}), u"1000-001"_s);
        QCOMPARE(EntityIdentity::locality({{u"Codigo_Postal"_s, u"1000-001"_s}, {u"Descricao_Postal"_s, u"Lisboa"_s}}),
                 u"1000-001 Lisboa"_s);
    }

    void tax()
    {
        QCOMPARE(EntityTaxIdentity::flagAsset(EntityTaxIdentity::countryCode({{u"Pais"_s, u"pt"_s}})),
                 u":/assets/entity_flags/PT.png"_s);
        QCOMPARE(EntityTaxIdentity::flagAsset(u"XK"_s), QString());
        QCOMPARE(EntityTaxIdentity::countryCode({}), QString());
        QCOMPARE(EntityTaxIdentity::countryName({{u"Pais"_s, u"ES"_s}, {u"Pais_Descricao"_s, u"Espanha"_s}}),
                 u"Espanha"_s);
    }

    void statusIcons_data()
    {
        QTest::addColumn<VlRow>("row");
        QTest::addColumn<QStringList>("assets");
        const QString s = u":/assets/entity_status/"_s;
        QTest::newRow("open TRUE with blank")
            << VlRow{{u"Documento_Aberto"_s, u"TRUE "_s}} << QStringList{s + u"pic.png"_s};
        QTest::newRow("open no") << VlRow{{u"Documento_Aberto"_s, u"false"_s}} << QStringList{s + u"marc_green.png"_s};
        QTest::newRow("open 2") << VlRow{{u"Documento_Aberto"_s, u"2"_s}} << QStringList{};
        QTest::newRow("closed without debt flag") << VlRow{{u"Documento_Fechado"_s, u"1"_s}} << QStringList{};
        QTest::newRow("overdue") << VlRow{{u"Documento_Fechado"_s, u"1"_s}, {u"Documento_Divida"_s, u"1"_s}}
                                 << QStringList{s + u"x.gif"_s};
        QTest::newRow("debt") << VlRow{{u"Documento_Fechado"_s, u"1"_s}, {u"Documento_Divida"_s, u"0"_s}}
                              << QStringList{s + u"marc.png"_s};
        QTest::newRow("no debt") << VlRow{{u"Documento_Fechado"_s, u"0"_s}, {u"Documento_Divida"_s, u"1"_s}}
                                 << QStringList{s + u"marc_blue.png"_s};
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
        QCOMPARE(got, assets);
    }

    void labels()
    {
        PosLocaleController::useConfiguredCode(u"en-GB"_s);
        const auto icons = EntityStatusIcons::icons({{u"Dias"_s, u"0"_s}});
        QCOMPARE(icons.size(), 1);
        QCOMPARE(icons.first().label, u"Time since last invoicing band: under 30 days"_s);
        QCOMPARE(EntityStatusIcons::icons({{u"Dias"_s, u"60"_s}}).first().label,
                 u"Time since last invoicing band: 60 days"_s);
        PosLocaleController::useConfiguredCode(u"de-DE"_s);
        QCOMPARE(EntityStatusIcons::label(7), u"Tage"_s);
        PosLocaleController::useConfiguredCode(u"ja-JP"_s);
        QCOMPARE(EntityStatusIcons::label(0).isEmpty(), false);
        PosLocaleController::useConfiguredCode(u"en-GB"_s);
    }

    // The map texts: parts trimmed, blanks and case repeats dropped, never an empty part.
    void mapAddress_data()
    {
        QTest::addColumn<QStringList>(
            "roles"); // street, number, line 2, locality, postal, description, city, state, country
        QTest::addColumn<QString>("expected");
        QTest::newRow("all blank") << QStringList(9, u" "_s) << QString();
        QTest::newRow("blank number and description")
            << QStringList{u" Rua A "_s, u""_s, u""_s, u""_s, u"1000-001"_s, u" "_s, u""_s, u""_s, u""_s}
            << u"Rua A, 1000-001"_s;
        QTest::newRow("locality repeated as city")
            << QStringList{u"Rua A"_s, u"7"_s,     u"2º Esq"_s, u"Porto"_s,   u"4000"_s,
                           u"Porto"_s, u"PORTO"_s, u""_s,       u"Portugal"_s}
            << u"Rua A 7, 2º Esq, Porto, 4000 Porto, Portugal"_s;
    }
    void mapAddress()
    {
        QFETCH(QStringList, roles);
        QFETCH(QString, expected);
        QCOMPARE(buildEntityPostalMapAddress(roles[0], roles[1], roles[2], roles[3], roles[4], roles[5], roles[6],
                                             roles[7], roles[8]),
                 expected);
    }

    void mapUri()
    {
        const QUrl url = entityGoogleMapsUri(u"  Rua \"A\" & B  "_s);
        QCOMPARE(url, entityGoogleMapsUri(u"Rua \"A\" & B"_s));
        QCOMPARE(url.path(), u"/maps"_s);
        const QUrlQuery query(url);
        QCOMPARE(query.queryItems(QUrl::FullyDecoded),
                 (QList<std::pair<QString, QString>>{{u"q"_s, u"Rua \"A\" & B"_s}, {u"output"_s, u"embed"_s}}));
    }
};

QTEST_GUILESS_MAIN(TestEntityListCells)
#include "tst_entity_list_cells.moc"
