#include "classic_status_fit.h"

#include "foundation/formats/vl_text_fit.h"

#include <QList>
#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// How long a word stays as the line shortens: the lower, the longer.
enum class Keep {
    instruction, // the last sentence: what the cashier is to do
    fact,        // a number, a code beside one, a currency sign, or a sentence between first and last
    lead,        // the opening words: what happened
    name,        // the word naming a fact ("talão" before "1042")
    other,
};

struct Word
{
    QString text;
    Keep keep = Keep::other;
};

bool hasDigit(const QString &word)
{
    return std::any_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); });
}

bool isCurrency(const QString &word)
{
    return std::any_of(word.begin(), word.end(), [](QChar c) { return c.category() == QChar::Symbol_Currency; }) &&
           std::none_of(word.begin(), word.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

// A short code in capitals ("FS", "NIF") that names the fact after it.
bool isCode(const QString &word)
{
    return word.size() <= 4 && std::all_of(word.begin(), word.end(), [](QChar c) { return c.isUpper(); });
}

bool endsSentence(const QString &word)
{
    return word.endsWith(u'.') || word.endsWith(u'?') || word.endsWith(u'!');
}

QList<Word> ranked(const QString &text)
{
    QList<Word> words;
    QList<int> sentence;
    int current = 0;
    for (const QString &part : text.split(u' ', Qt::SkipEmptyParts)) {
        words.append({part, Keep::other});
        sentence.append(current);
        if (endsSentence(part))
            ++current;
    }
    const int last = sentence.isEmpty() ? 0 : sentence.constLast();
    qsizetype leadEnd = -1; // through the first word ending in ":" among the first six, else the first two
    for (qsizetype i = 0; i < words.size() && i < 6 && sentence.at(i) == 0; ++i) {
        if (words.at(i).text.endsWith(u':')) {
            leadEnd = i;
            break;
        }
    }
    if (leadEnd < 0)
        leadEnd = std::min<qsizetype>(1, words.size() - 1);
    for (qsizetype i = 0; i < words.size(); ++i) {
        Word &word = words[i];
        if (last > 0 && sentence.at(i) == last)
            word.keep = Keep::instruction;
        else if (sentence.at(i) > 0)
            word.keep = Keep::fact;
        else if (hasDigit(word.text) || (isCode(word.text) && i + 1 < words.size() && hasDigit(words.at(i + 1).text)) ||
                 (isCurrency(word.text) && i > 0 && hasDigit(words.at(i - 1).text)))
            word.keep = Keep::fact;
        else if (i <= leadEnd)
            word.keep = Keep::lead;
    }
    // The word before each run of facts in the opening sentence names it.
    for (qsizetype i = 1; i < words.size(); ++i) {
        if (words.at(i).keep == Keep::fact && sentence.at(i) == 0 && words.at(i - 1).keep == Keep::other)
            words[i - 1].keep = Keep::name;
    }
    return words;
}

// The words kept up to `level`, each run left out read as "…".
QString composed(const QList<Word> &words, Keep level)
{
    QStringList out;
    bool dropping = false;
    for (const Word &word : words) {
        if (word.keep > level) {
            if (!dropping) {
                // A comma before a cut reads as a broken sentence.
                if (!out.isEmpty() && (out.last().endsWith(u',') || out.last().endsWith(u';')))
                    out.last().chop(1);
                out.append(u"…"_s);
            }
            dropping = true;
            continue;
        }
        dropping = false;
        out.append(word.text);
    }
    return out.join(u' ');
}

} // namespace

QString ClassicStatusFit::shown(const QFontMetrics &metrics, const QString &text, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const QList<Word> words = ranked(text.simplified());
    for (const Keep level : {Keep::name, Keep::lead, Keep::fact}) {
        const QString fewer = composed(words, level);
        if (metrics.horizontalAdvance(fewer) <= width) {
            VlTextFit::reportCut(text, fewer);
            return fewer;
        }
    }
    // Even the facts and the instruction do not fit: the facts are cut and the instruction kept
    // whole when there is room for a little of them, else the instruction is cut.
    QString facts;
    QString instruction;
    for (const Word &word : words) {
        QString &part = word.keep == Keep::instruction ? instruction : facts;
        if (word.keep <= Keep::fact)
            part += (part.isEmpty() ? QString() : u" "_s) + word.text;
    }
    if (instruction.isEmpty())
        return VlTextFit::elided(metrics, composed(words, Keep::fact), Qt::ElideRight, width);
    const int room = width - metrics.horizontalAdvance(u' ' + instruction);
    if (facts.isEmpty() || room < metrics.horizontalAdvance(u"MMMM…"_s))
        return VlTextFit::elided(metrics, instruction, Qt::ElideRight, width);
    return VlTextFit::elided(metrics, facts, Qt::ElideRight, room) + u' ' + instruction;
}
