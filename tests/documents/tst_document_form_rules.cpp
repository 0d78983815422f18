// The document form's rules that hold across its views, against the stateful fake back-office
// over TLS: a closed or cancelled document offers nothing that changes it, sends no write and
// its read-only fields look it; an opened document shows only the lines the server listed;
// the line editor shows the server's VAT choices whole;
// a line's edit reads its article as the fake answers it, and an error shows beside the line;
// numbers in the interface language's form, shown and typed; an edit that no save has sent
// survives the reads of other operations, and leaving asks first.
#include "document_form_fixture.h"
#include "test_helpers.h"

#include "documents/document_form_state.h"
#include "documents/document_form_values.h"
#include "documents/ui/document_form_dialog.h"
#include "documents/ui/document_line_dialog.h"
#include "entities/ui/vl_value_list.h"
#include "fake_record_data.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "system/walk_fit.h"

#include <QtTest>
#include <QtWidgets>

using namespace Qt::StringLiterals;
namespace V = VlDocumentValues;

namespace {

using DocumentTest::rowOf;

// The writes the form can send about a document.
const QStringList kWrites{u"Document.Update"_s,          u"Document.Close"_s,         u"Document.Line.Create"_s,
                          u"Document.Line.Update"_s,     u"Document.Line.Delete"_s,   u"Document.Lines.Delete"_s,
                          u"Document.Line.Copy"_s,       u"Document.Discount.Save"_s, u"Document.Move"_s,
                          u"Document.Seal.Save"_s,       u"Document.Payment.Save"_s,  u"Document.File.Save"_s,
                          u"Document.Duplicate.Create"_s};

// The controls that stay on for a closed document: the views, reading again, and the commands
// that make another document from this one.
const QStringList kStayOn{u"action-back"_s,     u"action-a4"_s,    u"seal-refresh"_s,     u"file-refresh"_s,
                          u"imports-refresh"_s, u"command-copy"_s, u"command-duplicate"_s};

QString plain(QString text)
{
    return text.replace(QChar(0x202F), u' ').replace(QChar(0xA0), u' ');
}

} // namespace

class TestDocumentFormRules : public DocumentTest::DocumentFormFixture
{
    Q_OBJECT

    // Document 57 with `extra` fields in its header, as the form shows it, its reads done.
    std::unique_ptr<VlDocumentFormDialog> openForm(const FakeRow &extra = {}, QSize size = QSize(1280, 900))
    {
        FakeRow header = DocumentTest::document57();
        for (const auto &[key, value] : extra) {
            bool replaced = false;
            for (auto &field : header)
                if (field.first == key) {
                    field.second = value;
                    replaced = true;
                }
            if (!replaced)
                header.append({key, value});
        }
        store->putHeader(header);
        auto form = std::make_unique<VlDocumentFormDialog>(
            argsFor(rowOf({u"Documento"_s, u"57"_s, u"Entidade"_s, u"300"_s}), false));
        form->resize(size);
        form->show();
        VlDocumentFormState *state = form->state();
        const bool ready = QTest::qWaitFor(
            [&] {
                return state->companyHeader().has_value() && state->lines().size() == 2 &&
                       !state->lookups().vatCodes.isEmpty() && !state->value(u"Data"_s).isEmpty() &&
                       server.requestsFor(u"Document.Tax.Query"_s).size() >= 2;
            },
            5000);
        if (!ready)
            return nullptr;
        form->renderNow();
        return form;
    }

    QStringList writesSent() const
    {
        QStringList sent;
        for (const FakeSoapRequest &request : server.requests())
            if (kWrites.contains(request.action()))
                sent.append(request.action());
        return sent;
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString failure = DocumentTest::start(server);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        WalkFit::watch();
    }

    void init() { setUpDocuments(); }

    void cleanup()
    {
        PosLocaleController::useConfiguredCode(u"pt-PT"_s);
        tearDownDocuments();
    }

    // ---------------------------------------------------------------- a closed document

