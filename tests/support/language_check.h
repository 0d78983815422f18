#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// A test's eye for a text left in another language: which languages of the catalogue a shown
// text belongs to, and the texts under a screen that are not in the language in force.
class LanguageCheck
{
public:
    // The catalogue's texts in each of these languages (codes as the interface takes them, such
    // as "pt-PT" or "de-DE"), for every source text the screens pass.
    explicit LanguageCheck(const QStringList &codes);

    // Empty when `text` is the text of some catalogue entry in the language `code`, or no
    // catalogue text at all (the server's data, a name); else the languages whose text it is.
    QString wrongIn(const QString &text, const QString &code) const;

    // Every text a person reads under `root` (root included) that is another language's and not
    // `code`'s, each with the widget it shows on. Hidden widgets, the rows of lists and the
    // widgets `isData` names (the server's data, which may read like a catalogue text) are left
    // out.
    QStringList foreignTexts(QWidget *root, const QString &code,
                             const std::function<bool(const QWidget *)> &isData = {}) const;

    // The texts a person reads on one widget: its own text, a field's hint, a box's title, the
    // texts of a tab bar, its tooltip.
    static QStringList textsOf(const QWidget *widget);

private:
    QStringList _codes;
    QHash<QString, QStringList> _keysOf;
};

// The shipped translation catalogue in force for one test, with the interface in `language`;
// when it goes, the catalogue is dropped and the interface is back in European Portuguese, where
// these tests start.
class ShippedCatalogue
{
public:
    explicit ShippedCatalogue(const QString &language);
    ~ShippedCatalogue();
    ShippedCatalogue(const ShippedCatalogue &) = delete;
    ShippedCatalogue &operator=(const ShippedCatalogue &) = delete;

    // False when the asset could not be read.
    bool loaded() const { return _loaded; }

private:
    bool _loaded = false;
};
