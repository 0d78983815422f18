/*
 * Keeps the article form's contents as texts and switches, and moves them between the row it was
 * opened with, the user's edits and the server. The constructor fills both maps and takes
 * _values() as the originals; later a save or a check for unsaved changes compares a fresh
 * _values() with them, section by section ("Base" for the Ficha, "Extended" for the Complemento).
 * A confirmed section becomes the new original, and a created article is read back before its
 * Extended section can be written. The coroutines share _busy, _isNew and _readBackPending, and
 * test a QPointer after each wait because the form may be gone by then.
 */
#include "catalogue/catalog_form_state.h"

#include "catalogue/catalog_validation.h"
#include "catalogue/vl_catalog_save.h"
#include "foundation/formats/velmora_edition.h"
#include "foundation/formats/vl_number_format.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// These values do two jobs: _value shows them for an empty field, and shownDecimals counts the
// digits after the comma. Changing "0,00" to "0,000" therefore also changes how the field's
// numbers are written.
const QHash<QString, QString> &defaults()
{
    static const QHash<QString, QString> values{
        {u"Ordem"_s, u"0"_s},
        {u"Factor_Saida"_s, u"0"_s},
        {u"Factor_Entrada"_s, u"0"_s},
        {u"Caixa_Saida"_s, u"0"_s},
        {u"Caixa_Entrada"_s, u"0"_s},
        {u"Tara"_s, u"0"_s},
        {u"Densidade"_s, u"0"_s},
        {u"Cor"_s, u"rgb(255, 255, 255)"_s},
        {u"Existencias"_s, u"0,000"_s},
        {u"Desconto_Maximo"_s, u"0,00"_s},
        {u"Margem"_s, u"0,00"_s},
        {u"Stock_Minimo"_s, u"0,000"_s},
        {u"Stock_Maximo"_s, u"0,000"_s},
        {u"Ponto_Encomenda"_s, u"0,000"_s},
    };
    return values;
}

// The decimals a number keeps on screen: those of its empty value ("0,000": three), none
// (-1) for the fields shown as they were typed.
int shownDecimals(const QString &key)
{
    // For "0,000" the size is 5 and the comma stands at 1, so 5 - 1 - 1 gives 3. "Ordem" has "0"
    // without a comma and "Preco_Venda" has no entry at all, so both give -1.
    const QString empty = defaults().value(key);
    const qsizetype comma = empty.indexOf(u',');
    return comma < 0 ? -1 : int(empty.size() - comma - 1);
}

// A number in the interface language's form with its field's decimals, without grouping, so
// that it can be typed on ("100" is "100,000" in Portuguese and "100.000" in English); a text
// that is no number stays as it is.
QString inLanguage(const QString &key, const QString &text)
{
    // A blank text is not parsed and comes back blank, so an emptied field is not turned into a
    // zero.
    const int decimals = shownDecimals(key);
    const auto value = text.trimmed().isEmpty() ? std::nullopt : catalogNumber(text);
    if (decimals < 0 || !value)
        return text;
    QString shown = vlFormatDecimal(*value, decimals);
    // With "." as the grouping separator, 1234.5 at three decimals goes from "1.234,500" to
    // "1234,500". The empty check skips locales that do not group.
    if (const auto symbols = VlNumberSymbolSource::current().symbols(vlNumberLocale()))
        if (!symbols->groupingSeparator.isEmpty())
            shown.remove(symbols->groupingSeparator);
    return shown;
}

// Tells the Extended keys held in _texts from Mono and Estoque, which are held in _switches and
// have to be read and written there.
bool extendedText(const QString &key)
{
    return key != u"Mono"_s && key != u"Estoque"_s && catalogExtendedKeys().contains(key);
}

// Used for the extended record's flags. Unlike _bool it trims the value, has no fallback for an
// empty one and does not accept "sim".
bool truthy(const QString &value)
{
    const QString v = value.trimmed().toLower();
    return v == u"1"_s || v == u"true"_s;
}

} // namespace

