#include "fake_backoffice.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    FakeBackoffice server;
    if (!server.start())
        return 1;
    return app.exec();
}
