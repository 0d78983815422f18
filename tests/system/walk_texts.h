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
    static std::optional<Template> makeTemplate(const QString &text, const QString &source, const QString &language);
    QString partFault(const QString &text) const;

    QString _code;
    QSet<QString> _own;
    QHash<QString, Origin> _other;
    QHash<QString, QString> _ownBySource; // Portuguese source -> the walk's text of it
    QList<Template> _ownTemplates;
    QList<Template> _otherTemplates;
    QHash<QString, QString> _seen; // text -> its fault, each distinct text judged once
};
