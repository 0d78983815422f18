/*
 * Gathers the source and the displayed word of labels on visible widgets, then judges the
 * collected list against the table of meanings. shownNow walks the windows and hands each visible
 * widget to readWidget, which cleans its text through word and appends an entry. faults takes
 * those entries in one pass, reporting what a single label shows by itself and filling three maps,
 * then reads the maps for clashes between labels. Clashes across screens are found only among the
 * entries of one call, so one language's screens have to be passed together.
 */
#include "walk_labels.h"

#include "foundation/formats/vl_field_labels.h"
#include "foundation/localisation/vl_translations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// The text a labelled widget shows.
QString textOf(const QWidget *w)
{
    if (auto *label = qobject_cast<const QLabel *>(w))
        return label->text();
    if (auto *button = qobject_cast<const QAbstractButton *>(w))
        return button->text();
    if (auto *box = qobject_cast<const QGroupBox *>(w))
        return box->title();
    return {};
}

void readWidget(QWidget *w, const QString &screen, QList<WalkLabels::Shown> &out)
{
    // A widget without this property, or with an empty one, adds no entry of its own; a header's
    // sections are still read below.
    const QVariant source = w->property(vlLabelSourceProperty);
    if (source.isValid() && !source.toString().isEmpty()) {
        const QString word = WalkLabels::word(textOf(w));
        if (!word.isEmpty())
            out.append({source.toString(), word, screen});
    }
    if (auto *header = qobject_cast<QHeaderView *>(w);
        header && header->orientation() == Qt::Horizontal && header->model()) {
        // The index is the logical section, which is what isSectionHidden and the model's
        // headerData both expect, so columns moved by the user still pair with their own source.
        for (int i = 0; i < header->count(); ++i) {
            if (header->isSectionHidden(i))
                continue;
            const QString headingSource = header->model()->headerData(i, Qt::Horizontal, vlLabelSourceRole).toString();
            const QString word =
                WalkLabels::word(header->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString());
            if (!headingSource.isEmpty() && !word.isEmpty())
                out.append({headingSource, word, screen});
        }
    }
}

// The words of a text, for finding a verb inside a label whatever stands around it.
QStringList wordsOf(const QString &text)
{
    // Without the Unicode option \w would match ASCII only and "löschen" would split at the ö.
    // Apostrophes and hyphens stay inside a word, so "check-in" is one word.
    static const QRegularExpression split(u"[^\\w'’-]+"_s, QRegularExpression::UseUnicodePropertiesOption);
    return text.toCaseFolded().split(split, Qt::SkipEmptyParts);
}

// Order and neighbours do not matter: "Save the order" holds "order save". A verb with no words is
// held by every label.
bool holdsWords(const QString &label, const QString &verb)
{
    const QStringList own = wordsOf(label);
    for (const QString &part : wordsOf(verb))
        if (!own.contains(part))
            return false;
    return true;
}

} // namespace

QString WalkLabels::word(QString text)
{
    // Goes before simplified, so that the gap left by "A && B" closes to "A B".
    text.remove(u'&');
    text = text.simplified();
    // A key's mark before its word ("✓ ", "✕ ", "+ ") is not part of the word.
    while (!text.isEmpty() && !text.front().isLetterOrNumber())
        text.remove(0, 1);
    // Repeats until a whole pass cuts nothing, because marks can stand in any order: "Name *:"
    // loses the colon in the first pass and the star in the second. A text made only of marks
    // comes out empty, and readWidget drops it.
    for (bool cut = true; cut;) {
        cut = false;
        for (const QString &tail : {u"*"_s, u":"_s, u"\u2191"_s, u"\u2193"_s, u"\u21c5"_s, u"▲"_s, u"▼"_s})
            if (text.endsWith(tail)) {
                text = text.chopped(tail.size()).trimmed();
                cut = true;
            }
    }
    return text;
}

QList<WalkLabels::Shown> WalkLabels::shownNow(const QString &screen, QWidget *within)
{
    QList<Shown> out;
    const QList<QWidget *> tops = within ? QList<QWidget *>{within} : QApplication::topLevelWidgets();
    for (QWidget *top : tops) {
        if (!top->isVisible())
            continue;
        readWidget(top, screen, out);
        // A dialog with a parent is found here and again as a window of its own, so its labels can
        // be listed twice; faults tolerates such repeats.
        for (QWidget *w : top->findChildren<QWidget *>())
            if (w->isVisible())
                readWidget(w, screen, out);
    }
    return out;
}

