#pragma once

#include <QLocale>
#include <QObject>
#include <QString>
#include <QTranslator>

// Qt's own labels (standard dialog buttons, text-editing context menus) in the interface
// language, answered from the translation catalogue: Qt ships no translations of its own here,
// and most of our 71 languages have none anyway.
class VlToolkitTranslator : public QTranslator
{
    Q_OBJECT
public:
    explicit VlToolkitTranslator(QObject *parent = nullptr);

    void setLanguageCode(const QString &code) { _code = code; }
    const QString &languageCode() const { return _code; }

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }

    // The catalogue key of a Qt label, empty when the label is not ours to translate.
    static QString catalogueKey(const char *context, const char *sourceText);

private:
    QString _code;
};

// Keeps the toolkit's labels, default locale and text direction on the interface language:
// follows PosLocaleController at once, whichever of its notifiers changes. The default locale
// is the interface language's own; Qt's translation files (qtbase_*.qm, where installed) are
// loaded for PosLocaleCatalog::toolkitLocale.
class VlToolkitLabels : public QObject
{
    Q_OBJECT
public:
    // Installs the translator on the running application and starts following the language.
    static VlToolkitLabels &install();
    // The interface language code the labels are built for.
    static QString currentCode();

private:
    explicit VlToolkitLabels(QObject *parent = nullptr);
    void apply();
    void loadQtTranslations(const QLocale &locale);

    VlToolkitTranslator *_translator;
    QTranslator *_qtTranslations;
    QString _qtTranslationsLocale; // the locale loaded, empty for none
};
