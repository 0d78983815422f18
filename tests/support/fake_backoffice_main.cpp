// The fake back-office as a program, for trying the application without a company server:
//   fake-backoffice [--port N] [--ca-out PATH] [--app-config-out INI]...
// --app-config-out writes a preferences file (QSettings INI) whose "app_config" device
// settings record has this server as its one, active connection.
// Prints "listening <service address>" on standard output once it accepts connections.
#include "fake_backoffice.h"
#include "fake_pos_backoffice.h"
#include "fake_workspace_data.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {
// The device settings record with the demo server as its only connection; the
// other keys keep the record's defaults.
QString demoAppConfig(quint16 port)
{
    const QString server = u"127.0.0.1:%1"_s.arg(port);
    QJsonObject connection{{u"id"_s, u"demo"_s}, {u"description"_s, u"Demo"_s}, {u"server"_s, server},
                           {u"useHttps"_s, true}};
    QJsonObject c;
    c.insert(u"apiUrl"_s, QString(u"https://"_s + server + u"/service.asmx"_s));
    c.insert(u"server"_s, server);
    c.insert(u"useHttps"_s, true);
    c.insert(u"apiConfigurations"_s, QJsonArray{connection});
    c.insert(u"activeApiId"_s, u"demo"_s);
    c.insert(u"speechLocale"_s, u"pt-PT"_s);
    return QString::fromUtf8(QJsonDocument(c).toJson(QJsonDocument::Compact));
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"fake-backoffice"_s);
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Local stand-in for the back-office SOAP service, with demo data."_s);
    parser.addHelpOption();
    const QCommandLineOption portOption(u"port"_s, u"Port to listen on (0: a free one)."_s, u"N"_s, u"0"_s);
    const QCommandLineOption caOption(u"ca-out"_s, u"Write the CA certificate (PEM) to this file."_s, u"PATH"_s);
    const QCommandLineOption configOption(u"app-config-out"_s,
                                          u"Write a preferences INI file pointing the app at this server."_s,
                                          u"INI"_s);
    parser.addOption(portOption);
    parser.addOption(caOption);
    parser.addOption(configOption);
    parser.process(app);

    QTextStream err(stderr);
    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535) {
        err << "fake-backoffice: bad port " << parser.value(portOption) << Qt::endl;
        return 2;
    }
    FakeBackoffice server;
    server.seedDemoData();
    // The dashboard's figures and a point of sale that keeps its tables and tickets.
    server.setHandler(u"Home.Read"_s,
                      [](const FakeSoapRequest &) { return FakeSoapReply::rows(FakeWorkspaceData::homeRows()); });
    const FakePosBackoffice pointOfSale;
    pointOfSale.install(server);
    if (!server.start(quint16(port))) {
        err << "fake-backoffice: " << server.errorString() << Qt::endl;
        return 1;
    }
    if (parser.isSet(caOption) && !server.writeCaCertificate(parser.value(caOption))) {
        err << "fake-backoffice: cannot write " << parser.value(caOption) << Qt::endl;
        return 1;
    }
    for (const QString &path : parser.values(configOption)) {
        QSettings settings(path, QSettings::IniFormat);
        settings.setValue(u"app_config"_s, demoAppConfig(server.port()));
        settings.sync();
        if (settings.status() != QSettings::NoError) {
            err << "fake-backoffice: cannot write " << path << Qt::endl;
            return 1;
        }
    }
    QTextStream out(stdout);
    out << "listening " << server.serviceUrl() << Qt::endl;
    return app.exec();
}