// The constructor loads exactly these keys into _texts and _values sends them, while setText and
// putText ignore a key that _texts does not hold. A new text field therefore has to be listed here
// first.
const QStringList &CatalogFormDialogState::fieldKeys()
{
    static const QStringList keys{u"Referencia"_s,
                                  u"Descricao"_s,
                                  u"Categoria"_s,
                                  u"Categoria_Financeira"_s,
                                  u"Unidade"_s,
                                  u"EAN"_s,
                                  u"Preco_Venda"_s,
                                  u"Pontos"_s,
                                  u"Ordem"_s,
                                  u"PDV_Nome"_s,
                                  u"Imagem"_s,
                                  u"Grupo_Imposto"_s,
                                  u"Informacao_Adicional"_s,
                                  u"Centro_Custo"_s,
                                  u"Codigo_Iva_Empresa"_s,
                                  u"Preco_Ultima_Compra"_s,
                                  u"Valor_Tara"_s,
                                  u"IVA"_s,
                                  u"Retencao_Fonte"_s,
                                  u"Origem"_s,
                                  u"Codigo_NCM"_s,
                                  u"EAN_Pack"_s,
                                  u"Excepcao_IPI"_s,
                                  u"Tipo_Produto"_s,
                                  u"Conteudo"_s,
                                  u"Area"_s,
                                  u"Area_Unidade"_s,
                                  u"Peso_Liquido"_s,
                                  u"Peso_Bruto"_s,
                                  u"Peso_Unidade"_s,
                                  u"Volume_Unidade"_s,
                                  u"Factor_Saida"_s,
                                  u"Factor_Entrada"_s,
                                  u"Caixa_Saida"_s,
                                  u"Caixa_Entrada"_s,
                                  u"Tara"_s,
                                  u"Densidade"_s,
                                  u"Cor"_s,
                                  u"Marca_Modelo"_s,
                                  u"Pais_Fabricacao"_s,
                                  u"Fabricante"_s,
                                  u"Distribuidor"_s,
                                  u"Prateleira"_s,
                                  u"CEST"_s,
                                  u"Preco_Minimo_Venda"_s,
                                  u"Preco_Maximo_Venda"_s,
                                  u"Existencias"_s,
                                  u"Maximo_Existencias"_s,
                                  u"Minimo_Existencias"_s,
                                  u"Desconto_Maximo"_s,
                                  u"Margem"_s,
                                  u"Armazem"_s,
                                  u"Localizacao"_s,
                                  u"Stock_Minimo"_s,
                                  u"Stock_Maximo"_s,
                                  u"Ponto_Encomenda"_s,
                                  u"Peso"_s,
                                  u"Volume"_s,
                                  u"Comprimento"_s,
                                  u"Largura"_s,
                                  u"Altura"_s,
                                  u"Comissao"_s,
                                  u"Percentagem_Comissao"_s,
                                  u"Conta_Contabil"_s,
                                  u"Dado_Tributario_Entrada"_s,
                                  u"Dado_Tributario_Saida"_s,
                                  u"Observacoes"_s};
    return keys;
}

// A key listed here is loaded and can be switched, but _values names each switch itself. A new
// switch has to be added there as well, or it is never saved.
const QStringList &CatalogFormDialogState::switchKeys()
{
    static const QStringList keys{
        u"Activo"_s, u"Servico"_s, u"Vendedor"_s, u"POS"_s, u"Porte"_s, u"Iva_Incluido"_s, u"Iva_Incluido_Fornecedor"_s,
        u"Mono"_s,   u"Estoque"_s};
    return keys;
}

CatalogFormDialogState::CatalogFormDialogState(CatalogFormInputs inputs, QObject *parent)
    : QObject(parent), _inputs(std::move(inputs))
{
    // Read from _inputs, because the parameter has already been moved from.
    const VlRow &row = _inputs.row;
    _isNew = _inputs.isNew;
    _data = row.value(u"Data"_s);
    _extensoData = row.value(u"Data_Extenso"_s);
    _extensoCode = row.value(u"Extenso_Codigo"_s);
    _extensoActive = truthy(row.value(u"Activo_Extenso"_s));
    _companyCountry = _inputs.companyCountry.trimmed().toUpper();
    // Numbers take their on-screen form before the originals are taken, so formatting alone does
    // not make a field differ from its original.
    for (const QString &key : fieldKeys())
        _texts.insert(key, inLanguage(key, _value(key)));
    if (_isNew)
        for (const QString &key : {u"Retencao_Fonte"_s, u"Pontos"_s, u"Preco_Venda"_s})
            if (_texts.value(key).trimmed().isEmpty())
                _texts.insert(key, u"0"_s);
    _setExtendedNumericDefaults();
    if (_texts.value(u"Ordem"_s).trimmed().isEmpty())
        _texts.insert(u"Ordem"_s, u"0"_s);
    // Activo and Vendedor start on when the row has no value for them; the other switches start
    // off.
    for (const QString &key : switchKeys())
        _switches.insert(key, _bool(key, key == u"Activo"_s || key == u"Vendedor"_s));
    // _values reads both maps, so this has to follow the two loops above. The country set below is
    // not put in _touched: hasUnsavedChanges passes over it, while _save, which compares values
    // alone, still sees the change.
    _originalValues = _values();
    // Filled after the originals: an article without a country of manufacture has a pending
    // Extended change.
    if (_texts.value(u"Pais_Fabricacao"_s).trimmed().isEmpty())
        _texts.insert(u"Pais_Fabricacao"_s,
                      row.contains(u"Pais_Empresa"_s) ? row.value(u"Pais_Empresa"_s) : _inputs.companyCountry);
}

