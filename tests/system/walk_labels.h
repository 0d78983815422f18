#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

// The walk's check of the program's words: every label a screen shows that says which source
// it shows (vlLabelOn, a heading's vlLabelSourceRole) is read with its meaning from the label
// place's own table (vlMeanings), so that a screen added later is checked as well. Per language
// it fails when one meaning reads two words anywhere, when two meanings read one word on one
// screen, when two actions read one word anywhere, when an action's label is not written with
// its verb, and when a label shows a source that the table does not hold.
namespace WalkLabels {

// One label shown: the source it says it shows, the word it reads and where.
struct Shown
{
    QString source;
    QString word;
    QString screen;
};

// The labels the widgets shown now say they show (within one window, or every window shown).
QList<Shown> shownNow(const QString &screen, QWidget *within = nullptr);

// The faults of one language's labels (its catalogue code: "pt", "de", "pt-BR" ...). With
// `expected`, a label also fails when it reads another word than its source's translation.
QStringList faults(const QList<Shown> &labels, const QString &languageCode, bool expected = true);

// A label as a reader takes it: without the required mark, a colon, a sort arrow, a key's mark
// or an accelerator.
QString word(QString text);

} // namespace WalkLabels
