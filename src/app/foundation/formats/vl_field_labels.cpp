#include "foundation/formats/vl_field_labels.h"

#include "foundation/localisation/vl_translations.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

const QHash<QString, QString> &entityLabels()
{
    static const QHash<QString, QString> labels{
        {u"Estado"_s, vlTrNoop(u"Estado / Província"_s)},
        {u"Codigo_MM"_s, vlTrNoop(u"Modelo"_s)},
        {u"Descricao_Postal"_s, vlTrNoop(u"Descrição postal"_s)},
        {u"Observacoes"_s, vlTrNoop(u"Observações"_s)},
        {u"Morada2"_s, vlTrNoop(u"Complemento"_s)},
        {u"Inicio"_s, vlTrNoop(u"Quantidade inicial"_s)},
        {u"Fim"_s, vlTrNoop(u"Quantidade final"_s)},
        {u"Pais"_s, vlTrNoop(u"País"_s)},
        {u"Codigo_Postal"_s, vlTrNoop(u"Código postal"_s)},
        {u"Nome_Ficheiro"_s, vlTrNoop(u"Nome do ficheiro"_s)},
        {u"Tipo_Contacto"_s, vlTrNoop(u"Forma de contacto"_s)},
        {u"Extensao"_s, vlTrNoop(u"Extensão"_s)},
        {u"Numero"_s, vlTrNoop(u"Número"_s)},
        {u"Municipio"_s, vlTrNoop(u"Município"_s)},
        {u"Correspondencia"_s, vlTrNoop(u"Correspondência"_s)},
        {u"Activo"_s, vlTrNoop(u"Ativo"_s)},
        {u"Referencia"_s, vlTrNoop(u"Referência"_s)},
        {u"Descricao"_s, vlTrNoop(u"Descrição"_s)},
        {u"Variavel"_s, vlTrNoop(u"Variável"_s)},
        {u"User"_s, vlTrNoop(u"Utilizador"_s)},
        {u"Nivel"_s, vlTrNoop(u"Nível"_s)},
        {u"Password"_s, vlTrNoop(u"Palavra-passe"_s)},
        {u"ConfirmPassword"_s, vlTrNoop(u"Confirmar palavra-passe"_s)},
    };
    return labels;
}

const QHash<QString, QString> &addressLabels()
{
    static const QHash<QString, QString> labels{
        {u"Codigo_Morada"_s, vlTrNoop(u"Número da morada"_s)},
        {u"Codigo"_s, vlTrNoop(u"Código da morada (EDI)"_s)},
        {u"Contribuinte"_s, vlTrNoop(u"Contribuinte"_s)},
        {u"Nome"_s, vlTrNoop(u"Nome da morada"_s)},
        {u"Tipo_Morada"_s, vlTrNoop(u"Tipo de morada"_s)},
        {u"GLN_Entrega"_s, vlTrNoop(u"GLN de entrega"_s)},
        {u"Vendedor_Percentagem"_s, vlTrNoop(u"Comissão do vendedor (%)"_s)},
        {u"Comissionista_Percentagem"_s, vlTrNoop(u"Comissão do comissionista (%)"_s)},
        {u"X"_s, vlTrNoop(u"Latitude"_s)},
        {u"Y"_s, vlTrNoop(u"Longitude"_s)},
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
