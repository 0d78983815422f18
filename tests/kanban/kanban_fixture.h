#pragma once

#include "fake_backoffice.h"
#include "fake_kanban_backoffice.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_timings.h"
#include "foundation/service/velmora_service.h"
#include "foundation/service/velmora_session.h"

#include <QFile>
#include <QStandardPaths>
#include <QtTest>

// The kanban tests' peer: the fake back-office over TLS with the kanban actions, a client
// pointed at it, and the demo user's session.
struct KanbanFixture
{
    FakeBackoffice *server = nullptr;
    FakeKanbanBackoffice kanban;
    VelmoraService *service = nullptr;

    static void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QFile asset(VlTranslations::assetPath);
        QVERIFY(asset.open(QIODevice::ReadOnly));
        VlTranslations::loadFromJson(asset.readAll());
        VlTimings::current().serviceRequest = std::chrono::milliseconds(3000);
    }

    void init()
    {
        kanban = FakeKanbanBackoffice();
        server = new FakeBackoffice;
        QVERIFY(server->start());
        kanban.install(*server);
        server->trustCaForThisProcess();
        service = new VelmoraService;
        service->setUri(QUrl(server->serviceUrl()));
    }

    void cleanup()
    {
        delete service;
        delete server;
        service = nullptr;
        server = nullptr;
    }

    static VelmoraSession session()
    {
        return VelmoraSession::fromRow({{QStringLiteral("Sessao"), QStringLiteral("S-1")},
                                        {QStringLiteral("Empresa"), QStringLiteral("DEMO1")},
                                        {QStringLiteral("Descricao"), QStringLiteral("Agência Demo")},
                                        {QStringLiteral("Utilizador"), QStringLiteral("demo")},
                                        {QStringLiteral("Codigo_Lingua"), QStringLiteral("PT")}},
                                       QStringLiteral("demo"));
    }

    // "Name=value" of each field of a request, in order.
    static QStringList fieldNames(const FakeSoapRequest &r)
    {
        QStringList names;
        for (const auto &f : r.fields)
            names.append(f.first + u'=' + f.second);
        return names;
    }

    // Two cards of the demo board: one in "todo", one in "open" (the board without progress).
    static inline const QString Email = QStringLiteral("3f0c2a14-61b9-4c3e-9a0e-0b7d1c2e4a03");
    static inline const QString Printer = QStringLiteral("3f0c2a14-61b9-4c3e-9a0e-0b7d1c2e4a11");
};
