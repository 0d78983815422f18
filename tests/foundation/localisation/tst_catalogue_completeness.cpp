#include "foundation/localisation/vl_translations.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// One source text the code hands to the catalogue, with the first place that hands it.
struct PassedText
{
    QString text;
    QString where;
};

QString sourceRoot()
{
    return QDir(QStringLiteral(VELMORA_TEST_DATA_DIR "/../../src")).canonicalPath();
}

// Undoes the escapes a C++ string literal may hold (\" \\ \n \t \uXXXX).
QString unescape(const QString &literal)
{
    QString out;
    for (qsizetype i = 0; i < literal.size(); ++i) {
        const QChar c = literal.at(i);
        if (c != u'\\' || i + 1 >= literal.size()) {
            out += c;
            continue;
        }
        const QChar next = literal.at(++i);
        if (next == u'n')
            out += u'\n';
        else if (next == u't')
            out += u'\t';
        else if (next == u'u' && i + 4 < literal.size()) {
            out += QChar(literal.mid(i + 1, 4).toUShort(nullptr, 16));
            i += 4;
        } else
            out += next;
    }
    return out;
}

// Every literal passed to vlTr, vlTrNullable, vlTrNoop or vlSourceText in the sources under root.
// Reading the sources when the test runs means a text added anywhere tomorrow is checked too.
QList<PassedText> passedTexts(const QString &root, const QString &subFolder = {})
{
    // The first argument when it is a literal, adjacent literals joined as the compiler does.
    static const QRegularExpression call(
        uR"re(\b(?:vlTr|vlTrNullable|vlTrNoop|vlSourceText)\s*\(\s*(?:QStringLiteral\(\s*)?((?:(?:u8?)?"(?:[^"\\\n]|\\.)*"\s*)+))re"_s);
    static const QRegularExpression piece(uR"re("((?:[^"\\\n]|\\.)*)")re"_s);
    QList<PassedText> found;
    QSet<QString> seen;
    QDirIterator files(root + subFolder, {u"*.cpp"_s, u"*.h"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString source = QString::fromUtf8(file.readAll());
        auto matches = call.globalMatch(source);
        while (matches.hasNext()) {
            const auto match = matches.next();
            QString text;
            for (auto pieces = piece.globalMatch(match.captured(1)); pieces.hasNext();)
                text += unescape(pieces.next().captured(1));
            if (text.isEmpty() || seen.contains(text))
                continue;
            seen.insert(text);
            const auto line = source.left(match.capturedStart()).count(u'\n') + 1;
            found.append({text, QDir(root).relativeFilePath(path) + u':' + QString::number(line)});
        }
    }
    return found;
}

QHash<QString, QHash<QString, QString>> shippedCatalogues()
{
    QFile asset(VlTranslations::assetPath);
    if (!asset.open(QIODevice::ReadOnly))
        return {};
    VlTranslations::loadFromJson(asset.readAll());
    return VlTranslations::catalogs();
}

QStringList missingFrom(const QHash<QString, QString> &catalogue, const QList<PassedText> &texts)
{
    QStringList missing;
    for (const auto &passed : texts)
        if (!catalogue.contains(passed.text))
            missing.append(passed.where + u"  \"" + passed.text + u'"');
    return missing;
}

// The placeholders of a text, sorted: "{name}" as vlTr fills them, and Qt's "%1".
QStringList placeholdersOf(const QString &text)
{
    static const QRegularExpression placeholder(uR"re(\{[A-Za-z][A-Za-z0-9_]*\}|%\d)re"_s);
    QStringList found;
    for (auto it = placeholder.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    found.sort();
    return found;
}

} // namespace

class TestCatalogueCompleteness : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void scannerReadsEveryCallForm()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(u"sample.cpp"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("label->setText(vlTr(u\"Gravar\"_s));\n"
                   "const QString t = vlTrNullable(QStringLiteral(\"Linha \\\"{p0}\\\"\"));\n"
                   "{vlTrNoop(u\"In\\u00edcio\"_s), u\"Home.Read\"_s},\n"
                   "vlTr(variable); vlTr( u\"Gravar\"_s );\n"
                   "vlTr(u\"Duas\\nlinhas\"_s, {.languageCode = code});\n"
                   "const QString intro = vlTrNoop(\n    u\"Escolha uma \"\n    u\"op\u00e7\u00e3o.\"_s);\n"
                   "throw VlFormatException(vlSourceText(u\"Erro: {p0}\"_s, {{u\"p0\"_s, why}}));\n");
        file.close();
        QStringList texts;
        for (const auto &passed : passedTexts(dir.path()))
            texts.append(passed.text);
        QCOMPARE(texts, (QStringList{u"Gravar"_s, u"Linha \"{p0}\""_s, u"Início"_s, u"Duas\nlinhas"_s,
                                     u"Escolha uma opção."_s, u"Erro: {p0}"_s}));
    }

    // Every text the sources pass is in the shipped "pt" and "en" catalogues ("en" is every
    // lookup's fallback), in "es", "fr" and "de" for sign-in, the workspace, the error texts and
    // the point of sale, and in the eight other languages of the point of sale for every screen.
    // The message names each missing text and where it is used.
    void shippedCataloguesHoldEveryPassedText_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("folders");
        const QStringList everything{QString()};
        const QStringList daily{u"/app/foundation"_s, u"/app/workspace"_s, u"/app/pos"_s};
        QTest::newRow("pt") << u"pt"_s << everything;
        QTest::newRow("en") << u"en"_s << everything;
        QTest::newRow("es") << u"es"_s << daily;
        QTest::newRow("fr") << u"fr"_s << daily;
        QTest::newRow("de") << u"de"_s << daily;
        // The other languages the point of sale speaks, whole: every screen a user of theirs meets.
        for (const QString &code :
             {u"pt-BR"_s, u"es-419"_s, u"it"_s, u"nl"_s, u"ca"_s, u"gl"_s, u"eu"_s, u"ga"_s})
            QTest::newRow(qPrintable(code)) << code << everything;
    }

    void shippedCataloguesHoldEveryPassedText()
    {
        QFETCH(QString, code);
        QFETCH(QStringList, folders);
        const auto catalogues = shippedCatalogues();
        QVERIFY2(catalogues.contains(code), qPrintable(u"no \"%1\" catalogue shipped"_s.arg(code)));
        QList<PassedText> texts;
        for (const auto &folder : folders)
            texts += passedTexts(sourceRoot(), folder);
        // A scanner that finds nothing would pass every catalogue.
        QVERIFY2(texts.size() > 100, qPrintable(u"only %1 texts found under %2"_s.arg(texts.size()).arg(sourceRoot())));
        const QStringList missing = missingFrom(catalogues.value(code), texts);
        QVERIFY2(missing.isEmpty(), qPrintable(u"\"%1\" catalogue lacks %2 texts:\n"_s.arg(code).arg(missing.size()) +
                                               missing.join(u'\n')));
    }

    // A translation keeps every placeholder of its source text, as often as the source has it: a
    // lost "{p0}" drops a value from the screen, a "{p0}" that the source lacks shows as written.
    void translationsKeepTheirPlaceholders()
    {
        const auto of = placeholdersOf;
        const auto catalogues = shippedCatalogues();
        QVERIFY(catalogues.size() > 5);
        QStringList wrong;
        for (auto language = catalogues.cbegin(); language != catalogues.cend(); ++language)
            for (auto entry = language->cbegin(); entry != language->cend(); ++entry)
                if (of(entry.key()) != of(entry.value()))
                    wrong << u"%1: \"%2\" -> \"%3\""_s.arg(language.key(), entry.key(), entry.value());
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestCatalogueCompleteness)
#include "tst_catalogue_completeness.moc"
