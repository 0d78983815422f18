#include "fake_backoffice.h"
#include "fake_platform.h"
#include "fake_pos_backoffice.h"
#include "foundation/runtime/vl_timings.h"
#include "platform/platform_registry.h"
#include "pos/screens/classic_keypad.h"
#include "pos/screens/classic_workspace_controller.h"
#include "pos/screens/ui/classic_workspace.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QtTest>

using namespace Qt::StringLiterals;

// The first screen on the ticket controller, offscreen, against the stateful fake back-office.
class TestClassicWorkspaceScreen : public QObject
{
    Q_OBJECT
    FakeBackoffice _server;
    FakePlatform _platform{};
    std::unique_ptr<FakePosBackoffice> _pos;

    GlobalData session() const
    {
        return GlobalData(u"E1"_s, u"5f0c2b1e-7a3d-4c1b-9e2f-0a1b2c3d4e5f"_s, u"PT"_s, u"PT"_s, u"ana"_s, u"1"_s,
                          u"Loja"_s, {}, {}, u"1"_s, {}, _server.baseUrl());
    }

    std::unique_ptr<ClassicWorkspace> open(PosTerminal terminal)
    {
        auto screen = std::make_unique<ClassicWorkspace>(session(), terminal);
        screen->controller()->setLocaleCode(u"pt-PT"_s);
        screen->controller()->setCompanyDocumentType(u"FS"_s);
        screen->resize(970, 600);
        screen->show();
        return screen;
    }

    static void click(QWidget *screen, const QString &name)
    {
        auto *button = screen->findChild<QPushButton *>(name);
        QVERIFY2(button, qPrintable(name));
        button->click();
    }

    static ClassicArticle article(const QString &code)
    {
        ClassicArticle a;
        a.code = code;
        a.description = code;
        return a;
    }

    static QStringList cells(QTableWidget *table)
    {
        QStringList out;
        for (int row = 0; row < table->rowCount(); ++row) {
            QStringList line;
            for (int column = 0; column < table->columnCount(); ++column)
                line.append(table->item(row, column)->text());
            out.append(line.join(u'|'));
        }
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal));
        QVERIFY2(_server.start(), qPrintable(_server.errorString()));
        _server.trustCaForThisProcess();
    }
    void init()
    {
        PlatformRegistry::instance().clear();
        _platform = FakePlatform::install();
        VlTimings::reset();
        VlTimings::current().ticketRefresh = std::chrono::milliseconds(50);
        _server.clearHandlers();
        _server.clearRequests();
        _pos = std::make_unique<FakePosBackoffice>();
        _pos->setDocumentType(u"FS"_s);
        _pos->install(_server);
    }

    void keypadKeysFillTheChosenField()
    {
        auto screen = open(PosTerminal::mesaZero);
        for (const QString &key : {u"0"_s, u"2"_s})
            click(screen.get(), u"keypadKey_"_s + key);
        click(screen.get(), u"keypadField_value"_s);
        for (const QString &key : {u"1"_s, u"2"_s, u","_s, u"5"_s, u"0"_s, u"7"_s})
            click(screen.get(), u"keypadKey_"_s + key);
        QCOMPARE(screen->keypad()->value(ClassicField::quantity), u"2"_s);
        QCOMPARE(screen->keypad()->value(ClassicField::value), u"12,50"_s);
        auto *value = screen->findChild<QPushButton *>(u"keypadField_value"_s);
        QVERIFY(value->isChecked());
        QVERIFY(value->text().endsWith(u"\n12,50"_s));
        click(screen.get(), u"keypadKey_backspace"_s);
        QCOMPARE(screen->keypad()->value(ClassicField::value), u"12,5"_s);
    }

    void tapsShowTheServersTicket()
    {
        auto screen = open(PosTerminal::mesaZero);
        for (const QString &key : {u"2"_s})
            click(screen.get(), u"keypadKey_"_s + key);
        screen->controller()->_insert(article(u"CAFE"_s), screen->keypad(), screen->positionText());
        screen->controller()->_insert(article(u"AGUA"_s), screen->keypad(), screen->positionText());
        QCOMPARE(screen->keypad()->value(ClassicField::quantity), QString());

        auto *table = screen->findChild<QTableWidget *>(u"ticketLines"_s);
        QVERIFY(QTest::qWaitFor([&] { return table->rowCount() == 2; }, 10000));
        QCOMPARE(cells(table), (QStringList{u"Café|2|1,60"_s, u"Água 50cl|1|1,00"_s}));
        auto *amounts = screen->findChild<QLabel *>(u"ticketAmounts"_s);
        QVERIFY2(amounts->text().endsWith(u"Total: 2,60"_s), qPrintable(amounts->text()));
        QCOMPARE(screen->findChild<QLabel *>(u"statusLine"_s)->text(), QString());
    }

    void refusalShowsInStatusLineAndSnackBar()
    {
        auto screen = open(PosTerminal::mesaZero);
        click(screen.get(), u"keypadKey_,"_s);
        click(screen.get(), u"keypadKey_5"_s);
        screen->controller()->_insert(article(u"CAFE"_s), screen->keypad(), screen->positionText());
        const QString text = u"O contrato SOAP atual aceita quantidades inteiras positivas."_s;
        QCOMPARE(screen->findChild<QLabel *>(u"statusLine"_s)->text(), text);
        auto *snack = screen->findChild<QLabel *>(u"snackBar"_s);
        QVERIFY(snack->isVisible());
        QCOMPARE(snack->text(), text);
        QCOMPARE(screen->keypad()->value(ClassicField::quantity), u"0,5"_s);
        QTest::qWait(100);
        QVERIFY(_server.requests().isEmpty());
    }
};

QTEST_MAIN(TestClassicWorkspaceScreen)
#include "tst_classic_workspace_screen.moc"
