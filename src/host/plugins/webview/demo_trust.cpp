#include "demo_trust.h"

#include <QFile>
#include <QHostAddress>
#include <memory>

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

using namespace Qt::StringLiterals;

namespace {
struct X509Free
{
    void operator()(X509 *x) const { X509_free(x); }
};
struct StoreFree
{
    void operator()(X509_STORE *s) const { X509_STORE_free(s); }
};
struct ContextFree
{
    void operator()(X509_STORE_CTX *c) const { X509_STORE_CTX_free(c); }
};
struct StackFree
{
    void operator()(STACK_OF(X509) * s) const { sk_X509_pop_free(s, X509_free); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

X509Ptr toX509(const QSslCertificate &certificate)
{
    const QByteArray der = certificate.toDer();
    const auto *bytes = reinterpret_cast<const unsigned char *>(der.constData());
    return X509Ptr(der.isEmpty() ? nullptr : d2i_X509(nullptr, &bytes, long(der.size())));
}
// The leaf's extended key usage names TLS server authentication itself. OpenSSL's server
// purpose also takes the two Server Gated Crypto usages, and a leaf without the extension, for it;
// the web engine takes neither.
bool namesServerAuthentication(X509 *leaf)
{
    return (X509_get_extension_flags(leaf) & EXFLAG_XKUSAGE) != 0 &&
           (X509_get_extended_key_usage(leaf) & XKU_SSL_SERVER) != 0;
}
} // namespace

QList<QSslCertificate> DemoTrust::anchors()
{
    const QString path = qEnvironmentVariable("VELMORA_DEMO_CA");
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QSslCertificate::fromData(file.read(256 * 1024), QSsl::Pem);
}

bool DemoTrust::verifies(const QList<QSslCertificate> &chain, const QString &host,
                         const QList<QSslCertificate> &anchors)
{
    if (chain.isEmpty() || anchors.isEmpty() || host.isEmpty())
        return false;
    std::unique_ptr<X509_STORE, StoreFree> store(X509_STORE_new());
    std::unique_ptr<STACK_OF(X509), StackFree> untrusted(sk_X509_new_null());
    std::unique_ptr<X509_STORE_CTX, ContextFree> context(X509_STORE_CTX_new());
    if (!store || !untrusted || !context)
        return false;
    for (const QSslCertificate &anchor : anchors) {
        X509Ptr x = toX509(anchor);
        if (!x || X509_STORE_add_cert(store.get(), x.get()) != 1)
            return false;
    }
    X509Ptr leaf = toX509(chain.constFirst());
    if (!leaf)
        return false;
    for (qsizetype i = 1; i < chain.size(); ++i) {
        X509Ptr x = toX509(chain.at(i));
        if (!x || sk_X509_push(untrusted.get(), x.get()) <= 0)
            return false;
        (void)x.release(); // the stack owns it now
    }
    if (X509_STORE_CTX_init(context.get(), store.get(), leaf.get(), untrusted.get()) != 1)
        return false;
    X509_VERIFY_PARAM *param = X509_STORE_CTX_get0_param(context.get());
    X509_VERIFY_PARAM_set_purpose(param, X509_PURPOSE_SSL_SERVER);
    // No looser than the web engine, and tighter where the demo needs no more: the name only
    // from the subject's alternative names, never from its common name, and only the demo
    // server's exact host or address (no wildcard, which a public suffix would make wide); and
    // security level 2, which refuses SHA-1 signatures and keys weaker than 112 bits (RSA under
    // 2048) in the chain.
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NEVER_CHECK_SUBJECT | X509_CHECK_FLAG_NO_WILDCARDS);
    X509_VERIFY_PARAM_set_auth_level(param, 2);
    const QByteArray name = host.toUtf8();
    const bool named = QHostAddress(host).isNull()
                           ? X509_VERIFY_PARAM_set1_host(param, name.constData(), size_t(name.size())) == 1
                           : X509_VERIFY_PARAM_set1_ip_asc(param, name.constData()) == 1;
    return named && X509_verify_cert(context.get()) == 1 && namesServerAuthentication(leaf.get());
}
