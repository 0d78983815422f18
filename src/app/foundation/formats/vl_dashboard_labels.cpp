#include "foundation/formats/vl_dashboard_labels.h"

#include "foundation/localisation/vl_translations.h"

#include <QHash>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

const QStringList &portugueseMonths()
{
    static const QStringList months{u"janeiro"_s, u"fevereiro"_s, u"março"_s,    u"abril"_s,
                                    u"maio"_s,    u"junho"_s,     u"julho"_s,    u"agosto"_s,
                                    u"setembro"_s, u"outubro"_s,  u"novembro"_s, u"dezembro"_s};
    return months;
}

const QStringList &englishMonths()
{
    static const QStringList months{u"january"_s, u"february"_s, u"march"_s,     u"april"_s,
                                    u"may"_s,     u"june"_s,     u"july"_s,      u"august"_s,
                                    u"september"_s, u"october"_s, u"november"_s, u"december"_s};
    return months;
}

int findPrefix(const QStringList &months, const QString &word)
{
    for (int i = 0; i < months.size(); ++i)
        if (months.at(i).startsWith(word))
            return i;
    return -1;
}

const QHash<QString, QString> &dashboardTitles()
{
    static const QHash<QString, QString> titles{
        {u"OrcamentosAbertos"_s, u"Orçamentos abertos"_s},
        {u"OrcamentosEnviados"_s, u"Orçamentos em execução"_s},
        {u"OrcamentosAnulados"_s, u"Orçamentos anulados"_s},
        {u"ValorAberto"_s, u"Valor em dívida"_s},
        {u"ValorPagarSemana"_s, u"A receber esta semana"_s},
        {u"VendasTPV"_s, u"Vendas TPV fechadas"_s},
        {u"VendasTotal"_s, u"Vendas total fechadas"_s},
        {u"DocumentosAbertos"_s, u"Documentos abertos total"_s},
        {u"DocumentosAbertosClientes"_s, u"Documentos abertos clientes"_s},
        {u"DocumentosAbertosFornecedores"_s, u"Documentos abertos fornecedores"_s},
        {u"DocumentosAbertosOutros"_s, u"Documentos abertos outros"_s},
        {u"TaloesAbertos"_s, u"Talões abertos"_s},
        {u"FacturasDivida"_s, u"Facturas em dívida"_s},
        {u"DocumentosAnulados"_s, u"Anulados últimos 30 dias"_s},
        {u"ErrosNfe"_s, u"NFe não finalizadas"_s},
        {u"NotasCredito"_s, u"NC fechadas últimos 30 dias"_s},
        {u"ValorNotasCredito"_s, u"Valor NC últimos 30 dias"_s},
        {u"KanbanAbertos"_s, u"Kanban abertos"_s},
        {u"SessoesAbertas"_s, u"Sessões abertas"_s},
        {u"ProdutosRotura"_s, u"Produtos em rotura"_s},
        {u"DocumentosHoje"_s, u"Documentos hoje"_s},
        {u"EntidadesNovas"_s, u"Entidades novas"_s},
        {u"ClientesNovos"_s, u"Clientes novos"_s},
        {u"FornecedoresNovos"_s, u"Fornecedores novos"_s},
        {u"OutrasEntidadesNovas"_s, u"Outras entidades novas"_s},
        {u"ClientesAtivos"_s, u"Clientes ativos"_s},
        {u"ProdutosAtivos"_s, u"Produtos ativos"_s},
        {u"VendasMensaisData"_s, u"Vendas mensais"_s},
        {u"DividasMensaisData"_s, u"Facturas em dívida"_s},
        {u"ClientesNovosData"_s, u"Entidades novas"_s},
    };
    return titles;
}

} // namespace

QString vlDashboardMonthLabel(const QString &label)
{
    static const QRegularExpression pattern(u"^(\\d{4})\\s+([A-Za-z\\x{00C0}-\\x{00FF}]+)\\.?$"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    const auto match = pattern.match(label.trimmed());
    if (!match.hasMatch())
        return label;
    const QString word = match.captured(2).toLower();
    const QStringList &pt = portugueseMonths();
    int month = int(pt.indexOf(word));
    if (month < 0)
        month = int(englishMonths().indexOf(word));
    if (month < 0 && word.size() == 3) {
        month = findPrefix(pt, word);
        if (month < 0)
            month = findPrefix(englishMonths(), word);
    }
    if (month < 0)
        return label;
    return match.captured(1) + u' ' + vlTr(pt.at(month));
}

QString vlDashboardTitle(const VlRow &row)
{
    const auto it = dashboardTitles().constFind(vlRowValue(row, u"Codigo"_s));
    if (it != dashboardTitles().cend())
        return vlTr(*it);
    return vlRowValue(row, u"Descricao"_s);
}
