#pragma once

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

// The walk's check that a screen speaks the walk's language. The translation catalogue and the
// point of sale's tables hold every text of the program in each of the thirteen languages it
// speaks; a visible text that they hold in another language's words but not in the walk's is a
// text that skipped its translation (a text missing from the walk's catalogue shows in English,
// one that never went through the catalogue in Portuguese). Texts made from a catalogue template
// and values are recognised by the template. Built from the catalogues loaded now.
class WalkTexts
{
public:
    // One of the thirteen languages: its catalogue code, the settings code that selects it and
    // the device locale that a user of it has.
    struct Language
    {
        QString code;
        QString configured;
        QString locale;
    };
    static const QList<Language> &languages();
    static const Language *language(const QString &code);

    explicit WalkTexts(const QString &code);

    // What is wrong with one visible text, empty when nothing is.
    QString fault(const QString &text);

    // The trace of every text the walk sees: a text is the program's when the catalogue, the
    // point of sale's tables or the paper's labels hold it in the walk's language (whole, as a
    // template filled in, or as the parts it is composed of), the server's when a reply carried
    // it, and a value when it holds no word (amounts, dates, codes); the language's own names of
    // months and days are the toolkit's. A text that is none of these is a program text that
    // went around the one place of words: the fault says so. Empty when the text is traced.
    QString untraced(const QString &text) const;
    // The server's texts so far (the demo back-office's file of what its replies carried).
    void setServedTexts(const QSet<QString> &texts);
    // The Portuguese sources the walk's language words exactly as this text.
    QStringList sourcesOf(const QString &text) const;
    // The faults of a text of the paper (the invoice page, a printed receipt): every label is
    // Portuguese, with the second language's word after " / " when there is one; the Portuguese
    // side is the paper's, the second must be the walk's word when the walk's language is the
    // second language.
    // With secondLanguage (a locale key, "de_DE") the paper is in the walk's language as its
    // second: a label must read with its translation, as the paper's labels give it.
    QStringList paperFaults(const QString &text, const std::optional<QString> &secondLanguage = std::nullopt);
    // An amount written with the other decimal separator than the walk language's ("0.80"
    // where Portuguese reads "0,80"): the fault, else empty.
    // At the point of sale, amounts are written with a decimal comma in every language (its rule):
    // the decimal mark to hold them to there.
    QString amountFault(const QString &text, std::optional<QChar> decimal = std::nullopt) const;
    // Entries of the walk's catalogue that are blank: a screen shows nothing where they stand.
    QStringList catalogueFaults() const;

    // The texts a user reads on a widget: label, button, group box and tab texts, a field's
    // placeholder, a drop-down's choice, table headings, a window's title.
    static QStringList textsOf(QWidget *w);

private:
    struct Template
    {
        QRegularExpression pattern;
        QString longestPiece; // a match holds it: a cheap test before the expression
        QString source;       // the Portuguese text it translates
        QString language;
    };
    // Where a text of another language comes from: its language and its Portuguese source.
    struct Origin
    {
        QString language;
        QString source;
    };

    void addOwn(const QString &text);
    void addOther(const QString &language, const QString &source, const QString &text);
    static std::optional<Template> makeTemplate(const QString &text, const QString &source, const QString &language,
                                                int fewestLetters = 8);
    QString partFault(const QString &text) const;
    bool tracedWhole(const QString &text, int depth = 0) const;
    // Whether each part of a composed text is traced (its lines, its sentences, the pieces its
    // marks join), from the given level of splitting on.
    bool composedOfTraced(const QString &text, int level) const;
    bool calendarWord(const QString &word) const;

    QString _code;
    QSet<QString> _own;
    QHash<QString, Origin> _other;
    QHash<QString, QString> _ownBySource; // Portuguese source -> the walk's text of it
    QList<Template> _ownTemplates;
    QList<Template> _otherTemplates;
    QHash<QString, QString> _seen;              // text -> its fault, each distinct text judged once
    QMultiHash<QString, QString> _sourcesOfOwn; // the walk's text -> the sources it words
    QSet<QString> _served;
    QSet<QString> _ownFolded;    // the walk's texts as a reader matches them, capitals aside
    QSet<QString> _servedFolded; // the server's texts, capitals aside
    QList<Template> _ownTracing; // the walk's templates, short ones too
    QSet<QString> _calendar;     // the language's names of months and days, as the toolkit writes them
    QChar _decimal;
};
