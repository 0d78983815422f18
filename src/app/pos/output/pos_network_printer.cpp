#include "pos/output/pos_network_printer.h"

#include "foundation/localisation/vl_translations.h"
#include "foundation/network/vl_network.h"
#include "foundation/runtime/vl_timings.h"
#include "pos/core/pos_errors.h"

#include <QUrl>

using namespace Qt::StringLiterals;

PosNetworkPrinter::Address PosNetworkPrinter::parseAddress(const QString &address)
{
    const QUrl url(u"tcp://"_s + address.trimmed(), QUrl::StrictMode);
    const bool ok = url.isValid() && !url.host().isEmpty() && url.userInfo().isEmpty() && url.path().isEmpty() &&
                    !url.hasQuery() && !url.hasFragment() && (url.port() == -1 || url.port() >= 1) &&
                    url.port() <= 65535;
    if (!ok)
        throw PosFormatException(u"Endereço da impressora inválido. Use IP ou IP:porta."_s);
    return {url.host(), url.port() == -1 ? defaultPort : quint16(url.port())};
}

QCoro::Task<> PosNetworkPrinter::write(QString address, QByteArray bytes)
{
    const Address target = parseAddress(address);
    std::optional<VlTcpOutcome> outcome;
    try {
        // Connect, flush and close in the network library; nothing stays connected after a print.
        auto delivering = vlDeliverTcp(target.host, target.port, std::move(bytes), VlTimings::current().networkPrint);
        outcome = co_await std::move(delivering);
    } catch (const VlNetworkUnavailable &) {
        throw PosException(VlNetworkUnavailable::text());
    }
    // What happened and what to do, in the program's words: the socket's own message is the
    // system's, in whatever language the system speaks, and says neither.
    const VlValues printer{{u"impressora"_s, QString(target.host + u':' + QString::number(target.port))}};
    using Step = VlTcpOutcome::Step;
    switch (outcome->failedStep) {
    case Step::Done:
        co_return;
    case Step::Connect:
        throw PosException(vlSourceText(u"Não foi possível chegar à impressora {impressora}. Verifique se está ligada "
                                        u"e na mesma rede que este posto e imprima de novo."_s,
                                        printer));
    case Step::Write:
        if (outcome->timedOut)
            throw PosException(vlSourceText(u"A impressora {impressora} deixou de receber o talão. Verifique se está "
                                            u"ligada e tem papel e imprima de novo."_s,
                                            printer));
        throw PosException(vlSourceText(u"A ligação à impressora {impressora} caiu durante o envio. Verifique a "
                                        u"impressora e imprima de novo."_s,
                                        printer));
    case Step::Close:
        throw PosException(vlSourceText(u"A impressora {impressora} não confirmou o fim do envio. Verifique se o "
                                        u"talão saiu inteiro e, se não saiu, imprima de novo."_s,
                                        printer));
    }
}
