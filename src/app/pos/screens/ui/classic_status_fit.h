#pragma once

#include <QFontMetrics>
#include <QString>

// What the sales screen's one-line status draws of a text too long for it. A status text is
// sentences: what happened, with its facts (a ticket's and a document's number, a total), what
// else came of it ("nothing was sent") and, last, what the cashier is to do. The line keeps the
// last sentence and the facts, and drops the other words first: those of the opening sentence
// that carry no fact, then the words naming each fact, then its opening words; each run dropped
// reads "…". Every shortening is a cut announced through VlTextFit.
namespace ClassicStatusFit {

QString shown(const QFontMetrics &metrics, const QString &text, int width);

} // namespace ClassicStatusFit