// Takes the row's own value first, then another column for three of the keys, then the default.
// With a blank Referencia, a Codigo of "A1" is shown; when Codigo is blank too, Artigo is used.
QString CatalogFormDialogState::_value(const QString &key) const
{
    const VlRow &row = _inputs.row;
    const QString own = row.value(key).trimmed();
    if (!own.isEmpty())
        return own;
    const auto stored = [&row](const QString &name) { return row.value(name); };
    if (key == u"Referencia"_s)
        return stored(u"Codigo"_s).trimmed().isEmpty() ? stored(u"Artigo"_s) : stored(u"Codigo"_s);
    if (key == u"Descricao"_s)
        return stored(u"Nome"_s);
    if (key == u"Preco_Venda"_s)
        return stored(u"Preco"_s);
    return defaults().value(key);
}

// The fallback counts only for an empty value: "0" gives false even for a switch that starts on.
bool CatalogFormDialogState::_bool(const QString &key, bool fallback) const
{
    const QString v = _inputs.row.value(key).toLower();
    if (v.isEmpty())
        return fallback;
    return v == u"1"_s || v == u"true"_s || v == u"sim"_s;
}

// The entry for the user's edits: it marks the key in _touched, which hasUnsavedChanges needs.
// Values the form fills in itself go through putText or straight into _texts, so they do not raise
// the question on leaving. Setting the text already held does nothing, so a widget may echo a
// change back without a loop.
void CatalogFormDialogState::setText(const QString &key, const QString &text)
{
    if (!_texts.contains(key) || _texts.value(key) == text)
        return;
    _touched.insert(key);
    putText(key, text);
}

void CatalogFormDialogState::putText(const QString &key, const QString &text)
{
    if (!_texts.contains(key) || _texts.value(key) == text)
        return;
    _texts.insert(key, text);
    Q_EMIT textChanged(key);
    Q_EMIT changed();
}

// Turning Servico on removes the Complemento from tabs(), so a form showing that tab moves to the
// Ficha in the same step, before changed() is sent.
void CatalogFormDialogState::setSwitch(const QString &key, bool on)
{
    if (!_switches.contains(key) || _switches.value(key) == on)
        return;
    _touched.insert(key);
    _switches.insert(key, on);
    if (key == u"Servico"_s && on && _tab == Complemento)
        _tab = Ficha;
    Q_EMIT changed();
}

// Returns a reference, so a list that has not been loaded is answered with one shared empty list.
// The reference points into _lists and should not be kept across a reload.
const QList<VlLookupValue> &CatalogFormDialogState::list(List which) const
{
    static const QList<VlLookupValue> none;
    const auto found = _lists.constFind(which);
    return found == _lists.cend() ? none : *found;
}

QList<int> CatalogFormDialogState::tabs() const
{
    QList<int> out{Ficha};
    if (!switchOn(u"Servico"_s))
        out.append(Complemento);
    out.append(Precos);
    // applyConfirmation clears _isNew, so the tab appears as soon as a new article's Ficha is
    // confirmed.
    if (!_isNew)
        out.append(ContaCorrente);
    return out;
}

bool CatalogFormDialogState::saveOffered() const
{
    return _tab == Ficha || _tab == Complemento;
}

// The same condition that _save tests on entry. A new article waits for the lookups because they
// fill in its unit, cost centre and financial category.
bool CatalogFormDialogState::saveEnabled() const
{
    return !_busy && !(_isNew && _lookupsLoading);
}

// An Extended save needs the code and the stamp of an existing extended record. For an article
// just created they are known only after _readCreatedArticle has cleared _readBackPending.
bool CatalogFormDialogState::_extendedWritable() const
{
    return !switchOn(u"Servico"_s) && !_isNew && !_readBackPending && _extensoActive && !_extensoCode.isEmpty() &&
           !_extensoData.isEmpty();
}

