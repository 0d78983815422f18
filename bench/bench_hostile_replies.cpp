// The reply readers on shapes that a broken or hostile server can send, each against a flat
// reply of the same size read by the same readers in the same run, and the peak memory of
// reading a flat 16 MB reply. Prints, per shape:
//   ratio hostile_<shape> <time against the flat reply> target 3
//   ratio reply_memory <peak memory / reply size> target 4
#include "entities/pos_vl_entity_service.h"
#include "foundation/service/velmora_service.h"
#include "pos/core/classic_pos_repository.h"
#include "pos/core/pos_fiscal_parser.h"
#include "pos/core/pos_iva_parser.h"
#include "pos/core/pos_soap_rows.h"

#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString escaped(const QString &text)
{
    QString out = text;
    out.replace(u'&', u"&amp;"_s).replace(u'<', u"&lt;"_s).replace(u'>', u"&gt;"_s);
    return out;
}

QString soap(const QString &result)
{
    return u"<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/"
           "envelope/\"><soap:Body><MobResponse xmlns=\"http://velmora.example/backoffice/\"><MobResult>"_s +
           result + u"</MobResult></MobResponse></soap:Body></soap:Envelope>"_s;
}

// Rows of ordinary ticket lines until the text reaches the size.
QString flatRows(qsizetype size)
{
    QString x;
    x.reserve(size + 400);
    for (int i = 0; x.size() < size; ++i)
        x += u"<Table><Talao>%1</Talao><Referencia>ART%2</Referencia><Descricao>Artigo %2</Descricao>"
             "<Quantidade>1</Quantidade><Valor_Linha_Total>%3,50</Valor_Linha_Total></Table>"_s.arg(i / 10)
                 .arg(i)
                 .arg(i % 97);
    return x;
}

// A chain of nested elements, each holding a field and the next.
QString chain(const QString &name, int depth, const QString &leaf)
{
    QString open;
    QString close;
    for (int i = 0; i < depth; ++i) {
        open += u'<' + name + u"><Talao>"_s + QString::number(i % 10) + u"</Talao>"_s;
        close += u"</"_s + name + u'>';
    }
    return open + leaf + close;
}

// Nested escaped documents: <a> chains holding escaped <b> chains holding escaped <c> chains.
QString nestedEscaped(int depth)
{
    const QString c = u"<r>"_s + chain(u"c"_s, depth, u"<Numero_Documento>7</Numero_Documento>"_s) + u"</r>"_s;
    const QString b = u"<r>"_s + chain(u"b"_s, depth, u"<XML_Dados>"_s + escaped(c) + u"</XML_Dados>"_s) + u"</r>"_s;
    return chain(u"a"_s, depth, u"<XML_Dados>"_s + escaped(b) + u"</XML_Dados>"_s);
}

QString serviceEnvelope(const QString &result)
{
    return u"<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/"
           "envelope/\"><soap:Body><VLResponse xmlns=\"http://velmora.example/backoffice/\"><VLResult>"_s +
           result + u"</VLResult></VLResponse></soap:Body></soap:Envelope>"_s;
}

QString wideRow(int fields)
{
    QString x = u"<Empresa>"_s;
    for (int i = 0; i < fields; ++i)
        x += u"<F%1>v</F%1>"_s.arg(i);
    return x + u"</Empresa>"_s;
}

QString manyNames(int names)
{
    QString x;
    for (int i = 0; i < names; ++i)
        x += u"<N%1>1</N%1>"_s.arg(i);
    return u"<Empresa><Codigo>1</Codigo></Empresa><Lista>"_s + x + u"</Lista>"_s;
}

// Service rows of Entity.Query shape until the size is reached.
QString flatServiceRows(qsizetype size)
{
    QString x;
    for (int i = 0; x.size() < size; ++i)
        x += u"<Empresa><Codigo>%1</Codigo><Nome>Cliente %1</Nome><Morada>Rua %2</Morada></Empresa>"_s.arg(i).arg(i %
                                                                                                                  997);
    return x;
}

qsizetype sink = 0;

// Every reader of the point of sale that turns a reply into data.
void posReaders(const QString &reply)
{
    const auto guarded = [](const std::function<void()> &read) {
        try {
            read();
        } catch (const std::exception &) {
        }
    };
    guarded([&] { sink += readPosSoapRows(reply).size(); });
    guarded([&] { sink += ClassicPosRepository::rows(reply).size(); });
    guarded([&] { sink += PosIvaParser::parse(reply).size(); });
    guarded([&] { sink += PosFiscalParser::parseFields(reply).size(); });
    guarded([&] { sink += PosVlEntityService::entitySearchRows(reply).size(); });
}

