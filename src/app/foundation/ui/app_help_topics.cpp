// Portuguese source texts of the help page; translated at display time.
#include "app_help_screen.h"

#include "foundation/localisation/vl_translations.h"

using namespace Qt::StringLiterals;

// The constructor of the screen walks this list once and makes one card for each entry, so the
// order here is the order on the page, and inserting a topic shifts the numbered object names of
// the cards after it. In each entry the first string is the card's title and the inner list holds
// its paragraphs, one label apiece. vlTrNoop only marks a string here; translation happens when
// text() receives it. The Portuguese wording is what gets looked up, so rewording a sentence, even
// slightly, makes it a new source text that needs its translations again.
const QList<AppHelpScreen::Topic> &AppHelpScreen::topics()
{
    // Markers such as {p15} must have an entry in placeholderLabels in app_help_screen.cpp; one
    // entry can serve several topics, as p15 does for instalments and for receipts. Some labels
    // are written out instead, for example Nova série and Nova marcação. Those are translated as
    // part of their sentence, so each translation has to agree with the real button by hand. Step
    // numbers and sums are plain text too: adding a step means renumbering the ones after it, and
    // an example such as 40,00 received of 100,00 leaving 60,00 must be kept arithmetically right
    // in every language.
    static const QList<Topic> list{
        {vlTrNoop(u"Início"_s),
         {vlTrNoop(u"O Início mostra o resumo da empresa atual."_s),
          vlTrNoop(u"Antes de trabalhar, confirme no topo a empresa e o servidor em que está ligado."_s),
          vlTrNoop(u"Quando lhe for oferecido, use o seletor de empresa para mudar de empresa."_s)}},
        {vlTrNoop(u"TPV"_s),
         {vlTrNoop(u"No ponto de venda escolha os artigos e confira as quantidades e os valores."_s),
          vlTrNoop(u"No fecho indique o pagamento e aguarde a confirmação antes de iniciar a venda seguinte."_s)}},
        {vlTrNoop(u"Documento"_s),
         {vlTrNoop(u"1. Crie um documento com {p0}, escolha o tipo, a série e o cliente e confirme com {p1}."_s),
          vlTrNoop(
              u"2. Acrescente linhas pela pesquisa ou pelo EAN e {p2}; escrever só a referência não acrescenta nada."_s),
          vlTrNoop(u"3. Corrija ou apague as linhas que for preciso."_s),
          vlTrNoop(u"4. Grave com {p3}, feche com {p4} e aguarde a confirmação."_s),
          vlTrNoop(u"A janela de impressão mostra a pré-visualização e permite enviar por e-mail."_s),
          vlTrNoop(u"Depois de um erro, confira o estado do documento antes de repetir."_s)}},
        {vlTrNoop(u"Parcelas / Duplicatas"_s),
         {vlTrNoop(u"1. As parcelas de um documento estão em {p5}, separador {p6}."_s),
          vlTrNoop(
              u"2. Preencha a data de início, o número de parcelas, o intervalo em dias e o valor total a dividir (por exemplo, 1 000,00 em duas parcelas dá 500,00 cada)."_s),
          vlTrNoop(u"3. Carregue em {p7} e confira a lista."_s),
          vlTrNoop(u"4. Liquide uma parcela a partir de {p15}, escolhendo {p16} no campo Ver."_s)}},
        {vlTrNoop(u"Orçamentos"_s),
         {vlTrNoop(u"1. Crie um orçamento novo ou abra um existente e indique o destino ou a obra."_s),
          vlTrNoop(
              u"2. Acrescente janelas, portas ou vidros pelo modelo, largura e altura em milímetros e quantidade."_s),
          vlTrNoop(u"3. Reveja os detalhes do modelo."_s),
          vlTrNoop(
              u"4. Indique o valor da peça sem IVA (vazio usa o catálogo), grave com {p13} e gere o PDF ou envie por e-mail."_s),
          vlTrNoop(u"5. O orçamento fecha-se no quadro kanban com {p14}; mover o cartão, por si só, não o fecha."_s)}},
        {vlTrNoop(u"Clientes"_s),
         {vlTrNoop(u"Pesquise e abra uma entidade, ou crie uma nova com a identificação e os contactos."_s),
          vlTrNoop(
              u"Os separadores de moradas, ficheiros, preços e outros dados aparecem conforme as suas permissões."_s)}},
        {vlTrNoop(u"Catálogo"_s),
         {vlTrNoop(
              u"Pesquise e abra um artigo, ou crie um novo com a identificação, a categoria, os preços e os dados fiscais."_s),
          vlTrNoop(u"Os campos assinalam os valores que precisam de correção."_s)}},
        {vlTrNoop(u"Categorias"_s),
         {vlTrNoop(u"Pesquise ou crie uma categoria com a descrição e os dados fiscais de entrada e de saída."_s),
          vlTrNoop(u"Grave e aguarde a confirmação."_s)}},
        {vlTrNoop(u"Conta Corrente"_s),
         {vlTrNoop(u"Escolha o cliente, as datas, a morada e a moeda e pesquise."_s),
          vlTrNoop(
              u"Veja os movimentos, os débitos, os créditos e os saldos; depois de mudar os filtros, pesquise de novo."_s),
          vlTrNoop(u"Pode ver um documento ou imprimir o extrato."_s)}},
        {vlTrNoop(u"Dívida / Recibo"_s),
         {vlTrNoop(u"1. Abra {p15}, escolha os filtros e carregue em {p18}."_s),
          vlTrNoop(u"2. Use {p17} ou {p16} no campo Ver e marque as linhas."_s),
          vlTrNoop(
              u"3. Para um recibo parcial, altere o valor na coluna {p21} (por exemplo, receber 40,00 de 100,00 deixa 60,00 em dívida); ou preencha {p11} e use {p12}."_s),
          vlTrNoop(u"4. Confira o total {p19}; o \"Saldo anterior\" inclui o bloco inteiro."_s),
          vlTrNoop(
              u"5. Carregue em {p8}, escolha o tipo, a série, a data e os pagamentos com {p9}; use {p10} quando os pagamentos completarem o total. Liquidar não é anular a fatura."_s)}},
        {vlTrNoop(u"Pesquisa Documento"_s),
         {vlTrNoop(u"Preencha os filtros e pesquise; ordene pelas colunas."_s),
          vlTrNoop(u"Veja um documento em A4 ou como talão."_s)}},
        {vlTrNoop(u"EFactura"_s),
         {vlTrNoop(u"Escolha a entidade e o período e pesquise."_s),
          vlTrNoop(
              u"Veja o estado, as datas de registo e de envio e a mensagem de erro; abra em A4 ou como talão."_s)}},
        {vlTrNoop(u"Tipos / Séries"_s),
         {vlTrNoop(u"Em GESTÃO, escolha um tipo de documento para ver as suas séries."_s),
          vlTrNoop(
              u"Edite com o lápis ou crie com Nova série; os campos bloqueados não podem mudar. O acesso depende das permissões."_s)}},
        {vlTrNoop(u"Utilizador"_s),
         {vlTrNoop(u"Aqui estão as suas preferências: língua, cor e e-mail."_s),
          vlTrNoop(u"O nível e as opções de acesso dependem das permissões."_s)}},
        {vlTrNoop(u"Agenda"_s),
         {vlTrNoop(u"Abra a agenda no topo e escolha a vista de dia, semana ou mês."_s),
          vlTrNoop(u"Abra uma marcação ou crie uma com Nova marcação."_s)}},
        {vlTrNoop(u"Kanban"_s),
         {vlTrNoop(u"Abra o quadro e abra um cartão para o ver ou editar."_s),
          vlTrNoop(u"Use Mover cartão para mudar de coluna quando for permitido e grave."_s)}},
        {vlTrNoop(u"IA"_s),
         {vlTrNoop(u"Abra o assistente no topo e faça a pergunta depois de confirmar a empresa e o servidor."_s),
          vlTrNoop(u"Se a sessão tiver terminado, entre de novo."_s)}},
        {vlTrNoop(u"Ajuda"_s),
         {vlTrNoop(u"Abra a ajuda no fundo do menu e escolha um tema."_s),
          vlTrNoop(u"Volte atrás para regressar ao trabalho."_s)}},
        {vlTrNoop(u"Sair"_s),
         {vlTrNoop(u"Grave as alterações pendentes antes de sair."_s), vlTrNoop(u"Sair termina a sessão."_s)}},
    };
    // The list is a function-local static, built on the first call and kept until the program
    // ends, so the returned reference stays valid and callers can hold references to single topics
    // without copying. It is const and shared by all help screens. Since it holds only source
    // texts and no translated ones, screens made in different languages can read the same list,
    // and a change of language needs nothing refreshed here.
    return list;
}