// The one source of what is compared and saved; texts are trimmed, so outer spaces are not a
// change. For a service the Extended texts, Mono and Estoque are left out and Extenso is "0",
// though what was typed stays in _texts and returns when Servico is turned off.
VelmoraFields CatalogFormDialogState::_values() const
{
    const bool service = switchOn(u"Servico"_s);
    VelmoraFields values;
    for (const QString &key : fieldKeys())
        if (!service || !extendedText(key))
            values.insert(key, _texts.value(key).trimmed());
    const auto flag = [this](const QString &key) { return switchOn(key) ? u"1"_s : u"0"_s; };
    values.insert(u"Activo"_s, flag(u"Activo"_s));
    values.insert(u"Servico"_s, flag(u"Servico"_s));
    values.insert(u"Extenso"_s, service ? u"0"_s : u"1"_s);
    for (const QString &key : {u"Vendedor"_s, u"POS"_s, u"Porte"_s, u"Iva_Incluido"_s, u"Iva_Incluido_Fornecedor"_s})
        values.insert(key, flag(key));
    if (!service) {
        values.insert(u"Mono"_s, flag(u"Mono"_s));
        values.insert(u"Estoque"_s, flag(u"Estoque"_s));
    }
    return values;
}

// Blank factors, boxes, tare and density become "0". It runs after each load of the Extended texts
// and before their originals are taken, so the filled zeros do not count as changes.
void CatalogFormDialogState::_setExtendedNumericDefaults()
{
    for (const QString &key :
         {u"Factor_Saida"_s, u"Caixa_Saida"_s, u"Factor_Entrada"_s, u"Caixa_Entrada"_s, u"Tara"_s, u"Densidade"_s})
        if (_texts.value(key).trimmed().isEmpty())
            _texts.insert(key, u"0"_s);
}

void CatalogFormDialogState::setMessage(std::optional<QString> text)
{
    _message = std::move(text);
    Q_EMIT changed();
}

QString CatalogFormDialogState::saveFichaFirstText()
{
    // Reads "GRAVAR: Ficha → Complemento" in Portuguese: the order in which the two sections have
    // to be saved.
    return vlTr(u"GRAVAR"_s) + u": "_s + vlTr(u"Ficha"_s) + u" → "_s + vlTr(u"Complemento"_s);
}

QString CatalogFormDialogState::saveComplementoFirstText()
{
    return vlTr(u"GRAVAR"_s) + u": "_s + vlTr(u"Complemento"_s) + u" → "_s + vlTr(u"Ficha"_s);
}

// Ignored while a save runs, so that its outcome can still be shown. _save itself calls the
// callback directly once it is done.
void CatalogFormDialogState::close()
{
    if (_busy)
        return;
    if (_inputs.close)
        _inputs.close();
}

// A key counts when its value differs from the original and the user has edited it. A text typed
// and then restored is still in _touched but no longer differs, so it does not count.
bool CatalogFormDialogState::hasUnsavedChanges() const
{
    const VelmoraFields values = _values();
    for (const QString &section : {u"Base"_s, u"Extended"_s})
        for (const auto &[key, value] : catalogSectionChanges(values, _originalValues, section))
            if (_touched.contains(key))
                return true;
    return false;
}

// Without an askLeaveUnsaved callback the form closes without a question. After the answer, self
// is tested before _busy because reading a member of a deleted form is undefined; _busy is read
// again because a save may have started while the question was open.
QCoro::Task<> CatalogFormDialogState::leave()
{
    if (_busy)
        co_return;
    if (hasUnsavedChanges() && askLeaveUnsaved) {
        QPointer<CatalogFormDialogState> self(this);
        auto asking = askLeaveUnsaved();
        const bool leaving = co_await std::move(asking);
        if (!self || !leaving || _busy)
            co_return;
    }
    close();
}

// ---------------------------------------------------------------- lookups

void CatalogFormDialogState::startLookups()
{
    auto task = _loadLookups();
    // The task keeps itself alive until it ends; it catches everything it can meet.
    (void)task;
}