void serviceReaders(const QByteArray &reply, const QString &action)
{
    const auto document = VelmoraReplyDocument::parse(reply);
    if (!document)
        return;
    try {
        sink += VelmoraService::_actionRows(*document, action).size();
    } catch (const std::exception &) {
    }
}

double medianNs(const std::function<void()> &run)
{
    QList<double> times;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        run();
        times.append(double(t.nsecsElapsed()));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void report(const char *shape, qsizetype size, const std::function<void()> &hostile, const std::function<void()> &flat)
{
    hostile();
    flat();
    const double hostileNs = medianNs(hostile);
    const double flatNs = medianNs(flat);
    std::printf("%s: %lld characters; hostile %.2f ms, flat %.2f ms\n", shape, static_cast<long long>(size),
                hostileNs / 1e6, flatNs / 1e6);
    std::printf("ratio hostile_%s %.2f target 3\n", shape, hostileNs / flatNs);
}

qint64 statusKb(const char *field)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Peak resident memory added by one read, measured in a child process so that nothing else
// of this run counts; the reply is built before the child starts.
double peakOf(const std::function<void()> &reading)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        const qint64 before = statusKb("VmRSS");
        reading();
        const qint64 added = std::max<qint64>(0, statusKb("VmHWM") - before);
        const ssize_t written = write(pipeEnds[1], &added, sizeof added);
        _exit(written == sizeof added ? 0 : 1);
    }
    close(pipeEnds[1]);
    qint64 added = -1;
    if (read(pipeEnds[0], &added, sizeof added) != sizeof added)
        added = -1;
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return double(added) * 1024;
}

} // namespace

int main()
{
    // Nested escaped documents (fiscal reader, every POS reader).
    {
        const QString hostile = soap(escaped(nestedEscaped(12)));
        const QString flat = soap(flatRows(hostile.size() - soap({}).size()));
        report(
            "nested_escaped", hostile.size(), [&] { posReaders(hostile); }, [&] { posReaders(flat); });
    }
    // A chain of 40,000 nested elements (text content of nested replies).
    {
        const QString hostile = soap(u"<r>"_s + chain(u"Table"_s, 40000, {}) + u"</r>"_s);
        const QString flat = soap(flatRows(hostile.size() - soap({}).size()));
        report(
            "nested_chain", hostile.size(), [&] { posReaders(hostile); }, [&] { posReaders(flat); });
    }
    // One row of 112,000 fields (the service client's rows).
    {
        const QByteArray hostile = serviceEnvelope(wideRow(112000)).toUtf8();
        const QByteArray flat = serviceEnvelope(flatServiceRows(hostile.size() - serviceEnvelope({}).size())).toUtf8();
        report(
            "wide_row", hostile.size(), [&] { serviceReaders(hostile, u"Entity.Query"_s); },
            [&] { serviceReaders(flat, u"Entity.Query"_s); });
    }
    // 140,000 distinct element names (the service client's names of a catalogue read).
    {
        const QByteArray hostile = serviceEnvelope(manyNames(140000)).toUtf8();
        const QByteArray flat = serviceEnvelope(flatServiceRows(hostile.size() - serviceEnvelope({}).size())).toUtf8();
        report(
            "many_names", hostile.size(), [&] { serviceReaders(hostile, u"Quote.Read"_s); },
            [&] { serviceReaders(flat, u"Quote.Read"_s); });
    }
    // Peak memory of a flat 16 MB reply, on the service side and on the point of sale's side.
    {
        const qsizetype size = 16 * 1024 * 1024;
        const QByteArray service = serviceEnvelope(flatServiceRows(size)).toUtf8();
        const double servicePeak = peakOf([&] { serviceReaders(service, u"Entity.Query"_s); });
        const QByteArray pos = soap(flatRows(size)).toUtf8();
        // The transport decodes the bytes; the rows are read from that text.
        const double posPeak = peakOf([&] { sink += readPosSoapRows(QString::fromUtf8(pos)).size(); });
        std::printf("reply_memory: service %.1f MB for %.1f MB, point of sale %.1f MB for %.1f MB (sink %lld)\n",
                    servicePeak / 1048576, service.size() / 1048576.0, posPeak / 1048576, pos.size() / 1048576.0,
                    static_cast<long long>(sink));
        std::printf("ratio reply_memory %.2f target 4\n",
                    std::max(servicePeak / double(service.size()), posPeak / double(pos.size())));
    }
    return 0;
}
