#include "vl_sendable_text.h"

#include "foundation/localisation/vl_translations.h"
#include "velmora_exception.h"
#include "velmora_service.h"

using namespace Qt::StringLiterals;

void vlRequireSendable(QStringView text)
{
    if (const std::optional<QString> character = VelmoraService::unsendableCharacter(text))
        // The Portuguese source text with its value: the error texts translate it as a template.
        throw VelmoraException(
            vlTrNoop(u"Um dos valores contém um carácter que não pode ser enviado ({p0}). Retire-o e tente novamente."_s)
                .replace(u"{p0}"_s, *character),
            VelmoraErrorCode::InvalidRequest);
}