// Reads the company header, then each lookup in turn, and touches the form's lists only when every
// read has ended. A failed read does not stop the others: its exception is kept and its rows stay
// empty.
QCoro::Task<> CatalogFormDialogState::_loadLookups()
{
    QPointer<CatalogFormDialogState> self(this);
    // A copy in the coroutine's own frame, so the callable outlives the form if that is deleted
    // during a read.
    const auto query = _inputs.query;
    QString country = _inputs.companyCountry.trimmed().toUpper();
    VlRows header;
    try {
        auto reading = query(u"Company.Header"_s, QString());
        header = co_await std::move(reading);
    } catch (...) {
        // A failed header is not reported; the country from the inputs stays in use.
        header.clear();
    }
    if (!self)
        co_return;
    if (!header.isEmpty()) {
        const QString fromHeader = vlFirstText(header.first(), {u"Pais_Empresa"_s, u"Pais"_s, u"Country"_s}).toUpper();
        if (!fromHeader.isEmpty())
            country = fromHeader;
    }

    struct Read
    {
        QString action;
        QString text;
        VlRows rows;
        std::exception_ptr failure;
    };
    // The position in this list is the link to its reader: parse and errorOf below use the indexes
    // 0 to 13. Inserting an entry in the middle would put its rows in the wrong lists.
    QList<Read> reads{{u"Lookup.Unit"_s, {}, {}, {}},
                      {u"Lookup.CatalogOrigin"_s, {}, {}, {}},
                      {u"Category.Query"_s, {}, {}, {}},
                      {u"Lookup.Unit"_s, u"Area"_s, {}, {}},
                      {u"Lookup.Unit"_s, u"Peso"_s, {}, {}},
                      {u"Lookup.Unit"_s, u"Volume"_s, {}, {}},
                      {u"Lookup.Country"_s, {}, {}, {}},
                      {u"Lookup.ProductType"_s, {}, {}, {}},
                      {u"Lookup.Model"_s, {}, {}, {}},
                      {u"Lookup.AdditionalInformation"_s, {}, {}, {}},
                      {u"Lookup.FinancialCategory"_s, {}, {}, {}},
                      {u"Lookup.Vat"_s, {}, {}, {}},
                      {u"Lookup.TaxData"_s, u"Entrada"_s, {}, {}},
                      {u"Lookup.TaxData"_s, u"Saida"_s, {}, {}}};
    // Takes index 14, so it has to be the last entry; the tax groups are looked for there by the
    // list's size.
    if (country == u"BR"_s)
        reads.append({u"Lookup.TaxGroup"_s, {}, {}, {}});
    for (Read &read : reads) {
        try {
            auto reading = query(read.action, read.text);
            read.rows = co_await std::move(reading);
        } catch (...) {
            read.failure = std::current_exception();
        }
        if (!self)
            co_return;
    }

    // Through putText, so a country filled in here is not taken for the user's edit.
    if (_texts.value(u"Pais_Fabricacao"_s).trimmed().isEmpty() && !header.isEmpty())
        putText(u"Pais_Fabricacao"_s, vlFirstText(header.first(), {u"Pais"_s, u"Pais_Empresa"_s}));

    _companyCountry = country;
    const QStringList unitCodes{u"Unidade"_s, u"Codigo"_s, u"Code"_s};
    const QStringList names{u"Descricao"_s, u"Description"_s, u"Nome"_s, u"Name"_s};
    const QStringList plain{u"Descricao"_s, u"Description"_s};
    const auto parse = [&reads](int i, const QStringList &codes, const QStringList &descriptions) {
        return VlFormHelpers::_lookupRows(reads.at(i).rows, codes, descriptions);
    };
    _lists.insert(List::Units, parse(0, unitCodes, names));
    _lists.insert(List::Origins, parse(1, {u"Origem"_s, u"Codigo"_s, u"Code"_s}, plain));
    _lists.insert(List::Categories, parse(2, {u"Categoria"_s, u"Codigo_Categoria"_s, u"Codigo"_s, u"Code"_s}, names));
    _lists.insert(List::AreaUnits, parse(3, unitCodes, names));
    _lists.insert(List::WeightUnits, parse(4, unitCodes, names));
    _lists.insert(List::VolumeUnits, parse(5, unitCodes, names));
    _lists.insert(List::Countries, parse(6, {u"Pais"_s, u"PAIS"_s, u"Country"_s, u"Codigo"_s, u"Code"_s}, names));
    _lists.insert(List::ProductTypes, parse(7, {u"Tipo_Produto"_s, u"Codigo"_s, u"Code"_s}, names));
    _lists.insert(List::Models, parse(8, {u"Codigo_MM"_s, u"Modelo"_s, u"Codigo"_s, u"Code"_s}, names));
    _lists.insert(List::AdditionalInformation, parse(9, {u"Informacao_Adicional"_s, u"Codigo"_s, u"Code"_s}, plain));
    const QStringList financial{u"Categoria"_s, u"Codigo"_s, u"Code"_s};
    // Cost centres and financial categories are both made from read 10, with the same columns.
    _lists.insert(List::CostCentres, parse(10, financial, plain));
    _lists.insert(List::FinancialCategories, parse(10, financial, plain));
    _lists.insert(List::Vat, parse(11, {u"Codigo_Iva_Empresa"_s, u"Codigo"_s, u"Code"_s},
                                   {u"IVA"_s, u"Iva"_s, u"Descricao"_s, u"Description"_s}));
    const QStringList taxData{u"Dado_Tributario"_s, u"Codigo"_s, u"Code"_s};
    _lists.insert(List::TaxDataEntry, parse(12, taxData, names));
    _lists.insert(List::TaxDataExit, parse(13, taxData, names));
    // 15 reads mean that the tax groups were asked for; with 14 there is no index 14 to read and
    // the list stays empty.
    _lists.insert(List::TaxGroups, reads.size() > 14 ? parse(14, {u"Grupo_Imposto"_s, u"Codigo"_s, u"Code"_s}, names)
                                                     : QList<VlLookupValue>());

    const auto errorOf = [](const Read &read) -> std::optional<QString> {
        if (read.failure)
            return VelmoraErrorText::forDisplay(read.failure);
        return std::nullopt;
    };
    _originError = errorOf(reads.at(1));
    // A reply that arrived but has no described origin, including one without rows, is shown as
    // missing data.
    if (!_originError) {
        bool described = false;
        for (const VlRow &row : reads.at(1).rows)
            described = described || !vlFirstText(row, plain).isEmpty();
        if (!described)
            _originError = vlTr(u"Sem dados."_s);
    }
    _additionalInformationError = errorOf(reads.at(9));
    _financialCategoryError = errorOf(reads.at(10));

    // Needs the lists filled above. The unit is the entry whose code reads "un" in any case, kept
    // in the list's own spelling; the other two fields take the first entry of their list. A field
    // that already has text is left alone.
    if (_isNew) {
        if (_texts.value(u"Unidade"_s).trimmed().isEmpty())
            for (const VlLookupValue &unit : list(List::Units))
                if (unit.code.trimmed().toLower() == u"un"_s) {
                    _texts.insert(u"Unidade"_s, unit.code);
                    Q_EMIT textChanged(u"Unidade"_s);
                    break;
                }
        for (const auto &[key, which] : {std::pair{u"Centro_Custo"_s, List::CostCentres},
                                         std::pair{u"Categoria_Financeira"_s, List::FinancialCategories}})
            if (_texts.value(key).trimmed().isEmpty() && !list(which).isEmpty()) {
                _texts.insert(key, list(which).first().code);
                Q_EMIT textChanged(key);
            }
    }
    // Cleared after the defaults are in place, because this lets a new article be saved.
    _lookupsLoading = false;
    Q_EMIT changed();
}

