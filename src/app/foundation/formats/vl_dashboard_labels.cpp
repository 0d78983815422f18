/*
 * Turns the labels and codes of dashboard rows into text for display. Month labels are split by
 * one pattern into year and word, and the word is looked up in Portuguese and then English to give
 * an index from 0 to 11; that index either becomes a month number or picks the name to show.
 * Titles are looked up by the row's code. The tables are built on first use and hold source texts,
 * which are translated only when a label is requested, so they need no rebuilding when the
 * language changes.
 */
#include "foundation/formats/vl_dashboard_labels.h"

#include "foundation/localisation/vl_translations.h"

#include <QHash>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// The order matters: the position in the list is the month index, and it must agree with
// englishMonths.
const QStringList &portugueseMonths()
{
    static const QStringList months{vlTrNoop(u"janeiro"_s), vlTrNoop(u"fevereiro"_s), vlTrNoop(u"março"_s),
                                    vlTrNoop(u"abril"_s),   vlTrNoop(u"maio"_s),      vlTrNoop(u"junho"_s),
                                    vlTrNoop(u"julho"_s),   vlTrNoop(u"agosto"_s),    vlTrNoop(u"setembro"_s),
                                    vlTrNoop(u"outubro"_s), vlTrNoop(u"novembro"_s),  vlTrNoop(u"dezembro"_s)};
    return months;
}

const QStringList &englishMonths()
{
    // Used for matching only, hence without translation marks; the name shown comes from the
    // Portuguese list at the same index.
    static const QStringList months{u"january"_s,   u"february"_s, u"march"_s,    u"april"_s,
                                    u"may"_s,       u"june"_s,     u"july"_s,     u"august"_s,
                                    u"september"_s, u"october"_s,  u"november"_s, u"december"_s};
    return months;
}

// Returns the first name that starts with the word. Callers pass exactly three letters, which
// identify one month within each list: "jun" gives 5 and "jul" gives 6.
int findPrefix(const QStringList &months, const QString &word)
{
    for (int i = 0; i < months.size(); ++i)
        if (months.at(i).startsWith(word))
            return i;
    return -1;
}

const QHash<QString, QString> &dashboardTitles()
{
    // Keys must match the row's code exactly, letter case included. Different codes may share a
    // title, as FacturasDivida and DividasMensaisData do.
    static const QHash<QString, QString> titles{
        {u"OrcamentosAbertos"_s, vlTrNoop(u"Orçamentos abertos"_s)},
        {u"OrcamentosEnviados"_s, vlTrNoop(u"Orçamentos em execução"_s)},
        {u"OrcamentosAnulados"_s, vlTrNoop(u"Orçamentos anulados"_s)},
        {u"ValorAberto"_s, vlTrNoop(u"Valor em dívida"_s)},
        {u"ValorPagarSemana"_s, vlTrNoop(u"A receber esta semana"_s)},
        {u"VendasTPV"_s, vlTrNoop(u"Vendas TPV fechadas"_s)},
        {u"VendasTotal"_s, vlTrNoop(u"Vendas total fechadas"_s)},
        {u"DocumentosAbertos"_s, vlTrNoop(u"Documentos abertos total"_s)},
        {u"DocumentosAbertosClientes"_s, vlTrNoop(u"Documentos abertos clientes"_s)},
        {u"DocumentosAbertosFornecedores"_s, vlTrNoop(u"Documentos abertos fornecedores"_s)},
        {u"DocumentosAbertosOutros"_s, vlTrNoop(u"Documentos abertos outros"_s)},
        {u"TaloesAbertos"_s, vlTrNoop(u"Talões abertos"_s)},
        {u"FacturasDivida"_s, vlTrNoop(u"Facturas em dívida"_s)},
        {u"DocumentosAnulados"_s, vlTrNoop(u"Anulados últimos 30 dias"_s)},
        {u"ErrosNfe"_s, vlTrNoop(u"NFe não finalizadas"_s)},
        {u"NotasCredito"_s, vlTrNoop(u"NC fechadas últimos 30 dias"_s)},
        {u"ValorNotasCredito"_s, vlTrNoop(u"Valor NC últimos 30 dias"_s)},
        {u"KanbanAbertos"_s, vlTrNoop(u"Kanban abertos"_s)},
        {u"SessoesAbertas"_s, vlTrNoop(u"Sessões abertas"_s)},
        {u"ProdutosRotura"_s, vlTrNoop(u"Produtos em rotura"_s)},
        {u"DocumentosHoje"_s, vlTrNoop(u"Documentos hoje"_s)},
        {u"EntidadesNovas"_s, vlTrNoop(u"Entidades novas"_s)},
        {u"ClientesNovos"_s, vlTrNoop(u"Clientes novos"_s)},
        {u"FornecedoresNovos"_s, vlTrNoop(u"Fornecedores novos"_s)},
        {u"OutrasEntidadesNovas"_s, vlTrNoop(u"Outras entidades novas"_s)},
        {u"ClientesAtivos"_s, vlTrNoop(u"Clientes ativos"_s)},
        {u"ProdutosAtivos"_s, vlTrNoop(u"Produtos ativos"_s)},
        {u"VendasMensaisData"_s, vlTrNoop(u"Vendas mensais"_s)},
        {u"DividasMensaisData"_s, vlTrNoop(u"Facturas em dívida"_s)},
        {u"ClientesNovosData"_s, vlTrNoop(u"Clientes novos"_s)},
    };
    return titles;
}

} // namespace

