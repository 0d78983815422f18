/*
 * Pins how list rows, held as text keys and values, become cell text, column headings, row order
 * and small pictures. Column sets, cell text and headings are asked of VlModuleTable directly,
 * sorting and paging run through VlResultTableModel, and customer states and flags are drawn and
 * compared as images. The interface language set through PosLocaleController is shared by the
 * whole process, so the tests that change it go back to pt-PT, which the other expected texts rely
 * on.
 */
#include "entities/entity_list_cells.h"
#include "entities/ui/entity_cells_painter.h"
#include "foundation/formats/vl_number_format.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/vl_translations.h"
#include "shipped_assets.h"
#include "workspace/vl_list_modules.h"
#include "workspace/vl_module_table.h"
#include "workspace/vl_result_table_model.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Finds a column by its exact Portuguese source label, accents included. The label is not the
// translated heading, so the lookup also works while another language is active. A label the
// module lacks ends the whole test program through qFatal, not just the current data row.
VlTableColumn columnOf(int module, const QString &label)
{
    for (const VlTableColumn &c : VlModuleTable::_moduleColumns(module))
        if (c.label == label)
            return c;
    qFatal("no such column");
}

// Reads the display text from the top row down, so the result shows the order the model presents
// and not the order in which rows were handed in.
QStringList columnTexts(const VlResultTableModel &model, int column)
{
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r)
        out.append(model.index(r, column).data().toString());
    return out;
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in declaration order. A
// slot ending in _data fills the table for the slot of the same name, which then runs once per
// row.
class TestResultTable : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the other tests and fixes the locale, so expected texts do not depend on
    // the machine's settings.
    void initTestCase()
    {
        // Test mode moves the writable standard paths to separate test directories, away from the
        // user's own files. It comes first so that later path lookups already see it.
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale(u"pt_PT"_s));
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
    }

    void columnSets()
    {
        QCOMPARE(VlModuleTable::_moduleColumns(VlModule::Documents).size(), 11);
        QCOMPARE(VlModuleTable::_moduleColumns(VlModule::Deliveries).size(), 5);
        QCOMPARE(VlModuleTable::_moduleColumns(VlModule::Catalogue).size(), 5);
        QCOMPARE(VlModuleTable::_moduleColumns(VlModule::Categories).size(), 5);
        QCOMPARE(VlModuleTable::_moduleColumns(VlModule::CurrentAccount).size(), 6);
        QCOMPARE(VlModuleTable::_moduleColumns(VlModule::DocumentSearch).size(), 9);
        // A module without table columns gives an empty list, so calling columnOf for Customers
        // would abort.
        QVERIFY(VlModuleTable::_moduleColumns(VlModule::Customers).isEmpty());
        QCOMPARE(columnOf(VlModule::Catalogue, u"Descrição"_s).cellWidth(), 540);
        QCOMPARE(columnOf(VlModule::Catalogue, u"Preço Venda"_s).cellWidth(), 120);
        QVERIFY(columnOf(VlModule::Documents, u"Total"_s).numeric);
    }

    // Each row names a module, a column label, the raw row and the text expected in Portuguese.
    // QString() as expected text means an empty cell; the comparison does not tell null from
    // empty.
    void tableValue_data()
    {
        QTest::addColumn<int>("module");
        QTest::addColumn<QString>("label");
        QTest::addColumn<VlRow>("row");
        QTest::addColumn<QString>("expected");

        const int doc = VlModule::Documents, cat = VlModule::Catalogue, cats = VlModule::Categories,
                  acc = VlModule::CurrentAccount, search = VlModule::DocumentSearch;
        // Documento holds only spaces and is passed over; Numero is then used, with its outer
        // spaces removed.
        QTest::newRow("first non-blank key, trimmed")
            << doc << u"Nr."_s << VlRow{{u"Documento"_s, u"  "_s}, {u"Numero"_s, u" FT 12 "_s}} << u"FT 12"_s;
        QTest::newRow("document amount in the interface language")
            << doc << u"Total"_s << VlRow{{u"Valor"_s, u"12.5"_s}} << u"12,50"_s;
        // Thousands are separated by a no-break space (U+00A0), so an ordinary space in the
        // expected text would fail.
        QTest::newRow("document debit grouped")
            << doc << u"Débito"_s << VlRow{{u"Debito"_s, u"-1234.5"_s}} << u"-1\u00a0234,50"_s;
        QTest::newRow("document amount not a number")
            << doc << u"Crédito"_s << VlRow{{u"Credito"_s, u"n/d"_s}} << u"n/d"_s;
        // The number column must not go through amount formatting, which would turn 1000.5 into 1
        // 000,50.
        QTest::newRow("document number is no amount")
            << doc << u"Nr."_s << VlRow{{u"Documento"_s, u"1000.5"_s}} << u"1000.5"_s;
        // Prices keep decimals beyond the second: 1.2345 stays at four places, while 1234,5 in the
        // next row is padded to two.
        QTest::newRow("unit price keeps its decimals")
            << cat << u"Preço Venda"_s << VlRow{{u"Preco_Venda"_s, u"1.2345"_s}} << u"1,2345"_s;
        QTest::newRow("price grouped") << cat << u"Preço Venda"_s << VlRow{{u"Preco"_s, u"1234,5"_s}}
                                       << u"1\u00a0234,50"_s;
        QTest::newRow("price not a number")
            << cat << u"Preço Venda"_s << VlRow{{u"Preco_Venda"_s, u"sob consulta"_s}} << u"sob consulta"_s;
        QTest::newRow("category position is no amount")
            << cats << u"Ordem"_s << VlRow{{u"Ordem"_s, u"1234"_s}} << u"1234"_s;
        QTest::newRow("missing keys") << doc << u"Cliente"_s << VlRow{} << QString();
        // Upper and mixed case are accepted as yes.
        for (const QString &yes : {u"SIM"_s, u"True"_s, u"1"_s})
            QTest::addRow("active %s", qPrintable(yes)) << cat << u"Ativo"_s << VlRow{{u"Activo"_s, yes}} << u"Sim"_s;
        // An empty value also reads as no, so the cell shows a word and is not left blank.
        for (const QString &no : {u"0"_s, u""_s, u"N"_s})
            QTest::addRow("inactive '%s'", qPrintable(no)) << cats << u"Ativo"_s << VlRow{{u"Ativo"_s, no}} << u"Não"_s;
        // The description in the row is used as it stands; the category list in tableValue has no
        // plain "Bebidas", so the text cannot have come from there.
        QTest::newRow("category description")
            << cat << u"Categoria"_s << VlRow{{u"Categoria_Descricao"_s, u"Bebidas"_s}} << u"Bebidas"_s;
        QTest::newRow("category from list")
            << cat << u"Categoria"_s << VlRow{{u"Categoria"_s, u"BEB"_s}} << u"Bebidas frias"_s;
        // A code that matches no list entry leaves the cell empty; the code itself is not shown.
        QTest::newRow("category code case matters")
            << cat << u"Categoria"_s << VlRow{{u"Categoria"_s, u"beb"_s}} << QString();
        QTest::newRow("category missing")
            << cat << u"Categoria"_s << VlRow{{u"Codigo_Categoria"_s, u"ZZ"_s}} << QString();
        // In the current account a zero debit or credit is left blank, while a zero subtotal is
        // still written as 0,00.
        QTest::newRow("zero debit empty") << acc << u"Débito"_s << VlRow{{u"Valor_Debito"_s, u"0,00"_s}} << QString();
        QTest::newRow("empty debit empty") << acc << u"Débito"_s << VlRow{} << QString();
        QTest::newRow("zero subtotal shown")
            << acc << u"Subtotal"_s << VlRow{{u"Subtotal"_s, u"0.0000"_s}} << u"0,00"_s;
        // With both marks present, the account reads the dot as grouping and the comma as decimal.
        // The document search leaves such text as written.
        QTest::newRow("grouped credit") << acc << u"Crédito"_s << VlRow{{u"Credito"_s, u"1.234,5"_s}}
                                        << u"1\u00a0234,50"_s;
        // Read exactly: eighteen digits, and a half cent that a double stores just below.
        QTest::newRow("account amount past a double's digits")
            << acc << u"Subtotal"_s << VlRow{{u"Subtotal"_s, u"123456789012345678,91"_s}}
            << u"123\u00a0456\u00a0789\u00a0012\u00a0345\u00a0678,91"_s;
        // The half cent rounds up in decimal, giving 1,01; rounding the nearest double, slightly
        // under 1.005, would give 1,00.
        QTest::newRow("account half cent") << acc << u"Crédito"_s << VlRow{{u"Credito"_s, u"1.005"_s}} << u"1,01"_s;
        // Neither the minus sign nor the third decimal stops the value from counting as zero.
        QTest::newRow("account zero credit with a sign")
            << acc << u"Crédito"_s << VlRow{{u"Valor_Credito"_s, u"-0,000"_s}} << QString();
        QTest::newRow("unreadable account amount")
            << acc << u"Subtotal"_s << VlRow{{u"Subtotal"_s, u"abc"_s}} << u"abc"_s;
        QTest::newRow("search amount comma")
            << search << u"Valor Doc."_s << VlRow{{u"Valor_Total"_s, u"1234,5"_s}} << u"1\u00a0234,50"_s;
        QTest::newRow("search amount not a number")
            << search << u"Valor Dívida"_s << VlRow{{u"Valor_Divida"_s, u"n/d"_s}} << u"n/d"_s;
    }
    void tableValue()
    {
        QFETCH(int, module);
        QFETCH(QString, label);
        QFETCH(VlRow, row);
        QFETCH(QString, expected);
        VlTableContext context;
        // Two entries share the code BEB, and the "category from list" row expects the first one's
        // name.
        context.categories = {{u"BEB"_s, u"Bebidas frias"_s}, {u"BEB"_s, u"Outra"_s}};
        const QString value = VlModuleTable::_tableValue(module, row, columnOf(module, label), context);
        // The conditional covers the whole second argument: only the yes and no words pass through
        // vlTr, and other texts are compared literally.
        QCOMPARE(value, expected == u"Sim"_s || expected == u"Não"_s ? vlTr(expected) : expected);
    }

    // The document search's money columns are read exactly: digits a double cannot hold and
    // halves that a double stores just below are shown as the server wrote them.
    void documentSearchAmountsAreExact_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("expected");
        const QString doc = u"Valor Doc."_s, debt = u"Valor Dívida"_s;
        const QString total = u"Valor_Total"_s, owed = u"Valor_Divida"_s;
        struct Case
        {
            const char *name;
            QString label, key, raw, pt, en;
        };
        // Halves round away from zero, so -1.005 gives -1.01 and 0.005 gives 0.01. A negative
        // amount that rounds to zero loses its sign: -0.004 gives 0.00. Text with both grouping
        // and decimal marks, such as 1.234,56, comes back unchanged in both languages.
        const QList<Case> cases{
            {"seventeen digits", doc, total, u"12345678901234567.89"_s,
             u"12\u00a0345\u00a0678\u00a0901\u00a0234\u00a0567,89"_s, u"12,345,678,901,234,567.89"_s},
            {"debt with comma", debt, owed, u"98765432109876543,21"_s,
             u"98\u00a0765\u00a0432\u00a0109\u00a0876\u00a0543,21"_s, u"98,765,432,109,876,543.21"_s},
            {"half cent up", doc, total, u"1.005"_s, u"1,01"_s, u"1.01"_s},
            {"half cent stored below", debt, owed, u"2,675"_s, u"2,68"_s, u"2.68"_s},
            {"negative half cent", doc, total, u"-1.005"_s, u"-1,01"_s, u"-1.01"_s},
            {"half of a cent alone", debt, owed, u"0.005"_s, u"0,01"_s, u"0.01"_s},
            {"below half a cent", debt, owed, u"-0.004"_s, u"0,00"_s, u"0.00"_s},
            {"second key", doc, u"Valor"_s, u"1234,5"_s, u"1\u00a0234,50"_s, u"1,234.50"_s},
            {"grouped as written", doc, total, u"1.234,56"_s, u"1.234,56"_s, u"1.234,56"_s},
            {"not a number", debt, owed, u"n/d"_s, u"n/d"_s, u"n/d"_s},
        };
        // Each case becomes two data rows with the same raw text, one per language, so only the
        // marks may differ between them.
        for (const Case &c : cases) {
            QTest::addRow("pt %s", c.name) << u"pt-PT"_s << c.label << c.key << c.raw << c.pt;
            QTest::addRow("en %s", c.name) << u"en-GB"_s << c.label << c.key << c.raw << c.en;
        }
    }
    void documentSearchAmountsAreExact()
    {
        QFETCH(QString, language);
        QFETCH(QString, label);
        QFETCH(QString, key);
        QFETCH(QString, raw);
        PosLocaleController::useConfiguredCode(language);
        const QString shown = VlModuleTable::_tableValue(VlModule::DocumentSearch, VlRow{{key, raw}},
                                                         columnOf(VlModule::DocumentSearch, label), VlTableContext());
        // Portuguese is put back before the check, because a failed check returns from the
        // function at once and would leave the language changed for later tests.
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
        // QTEST fetches the expected column itself, which is why it has no QFETCH above.
        QTEST(shown, "expected");
    }

    // Shown prices carry the interface language's marks ("1 234,50", "1,234.50"); the header sort
    // orders by the value the server sent, in every language.
    void catalogueSortsByTheServersValue_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("largest");
        QTest::newRow("pt") << u"pt-PT"_s << u"1\u00a0234,50"_s;
        QTest::newRow("en") << u"en-GB"_s << u"1,234.50"_s;
    }
    void catalogueSortsByTheServersValue()
    {
        QFETCH(QString, language);
        QFETCH(QString, largest);
        PosLocaleController::useConfiguredCode(language);
        // The guard restores Portuguese on every way out, including the early return of a failed
        // QCOMPARE.
        const auto restore = qScopeGuard([] { PosLocaleController::useConfiguredCode(u"pt-PT"_s); });
        VlResultTableModel model;
        model.setModule(VlModule::Catalogue);
        model.setRows({{{u"Referencia"_s, u"A"_s}, {u"Preco_Venda"_s, u"1234.5"_s}},
                       {{u"Referencia"_s, u"B"_s}, {u"Preco_Venda"_s, u"99,9"_s}},
                       {{u"Referencia"_s, u"C"_s}, {u"Preco_Venda"_s, u"sob consulta"_s}},
                       {{u"Referencia"_s, u"D"_s}, {u"Preco_Venda"_s, u"1000"_s}}});
        const int price = 3;
        QCOMPARE(model.index(0, price).data().toString(), largest);
        model.toggleSort(price);
        // The first toggle sorts ascending by number: 99,9, then 1000, then 1234.5. The price that
        // is not a number comes last, and stays last when the second toggle reverses the others.
        QCOMPARE(columnTexts(model, 0), (QStringList{u"B"_s, u"D"_s, u"A"_s, u"C"_s}));
        model.toggleSort(price);
        QCOMPARE(columnTexts(model, 0), (QStringList{u"A"_s, u"D"_s, u"B"_s, u"C"_s}));
        QCOMPARE(model.index(0, price).data().toString(), largest);
    }

    // A document's amounts read the catalogue's words of their own sources: French's tax terms.
    void frenchDocumentHeaders()
    {
        {
            // The inner block bounds the life of the held French catalogue: both headings are read
            // while it exists, and it is gone before Portuguese is set below.
            const auto french = vlShippedCatalogueIn(u"fr-FR"_s);
            QCOMPARE(VlModuleTable::headerText(VlModule::Documents, columnOf(VlModule::Documents, u"Débito"_s)),
                     u"Débit HT"_s);
            QCOMPARE(VlModuleTable::headerText(VlModule::Documents, columnOf(VlModule::Documents, u"Imposto"_s)),
                     u"TVA"_s);
        }
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
        QCOMPARE(VlModuleTable::headerText(VlModule::Documents, columnOf(VlModule::Documents, u"Débito"_s)),
                 vlTr(u"Débito"_s));
    }

    void catalogueSortHeaders()
    {
        VlResultTableModel model;
        model.setModule(VlModule::Catalogue);
        model.setRows({{{u"Referencia"_s, u"A"_s}, {u"Preco_Venda"_s, u"100"_s}},
                       {{u"Referencia"_s, u"B"_s}, {u"Preco_Venda"_s, u"9,5"_s}},
                       {{u"Referencia"_s, u"C"_s}, {u"Preco_Venda"_s, u"x"_s}},
                       {{u"Referencia"_s, u"D"_s}, {u"Preco_Venda"_s, u"10"_s}}});
        const int price = 3;
        QCOMPARE(model.headerData(price, Qt::Horizontal, VlResultTableModel::SortKeyRole).toString(),
                 u"catalog-sort-Preco_Venda"_s);
        // State 0 means this column is not sorted; after one toggle it is 1, for ascending.
        QCOMPARE(model.headerData(price, Qt::Horizontal, VlResultTableModel::SortStateRole).toInt(), 0);
        model.toggleSort(price);
        // Numeric order is 9,5, 10, 100; comparing the text would put 9,5 after 100.
        QCOMPARE(columnTexts(model, 0), (QStringList{u"B"_s, u"D"_s, u"A"_s, u"C"_s}));
        QCOMPARE(model.headerData(price, Qt::Horizontal, VlResultTableModel::SortStateRole).toInt(), 1);
        model.toggleSort(price);
        QCOMPARE(columnTexts(model, 0), (QStringList{u"A"_s, u"D"_s, u"B"_s, u"C"_s}));
        // rowAt follows the sorted order, so a row index taken from the view leads to the row
        // shown there.
        QCOMPARE(vlRowValue(model.rowAt(0), u"Referencia"_s), u"A"_s);
        // The sort stays when the list reloads, and a new page joins the order.
        model.setRows({{{u"Referencia"_s, u"E"_s}, {u"Preco_Venda"_s, u"1"_s}},
                       {{u"Referencia"_s, u"F"_s}, {u"Preco_Venda"_s, u"2"_s}}});
        // The order is still descending from the second toggle, so price 2 stands above price 1.
        QCOMPARE(columnTexts(model, 0), (QStringList{u"F"_s, u"E"_s}));
        model.appendRows({{{u"Referencia"_s, u"G"_s}, {u"Preco_Venda"_s, u"3"_s}}});
        // The appended row has the highest price, 3, and so goes to the top and not to the end.
        QCOMPARE(columnTexts(model, 0), (QStringList{u"G"_s, u"F"_s, u"E"_s}));
        // Another header sorts ascending.
        model.toggleSort(0);
        QCOMPARE(columnTexts(model, 0), (QStringList{u"E"_s, u"F"_s, u"G"_s}));
        QVERIFY(model.sortAscending());
    }

    void otherModulesKeepOrderHeld()
    {
        VlResultTableModel model;
        model.setModule(VlModule::Categories);
        // Asks for a descending sort, which would show 2 before 1 if this module applied it.
        model.setSortState(u"Código"_s, false);
        model.setRows({{{u"Codigo"_s, u"1"_s}}, {{u"Codigo"_s, u"2"_s}}});
        QCOMPARE(columnTexts(model, 0), (QStringList{u"1"_s, u"2"_s}));
        QVERIFY(!model.headerSortEnabled());
        // Masking with AlignRight lets the model add other flags, such as a vertical alignment,
        // without failing the check.
        QCOMPARE(model.index(0, 3).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight, Qt::AlignRight);
    }

    void appendKeepsExistingRows()
    {
        VlResultTableModel model;
        model.setModule(VlModule::Documents);
        // The spy is attached before setRows, so the count of one below also proves that filling
        // the model does not emit rowsInserted and that two appended rows arrive as a single
        // insertion.
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        model.setRows({{{u"Documento"_s, u"1"_s}}});
        model.appendRows({{{u"Documento"_s, u"2"_s}}, {{u"Documento"_s, u"3"_s}}});
        QCOMPARE(inserted.size(), 1);
        // Argument 1 of rowsInserted is the first new row: index 1, directly after the existing
        // row 0.
        QCOMPARE(inserted.first().at(1).toInt(), 1);
        QCOMPARE(columnTexts(model, 0), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    }

    // Every customer state the list marks (open documents, none open, debt, no debt, overdue and
    // the five bands of time without invoicing) has a picture of its own.
    void entityStatusPicturesDiffer()
    {
        const QList<VlRow> rows{
            {{u"Documento_Aberto"_s, u"1"_s}},
            {{u"Documento_Aberto"_s, u"0"_s}},
            {{u"Documento_Fechado"_s, u"1"_s}, {u"Documento_Divida"_s, u"0"_s}},
            {{u"Documento_Fechado"_s, u"0"_s}, {u"Documento_Divida"_s, u"1"_s}},
            {{u"Documento_Fechado"_s, u"1"_s}, {u"Documento_Divida"_s, u"1"_s}},
            {{u"Dias"_s, u"0"_s}},
            {{u"Dias"_s, u"30"_s}},
            {{u"Dias"_s, u"60"_s}},
            {{u"Dias"_s, u"90"_s}},
            {{u"Dias"_s, u"120"_s}},
        };
        QList<QImage> pictures;
        for (const VlRow &row : rows) {
            const auto icons = EntityStatusIcons::icons(row);
            // Each row carries keys for one state only; exactly one icon is required, so the
            // picture taken below stands for that state.
            QCOMPARE(icons.size(), 1);
            const QImage picture = EntityCellsPainter::statusPicture(icons.first().asset, 32);
            QCOMPARE(picture.size(), QSize(32, 32));
            // Drawn, not left empty.
            QVERIFY(picture.pixelColor(16, 16).alpha() > 0 || picture.pixelColor(16, 24).alpha() > 0);
            // Compares with every earlier picture, 45 pairs for the ten states. The current
            // picture is appended only afterwards, so pictures.size() in the message is its own
            // zero-based index.
            for (qsizetype i = 0; i < pictures.size(); ++i)
                QVERIFY2(pictures.at(i) != picture,
                         qPrintable(u"state %1 looks like state %2"_s.arg(pictures.size()).arg(i)));
            pictures.append(picture);
        }
    }

    // The flags of the countries a shop here mostly invoices are pictures of their own.
    void entityFlagsAreDistinct()
    {
        QList<QImage> flags;
        for (const QString &code : {u"PT"_s, u"ES"_s, u"FR"_s, u"DE"_s, u"IT"_s, u"NL"_s, u"BE"_s, u"IE"_s, u"CH"_s,
                                    u"SE"_s, u"DK"_s, u"NO"_s, u"JP"_s, u"BR"_s, u"GB"_s, u"AO"_s, u"US"_s, u"CV"_s}) {
            const QImage flag = EntityCellsPainter::flagPicture(code);
            // Checked before the comparison, so a missing flag is reported by its code and not as
            // a lookalike.
            QVERIFY2(!flag.isNull(), qPrintable(code));
            QVERIFY2(!flags.contains(flag), qPrintable(code + u" looks like another flag"_s));
            flags.append(flag);
        }
        // Portugal: green at the hoist, red at the fly.
        const QImage pt = flags.first();
        QVERIFY(pt.pixelColor(3, 8).green() > pt.pixelColor(3, 8).red());
        QVERIFY(pt.pixelColor(18, 8).red() > pt.pixelColor(18, 8).green());
        // A code without a flag keeps its written code.
        QVERIFY(EntityCellsPainter::flagPicture(u"ZZ"_s).isNull());
    }
};

// Starts without a GUI application, so no display is needed; the pictures are QImage objects,
// whose pixels can be read in memory.
QTEST_GUILESS_MAIN(TestResultTable)
#include "tst_result_table.moc"