// ---------------------------------------------------------------- tabs

QCoro::Task<> CatalogFormDialogState::_selectCatalogTab(int index)
{
    // The index must be offered by the edition as well as by tabs() in its present state;
    // otherwise the call leaves tab and message as they are.
    if (_busy || !VelmoraEdition::catalogTabAvailable(index) || !tabs().contains(index))
        co_return;
    if (index == Complemento && _isNew) {
        setMessage(saveFichaFirstText());
        co_return;
    }
    // The read-back after creating may have failed, so choosing the Complemento tries it again. If
    // it fails once more, the tab stays and _readCreatedArticle has set the message.
    if (index == Complemento && _readBackPending) {
        QPointer<CatalogFormDialogState> self(this);
        auto reading = _readCreatedArticle();
        const bool read = co_await std::move(reading);
        if (!self || !read)
            co_return;
    }
    _tab = index;
    _message.reset();
    Q_EMIT changed();
}

// ---------------------------------------------------------------- save

QCoro::Task<> CatalogFormDialogState::_save()
{
    if ((_isNew && _lookupsLoading) || _busy)
        co_return;
    // Taken once before any wait and used for each section and for the new originals. What is
    // typed while the save runs is therefore not marked as saved.
    const VelmoraFields values = _values();
    const QString shown = _tab == Complemento ? u"Extended"_s : u"Base"_s;
    if (shown == u"Extended"_s && !_extendedWritable()) {
        setMessage(saveFichaFirstText());
        co_return;
    }
    // The server takes one section per save: the shown one, and the other one too when it holds
    // changes, so that nothing typed on the other tab is left behind. The Complemento goes
    // first, because a confirmed Ficha save of an existing article closes the form. When the
    // Extended section is not writable, its changes cannot go and do not hold the Ficha back.
    QStringList sections;
    if (_extendedWritable() &&
        (shown == u"Extended"_s || !catalogSectionChanges(values, _originalValues, u"Extended"_s).isEmpty()))
        sections.append(u"Extended"_s);
    // With changes on both tabs of a writable article, the list is "Extended", "Base" from either
    // tab. On the Complemento with no Ficha change it is "Extended" alone, and the form stays open
    // afterwards.
    if (shown == u"Base"_s || !catalogSectionChanges(values, _originalValues, u"Base"_s).isEmpty())
        sections.append(u"Base"_s);
    const bool service = switchOn(u"Servico"_s);
    // The fields' own rules: the two required texts, and each number's limits.
    _fieldErrors.clear();
    // Checks the fields of both sections, not just those to be sent, so an error on the other tab
    // also stops the save.
    for (const auto &[key, value] : values) {
        const bool required = key == u"Referencia"_s || key == u"Descricao"_s;
        if (required && value.isEmpty())
            _fieldErrors.insert(key, vlTr(u"Obrigatório"_s));
        else if (const auto error = catalogFieldError(key, value, _isNew))
            _fieldErrors.insert(key, vlTr(*error));
    }
    std::optional<QString> invalid = catalogSaveError(values, _isNew, service);
    // A message from catalogSaveError goes first. When just a single field's rule fails, the form
    // shows this general text and the details stay in _fieldErrors.
    if (!invalid && !_fieldErrors.isEmpty())
        invalid = u"Obrigatório"_s;
    if (invalid) {
        setMessage(vlTr(*invalid));
        co_return;
    }

    QPointer<CatalogFormDialogState> self(this);
    // Set before the first wait: it keeps out a second save, a change of tab and closing until the
    // replies are in.
    _busy = true;
    _message.reset();
    _savedSection.clear();
    Q_EMIT changed();
    // Kept apart because applyConfirmation clears _isNew inside the loop, while the steps after it
    // still need to know that this was a creation.
    const bool create = _isNew;
    QStringList failures;
    bool baseSaved = false;
    for (const QString &section : std::as_const(sections)) {
        try {
            VelmoraFields payload = catalogSectionChanges(values, _originalValues, section, create);
            // The tax groups are loaded for this country alone, so the field is left out for the
            // others.
            if (_companyCountry != u"BR"_s)
                payload.remove(u"Grupo_Imposto"_s);
            // Added after the comparison, so that a section without a changed reference still
            // names its article and carries the stamps last received.
            payload.insert(u"Referencia"_s, values.value(u"Referencia"_s));
            payload.insert(u"Section"_s, section);
            payload.insert(u"Create"_s, create ? u"1"_s : u"0"_s);
            payload.insert(u"Data"_s, _data);
            payload.insert(u"Data_Extenso"_s, _extensoData);
            if (section == u"Extended"_s)
                payload.insert(u"Extenso_Codigo"_s, _extensoCode);
            payload.insert(u"Extenso"_s, service ? u"0"_s : u"1"_s);
            auto saving = _inputs.save(std::move(payload));
            const VlRow reply = co_await std::move(saving);
            // Tested before any member is used, here and in the catch, since the wait may end
            // after the form is deleted.
            if (!self)
                co_return;
            applyConfirmation(values, section, reply, create);
            baseSaved = baseSaved || section == u"Base"_s;
        } catch (...) {
            if (!self)
                co_return;
            const QString error = VelmoraErrorText::forDisplay(std::current_exception());
            // With two sections in one save, the message names the one that failed.
            failures.append(sections.size() > 1
                                ? vlTr(section == u"Extended"_s ? u"Complemento"_s : u"Ficha"_s) + u": "_s + error
                                : error);
        }
    }
    if (!failures.isEmpty()) {
        // A section saved beside a failed one keeps its mark; the form stays open.
        _message = failures.join(u'\n');
    } else if (create) {
        // Runs with _busy still set. Its result is not needed here: on failure the message is
        // already shown and _readBackPending stays, so the Complemento can try again.
        auto reading = _readCreatedArticle();
        co_await std::move(reading);
    } else if (baseSaved) {
        // Released before the callback, and nothing of the form is used after it, because closing
        // may delete the form.
        _busy = false;
        if (_inputs.close)
            _inputs.close();
        co_return;
    }
    if (self) {
        _busy = false;
        Q_EMIT changed();
    }
}

