/*
 * Builds the session values from a sign-in row, looking up each value under one or more server
 * field names and filling some gaps with defaults. Nothing is rejected here: a field without a
 * default may stay empty.
 */
#include "global_data.h"

#include "foundation/service/row_fields.h"

using namespace Qt::StringLiterals;

// Twelve strings are taken by position, so two swapped arguments would still compile; keep the
// order in step with fromSessionRow.
GlobalData::GlobalData(QString company, QString sessionId, QString language, QString country, QString user,
                       QString accessLevel, QString companyDescription, QString imagePath, QString header,
                       QString posFlag, QString seller, QString apiUrl)
    : _company(std::move(company)), _sessionId(std::move(sessionId)), _language(std::move(language)),
      _country(std::move(country)), _user(std::move(user)), _accessLevel(std::move(accessLevel)),
      _companyDescription(std::move(companyDescription)), _imagePath(std::move(imagePath)),
      _header(std::move(header)), _posFlag(std::move(posFlag)), _seller(std::move(seller)), _apiUrl(std::move(apiUrl))
{
}

GlobalData GlobalData::fromSessionRow(const QMap<QString, QString> &row, const QString &typedUser,
                                      const QString &apiUrl)
{
    const QString company = firstFilledField(row, {u"Empresa"_s});
    QString language = firstFilledField(row, {u"Codigo_Lingua"_s, u"Lingua"_s});
    if (language.isEmpty())
        language = u"PT"_s;
    QString user = firstFilledField(row, {u"Utilizador"_s});
    // The server's user name wins; the typed one only fills a gap, without its outer spaces.
    if (user.isEmpty())
        user = typedUser.trimmed();
    QString description = firstFilledField(row, {u"Descricao"_s});
    // With Empresa "01" and no Descricao, the description shown is "01"; with neither, both stay
    // empty.
    if (description.isEmpty())
        description = company;
    // Alternative spellings are listed for some fields, so dropping one loses the value from rows
    // that use it.
    return GlobalData(company, firstFilledField(row, {u"Sessao"_s}), language, firstFilledField(row, {u"Pais"_s}), user,
                      firstFilledField(row, {u"Nivel"_s}), description, firstFilledField(row, {u"Caminho"_s}),
                      firstFilledField(row, {u"Cabecalho"_s, u"Cabeçalho"_s, u"Empresa_Cabecalho"_s}),
                      firstFilledField(row, {u"POS"_s, u"Pos"_s, u"TPV"_s, u"Tpv"_s}),
                      firstFilledField(row, {u"Vendedor"_s, u"Vendeddor"_s}), apiUrl);
}
