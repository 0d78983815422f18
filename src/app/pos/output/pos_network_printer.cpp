#include "pos/output/pos_network_printer.h"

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
    // Why a step failed: the socket's own message when it has one.
    using Step = VlTcpOutcome::Step;
    switch (outcome->failedStep) {
    case Step::Done:
        co_return;
    case Step::Connect:
        throw PosException(outcome->timedOut ? u"Tempo esgotado ao ligar à impressora."_s : outcome->socketError);
    case Step::Write:
        throw PosException(outcome->timedOut ? u"Tempo esgotado ao enviar para a impressora."_s : outcome->socketError);
    case Step::Close:
        throw PosException(outcome->timedOut ? u"Tempo esgotado ao fechar a ligação à impressora."_s
                                             : outcome->socketError);
    }
}
