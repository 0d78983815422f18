#include "foundation/localisation/vl_toolkit_labels.h"

#include "foundation/localisation/pos_locale_catalog.h"
#include "foundation/localisation/pos_locale_controller.h"
#include "foundation/localisation/vl_translations.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QLibraryInfo>

using namespace Qt::StringLiterals;

namespace {

// Qt source text -> catalogue key. Buttons and most labels are keyed by their Portuguese
// (Portugal) wording; the text-editing labels by their English wording.
const QHash<QString, QString> &buttonLabels()
{
    static const QHash<QString, QString> labels{
        {u"OK"_s, vlTrNoop(u"OK"_s)},
        {u"Save"_s, vlTrNoop(u"Guardar"_s)},
        {u"Save All"_s, vlTrNoop(u"Guardar tudo"_s)},
        {u"Open"_s, vlTrNoop(u"Abrir"_s)},
        {u"&Yes"_s, vlTrNoop(u"Sim"_s)},
        {u"Yes to &All"_s, vlTrNoop(u"Sim para todos"_s)},
        {u"&No"_s, vlTrNoop(u"Não"_s)},
        {u"N&o to All"_s, vlTrNoop(u"Não para todos"_s)},
        {u"Abort"_s, vlTrNoop(u"Abortar"_s)},
        {u"Retry"_s, vlTrNoop(u"Repetir"_s)},
        {u"Ignore"_s, vlTrNoop(u"Ignorar"_s)},
        {u"Close"_s, vlTrNoop(u"Fechar"_s)},
        {u"Cancel"_s, vlTrNoop(u"Cancelar"_s)},
        {u"Discard"_s, vlTrNoop(u"Descartar"_s)},
        {u"Close without Saving"_s, vlTrNoop(u"Fechar sem guardar"_s)},
        {u"Help"_s, vlTrNoop(u"Ajuda"_s)},
        {u"Apply"_s, vlTrNoop(u"Aplicar"_s)},
        {u"Reset"_s, vlTrNoop(u"Repor"_s)},
        {u"Restore Defaults"_s, vlTrNoop(u"Repor predefinições"_s)},
    };
    return labels;
}

const QHash<QString, QString> &editingLabels()
{
    static const QHash<QString, QString> labels{
        {u"&Undo"_s, vlTrNoop(u"Desfazer"_s)},
        {u"&Redo"_s, vlTrNoop(u"Refazer"_s)},
        {u"Cu&t"_s, vlTrNoop(u"Cut"_s)},
        {u"&Copy"_s, vlTrNoop(u"Copy"_s)},
        {u"&Paste"_s, vlTrNoop(u"Paste"_s)},
        {u"Delete"_s, vlTrNoop(u"Eliminar"_s)},
        {u"Select All"_s, vlTrNoop(u"Select All"_s)},
        {u"&Select All"_s, vlTrNoop(u"Select All"_s)},
        {u"Copy &Link Location"_s, vlTrNoop(u"Copiar endereço da ligação"_s)},
    };
    return labels;
}

} // namespace

VlToolkitTranslator::VlToolkitTranslator(QObject *parent) : QTranslator(parent) {}

QString VlToolkitTranslator::catalogueKey(const char *context, const char *sourceText)
{
    if (!context || !sourceText)
        return {};
    const QLatin1StringView ctx(context);
    const QString source = QString::fromUtf8(sourceText);
    if (ctx == "QPlatformTheme"_L1 || ctx == "QDialogButtonBox"_L1 || ctx == "QMessageBox"_L1)
        return buttonLabels().value(source);
    if (ctx == "QLineEdit"_L1 || ctx == "QWidgetTextControl"_L1 || ctx == "QTextControl"_L1)
        return editingLabels().value(source);
    // The context menu of number, date and time fields.
    if (ctx == "QAbstractSpinBox"_L1) {
        if (source == "&Step up"_L1)
            return vlTrNoop(u"Aumentar"_s);
        if (source == "Step &down"_L1)
            return vlTrNoop(u"Diminuir"_s);
        return editingLabels().value(source);
    }
    return {};
}

QString VlToolkitTranslator::translate(const char *context, const char *sourceText, const char *, int) const
{
    const QString key = catalogueKey(context, sourceText);
    if (key.isEmpty())
        return {};
    // Short labels are templates too ("{p0} min"): the catalogue decides, else the label itself.
    if (auto translated = VlTranslations::translateMessage(key, _code, true))
        return *translated;
    return vlTr(key, {.languageCode = _code, .values = {}});
}

VlToolkitLabels::VlToolkitLabels(QObject *parent)
    : QObject(parent), _translator(new VlToolkitTranslator(this)), _qtTranslations(new QTranslator(this))
{
    auto &controller = PosLocaleController::instance();
    connect(&controller, &PosLocaleController::currentChanged, this, &VlToolkitLabels::apply);
    connect(&controller, &PosLocaleController::configuredCodeChanged, this, &VlToolkitLabels::apply);
    apply();
}

VlToolkitLabels &VlToolkitLabels::install()
{
    static VlToolkitLabels *labels = new VlToolkitLabels(QCoreApplication::instance());
    return *labels;
}

QString VlToolkitLabels::currentCode()
{
    // The configured code names the language exactly (a bare "pt" has no country to lose);
    // else the chosen locale, else the device's.
    if (const auto configured = PosLocaleController::configuredCode(); configured && !configured->trimmed().isEmpty())
        return PosLocaleCatalog::resolve(*configured).code;
    return PosLocaleCatalog::resolveLocale(PosLocaleController::effectiveLocale()).code;
}

void VlToolkitLabels::apply()
{
    const PosLocaleDefinition &d = PosLocaleCatalog::resolve(currentCode());
    _translator->setLanguageCode(d.code);
    // Dates, the calendar and number input follow the interface language itself: Qt's locale
    // data names months and weekdays in every language. Only Qt's own labels need its
    // translation files, so those alone follow the toolkit locale.
    QLocale::setDefault(d.locale);
    loadQtTranslations(PosLocaleCatalog::toolkitLocale(d.code));
    // Reinstalling sends LanguageChange to every widget, so open dialogs relabel at once. Ours is
    // installed last, so it is asked first; Qt's files answer the labels the catalogue leaves.
    QCoreApplication::removeTranslator(_translator);
    QCoreApplication::installTranslator(_translator);
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::setLayoutDirection(d.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
}

void VlToolkitLabels::loadQtTranslations(const QLocale &locale)
{
    // Qt's labels are written in English: English needs no file.
    const QString wanted = locale.language() == QLocale::English ? QString() : locale.name();
    if (wanted == _qtTranslationsLocale)
        return;
    _qtTranslationsLocale = wanted;
    QCoreApplication::removeTranslator(_qtTranslations);
    if (wanted.isEmpty())
        return;
    if (_qtTranslations->load(locale, u"qtbase"_s, u"_"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(_qtTranslations);
}
