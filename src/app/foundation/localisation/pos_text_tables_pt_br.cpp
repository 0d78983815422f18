/*
 * Supplies the Brazilian wording of the login, ui and config sections as constant rows of key and
 * text, handed out through one accessor as a set of spans. A key without a row here is not an
 * error: it is read further down the order that PosText describes, ending in the base table. In
 * that order a ui or config row outranks the translation catalogue but yields to the POS asset,
 * while a login row is used only after the catalogue. Adding a row to ui or config can therefore
 * hide a catalogue text that was shown until then.
 */
#include "foundation/localisation/pos_text_tables.h"

// Portuguese (Brazil): written over the Portuguese (Portugal) table.
namespace {

// A row holds two bare pointers and owns nothing, so both sides have to be string literals, or
// other storage that lives as long as the program. The literals are UTF-16 (the u prefix), which
// is how QString stores text, so accented letters need no decoding step. With a single row in this
// section, a login key other than posAccessDenied finds nothing here and takes its wording from
// the catalogue or the base table.
const PosTextEntry kLogin[] = {
    {u"posAccessDenied", u"Este usuário não tem acesso ao PDV."},
};

// Names in braces are filled in by the caller, so rewording must keep their spelling. The same
// name can carry different things: {documento} is the document in pendingFoundDocument but its
// total in pendingTotalsDiffer. Long texts are adjacent literals joined by the compiler, hence the
// space before each closing quote where a sentence runs on. The closing texts tell the operator
// what has happened: closeRecordUnavailable says nothing was sent, closeRecordFailed only that no
// document was issued, closeWentOut that the request did go out. Keep those differences.
// maxSixDigits has its limit written in, while scanCommandHelp receives {digits}.
const PosTextEntry kUi[] = {
    {u"savePdfFailed", u"O PDF não foi salvo: {error}"},
    {u"closeRecordUnavailable", u"Não é possível fechar: falta o chaveiro do sistema (Secret Service) onde o "
                                u"fechamento fica registrado. Nada foi enviado. Veja no README como disponibilizá-lo."},
    {u"closeRecordNotWritable", u"Não é possível fechar: o chaveiro do sistema (Secret Service) não aceita salvar o "
                                u"registro do fechamento. Nada foi enviado. Desbloqueie o chaveiro e feche novamente."},
    {u"closeRecordFailed", u"Não foi possível fechar: o chaveiro do sistema deixou de aceitar o registro do "
                           u"fechamento. O documento não foi emitido. Desbloqueie o chaveiro e feche novamente."},
    {u"pendingCloseReleaseFailed", u"Não foi possível liberar o fechamento pendente: o chaveiro do sistema não aceitou "
                                   u"a alteração. Desbloqueie o chaveiro e tente novamente."},
    {u"closeIssuedElsewhere", u"O cupom já foi fechado com outro documento, que não é deste fechamento. Este "
                              u"fechamento não emitiu nenhum documento; consulte o histórico de vendas."},
    {u"partialCloseRefused", u"O servidor recusou o fechamento parcial. Nada foi emitido."},
    {u"partialCloseRefusedBecause", u"O servidor recusou o fechamento parcial: {reason}. Nada foi emitido."},
    {u"closePendingFound",
     u"Fechamento pendente de confirmação: o cupom {talao} está fechado com o documento {documento} de {total}, que "
     u"nenhuma resposta do servidor liga a este fechamento. Compare-o com esta venda."},
    {u"closePendingPartGone", u"Fechamento parcial pendente de confirmação: suas unidades já não estão no cupom "
                              u"{talao} e nenhum documento lido as liga a este fechamento."},
    {u"pendingCloseTitle", u"Fechamento a confirmar"},
    {u"pendingFoundDocument", u"Documento encontrado: {documento}"},
    {u"pendingThisSale", u"Esta venda"},
    {u"pendingTotalsDiffer", u"O total é diferente: {documento} no documento encontrado, {venda} nesta venda."},
    {u"pendingLinesDiffer", u"As linhas do documento encontrado não são as desta venda."},
    {u"pendingTake", u"É desta venda: mostrar e imprimir o documento {documento} como o servidor o tem"},
    {u"pendingNotThisSale", u"Não é desta venda: o cupom sai deste caixa como o servidor o tem"},
    {u"pendingWait", u"Aguardar: não enviar nada e decidir depois"},
    {u"pendingNotThisSaleDone", u"O documento {documento} não é desta venda: o cupom {talao} saiu deste caixa."},
    {u"pendingReleased", u"Cupom {talao} liberado para um novo fechamento."},
    {u"closeLeftReleased",
     u"O fechamento do cupom {talao} não foi feito: o cupom continua aberto e pode ser fechado novamente."},
    {u"closeWentOut", u"O fechamento do cupom {talao} foi enviado antes de o programa parar e o servidor pode ainda "
                      u"estar processando-o. A tecla {tecla} envia de novo o mesmo pedido, e o servidor emite no "
                      u"máximo um documento para ele."},
    {u"closePendingChanged", u"O fechamento do cupom {talao} foi enviado, mas o cupom já não tem as linhas com que "
                             u"saiu: esse pedido não é enviado de novo sem a sua decisão."},
    {u"closeRecordUnreadable",
     u"Há neste caixa um registro de fechamento que não pode ser lido ou que não corresponde ao seu cupom. Se esse "
     u"fechamento foi emitido, o documento está no histórico de vendas."},
    {u"pendingSendAgain", u"Enviar novamente o mesmo pedido: o servidor emite no máximo um documento para ele"},
    {u"pendingReleaseChanged", u"Não enviar novamente este pedido: o próximo fechamento do cupom envia um pedido novo"},
    {u"pendingLetGoPart", u"Deixar de acompanhar este fechamento parcial: se foi emitido, está no histórico de vendas"},
    {u"pendingDeleteRecord", u"Apagar este registro: se o fechamento foi emitido, está no histórico de vendas"},
    {u"closeInFlight", u"Aguardando a resposta do servidor ao fechamento do cupom {talao}."},
    {u"windowWaitsForClose", u"A janela fecha assim que o servidor responder ao fechamento do cupom {talao}."},
    {u"paymentOverOnlyInCash",
     u"Só um pagamento em dinheiro pode ser maior do que falta pagar: o troco é dado em dinheiro."},
    {u"closePendingPartFound", u"Fechamento parcial pendente de confirmação: suas unidades já não estão no cupom "
                               u"{talao}, e o documento {documento} de {total} tem as linhas e o total deste "
                               u"fechamento, mas nenhuma resposta do servidor o liga a ele. Compare-o com esta venda."},
    {u"partCloseSettled", u"O fechamento parcial do cupom {talao} emitiu o documento {documento}."},
    {u"partCloseSetAside",
     u"O fechamento parcial do cupom {talao} fica a confirmar no histórico de vendas: suas unidades já não estão no "
     u"cupom e nenhum documento lido as liga a este fechamento. O restante do cupom pode ser fechado."},
    {u"ticketClosedByDocument", u"O cupom {talao} já está fechado com o documento deste caixa. Nada foi alterado."},
    {u"delete", u"Excluir"},
    {u"deleteAllShort", u"Excl. tudo"},
    {u"refreshImages", u"Atualizar imagens"},
    {u"imagesRenewed", u"Imagens locais removidas. A tela vai baixar novamente as imagens do servidor."},
    {u"keypad", u"Teclado"},
    {u"waitingTime", u"Tempo de espera"},
    {u"tableTicket", u"Mesa / cupom"},
    {u"maxSixDigits", u"Máximo de 6 dígitos"},
    {u"registerCommand", u"Registrar comanda"},
    {u"readCommandRegistration", u"Ler registro"},
    {u"commandRegistered", u"Comanda registrada."},
    {u"execute", u"Efetuar"},
    {u"multibanco", u"Cartão"},
    {u"forecast", u"Prévia"},
    {u"pendingFunction", u"A conexão desta função com o PDV ainda está pendente."},
    {u"paymentValueRequired", u"Informe o valor do pagamento."},
    {u"paymentValueTooHigh", u"Valor superior ao que falta pagar."},
    {u"seriesAndPaymentRequired", u"Informe a série e um pagamento que cubra o total."},
    {u"select", u"Selecione"},
    {u"new", u"Novo"},
    {u"active", u"Ativo"},
    {u"scanCommandHelp", u"Aponte a câmera para o QR Code ou código de barras. Esperado: {digits} dígitos."},
    {u"searchEntity", u"Pesquisar cliente"},
    {u"quick", u"Rápido"},
    {u"mapsOpenFailed", u"Não foi possível abrir o mapa."},
    {u"addressMapHint", u"Informe o endereço para localizar no mapa."},
    {u"ticketConfirmFailed", u"Não foi possível confirmar o cupom."},
    {u"ticketLinesConfirmFailed", u"Não foi possível confirmar as linhas do cupom."},
    {u"selectTicketWithItems", u"Selecione um cupom com produtos."},
    {u"selectPartialItems", u"Escolha as linhas e quantidades a emitir."},
    {u"secondLanguage", u"Segundo idioma"},
    {u"sendEmail", u"Enviar por e-mail"},
    {u"sending", u"Enviando…"},
    {u"sendDocumentEmail", u"Enviar documento por e-mail"},
    {u"recipientEmail", u"E-mail do destinatário"},
    {u"invalidEmail", u"Informe um e-mail válido."},
    {u"enterEmail", u"Informe o e-mail."},
    {u"emailFailed", u"Falha ao enviar e-mail: {error}"},
    {u"searchHistory", u"Pesquisar por cupom, série, número, cliente ou CPF/CNPJ"},
    {u"reportProduct", u"Vendas por produto"},
    {u"products", u"Produtos"},
    {u"contact", u"Contato"},
    {u"email", u"E-mail"},
    {u"save", u"Salvar"},
    {u"address", u"Endereço"},
    {u"mobile", u"Celular"},
    {u"switchCamera", u"Trocar câmera"},
    {u"scanBarcodeHelp", u"Aponte a câmera para o código de barras do produto."},
    {u"cash", u"Dinheiro"},
    {u"productSearchError", u"Erro ao procurar produto: {error}"},
    {u"taxIdInvalid", u"CPF/CNPJ inválido."},
    {u"taxIdNotValidated", u"CPF/CNPJ não validado ou cliente não encontrado."},
    {u"noProductsFound", u"Nenhum produto encontrado."},
    {u"description", u"Descrição"},
    {u"creditNoteCustomerRequired", u"Informe o CPF/CNPJ de um cliente cadastrado para fechar a NC."},
    {u"originalSeriesRequired", u"Informe a série da fatura original."},
    {u"originalNumberRequired", u"Informe o número da fatura original."},
    {u"creditNoteReasonRequired", u"Informe o motivo da nota de crédito."},
    {u"enterSeries", u"Informe a série"},
    {u"enterNumber", u"Informe o número"},
    {u"articleSearchRequired", u"Informe o código, a descrição ou leia o código de barras."},
    {u"deliveryAddress", u"Endereço de entrega"},
    {u"deleteAllLinesQuestion", u"Excluir todas as linhas?"},
    {u"closeConfirmFailed", u"Não foi possível confirmar o fechamento do documento."},
    {u"clearTicketPaymentsFailed", u"Não foi possível limpar os pagamentos do cupom. {response}"},
    {u"refreshTicket", u"Atualizar cupom"},
    {u"entryRegistered", u"Entrada registrada"},
    {u"entitySearchHint", u"Nome, CPF/CNPJ ou nº do cliente"},
    {u"addressComplement", u"Complemento"},
    {u"zipCode", u"CEP"},
    {u"zipDescription", u"Descrição do CEP"},
    {u"entities", u"Clientes"},
    {u"counterSale", u"Venda de balcão"},
    {u"entity", u"Cliente"},
    {u"selectedEntity", u"Cliente selecionado"},
    {u"entitySearchFailed", u"Não foi possível pesquisar clientes."},
    {u"invoiceReceiptShort", u"Fat/Rec"},
    {u"locality", u"Bairro"},
    {u"city", u"Cidade"},
    {u"state", u"Estado"},
};

// Some rows depend on wording or numbers held elsewhere. singleApi quotes the label “Adicionar
// API”, which has no row in this table, so a change of that label has to be repeated here.
// enterPinHelp writes the four digits of the PIN into the sentence instead of taking a value, so
// another PIN length needs a new text. terminal0 to terminal4 repeat the number of their key, and
// terminal4 explains itself through number 3 (“PDV 4 PDV 3 só inserção”), so renumbering one of
// them means checking the other as well.
const PosTextEntry kConfig[] = {
    {u"subtitle", u"Defina servidor, impressora e terminal deste dispositivo."},
    {u"savedApis", u"APIs salvas: {count}"},
    {u"singleApi", u"Existe apenas uma API salva. Use “Adicionar API” para criar outra."},
    {u"deleteApi", u"Excluir API"},
    {u"languageAccent", u"Idioma e sotaque"},
    {u"playing", u"Reproduzindo..."},
    {u"terminalSection", u"PDV/terminal"},
    {u"terminal0", u"PDV 0 mesa zero"},
    {u"terminal1", u"PDV 1 por mesa"},
    {u"terminal2", u"PDV 2 por mesa só inserção"},
    {u"terminal3", u"PDV 3 por cartão ou comanda"},
    {u"terminal4", u"PDV 4 PDV 3 só inserção"},
    {u"biometricLogin", u"Entrada biométrica"},
    {u"enterPinHelp", u"Informe o PIN de 4 dígitos para continuar."},
    {u"unlockSettings", u"Digitar PIN"},
    {u"updatesOff", u"Quando desligado, o PDV não consulta nem mostra novas versões."},
    {u"saving", u"Salvando..."},
    {u"saveEnter", u"Salvar e entrar"},
    {u"pairedPrinter", u"Impressora pareada"},
    {u"saveFailed", u"Não foi possível salvar a configuração: {error}"},
};

} // namespace

// Returns the same object on each call, and the reference stays valid for the rest of the program,
// so a caller may keep it or the spans inside it without copying. The three arrays hold only
// addresses of literals and are therefore ready before any code of the program runs; the function
// can be called even while other static objects are being set up. Nothing here depends on the
// locale in effect: choosing this table is the caller's work.
const PosTextLanguage &PosTextTables::ptBr()
{
    // The order has to follow the fields of PosTextLanguage: login, ui, config, localeLabels. All
    // four have the same span type, so two swapped arguments would still compile and would answer
    // keys from the wrong section. Each span takes its length from the array type, so a new row
    // needs no count to be updated. The last one is empty because this table writes no language
    // names of its own; those are left to the other sources.
    static const PosTextLanguage language{kLogin, kUi, kConfig, {}};
    return language;
}
