#include "fake_backoffice.h"

// Minimal stand-in; the full server replaces it.
struct FakeBackoffice::Private
{
};

FakeBackoffice::FakeBackoffice(QObject *parent) : QObject(parent), d(std::make_unique<Private>()) {}
FakeBackoffice::~FakeBackoffice() = default;
bool FakeBackoffice::start(quint16) { return false; }
quint16 FakeBackoffice::port() const { return 0; }
QString FakeBackoffice::baseUrl() const { return {}; }
void FakeBackoffice::trustCaForThisProcess() const {}
QSslCertificate FakeBackoffice::caCertificate() const { return QSslCertificate(); }
void FakeBackoffice::setHandler(const QString &, FakeSoapHandler) {}
void FakeBackoffice::clearHandlers() {}
void FakeBackoffice::failNext(FakeSoapReply) {}
QList<FakeSoapRequest> FakeBackoffice::requests() const { return {}; }
QList<FakeSoapRequest> FakeBackoffice::requestsFor(const QString &) const { return {}; }
void FakeBackoffice::clearRequests() {}
void FakeBackoffice::seedDemoData() {}
FakeSoapReply FakeSoapReply::rows(const QList<QList<QPair<QString, QString>>> &) { return {}; }
FakeSoapReply FakeSoapReply::fault(const QString &) { return {}; }