    void closedDocumentOffersNoWrite_data()
    {
        QTest::addColumn<QString>("estado");
        QTest::newRow("finalised") << u"Fechado"_s;
        QTest::newRow("cancelled") << u"Anulado"_s;
    }
    void closedDocumentOffersNoWrite()
    {
        QFETCH(QString, estado);
        auto form = openForm({{u"Estado"_s, estado}});
        QVERIFY(form);
        VlDocumentFormState *state = form->state();
        QCOMPARE(state->value(u"Estado"_s), estado);
        QVERIFY(state->locked());
        // The main view: the creator and each line's buttons.
        for (const QString &name : {u"line-create"_s, u"line-clear"_s})
            QVERIFY2(!form->findChild<QPushButton *>(name)->isEnabled(), qPrintable(name));
        QVERIFY(!form->findChild<QToolButton *>(u"line-product-search"_s)->isEnabled());
        for (const QString &key : {u"LinhaEAN"_s, u"LinhaProduto"_s, u"LinhaDescricao"_s, u"LinhaQuantidade"_s,
                                   u"LinhaPreco"_s, u"LinhaDesconto"_s})
            QVERIFY2(form->findChild<QLineEdit *>(u"input-"_s + key)->isReadOnly(), qPrintable(key));
        QVERIFY(!form->findChild<VlValueList *>(u"lookup-LinhaIVA"_s)->isEnabled());
        const QList<QToolButton *> lineButtons =
            form->findChild<QWidget *>(u"lines-table"_s)->findChildren<QToolButton *>();
        QCOMPARE(lineButtons.size(), 4);
        for (QToolButton *button : lineButtons)
            QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
        // Every panel of the complementary view, the header above it and the departure panel.
        for (int key : {2, 3, 4, 7, 8, 9, 11, 12, 13, 14, 15}) {
            state->setTabKey(key);
            form->renderNow();
            auto *body = form->findChild<QWidget *>(u"complement-body"_s);
            QVERIFY(body);
            const QString tab = u"tab "_s + QString::number(key) + u": "_s;
            for (QAbstractButton *button : body->findChildren<QAbstractButton *>()) {
                const QString name = button->objectName();
                if (name.startsWith(u"complement-tab-"_s) || kStayOn.contains(name) ||
                    !button->isVisibleTo(form.get()) || qobject_cast<QCheckBox *>(button))
                    continue;
                // The value lists' own buttons follow their list.
                if (qobject_cast<VlValueList *>(button->parentWidget()))
                    continue;
                QVERIFY2(!button->isEnabled(), qPrintable(tab + name + u" "_s + button->text()));
            }
            for (QLineEdit *edit : body->findChildren<QLineEdit *>())
                if (edit->isVisibleTo(form.get()) && !qobject_cast<VlValueList *>(edit->parentWidget()))
                    QVERIFY2(edit->isReadOnly(), qPrintable(tab + edit->objectName()));
            for (QPlainTextEdit *edit : body->findChildren<QPlainTextEdit *>())
                QVERIFY2(edit->isReadOnly(), qPrintable(tab + edit->objectName()));
            for (VlValueList *list : body->findChildren<VlValueList *>())
                if (list->objectName() != u"lookup-ComandoEntidadeDestino"_s) // Copiar's destination
                    QVERIFY2(!list->isEnabled(), qPrintable(tab + list->objectName()));
            for (const QString &name : kStayOn.mid(2))
                if (auto *button = body->findChild<QPushButton *>(name))
                    QVERIFY2(button->isEnabled(), qPrintable(tab + name));
        }
        QVERIFY(!form->findChild<QPushButton *>(u"action-save"_s)->isEnabled());
        QVERIFY(!form->findChild<QPushButton *>(u"action-close"_s)->isEnabled());
        // Nor does any operation of the form write when it is called all the same.
        server.clearRequests();
        state->setValue(u"Lacre_Numero"_s, u"L1"_s);
        state->setValue(u"Pagamento_Forma"_s, u"NU"_s);
        state->setValue(u"Pagamento_Valor"_s, u"5"_s);
        state->setValue(u"ComandoEntidadeDestino"_s, u"C0298"_s);
        vlRun(state->_deleteLine(0));
        vlRun(state->_saveLine(rowOf({u"Referencia"_s, u"PAO"_s, u"Quantidade"_s, u"1"_s, u"Preco"_s, u"1"_s}), true));
        vlRun(state->_openLine(state->lines().first()));
        vlRun(state->_saveSeal());
        vlRun(state->_createDuplicate());
        for (const QString &action :
             {u"Document.Line.Copy"_s, u"Document.Discount.Save"_s, u"Document.Lines.Delete"_s, u"Document.Move"_s})
            vlRun(state->_confirmCommand(action, action));
        vlRun(state->_documentAction(u"Document.Payment.Save"_s));
        vlRun(state->_documentAction(u"Document.Close"_s));
        vlRun(state->_save());
        fakes.fileDialogs->filesToOpen.enqueue(PickedFile{u"guia.pdf"_s, QByteArray("pdf"), -1});
        vlRun(state->_selectDocumentFile());
        vlRun(state->_saveDocumentFile());
        QCOMPARE(writesSent(), QStringList());
        QVERIFY(server.requestsFor(u"Catalog.Read"_s).isEmpty());
        QVERIFY(!form->findChild<QDialog *>(u"confirm-dialog"_s));
        QCOMPARE(state->lines().size(), 2);
        QCOMPARE(store->lines(u"57"_s).size(), 2);
    }