namespace {

const QRegularExpression &monthPattern()
{
    // Four digits, blanks, one word and an optional full stop: "2024 fev." gives "2024" and "fev",
    // while "fev 2024" does not match. The added range lets in accented letters such as the ç of
    // "março".
    static const QRegularExpression pattern(u"^(\\d{4})\\s+([A-Za-z\\x{00C0}-\\x{00FF}]+)\\.?$"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// The month index (0 to 11) of a year-and-month label's word, -1 when it names none.
int monthIndex(const QString &word)
{
    const QStringList &pt = portugueseMonths();
    // Expects the word in lower case, as the lists are. Whole names are tried before
    // abbreviations, and Portuguese before English at both stages.
    int month = int(pt.indexOf(word));
    if (month < 0)
        month = int(englishMonths().indexOf(word));
    // Only three-letter words count as abbreviations, so "j" or "sept" names no month. "ago" is
    // found in Portuguese as 7; "feb" fails there and is found in English as 1.
    if (month < 0 && word.size() == 3) {
        month = findPrefix(pt, word);
        if (month < 0)
            month = findPrefix(englishMonths(), word);
    }
    return month;
}

} // namespace

int vlDashboardMonth(const QString &label)
{
    const auto match = monthPattern().match(label.trimmed());
    // Adding 1 turns the index into a month number and the -1 of an unknown word into 0, the same
    // answer as for a label that does not match: "2024 dez" gives 12, "2024 xyz" gives 0.
    return match.hasMatch() ? monthIndex(match.captured(2).toLower()) + 1 : 0;
}

QString vlDashboardMonthLabel(const QString &label)
{
    const auto match = monthPattern().match(label.trimmed());
    // A label that cannot be read as year and month is returned as it came, outer spaces included.
    if (!match.hasMatch())
        return label;
    const int month = monthIndex(match.captured(2).toLower());
    if (month < 0)
        return label;
    // The name is written out in full in the current language, without the full stop and with a
    // single space: "2024  Feb." becomes "2024 " and the translation of "fevereiro".
    return match.captured(1) + u' ' + vlTr(portugueseMonths().at(month));
}

QString vlDashboardTitle(const VlRow &row)
{
    const auto it = dashboardTitles().constFind(vlRowValue(row, u"Codigo"_s));
    if (it != dashboardTitles().cend())
        return vlTr(*it);
    // A code outside the table shows the row's own description, untranslated.
    return vlRowValue(row, u"Descricao"_s);
}
