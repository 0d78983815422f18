// Reading a 5,000-row reply into rows, against two baselines over the same bytes in the same
// run: one bare QXmlStreamReader pass, and one pass that copies every element's name and text
// into QStrings (the least work any row reader must do).
// Prints: ratio reply_rows <value> target 2.5 and ratio reply_rows_vs_copy <value> target 1.3
#include "foundation/service/velmora_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QXmlStreamReader>
#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Makes one synthetic SOAP reply in memory and times three ways of reading it. Each reader is a
// lambda over the same bytes that adds part of its result to a shared sink, so its work has a
// visible use. The timing helper runs a lambda repeatedly and returns its middle time; main adds
// up three such times per reader, taking the readers in turn, and prints the ratios of the sums.
QByteArray makeReply(int rows)
{
    QString x = u"<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/"
                "soap/envelope/\"><soap:Body><VLResponse xmlns=\"http://velmora.example/backoffice/\"><VLResult>"_s;
    for (int i = 0; i < rows; ++i) {
        // For i = 1000 the markers become 1000, 10001000, 3 and 0, so Contribuinte reads 510001000
        // and Saldo 3,50. The escaped ampersand gives the parser an entity to resolve in each row.
        x += u"<Empresa><Entidade>%1</Entidade><Codigo>%1</Codigo><Nome>Cliente n.º %1 &amp; Filhos, Lda.</Nome>"
             "<Contribuinte>5%2</Contribuinte><Morada>Rua das Flores, %3</Morada><Localidade>Lisboa</Localidade>"
             "<Codigo_Postal>1200-%3</Codigo_Postal><Pais>PT</Pais><Telefone>21%2</Telefone>"
             "<Email>cliente%1@example.com</Email><Documento_Aberto>%4</Documento_Aberto>"
             "<Documento_Fechado>0</Documento_Fechado><Documento_Divida>false</Documento_Divida>"
             "<Saldo>%3,50</Saldo></Empresa>"_s.arg(i)
                 .arg(10000000 + i)
                 .arg(i % 997)
                 .arg(i % 2);
    }
    x += u"</VLResult></VLResponse></soap:Body></soap:Envelope>"_s;
    return x.toUtf8();
}

template <typename F> double bestOf(int runs, F f)
{
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        times.append(double(t.nsecsElapsed()));
    }
    std::sort(times.begin(), times.end());
    // With 21 runs this is index 10 of the sorted times. An even count takes the upper of the two
    // middle values, and runs must be at least 1.
    return times[runs / 2]; // median
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray reply = makeReply(5000);
    qsizetype sink = 0;

    auto bare = [&] {
        QXmlStreamReader r(reply);
        // The loop also ends on malformed input, because atEnd turns true after an error.
        while (!r.atEnd())
            r.readNext();
        sink += r.hasError() ? 1 : 0;
    };
    auto copy = [&] {
        QXmlStreamReader r(reply);
        QList<QString> names, texts;
        while (!r.atEnd()) {
            switch (r.readNext()) {
            case QXmlStreamReader::StartElement:
                // The name is a view that holds only until the next readNext, so it has to be
                // copied.
                names.append(r.name().toString());
                break;
            case QXmlStreamReader::Characters:
                texts.append(r.text().toString());
                break;
            default:
                break;
            }
        }
        sink += names.size() + texts.size();
    };
    auto rows = [&] {
        // Parsing is inside the timed body, so the figure covers both the parse and the building
        // of rows.
        const auto doc = VelmoraReplyDocument::parse(reply);
        const VelmoraRows list = VelmoraService::_actionRows(*doc, u"Entity.Query"_s);
        sink += list.size();
    };
    // Warm up both paths, then interleave the measurements.
    bare();
    copy();
    rows();
    const int runs = 21;
    double bareNs = 0, copyNs = 0, rowsNs = 0;
    for (int round = 0; round < 3; ++round) {
        bareNs += bestOf(runs, bare);
        copyNs += bestOf(runs, copy);
        rowsNs += bestOf(runs, rows);
    }
    // Each sum holds three medians in nanoseconds, so dividing by 3e6 gives their mean in
    // milliseconds: 90,000,000 becomes 30.00.
    std::printf("reply: %lld bytes, 5000 rows; bare pass %.2f ms, copying pass %.2f ms, rows %.2f ms (sink %lld)\n",
                static_cast<long long>(reply.size()), bareNs / 3e6, copyNs / 3e6, rowsNs / 3e6,
                static_cast<long long>(sink));
    std::printf("ratio reply_rows %.2f target 2.5\n", rowsNs / bareNs);
    std::printf("ratio reply_rows_vs_copy %.2f target 1.3\n", rowsNs / copyNs);
    return 0;
}