    // The creator's fields on a closed document wear the frame and ground of the form's other
    // read-only boxes (the chosen series beside them), not the white of a field that takes input.
    void closedDocumentFieldsLookReadOnly()
    {
        const auto edgeAndGround = [](QWidget *widget) {
            const QImage image = widget->grab().toImage();
            const int middle = image.height() / 2;
            return std::pair{image.pixelColor(0, middle).name(), image.pixelColor(image.width() - 3, middle).name()};
        };
        auto open = openForm();
        QVERIFY(open);
        const auto editable = edgeAndGround(open->findChild<QLineEdit *>(u"input-LinhaPreco"_s));
        open.reset();
        auto form = openForm({{u"Estado"_s, u"Fechado"_s}});
        QVERIFY(form);
        auto *series = form->findChild<QLabel *>(u"lookup-Serie"_s); // a read-only choice
        QVERIFY(series);
        const auto readOnly = edgeAndGround(series);
        QCOMPARE(readOnly.first, u"#cbd5e1"_s);
        QVERIFY(readOnly.second != editable.second);
        for (const QString &key : {u"LinhaEAN"_s, u"LinhaProduto"_s, u"LinhaDescricao"_s, u"LinhaQuantidade"_s,
                                   u"LinhaPreco"_s, u"LinhaDesconto"_s}) {
            auto *edit = form->findChild<QLineEdit *>(u"input-"_s + key);
            QVERIFY2(edit->isReadOnly(), qPrintable(key));
            QCOMPARE(edgeAndGround(edit), readOnly);
        }
    }

    // ---------------------------------------------------------------- a line's edit