QStringList WalkLabels::faults(const QList<Shown> &labels, const QString &languageCode, bool expected)
{
    QStringList faults;
    QSet<QString> outside;
    // meaning -> word (case folded) -> (the word as read, the screens)
    QMap<QString, QMap<QString, QPair<QString, QStringList>>> wordsOfMeaning;
    // screen -> word (case folded) -> meanings
    QMap<QString, QMap<QString, QStringList>> meaningsOnScreen;
    // action word (case folded) -> actions
    QMap<QString, QStringList> actionsOfWord;
    QSet<QString> reported;
    const auto report = [&](const QString &fault) {
        if (!reported.contains(fault)) {
            reported.insert(fault);
            faults << fault;
        }
    };
    for (const Shown &label : labels) {
        const VlMeaning *meaning = vlMeaningOfSource(label.source);
        if (!meaning) {
            // Reported once per source, with the first screen that showed it.
            if (!outside.contains(label.source)) {
                outside.insert(label.source);
                report(u"%1: \"%2\" is labelled outside the label place (its source \"%3\" has no meaning)"_s.arg(
                    label.screen, label.word, label.source));
            }
            continue;
        }
        const QString folded = label.word.toCaseFolded();
        // Keyed by the folded word, so "Save" and "SAVE" count as one reading; the spelling kept
        // for messages is the last one read.
        auto &reading = wordsOfMeaning[meaning->name][folded];
        reading.first = label.word;
        if (!reading.second.contains(label.screen))
            reading.second.append(label.screen);
        QStringList &onScreen = meaningsOnScreen[label.screen][folded];
        if (!onScreen.contains(meaning->name))
            onScreen.append(meaning->name);
        if (meaning->action) {
            QStringList &actions = actionsOfWord[folded];
            if (!actions.contains(meaning->name))
                actions.append(meaning->name);
            if (meaning->verb) {
                const QString verb = vlVerbWord(*meaning->verb, languageCode);
                // An empty verb word for this language leaves the label unchecked.
                if (!verb.isEmpty() && !holdsWords(label.word, verb))
                    report(u"%1: the action %2 reads \"%3\", not written with its verb \"%4\""_s.arg(
                        label.screen, meaning->name, label.word, verb));
            }
        }
        if (expected) {
            bool own = false;
            // The translation of any source of the meaning is accepted, not only that of the
            // label's own source. Both sides pass through word and case folding, so marks and
            // capitals make no difference.
            for (const QString &source : meaning->sources)
                own = own || word(vlTr(source, VlTrOptions{languageCode, {}})).toCaseFolded() == folded;
            if (!own)
                report(u"%1: %2 reads \"%3\" where the label place gives \"%4\""_s.arg(
                    label.screen, meaning->name, label.word,
                    word(vlTr(meaning->sources.value(0), VlTrOptions{languageCode, {}}))));
        }
    }
    for (auto meaning = wordsOfMeaning.cbegin(); meaning != wordsOfMeaning.cend(); ++meaning)
        if (meaning->size() > 1) {
            QStringList readings;
            // Iterating the map gives its values, so word here is the spelling as read, not the
            // folded key.
            for (const auto &[word, screens] : *meaning)
                readings << u"\"%1\" (%2)"_s.arg(word, screens.join(u", "_s));
            report(u"%1 reads %2"_s.arg(meaning.key(), readings.join(u" and "_s)));
        }
    for (auto screen = meaningsOnScreen.cbegin(); screen != meaningsOnScreen.cend(); ++screen)
        for (auto word = screen->cbegin(); word != screen->cend(); ++word)
            if (word->size() > 1) {
                // The spelling is kept under the meaning, so it is looked up through the first of
                // the clashing ones; both maps were filled from the same label, so the entry
                // exists.
                const QString shown = wordsOfMeaning.value(word->first()).value(word.key()).first;
                report(u"%1: \"%2\" names both %3"_s.arg(screen.key(), shown, word->join(u" and "_s)));
            }
    // Screens play no part here: two actions sharing a word clash even when they are never shown
    // together.
    for (auto word = actionsOfWord.cbegin(); word != actionsOfWord.cend(); ++word)
        if (word->size() > 1) {
            const QString shown = wordsOfMeaning.value(word->first()).value(word.key()).first;
            report(u"\"%1\" names the actions %2"_s.arg(shown, word->join(u" and "_s)));
        }
    return faults;
}
