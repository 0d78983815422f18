#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>

// The demonstration's CA for the web engine. The demo server's certificate is issued by a
// throw-away CA that scripts/demo-session hands to the program (VELMORA_DEMO_CA, a PEM file);
// the engine's own trust store never holds it. Built only with the demo trust option: there, a
// certificate the engine refused for its unknown issuer is accepted when its chain verifies
// against that CA alone, for the host of the address, under rules no looser than the engine's;
// everything else stays refused.
namespace DemoTrust {

// The CA certificates handed over; none when none was given.
QList<QSslCertificate> anchors();

// Whether `chain` (the server's certificate first, then what it sent along) verifies against
// `anchors` alone as a TLS server certificate for exactly `host` (a name or an IP address, no
// wildcard), whose extended key usage names server authentication, now.
bool verifies(const QList<QSslCertificate> &chain, const QString &host, const QList<QSslCertificate> &anchors);

} // namespace DemoTrust