    // The line edit reads the article by the query text alone; the fake answers it as the
    // server does. An article it lacks gives the form's error right under the lines, in view.
    void lineEditReadsItsArticle()
    {
        FakeListData::RecordBook book;
        book.setArticles({{{u"Referencia"_s, u"NATA"_s},
                           {u"Descricao"_s, u"Pastel de nata"_s},
                           {u"Preco_Venda"_s, u"1,10"_s},
                           {u"Servico"_s, u"0"_s}},
                          {{u"Referencia"_s, u"PAO"_s}, {u"Descricao"_s, u"Pão"_s}, {u"Servico"_s, u"0"_s}}});
        FakeListData::installRecords(server, book);
        store->install(server); // the document actions stay the store's
        // Short enough that the lines are below the fold.
        auto form = openForm({}, QSize(1280, 420));
        QVERIFY(form);
        auto *scroll = form->findChild<QScrollArea *>();
        const auto inView = [&scroll](QWidget *widget) {
            const QRect shown(widget->mapTo(scroll->viewport(), QPoint(0, 0)), widget->size());
            return scroll->viewport()->rect().contains(shown);
        };
        server.clearRequests();
        const auto editButton = [&form](int row) {
            QWidget *line = DocumentTest::lineKeys(form.get(), row);
            return line ? line->findChild<QToolButton *>(u"line-edit"_s) : nullptr;
        };
        scroll->ensureWidgetVisible(editButton(1));
        QTest::mouseClick(editButton(1), Qt::LeftButton);
        VlDocumentLineDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = form->findChild<VlDocumentLineDialog *>()));
        const FakeSoapRequest read = server.requestsFor(u"Catalog.Read"_s).first();
        QCOMPARE(read.job.value(u"Query"_s), u"NATA"_s);
        QVERIFY(!read.hasField(u"Referencia"_s));
        QCOMPARE(dialog->findChild<QLineEdit *>(u"line-input-Referencia"_s)->text(), u"NATA"_s);
        dialog->reject();
        QTRY_VERIFY(!form->findChild<VlDocumentLineDialog *>());
        QVERIFY(!form->state()->errorText());

        // The catalogue no longer has the article: the error stands under line 2, in view.
        book.setArticles({});
        form->renderNow();
        scroll->verticalScrollBar()->setValue(0);
        scroll->ensureWidgetVisible(editButton(1));
        QTest::mouseClick(editButton(1), Qt::LeftButton);
        QTRY_VERIFY(form->state()->errorText().has_value());
        QTRY_VERIFY(form->findChild<QLabel *>(u"document-error"_s));
        auto *error = form->findChild<QLabel *>(u"document-error"_s);
        QCOMPARE(error->text(), u"O servidor não devolveu a ficha do artigo."_s);
        // (Right under the lines: the row the user pressed is one of them.)
        auto *lines = form->findChild<QWidget *>(u"lines-box"_s);
        auto *column = qobject_cast<QVBoxLayout *>(lines->layout());
        QVERIFY(column);
        QCOMPARE(column->indexOf(error), column->indexOf(form->findChild<QWidget *>(u"lines-table"_s)) + 1);
        QTRY_VERIFY(inView(error));
    }

    // A document whose lines were all taken away, its external reference set: the header's
    // reference is no line, so the form shows none, offers none to edit or delete, and its save
    // sends none.
    void aDocumentWithoutLinesShowsNone()
    {
        FakeRow header = DocumentTest::document57();
        header.append({u"Referencia"_s, u"BC-2217"_s});
        header.append({u"Referencia_Externa"_s, u"BC-2217"_s});
        store->putHeader(header);
        store->setLines(u"57"_s, {});
        auto form = std::make_unique<VlDocumentFormDialog>(
            argsFor(rowOf({u"Documento"_s, u"57"_s, u"Entidade"_s, u"300"_s, u"Referencia"_s, u"BC-2217"_s}), false));
        form->resize(1280, 900);
        form->show();
        VlDocumentFormState *state = form->state();
        QTRY_VERIFY(!server.requestsFor(u"Document.Tax.Query"_s).isEmpty() && !state->value(u"Data"_s).isEmpty());
        QTRY_VERIFY(state->lines().isEmpty());
        form->renderNow();
        QCOMPARE(state->value(u"Referencia"_s), u"BC-2217"_s);
        QVERIFY(!DocumentTest::lineKeys(form.get(), 0));
        QCOMPARE(form->findChild<QTableWidget *>(u"lines-table"_s)->rowCount(), 0);
        QVERIFY(!form->findChild<QToolButton *>(u"line-edit"_s));
        vlRun(state->_save());
        QVERIFY2(!state->errorText(), qPrintable(state->errorText().value_or(QString())));
        const FakeSoapRequest update = server.requestsFor(u"Document.Update"_s).last();
        QCOMPARE(update.field(u"Total_Linhas"_s), u"0"_s);
        QVERIFY(!update.hasField(u"Referencia_1"_s));
        QVERIFY(state->lines().isEmpty());
    }

    // A document opened from its list row, whose `Referencia` is its external reference: until
    // the line query answers the form shows no line (nor says there is none), then the server's.
    void anOpenedDocumentShowsOnlyTheServersLines()
    {
        FakeRow header = DocumentTest::document57();
        header.append({u"Referencia"_s, u"BC-2217"_s});
        store->putHeader(header);
        server.failOn(u"Document.Line.Query"_s, 1, FakeSoapReply::withMode(FakeSoapReply::Mode::Delay, 1500));
        auto form = std::make_unique<VlDocumentFormDialog>(
            argsFor(rowOf({u"Documento"_s, u"57"_s, u"Entidade"_s, u"300"_s, u"Referencia"_s, u"BC-2217"_s}), false));
        form->resize(1280, 900);
        form->show();
        VlDocumentFormState *state = form->state();
        const auto noLineShown = [&form, state] {
            form->renderNow();
            return state->lines().isEmpty() && !DocumentTest::lineKeys(form.get(), 0) &&
                   form->findChild<QTableWidget *>(u"lines-table"_s)->rowCount() == 0 &&
                   !form->findChild<QLabel *>(u"lines-empty"_s);
        };
        QVERIFY(noLineShown());
        QTRY_VERIFY(!server.requestsFor(u"Document.Line.Query"_s).isEmpty());
        // Other reads answer and redraw the form meanwhile.
        QTRY_VERIFY(!state->lookups().vatCodes.isEmpty());
        QVERIFY(noLineShown());
        QTRY_COMPARE(state->lines().size(), 2);
        form->renderNow();
        QCOMPARE(state->value(u"Referencia"_s), u"BC-2217"_s);
        QCOMPARE(DocumentTest::lineCell(form.get(), 0, 2), u"PAO"_s);
        QVERIFY(!DocumentTest::lineKeys(form.get(), 2));
        QCOMPARE(form->findChild<QTableWidget *>(u"lines-table"_s)->rowCount(), 2);
    }

    // ---------------------------------------------------------------- the line editor's VAT choices

    void lineEditorShowsVatChoicesWhole_data()
    {
        QTest::addColumn<QStringList>("choices"); // code, description, ...
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("ownRow"); // the list stands apart from the amounts
        const QStringList rates{u"NOR"_s, u"Taxa normal (23%)"_s, u"INT"_s, u"Taxa intermédia (13%)"_s,
                                u"RED"_s, u"Taxa reduzida (6%)"_s};
        QTest::newRow("reduced") << rates << u"RED"_s << false;
        QTest::newRow("intermediate") << rates << u"INT"_s << false;
        QTest::newRow("an exemption's long words")
            << rates + QStringList{u"ISE"_s, u"Isento ao abrigo do artigo 9.º do Código do IVA (0%)"_s} << u"RED"_s
            << true;
    }
    void lineEditorShowsVatChoicesWhole()
    {
        QFETCH(QStringList, choices);
        QFETCH(QString, chosen);
        QFETCH(bool, ownRow);
        QList<VlLookupValue> vatCodes;
        for (qsizetype i = 0; i + 1 < choices.size(); i += 2)
            vatCodes.append({choices.at(i), choices.at(i + 1)});
        VlDocumentLineDialog dialog(
            rowOf({u"Linha"_s, u"1"_s, u"Referencia"_s, u"PAO"_s, u"Descricao"_s, u"Pão"_s, u"Quantidade"_s, u"2"_s,
                   u"Preco"_s, u"1.35"_s, u"IVA"_s, chosen, u"Armazem"_s, u"A2"_s}),
            false, vatCodes, {{u"A1"_s, u"Loja"_s}, {u"A2"_s, u"Armazém central"_s}});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *vat = dialog.findChild<VlValueList *>(u"line-lookup-IVA"_s);
        const QString whole = choices.at(choices.indexOf(chosen) + 1);
        QCOMPARE(vat->shownText(), whole);
        QCOMPARE(vat->findChild<QLabel *>(u"value-list-text"_s)->text(), whole);
        QStringList faults = WalkFit::faults(&dialog);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        // Where it stands: beside the price while the row has room, else on a line of its own.
        auto *price = dialog.findChild<QLineEdit *>(u"line-input-Preco"_s);
        const int priceTop = price->parentWidget()->parentWidget()->mapTo(&dialog, QPoint()).y();
        QCOMPARE(vat->mapTo(&dialog, QPoint()).y() > priceTop + price->height(), ownRow);
        // Every choice, once chosen, shows whole; so does the open list.
        QList<VlValueListItem> items;
        for (const VlLookupValue &v : std::as_const(vatCodes))
            items.append({v.code, v.description});
        for (const VlValueListItem &item : std::as_const(items)) {
            vat->rebuild(item.value, items);
            QCOMPARE(vat->findChild<QLabel *>(u"value-list-text"_s)->text(), item.label);
        }
        auto choosing = vat->choose();
        QTRY_VERIFY(vat->openDialog());
        QVERIFY(QTest::qWaitForWindowExposed(vat->openDialog()));
        faults = WalkFit::faults(vat->openDialog());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        QStringList listed;
        for (const VlLookupValue &v : std::as_const(vatCodes))
            listed << v.description;
        QCOMPARE(vat->openDialog()->visibleLabels(), listed);
        vat->openDialog()->reject();
        QTRY_VERIFY(!vat->openDialog());
        QTRY_VERIFY(choosing.isReady());
    }

    // ---------------------------------------------------------------- numbers

    void numbersInTheInterfaceLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("typed");         // a price as a user of the language types it
        QTest::addColumn<QString>("discountShown"); // the header's first discount
        QTest::newRow("French") << u"fr-FR"_s << u"1 234,5"_s << u"12,50%"_s;
        QTest::newRow("Spanish") << u"es-ES"_s << u"1.234,5"_s << u"12,50%"_s;
    }
    void numbersInTheInterfaceLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, typed);
        QFETCH(QString, discountShown);
        PosLocaleController::useConfiguredCode(language);
        auto form = openForm({{u"DescontoGeral1"_s, u"12.5"_s}, {u"DescontoGeral2"_s, u"0.00"_s}});
        QVERIFY(form);
        VlDocumentFormState *state = form->state();
        // Read-only: the header's discounts beside the lines' prices, one decimal mark.
        const QString discounts = plain(form->findChild<QLabel *>(u"discounts"_s)->text());
        QVERIFY2(discounts.contains(discountShown) && discounts.contains(u" 0,00%"_s), qPrintable(discounts));
        QCOMPARE(DocumentTest::lineCell(form.get(), 1, 5), u"1,10"_s);
        // Editable: typed in the language's form, read as the number it means.
        auto *price = form->findChild<QLineEdit *>(u"input-LinhaPreco"_s);
        price->setFocus();
        QTest::keyClicks(price, typed);
        QCOMPARE(state->value(u"LinhaPreco"_s), u"1234,5"_s);
        // A drawing keeps what was typed; a value the form sets is written in the language's form.
        form->renderNow();
        QCOMPARE(form->findChild<QLineEdit *>(u"input-LinhaPreco"_s)->text(), typed);
        state->setValue(u"LinhaPreco"_s, u"2500.5"_s);
        form->renderNow();
        QCOMPARE(form->findChild<QLineEdit *>(u"input-LinhaPreco"_s)->text(), V::displayNumber(u"2500.5"_s, 2));
        QVERIFY(!form->findChild<QLineEdit *>(u"input-LinhaPreco"_s)->text().contains(u'.') || language == u"es-ES"_s);
        // The new document's discounts, as the workspace seeds them.
        VlDocumentFormDialog created(argsFor(rowOf({u"Entidade"_s, u"300"_s, u"Nome"_s, u"Padaria"_s,
                                                    u"DescontoGeral1"_s, u"0.00"_s, u"DescontoGeral2"_s, u"7.5"_s}),
                                             true));
        created.renderNow();
        QCOMPARE(created.findChild<QLineEdit *>(u"input-DescontoGeral1"_s)->text(), u"0,00"_s);
        QCOMPARE(created.findChild<QLineEdit *>(u"input-DescontoGeral2"_s)->text(), u"7,50"_s);
        // The line editor shows and reads the same way.
        VlDocumentLineDialog dialog(rowOf({u"Linha"_s, u"1"_s, u"Referencia"_s, u"PAO"_s, u"Descricao"_s, u"Pão"_s,
                                           u"Quantidade"_s, u"1250.5"_s, u"Preco"_s, u"0.80"_s, u"Desconto"_s, u"5"_s}),
                                    false, {}, {});
        QCOMPARE(dialog.findChild<QLineEdit *>(u"line-input-Preco"_s)->text(), u"0,80"_s);
        QCOMPARE(dialog.findChild<QLineEdit *>(u"line-input-Quantidade"_s)->text(), V::editNumber(u"1250.5"_s, 0));
        QVERIFY(dialog.findChild<QLineEdit *>(u"line-input-Quantidade"_s)->text().endsWith(u",5"_s));
        auto *quantity = dialog.findChild<QLineEdit *>(u"line-input-Quantidade"_s);
        quantity->clear();
        QTest::keyClicks(quantity, typed);
        dialog._save();
        QVERIFY(dialog.answer());
        QCOMPARE(dialog.answer()->value(u"Quantidade"_s), u"1234,5"_s);
    }

    void typedNumbers_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("read");
        QTest::newRow("fr grouped") << u"fr-FR"_s << u"1 234,56"_s << u"1234,56"_s;
        QTest::newRow("fr narrow space") << u"fr-FR"_s << u"1\u202F234,56"_s << u"1234,56"_s;
        QTest::newRow("fr point") << u"fr-FR"_s << u"2.5"_s << u"2,5"_s;
        QTest::newRow("es grouped") << u"es-ES"_s << u"1.234,56"_s << u"1234,56"_s;
        QTest::newRow("es thousand") << u"es-ES"_s << u"1.000"_s << u"1000"_s;
        QTest::newRow("es point as decimal") << u"es-ES"_s << u"0.5"_s << u"0,5"_s;
        QTest::newRow("en grouped") << u"en-GB"_s << u"1,234.56"_s << u"1234.56"_s;
        QTest::newRow("en comma as decimal") << u"en-GB"_s << u"2,5"_s << u"2.5"_s;
        QTest::newRow("pt as typed") << u"pt-PT"_s << u"2,5"_s << u"2,5"_s;
        QTest::newRow("pt both marks") << u"pt-PT"_s << u"1.234,56"_s << u"1234,56"_s;
        QTest::newRow("negative") << u"fr-FR"_s << u"-12,5"_s << u"-12,5"_s;
        QTest::newRow("not a number") << u"fr-FR"_s << u"12,5,6"_s << u"12,5,6"_s;
        QTest::newRow("letters") << u"es-ES"_s << u"abc"_s << u"abc"_s;
    }
    void typedNumbers()
    {
        QFETCH(QString, language);
        QFETCH(QString, typed);
        QFETCH(QString, read);
        PosLocaleController::useConfiguredCode(language);
        QCOMPARE(V::typedNumber(typed), read);
    }

    // ---------------------------------------------------------------- edits no save has sent

    // An edit of the header on a complementary tab survives a line created on the main view
    // (whose read of the document would have put the server's value back); GRAVAR sends it, and
    // leaving with it unsaved asks first.
    void anEditSurvivesOtherOperations()
    {
        auto form = openForm({{u"Referencia"_s, u"PED-1"_s}});
        QVERIFY(form);
        VlDocumentFormState *state = form->state();
        QCOMPARE(state->value(u"Referencia"_s), u"PED-1"_s);
        QVERIFY(!state->hasUnsavedChanges());
        state->setTabKey(2);
        form->renderNow();
        auto *reference = form->findChild<QLineEdit *>(u"input-Referencia"_s);
        QVERIFY(!reference->isReadOnly());
        reference->selectAll();
        QTest::keyClicks(reference, u"PED-2"_s);
        QVERIFY(state->hasUnsavedChanges());
        // A line created, and the document read again.
        state->setTabKey(0);
        const int reads = int(server.requestsFor(u"Document.Read"_s).size());
        vlRun(state->_saveLine(rowOf({u"Referencia"_s, u"PAO"_s, u"Descricao"_s, u"Pão"_s, u"Quantidade"_s, u"1"_s,
                                      u"Preco"_s, u"2"_s, u"IVA"_s, u"NOR"_s}),
                               true));
        QVERIFY2(!state->errorText(), qPrintable(state->errorText().value_or(QString())));
        QCOMPARE(server.requestsFor(u"Document.Read"_s).size(), reads + 1);
        QCOMPARE(state->lines().size(), 3);
        QCOMPARE(state->value(u"Referencia"_s), u"PED-2"_s);
        // VOLTAR asks; Cancelar stays.
        form->renderNow();
        QVERIFY(host->panes().document);
        form->findChild<QPushButton *>(u"action-back"_s)->click();
        QDialog *asking = nullptr;
        QTRY_VERIFY((asking = form->findChild<QDialog *>(u"document-form-leave-question"_s)));
        QVERIFY(asking->findChild<QLabel *>() != nullptr);
        asking->findChild<QPushButton *>(u"document-form-leave-cancel"_s)->click();
        QTRY_VERIFY(!form->findChild<QDialog *>(u"document-form-leave-question"_s));
        QVERIFY(host->panes().document);
        // GRAVAR sends it; then nothing is pending and VOLTAR leaves at once.
        vlRun(state->_save());
        QCOMPARE(server.requestsFor(u"Document.Update"_s).last().field(u"Referencia"_s), u"PED-2"_s);
        QCOMPARE(state->value(u"Referencia"_s), u"PED-2"_s);
        QVERIFY(!state->hasUnsavedChanges());
        form->renderNow();
        form->findChild<QPushButton *>(u"action-back"_s)->click();
        QTRY_VERIFY(!host->panes().document);
        QVERIFY(!form->findChild<QDialog *>(u"document-form-leave-question"_s));
    }
};

QTEST_MAIN(TestDocumentFormRules)
#include "tst_document_form_rules.moc"
