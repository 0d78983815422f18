#include "foundation/localisation/document_amount_label.h"

#include "foundation/localisation/vl_translations.h"

#include <QHash>

using namespace Qt::StringLiterals;

QString documentAmountLabel(const QString &text, const std::optional<QString> &languageCode)
{
    if (VlTranslations::code(languageCode) == u"fr"_s) {
        static const QHash<QString, QString> french{
            {u"Sem IVA"_s, u"HT"_s},  {u"Débito"_s, u"Débit HT"_s}, {u"Crédito"_s, u"Crédit HT"_s},
            {u"Imposto"_s, u"TVA"_s}, {u"Impostos"_s, u"TVA"_s},    {u"IVA"_s, u"TVA"_s},
            {u"Total"_s, u"TTC"_s},   {u"Valor Doc."_s, u"TTC"_s},
        };
        const auto it = french.constFind(text);
        if (it != french.cend())
            return *it;
    }
    return vlTr(text, {.languageCode = languageCode, .values = {}});
}
