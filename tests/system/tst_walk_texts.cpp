// The walk's language check, on the shipped catalogues: which visible texts it reports in which
// walk, and that it finds a screen text whose catalogue entry is gone or blank.
#include "walk_texts.h"

#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/pos_translation_assets.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/password/ui/password_change_dialog.h"
#include "foundation/service/velmora_service.h"
#include "foundation/service/velmora_session.h"
#include "shipped_assets.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The shipped catalogue, with one change to one language's entry of a source text: removed when
// the replacement is null, else replaced by it.
void loadCatalogue(const QString &language = {}, const QString &source = {}, const QString &replacement = {})
{
    QJsonObject catalogue = QJsonDocument::fromJson(vlShippedAsset(VlTranslations::assetPath)).object();
    if (!language.isEmpty()) {
        QJsonObject texts = catalogue.value(language).toObject();
        if (replacement.isNull())
            texts.remove(source);
        else
            texts.insert(source, replacement);
        catalogue.insert(language, texts);
    }
    VlTranslations::loadFromJson(QJsonDocument(catalogue).toJson(QJsonDocument::Compact));
    PosTranslationAssets::setTranslationsFromJson(vlShippedAsset(PosTranslationAssets::translationsPath));
    PosTranslationAssets::setLanguageNamesFromJson(vlShippedAsset(PosTranslationAssets::languageNamesPath));
}

// What the walk reports on a window: the fault of each text it shows.
QStringList faultsOn(QWidget *window, WalkTexts &texts)
{
    QStringList faults = texts.catalogueFaults();
    QList<QWidget *> widgets{window};
    widgets += window->findChildren<QWidget *>();
    for (QWidget *w : std::as_const(widgets))
        if (w->isVisible())
            for (const QString &text : WalkTexts::textsOf(w))
                if (const QString fault = texts.fault(text); !fault.isEmpty())
                    faults << fault;
    return faults;
}

} // namespace

class TestWalkTexts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        loadCatalogue();
    }
    void cleanup()
    {
        loadCatalogue();
        PosLocaleController::followDevice();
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
        QTest::newRow("it: data of no catalogue") << u"it"_s << u"Maria do Carmo Ferreira"_s << false;
        QTest::newRow("it: a template filled in") << u"it"_s << u"3 di 20 risultati"_s << false;
        QTest::newRow("it: a Portuguese template filled in") << u"it"_s << u"3 de 20 resultados"_s << true;
        QTest::newRow("it: a part of a composed text") << u"it"_s << u"Serie: Sem descrição"_s << true;
        QTest::newRow("pt: the source") << u"pt"_s << u"Gravar"_s << false;
        QTest::newRow("pt: English") << u"pt"_s << u"Save"_s << true;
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
        QVERIFY2(fault.isEmpty() != reported, qPrintable(fault.isEmpty() ? u"not reported"_s : fault));
    }

    // A real screen in Italian: with the shipped catalogue the check finds nothing on it; with
    // the Italian entry of its "Gravar" gone the button shows English and the check names it;
    // with the entry left blank the button shows nothing and the check names the blank entry.
    void findsAScreenTextWhoseEntryIsBlanked_data()
    {
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("expected");
        QTest::newRow("shipped") << u"Salva"_s << QString();
        QTest::newRow("entry removed") << QString() << u"\"Save\""_s;
        QTest::newRow("entry blank") << u""_s << u"\"Gravar\""_s;
    }
    void findsAScreenTextWhoseEntryIsBlanked()
    {
        QFETCH(QString, replacement);
        QFETCH(QString, expected);
        QCOMPARE(VlTranslations::catalogs().value(u"it"_s).value(u"Gravar"_s), u"Salva"_s);
        loadCatalogue(u"it"_s, u"Gravar"_s, replacement);
        PosLocaleController::useConfiguredCode(u"it-IT"_s);
        VelmoraService service;
        PasswordChangeDialog dialog(&service, VelmoraSession());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        WalkTexts texts(u"it"_s);
        const QStringList faults = faultsOn(&dialog, texts);
        if (expected.isEmpty())
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        else
            QVERIFY2(faults.size() == 1 && faults.first().contains(expected), qPrintable(faults.join(u'\n')));
    }
};

QTEST_MAIN(TestWalkTexts)
#include "tst_walk_texts.moc"
