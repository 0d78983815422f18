/*
 * Finds texts in the wrong language by looking translations up backwards: the constructor indexes
 * each translated text to its source keys, and wrongIn() translates those keys again to see which
 * languages give that text. foreignTexts() walks a widget tree and puts what textsOf() collects
 * through that test. The catalogue must therefore be loaded before a LanguageCheck is built and
 * stay loaded while it is used, which a ShippedCatalogue that outlives it provides.
 */
#include "language_check.h"

#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/vl_translations.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>

using namespace Qt::StringLiterals;

LanguageCheck::LanguageCheck(const QStringList &codes) : _codes(codes)
{
    // A key is appended once per language, so one whose text is the same in two languages appears
    // twice under that text.
    for (const QString &key : VlTranslations::sourceOrder())
        for (const QString &code : codes)
            _keysOf[vlTr(key, {.languageCode = code, .values = {}})].append(key);
}

QString LanguageCheck::wrongIn(const QString &text, const QString &code) const
{
    const auto keys = _keysOf.constFind(text);
    if (keys == _keysOf.cend())
        return {};
    QStringList others;
    for (const QString &key : *keys) {
        // One key that gives this text in the wanted language is enough to clear it, even if other
        // keys give it only elsewhere: a word spelled alike in two languages is right in both.
        if (vlTr(key, {.languageCode = code, .values = {}}) == text)
            return {};
        for (const QString &other : _codes)
            if (vlTr(key, {.languageCode = other, .values = {}}) == text && !others.contains(other))
                others << other;
    }
    return others.join(u", "_s);
}

QStringList LanguageCheck::textsOf(const QWidget *w)
{
    QStringList out;
    if (auto *label = qobject_cast<const QLabel *>(w))
        out << label->text();
    // The mnemonic mark is dropped, so "&Guardar" is looked up as "Guardar".
    if (auto *button = qobject_cast<const QAbstractButton *>(w))
        out << QString(button->text()).remove(u'&');
    if (auto *field = qobject_cast<const QLineEdit *>(w))
        out << field->placeholderText();
    if (auto *box = qobject_cast<const QGroupBox *>(w))
        out << box->title();
    if (auto *tabs = qobject_cast<const QTabBar *>(w))
        for (int i = 0; i < tabs->count(); ++i)
            out << tabs->tabText(i);
    out << w->toolTip();
    out.removeAll(QString());
    return out;
}

QStringList LanguageCheck::foreignTexts(QWidget *root, const QString &code,
                                        const std::function<bool(const QWidget *)> &isData) const
{
    QStringList faults;
    QList<QWidget *> widgets{root};
    widgets += root->findChildren<QWidget *>();
    for (QWidget *w : std::as_const(widgets)) {
        // Visibility is judged relative to root, so a screen that has not been shown yet can still
        // be checked.
        if (w != root && !w->isVisibleTo(root))
            continue;
        bool data = isData && isData(w);
        // Only ancestors are tested for being a view, so a list's own tooltip is still checked
        // while the widgets inside it are skipped. isData speaks for the widget alone, not for its
        // children.
        for (QWidget *up = w->parentWidget(); up && !data; up = up->parentWidget())
            data = qobject_cast<QAbstractItemView *>(up);
        if (data)
            continue;
        for (const QString &text : textsOf(w))
            if (const QString other = wrongIn(text, code); !other.isEmpty())
                faults << u"%1 (%2): \"%3\" is %4, not %5"_s.arg(
                    w->objectName(), QString::fromLatin1(w->metaObject()->className()), text, other, code);
    }
    return faults;
}

ShippedCatalogue::ShippedCatalogue(const QString &language)
{
    QFile asset(VlTranslations::assetPath);
    if (asset.open(QIODevice::ReadOnly)) {
        VlTranslations::loadFromJson(asset.readAll());
        _loaded = true;
    }
    PosLocaleController::useConfiguredCode(language);
}

// Resets to fixed values rather than to what was in force before, so two of these must not
// overlap: the first to go drops the catalogue for both.
ShippedCatalogue::~ShippedCatalogue()
{
    PosLocaleController::useConfiguredCode(u"pt-PT"_s);
    VlTranslations::clear();
}