// Makes the sent values of one section the new originals and leaves the other section's pending
// changes alone. It works on the values passed in, not on the current texts, so later typing still
// counts as a change.
void CatalogFormDialogState::applyConfirmation(const VelmoraFields &values, const QString &section, const VlRow &reply,
                                               bool create)
{
    const bool extended = section == u"Extended"_s;
    _isNew = false;
    QStringList saved;
    for (const auto &[key, value] : values)
        if (catalogExtendedKeys().contains(key) == extended) {
            _originalValues.insert(key, value);
            saved.append(key);
        }
    showNumbersInLanguage(saved);
    if (!extended) {
        // A reply without Data keeps the stamp already held.
        if (const QString *stamp = reply.find(u"Data"_s))
            _data = *stamp;
        // Only the server knows a created article's extended record: it is read back.
        if (create)
            _readBackPending = true;
    } else {
        // If this ends up empty, _extendedWritable turns false and no further Extended save is
        // sent.
        _extensoData = reply.value(u"Data_Extenso"_s);
    }
    _savedSection = section;
}

// Rewrites _texts directly, without _touched, and signals just the keys whose text really changes.
// In Portuguese a Margem typed as "2,5" becomes "2,50".
void CatalogFormDialogState::showNumbersInLanguage(const QStringList &keys)
{
    for (const QString &key : keys) {
        const QString shown = inLanguage(key, _texts.value(key));
        if (shown != _texts.value(key)) {
            _texts.insert(key, shown);
            Q_EMIT textChanged(key);
        }
    }
}

