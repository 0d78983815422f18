// Build tool: checks the translation catalogue with the library's own reader and writes the C++
// source of its index (where each language's object lies), so that the library finds a language
// without reading the whole file at start-up.
//
// vl_catalogue_index <catalogue.json> <output.cpp>
#include "foundation/localisation/vl_ordered_json.h"
#include "foundation/localisation/vl_translations.h"

#include <QFile>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: vl_catalogue_index <catalogue.json> <output.cpp>\n");
        return 2;
    }
    QFile in(QFile::decodeName(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "vl_catalogue_index: cannot read %s\n", argv[1]);
        return 1;
    }
    const QByteArray json = in.readAll();
    QList<VlOrderedJson::Span> spans;
    try {
        spans = VlOrderedJson::index(json);
    } catch (const VlAssetError &e) {
        std::fprintf(stderr, "%s: %s\n", argv[1], e.what());
        return 1;
    }
    QByteArray out = "// Made by vl_catalogue_index from the translation catalogue: do not edit.\n"
                     "#include \"foundation/localisation/vl_ordered_json.h\"\n\n"
                     "VlOrderedJson::ShippedIndex VlOrderedJson::shippedIndex()\n{\n"
                     "    using namespace Qt::StringLiterals;\n    return {" +
                     QByteArray::number(json.size()) + ", {\n";
    for (const VlOrderedJson::Span &span : spans) {
        // Codes are plain ASCII language tags; anything else would not survive as a literal.
        for (const QChar c : span.code)
            if (c.unicode() > 0x7e || c == u'"' || c == u'\\' || c.unicode() < 0x20) {
                std::fprintf(stderr, "%s: language code %s is not a plain tag\n", argv[1], qPrintable(span.code));
                return 1;
            }
        out += "        {u\"" + span.code.toLatin1() + "\"_s, " + QByteArray::number(span.begin) + ", " +
               QByteArray::number(span.end) + "},\n";
    }
    out += "    }};\n}\n";
    QSaveFile file(QFile::decodeName(argv[2]));
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit()) {
        std::fprintf(stderr, "vl_catalogue_index: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
