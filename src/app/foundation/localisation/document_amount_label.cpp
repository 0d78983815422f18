/*
 * Gives the amount words of a document translation sources of their own. documentAmountSource
 * looks up the marked source for a word, and documentAmountLabel translates what it returns.
 */
#include "foundation/localisation/document_amount_label.h"

#include "foundation/localisation/vl_translations.h"

#include <QHash>

using namespace Qt::StringLiterals;

QString documentAmountSource(const QString &text)
{
    static const QHash<QString, QString> own{
        {u"Sem IVA"_s, vlTrNoop(u"Sem IVA (documento)"_s)},   {u"Débito"_s, vlTrNoop(u"Débito (documento)"_s)},
        {u"Crédito"_s, vlTrNoop(u"Crédito (documento)"_s)},   {u"Imposto"_s, vlTrNoop(u"Imposto (documento)"_s)},
        {u"Impostos"_s, vlTrNoop(u"Impostos (documento)"_s)}, {u"IVA"_s, vlTrNoop(u"IVA (documento)"_s)},
        {u"Total"_s, vlTrNoop(u"Total (documento)"_s)},       {u"Valor Doc."_s, vlTrNoop(u"Valor Doc. (documento)"_s)},
    };
    // Until the catalogue is loaded, texts answer as written: the amount's own word.
    const QString source = own.value(text, text);
    // Without this check a reader could see the marker itself: "Total" becomes "Total (documento)"
    // only if the catalogue holds that source, else it stays "Total".
    return VlTranslations::contains(source) ? source : text;
}

QString documentAmountLabel(const QString &text, const std::optional<QString> &languageCode)
{
    return vlTr(documentAmountSource(text), {.languageCode = languageCode, .values = {}});
}
