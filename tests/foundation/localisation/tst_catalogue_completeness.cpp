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

// The source with its comments blanked out (line breaks kept), string literals left whole.
QString withoutComments(const QString &source)
{
    QString out = source;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        if (c == u'"' || c == u'\'') {
            for (++i; i < out.size() && out.at(i) != c && out.at(i) != u'\n'; ++i)
                if (out.at(i) == u'\\')
                    ++i;
        } else if (c == u'/' && i + 1 < out.size() && out.at(i + 1) == u'/') {
            for (; i < out.size() && out.at(i) != u'\n'; ++i)
                out[i] = u' ';
        } else if (c == u'/' && i + 1 < out.size() && out.at(i + 1) == u'*') {
            for (; i + 1 < out.size() && !(out.at(i) == u'*' && out.at(i + 1) == u'/'); ++i)
                if (out.at(i) != u'\n')
                    out[i] = u' ';
            if (i + 1 < out.size())
                out[i] = out[i + 1] = u' ';
        }
    }
    return out;
}

// Where a statement that starts at `from` ends: its ";" outside brackets and literals.
qsizetype statementEnd(const QString &source, qsizetype from)
{
    int depth = 0;
    for (qsizetype i = from; i < source.size(); ++i) {
        const QChar c = source.at(i);
        if (c == u'"') {
            for (++i; i < source.size() && source.at(i) != u'"'; ++i)
                if (source.at(i) == u'\\')
                    ++i;
        } else if (c == u'(' || c == u'[' || c == u'{') {
            ++depth;
        } else if (c == u')' || c == u']' || c == u'}') {
            if (--depth < 0)
                return i;
        } else if (c == u';' && depth == 0) {
            return i;
        }
    }
    return source.size();
}

// One text a failure carries, with where it is raised, and whether it is joined to other text
// there with "+" (then no catalogue text can match what is shown).
struct ThrownText
{
    QString text;
    QString where;
    bool composed = false;
};

// What no error-text rule needs the catalogue for: a code (the rules map it to their own texts)
// and a bare name (an argument's name, a component's name).
bool carriesNoWords(const QString &text)
{
    static const QRegularExpression code(uR"(^(?:Erro_[A-Za-z0-9_]+|[A-Z][A-Z0-9_]*)$)"_s);
    static const QRegularExpression name(uR"(^[A-Za-z_][A-Za-z0-9_]*$)"_s);
    static const QRegularExpression letter(uR"(\p{L})"_s);
    return !letter.match(text).hasMatch() || code.match(text).hasMatch() || name.match(text).hasMatch();
}

