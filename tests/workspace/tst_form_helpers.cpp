/*
 * Checks the helpers behind the workspace's forms: lookup lists completed with a current code,
 * rows turned into lookup values, a width fitted to the screen, the search block's label and the
 * buttons. Expected texts go through vlTr, so they depend on the language configured at that
 * moment. That language is shared by the cases: it is set before the first one, and the case that
 * changes it sets it back.
 */
#include "foundation/formats/vl_lookup_value.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/vl_translations.h"
#include "workspace/ui/vl_filter_panel.h"
#include "workspace/ui/vl_search_block.h"
#include "workspace/vl_list_loader.h"
#include "workspace/vl_list_modules.h"

#include <QtTest>
#include <QtWidgets>

using namespace Qt::StringLiterals;

namespace {

// Requests that never answer: the widgets here only read the loader's state.
class SilentRequests : public VlListRequests
{
public:
    QCoro::Task<VlRows> query(QString, QString, int) override { co_return VlRows{}; }
    QCoro::Task<VlRows> execute(QString, QString, int, VlFields) override { co_return VlRows{}; }
    QCoro::Task<VlEntitySearchAnswer> searchEntities(bool, QString) override { co_return VlEntitySearchAnswer{}; }
};

QStringList codes(const QList<VlLookupValue> &values)
{
    QStringList out;
    for (const auto &v : values)
        out.append(v.code);
    return out;
}

} // namespace

class TestFormHelpers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Redirects QStandardPaths to test locations, so it comes before the code that may look up
        // a user path.
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale(u"pt_PT"_s));
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
    }

    void lookupWithCurrent()
    {
        const QList<VlLookupValue> items{{u"A"_s, u"Alfa"_s}, {u"a "_s, u"Outra"_s}, {u" "_s, u"Vazia"_s}, {u"B"_s, u"Beta"_s}};
        // "b" matches "B" whatever its case, so nothing is added. "a " repeats "A" once trimmed
        // and the first one stays; the blank code is dropped.
        QCOMPARE(codes(VlFormHelpers::_lookupWithCurrent(items, u"b"_s)), (QStringList{u"A"_s, u"B"_s}));
        // " C " matches no item: it is trimmed and appended last, with the placeholder
        // description.
        const auto withC = VlFormHelpers::_lookupWithCurrent(items, u" C "_s);
        QCOMPARE(codes(withC), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
        QCOMPARE(withC.last().description, vlTr(u"Sem descrição"_s));
        QCOMPARE(withC.first().description, u"Alfa"_s);
    }

    void lookupRows()
    {
        const VlRows rows{{{u"Codigo"_s, u" X1 "_s}},
                          {{u"Codigo"_s, u" "_s}, {u"Descricao"_s, u"sem código"_s}},
                          {{u"Cod"_s, u"X2"_s}, {u"Nome"_s, u"Dois"_s}}};
        // Names are tried in order, so the third row is read through "Cod" and "Nome". The second
        // row is dropped for its blank code although it has a description.
        const auto values = VlFormHelpers::_lookupRows(rows, {u"Codigo"_s, u"Cod"_s}, {u"Descricao"_s, u"Nome"_s});
        QCOMPARE(values.size(), 2);
        QCOMPARE(values.at(0), (VlLookupValue{u"X1"_s, vlTr(u"Sem descrição"_s)}));
        QCOMPARE(values.at(1), (VlLookupValue{u"X2"_s, u"Dois"_s}));
    }

    void fitWidth_data()
    {
        QTest::addColumn<double>("screen");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("reserve");
        QTest::addColumn<double>("expected");
        // 600 - 170 leaves 430, less than the 500 wanted.
        QTest::newRow("reserve cuts") << 600.0 << 500.0 << 170.0 << 430.0;
        // 250 - 170 leaves 80, which is raised to the minimum of 120.
        QTest::newRow("never below 120") << 250.0 << 500.0 << 170.0 << 120.0;
        QTest::newRow("fits") << 1000.0 << 500.0 << 0.0 << 500.0;
    }
    void fitWidth()
    {
        QFETCH(double, screen);
        QFETCH(double, width);
        QFETCH(double, reserve);
        QFETCH(double, expected);
        QCOMPARE(VlFormHelpers::_vlFitWidth(screen, width, reserve), expected);
    }

    void searchLabelAndLength()
    {
        // Declared before the blocks that point to it, so it is destroyed after them.
        VlListLoader loader(std::make_shared<SilentRequests>());
        loader.setModule(VlModule::Customers);
        VlSearchBlock block(&loader);
        // Fetched once and read again after refresh(), which must therefore update this label in
        // place.
        const auto *label = block.findChild<QLabel *>(u"search-label"_s);
        // Portuguese puts the module name in lower case; the English label below keeps its
        // capital.
        QCOMPARE(label->text(), vlTr(u"Pesquisar {p0}"_s, {std::nullopt, {{u"p0"_s, vlTr(u"Clientes"_s).toLower()}}}));
        QCOMPARE(block.field()->maxLength(), 150);

        PosLocaleController::useConfiguredCode(u"en-GB"_s);
        block.refresh();
        QCOMPARE(label->text(), vlTr(u"Pesquisar {p0}"_s, {std::nullopt, {{u"p0"_s, vlTr(u"Clientes"_s)}}}));
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);

        VlSearchBlock plain(&loader, u"Pesquisar catálogo"_s);
        QCOMPARE(plain.findChild<QLabel *>(u"search-label"_s)->text(), vlTr(u"Pesquisar catálogo"_s));
    }

    void buttons()
    {
        // The button is created without a parent, so the test owns it.
        std::unique_ptr<QPushButton> none(vlButton(u"Pesquisar"_s, false));
        QVERIFY(!none->isEnabled());
        QCOMPARE(none->height(), 36);
        std::unique_ptr<QPushButton> some(vlButton(u"Pesquisar"_s, true, true));
        QVERIFY(some->isEnabled());
        QCOMPARE(some->text(), vlTr(u"Pesquisar"_s));
    }
};

QTEST_MAIN(TestFormHelpers)
#include "tst_form_helpers.moc"
