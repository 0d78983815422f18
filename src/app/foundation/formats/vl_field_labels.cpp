#include "foundation/formats/vl_field_labels.h"

#include "foundation/localisation/vl_translations.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

const QHash<QString, QString> &entityLabels()
{
    static const QHash<QString, QString> labels{
        {u"Estado"_s, u"Estado / Província"_s},
        {u"Codigo_MM"_s, u"Modelo"_s},
        {u"Descricao_Postal"_s, u"Descrição postal"_s},
        {u"Observacoes"_s, u"Observações"_s},
        {u"Morada2"_s, u"Complemento"_s},
        {u"Inicio"_s, u"Quantidade inicial"_s},
        {u"Fim"_s, u"Quantidade final"_s},
        {u"Pais"_s, u"País"_s},
        {u"Codigo_Postal"_s, u"Código postal"_s},
        {u"Nome_Ficheiro"_s, u"Nome do ficheiro"_s},
        {u"Tipo_Contacto"_s, u"Forma de contacto"_s},
        {u"Extensao"_s, u"Extensão"_s},
        {u"Numero"_s, u"Número"_s},
        {u"Municipio"_s, u"Município"_s},
        {u"Correspondencia"_s, u"Correspondência"_s},
        {u"Activo"_s, u"Ativo"_s},
        {u"Referencia"_s, u"Referência"_s},
        {u"Descricao"_s, u"Descrição"_s},
        {u"Variavel"_s, u"Variável"_s},
        {u"User"_s, u"Utilizador"_s},
        {u"Nivel"_s, u"Nível"_s},
        {u"Password"_s, u"Palavra-passe"_s},
        {u"ConfirmPassword"_s, u"Confirmar palavra-passe"_s},
    };
    return labels;
}

const QHash<QString, QString> &addressLabels()
{
    static const QHash<QString, QString> labels{
        {u"Codigo_Morada"_s, u"Número da morada"_s},
        {u"Codigo"_s, u"Código da morada (EDI)"_s},
        {u"Contribuinte"_s, u"Contribuinte"_s},
        {u"Nome"_s, u"Nome da morada"_s},
        {u"Tipo_Morada"_s, u"Tipo de morada"_s},
        {u"GLN_Entrega"_s, u"GLN de entrega"_s},
        {u"Vendedor_Percentagem"_s, u"Comissão do vendedor (%)"_s},
        {u"Comissionista_Percentagem"_s, u"Comissão do comissionista (%)"_s},
        {u"X"_s, u"Latitude"_s},
        {u"Y"_s, u"Longitude"_s},
    };
    return labels;
}

} // namespace

QString vlEntityFieldLabel(const QString &name)
{
    const auto it = entityLabels().constFind(name);
    if (it != entityLabels().cend())
        return vlTr(*it);
    QString words = name;
    words.replace(u'_', u' ');
    return vlTr(words);
}

QString vlAddressFieldLabel(const QString &name)
{
    const auto it = addressLabels().constFind(name);
    if (it != addressLabels().cend())
        return vlTr(*it);
    return vlEntityFieldLabel(name);
}