// Fetches the article by its reference and takes over the stamps and the extended record. The row
// is checked before any member changes, so a reply that does not fit leaves the form as it was,
// with a message and false as the result.
QCoro::Task<bool> CatalogFormDialogState::_readCreatedArticle()
{
    QPointer<CatalogFormDialogState> self(this);
    const QString code = _texts.value(u"Referencia"_s).trimmed();
    try {
        VelmoraFields fields;
        fields.insert(u"Referencia"_s, code);
        auto reading = _inputs.execute(u"Catalog.Read"_s, code, fields);
        const VlRows rows = co_await std::move(reading);
        if (!self)
            co_return false;
        const VlRow *found = nullptr;
        // The reply may hold other articles, so the reference has to match exactly.
        for (const VlRow &row : rows)
            if (row.value(u"Referencia"_s) == code) {
                found = &row;
                break;
            }
        // The row must carry a stamp, equal to the one from the save when that is known; otherwise
        // it could show an older state of the article.
        if (!found || found->value(u"Data"_s).isEmpty() || (!_data.isEmpty() && found->value(u"Data"_s) != _data))
            vlThrowNotConfirmed();
        const VlRow &row = *found;
        // Kept because the loop below may overwrite the field with an empty value from the new
        // record.
        const QString country = _texts.value(u"Pais_Fabricacao"_s);
        _data = row.value(u"Data"_s);
        _extensoData = row.value(u"Data_Extenso"_s);
        _extensoCode = row.value(u"Extenso_Codigo"_s);
        _extensoActive = truthy(row.value(u"Activo_Extenso"_s));
        for (const QString &key : catalogExtendedKeys())
            if (extendedText(key) && row.contains(key))
                _texts.insert(key, row.value(key));
        _setExtendedNumericDefaults();
        showNumbersInLanguage(catalogExtendedKeys());
        for (const QString &key : {u"Mono"_s, u"Estoque"_s})
            if (row.contains(key))
                _switches.insert(key, truthy(row.value(key)));
        // Extended keys alone get new originals, so unsaved Ficha edits still count as changes.
        const VelmoraFields fresh = _values();
        for (const auto &[key, value] : fresh)
            if (catalogExtendedKeys().contains(key))
                _originalValues.insert(key, value);
        // Put back after the originals are taken, so the country stays a pending Extended change,
        // as in the constructor.
        if (_texts.value(u"Pais_Fabricacao"_s).isEmpty())
            _texts.insert(u"Pais_Fabricacao"_s, country);
        _readBackPending = false;
        // Signalled once texts, switches, originals and flags agree, so a listener that reads the
        // form sees the finished state.
        for (const QString &key : catalogExtendedKeys())
            if (extendedText(key))
                Q_EMIT textChanged(key);
        Q_EMIT changed();
        co_return true;
    } catch (...) {
        if (self)
            setMessage(VelmoraErrorText::forDisplay(std::current_exception()));
    }
    co_return false;
}
