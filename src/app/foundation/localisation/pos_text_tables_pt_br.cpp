#include "foundation/localisation/pos_text_tables.h"

// Portuguese (Brazil): written over the Portuguese (Portugal) table.
namespace {

const PosTextEntry kLogin[] = {
    {u"posAccessDenied", u"Este usuário não tem acesso ao POS."},
};

const PosTextEntry kUi[] = {
    {u"closeRecordUnavailable", u"Não é possível fechar: falta o chaveiro do sistema (Secret Service) onde o fechamento fica registrado. Nada foi enviado. Veja no README como disponibilizá-lo."},
    {u"closeRecordNotWritable", u"Não é possível fechar: o chaveiro do sistema (Secret Service) não aceita salvar o registro do fechamento. Nada foi enviado. Desbloqueie o chaveiro e feche novamente."},
    {u"delete", u"Excluir"},
    {u"deleteAllShort", u"Excl. tudo"},
    {u"refreshImages", u"Atualizar imagens"},
    {u"imagesRenewed", u"Imagens locais removidas. A tela vai baixar novamente as imagens do servidor."},
    {u"tableTicket", u"Mesa / cupom"},
    {u"maxSixDigits", u"Máximo de 6 dígitos"},
    {u"registerCommand", u"Registrar comanda"},
    {u"readCommandRegistration", u"Ler registro"},
    {u"commandRegistered", u"Comanda registrada."},
    {u"execute", u"Efetuar"},
    {u"paymentValueRequired", u"Informe o valor do pagamento."},
    {u"paymentValueTooHigh", u"Valor superior ao que falta pagar."},
    {u"seriesAndPaymentRequired", u"Informe a série e um pagamento que cubra o total."},
    {u"select", u"Selecione"},
    {u"new", u"Novo"},
    {u"active", u"Ativo"},
    {u"scanCommandHelp", u"Aponte a câmera para o QR Code ou código de barras. Esperado: {digits} dígitos."},
    {u"searchEntity", u"Pesquisar cliente"},
    {u"entitySaveFailed", u"Não foi possível salvar a entidade."},
    {u"addressMapHint", u"Informe o endereço para localizar no mapa."},
    {u"ticketConfirmFailed", u"Não foi possível confirmar o cupom."},
    {u"ticketLinesConfirmFailed", u"Não foi possível confirmar as linhas do cupom."},
    {u"selectTicketWithItems", u"Selecione um cupom com itens."},
    {u"selectPartialItems", u"Escolha as linhas e quantidades a emitir."},
    {u"secondLanguage", u"Segundo idioma"},
    {u"sendEmail", u"Enviar por e-mail"},
    {u"sending", u"Enviando…"},
    {u"sendDocumentEmail", u"Enviar documento por e-mail"},
    {u"recipientEmail", u"E-mail do destinatário"},
    {u"invalidEmail", u"Informe um e-mail válido."},
    {u"enterEmail", u"Informe o e-mail."},
    {u"emailFailed", u"Falha ao enviar e-mail: {error}"},
    {u"reportProduct", u"Vendas por item"},
    {u"products", u"Itens"},
    {u"contact", u"Contato"},
    {u"email", u"E-mail"},
    {u"save", u"Salvar"},
    {u"address", u"Endereço"},
    {u"mobile", u"Celular"},
    {u"switchCamera", u"Trocar câmera"},
    {u"scanBarcodeHelp", u"Aponte a câmera para o código de barras do produto."},
    {u"cash", u"Dinheiro"},
    {u"productSearchError", u"Erro ao procurar item: {error}"},
    {u"noProductsFound", u"Nenhum item encontrado."},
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
    {u"clearTicketPaymentsFailed", u"Não foi possível limpar os pagamentos do cupom. {response}"},
    {u"refreshTicket", u"Atualizar cupom"},
    {u"entryRegistered", u"Entrada registrada"},
    {u"addressComplement", u"Complemento"},
    {u"zipCode", u"CEP"},
    {u"zipDescription", u"Descrição do CEP"},
};

const PosTextEntry kConfig[] = {
    {u"subtitle", u"Defina servidor, impressora e terminal deste dispositivo."},
    {u"savedApis", u"APIs salvas: {count}"},
    {u"singleApi", u"Existe apenas uma API salva. Use “Adicionar API” para criar outra."},
    {u"deleteApi", u"Excluir API"},
    {u"languageAccent", u"Idioma e sotaque"},
    {u"playing", u"Reproduzindo..."},
    {u"biometricLogin", u"Entrada biométrica"},
    {u"enterPinHelp", u"Informe o PIN de 4 dígitos para continuar."},
    {u"unlockSettings", u"Digitar PIN"},
    {u"updatesOff", u"Quando desligado, o POS não consulta nem mostra novas versões."},
    {u"saving", u"Salvando..."},
    {u"saveEnter", u"Salvar e entrar"},
    {u"pairedPrinter", u"Impressora pareada"},
};

} // namespace

const PosTextLanguage &PosTextTables::ptBr()
{
    static const PosTextLanguage language{kLogin, kUi, kConfig, {}};
    return language;
}
