/*
 * Builds a session from a sign-in row and works out its interface language. Changing that language
 * yields a separate copy, so holders of the earlier session see no difference.
 */
#include "foundation/service/velmora_session.h"

#include "foundation/service/velmora_language.h"

using namespace Qt::StringLiterals;

VelmoraSession VelmoraSession::fromRow(const VelmoraRow &row, const QString &typedUser)
{
    VelmoraSession s;
    s._sessionId = row.value(u"Sessao");
    s._company = row.value(u"Empresa");
    // Falls back on a missing field only: a Descricao that is present but empty stays empty.
    s._companyDescription = row.contains(u"Descricao") ? row.value(u"Descricao") : s._company;
    s._user = row.contains(u"Utilizador") ? row.value(u"Utilizador") : typedUser.trimmed();
    if (row.contains(u"Codigo_Lingua"))
        s._accessLanguage = row.value(u"Codigo_Lingua");
    else if (row.contains(u"Lingua"))
        s._accessLanguage = row.value(u"Lingua");
    else
        s._accessLanguage = u"PT"_s;
    s._row = row;
    return s;
}

QString VelmoraSession::uiLanguageCode() const
{
    return VelmoraLanguage::uiCodeForAccessLanguage(_interfaceLanguage ? *_interfaceLanguage : _accessLanguage);
}

VelmoraSession VelmoraSession::withInterfaceLanguage(std::optional<QString> code) const
{
    VelmoraSession copy = *this;
    // An empty optional drops the choice, and uiLanguageCode() follows the access language again.
    copy._interfaceLanguage = std::move(code);
    return copy;
}