// Every literal text a failure carries in the sources under root: the texts of a throw statement,
// and the first argument of an exception or error built anywhere (returned, stored, passed on).
QList<ThrownText> thrownTexts(const QString &root, const QString &subFolder = {})
{
    static const QRegularExpression literalRun(uR"re((?:(?:u8?)?"(?:[^"\\\n]|\\.)*"\s*)+)re"_s);
    static const QRegularExpression piece(uR"re("((?:[^"\\\n]|\\.)*)")re"_s);
    static const QRegularExpression throwWord(uR"(\bthrow\b)"_s);
    static const QRegularExpression construction(uR"(\b\w*(?:Exception|Error)\s*\(\s*(?:QStringLiteral\(\s*)?)"_s);
    static const QRegularExpression joinedAfter(uR"(^\s*\)?\s*(?:_s|_L1)?\s*\+)"_s);
    static const QRegularExpression joinedBefore(uR"(\+\s*$)"_s);
    QList<ThrownText> found;
    QDirIterator files(root + subFolder, {u"*.cpp"_s, u"*.h"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString source = withoutComments(QString::fromUtf8(file.readAll()));
        const auto take = [&](qsizetype from, qsizetype to, bool firstOnly) {
            const QString span = source.mid(from, to - from);
            for (auto runs = literalRun.globalMatch(span); runs.hasNext();) {
                const auto run = runs.next();
                if (firstOnly && run.capturedStart() != 0)
                    return;
                QString text;
                for (auto pieces = piece.globalMatch(run.captured()); pieces.hasNext();)
                    text += unescape(pieces.next().captured(1));
                if (!carriesNoWords(text)) {
                    const bool composed = joinedAfter.match(span.mid(run.capturedEnd())).hasMatch() ||
                                          joinedBefore.match(span.left(run.capturedStart())).hasMatch();
                    const auto line = source.left(from + run.capturedStart()).count(u'\n') + 1;
                    found.append({text, QDir(root).relativeFilePath(path) + u':' + QString::number(line), composed});
                }
                if (firstOnly)
                    return;
            }
        };
        for (auto throws = throwWord.globalMatch(source); throws.hasNext();) {
            const auto at = throws.next();
            take(at.capturedEnd(), statementEnd(source, at.capturedEnd()), false);
        }
        for (auto built = construction.globalMatch(source); built.hasNext();) {
            const auto at = built.next();
            take(at.capturedEnd(), statementEnd(source, at.capturedEnd()), true);
        }
    }
    return found;
}

// Failures whose text never reaches a screen as it is thrown.
const QSet<QString> &neverShown()
{
    static const QSet<QString> texts{
        // The quote editor's own page assets: a failure shows the editor's own error text.
        u"Asset not found: "_s,
        u"translation_sources.json is not a list"_s,
        u"translation_sources.json holds a value that is not text"_s,
        u"translation_en.json is not an object"_s,
        u"translation_en.json holds a value that is not text"_s,
        // Sign-in without a service client ends the attempt without a message.
        u"no service"_s,
        // A fault of the calling code, not of any data: every caller passes one of the two actions.
        u"Invalid argument (action): "_s,
    };
    return texts;
}

// The program's own catalogues fail to load before there is anything to translate with: the
// interface then follows the device's language, and the failure is not shown.
bool loadsTheCatalogues(const ThrownText &thrown)
{
    return thrown.where.startsWith("app/foundation/localisation/vl_"_L1) ||
           thrown.where.startsWith("app/foundation/localisation/pos_translation_assets"_L1);
}

// The texts of failures a screen can show.
QList<PassedText> shownFailureTexts(const QString &root, const QString &subFolder = {})
{
    QList<PassedText> shown;
    QSet<QString> seen;
    for (const ThrownText &thrown : thrownTexts(root, subFolder)) {
        if (thrown.composed || neverShown().contains(thrown.text) || loadsTheCatalogues(thrown) ||
            seen.contains(thrown.text))
            continue;
        seen.insert(thrown.text);
        shown.append({thrown.text, thrown.where});
    }
    return shown;
}

// The application's part of a folder of the sources: failures are looked for in the
// application, whose screens show them, and not in the native host's components.
QString appFolder(const QString &folder)
{
    return folder.isEmpty() ? u"/app"_s : folder;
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
    QSet<QString> named;
    for (const auto &passed : texts)
        if (!catalogue.contains(passed.text) && !named.contains(passed.text)) {
            named.insert(passed.text);
            missing.append(passed.where + u"  \"" + passed.text + u'"');
        }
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

    // The scanner of failures finds the texts a throw carries and the first text of an exception
    // or error built anywhere, in every form the sources write them, and tells a text joined to
    // another from one whole.
    void scannerReadsEveryThrowForm()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(u"sample.cpp"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("throw PosStateException(u\"Sem resposta.\"_s);\n"
                   "    throw VelmoraException(u\"O servidor n\u00e3o \"\n"
                   "                           u\"respondeu.\"_s, QString(VelmoraErrorCode::ServiceError));\n"
                   "throw PosArgumentException(u\"documentId\"_s, id, u\"Id inv\u00e1lido.\"_s);\n"
                   "throw PosFormatException(u\"TAX_ID_REQUIRED\"_s); throw std::runtime_error(\"no camera\");\n"
                   "return VlFormatException(QStringLiteral(\"Data inv\u00e1lida.\"));\n"
                   "throw PosException(u\"Sem resposta ao buscar o talao \"_s + id);\n"
                   "throw PosException(vlSourceText(u\"Sem resposta: {p0}\"_s, {{u\"p0\"_s, x.join(u\", \"_s)}}));\n"
                   "// throw PosException(u\"Comentado.\"_s);\n"
                   "/* throw PosException(u\"Comentado.\"_s); */ const QString s = u\"// nada\"_s;\n"
                   "throw PosStateException(VlShownText(text.ui(u\"ticketConfirmFailed\"_s)));\n");
        file.close();
        QStringList texts;
        for (const auto &thrown : thrownTexts(dir.path()))
            texts.append(thrown.text + (thrown.composed ? u" +"_s : QString()) + u' ' + thrown.where.section(u':', 1));
        texts.removeDuplicates();
        QCOMPARE(texts, (QStringList{u"Sem resposta. 1"_s, u"O servidor não respondeu. 2"_s, u"Id inválido. 4"_s,
                                     u"no camera 5"_s, u"Sem resposta ao buscar o talao  + 7"_s,
                                     u"Sem resposta: {p0} 8"_s, u"Data inválida. 6"_s}));
    }

    // A failure's text is found in the catalogue only when it is thrown whole: a text joined to a
    // value with "+" reaches the error-text rules as a text no catalogue holds, and is shown as a
    // generic message (a number it names lost). Such texts are templates filled by vlSourceText.
    void failureTextsAreWholeOrTemplates()
    {
        QStringList composed;
        for (const ThrownText &thrown : thrownTexts(sourceRoot(), u"/app"_s))
            if (thrown.composed && !neverShown().contains(thrown.text) && !loadsTheCatalogues(thrown))
                composed.append(thrown.where + u"  \""_s + thrown.text + u'"');
        composed.removeDuplicates();
        for (const QString &line : std::as_const(composed))
            qWarning().noquote() << line;
        QVERIFY2(composed.isEmpty(),
                 qPrintable(u"%1 failure texts are joined to others (listed above)"_s.arg(composed.size())));
    }

    // A failure that carries a text already in the user's language says so (VlShownText): the
    // error-text rules are for Portuguese source texts, and rewrite a translated one that looks
    // Portuguese to them. Nothing is thrown translated by vlTr: a failure carries its source.
    void noFailureIsThrownTranslatedUnmarked()
    {
        static const QRegularExpression throwWord(uR"(\bthrow\b)"_s);
        static const QRegularExpression lookedUp(
            uR"(\.(?:ui|config)\(|\bvlTr\(|\.(?:serverError|connectionError|badLogin|posAccessDenied)\(\))"_s);
        QStringList unmarked;
        QDirIterator files(sourceRoot() + u"/app"_s, {u"*.cpp"_s, u"*.h"_s}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString source = withoutComments(QString::fromUtf8(file.readAll()));
            for (auto throws = throwWord.globalMatch(source); throws.hasNext();) {
                const auto at = throws.next();
                const QString statement =
                    source.mid(at.capturedStart(), statementEnd(source, at.capturedEnd()) - at.capturedStart());
                const bool translated = lookedUp.match(statement).hasMatch();
                if (translated && (statement.contains(u"vlTr("_s) || !statement.contains(u"VlShownText("_s)))
                    unmarked.append(QDir(sourceRoot()).relativeFilePath(path) + u':' +
                                    QString::number(source.left(at.capturedStart()).count(u'\n') + 1) + u"  "_s +
                                    statement.simplified());
            }
        }
        for (const QString &line : std::as_const(unmarked))
            qWarning().noquote() << line;
        QVERIFY2(unmarked.isEmpty(),
                 qPrintable(u"%1 failures carry a translated text unmarked (listed above)"_s.arg(unmarked.size())));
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
            texts += passedTexts(sourceRoot(), folder) + shownFailureTexts(sourceRoot(), appFolder(folder));
        // A scanner that finds nothing would pass every catalogue.
        QVERIFY2(texts.size() > 100, qPrintable(u"only %1 texts found under %2"_s.arg(texts.size()).arg(sourceRoot())));
        const QStringList missing = missingFrom(catalogues.value(code), texts);
        // Listed line by line: a long list would be cut in the failure's one message.
        for (const QString &line : missing)
            qWarning().noquote() << line;
        QVERIFY2(missing.isEmpty(),
                 qPrintable(u"\"%1\" catalogue lacks %2 texts (listed above)"_s.arg(code).arg(missing.size())));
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
