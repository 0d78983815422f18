/*
 * Turns server rows into the cells of the workspace's result tables. Each module index has a
 * column set built once; a column carries the row keys to try, its width and whether it is
 * numeric, and the display, sort and header methods take that column back together with the same
 * module index. Rules that differ by module are chosen by that index and by the column's
 * untranslated label or its keys, so changing either in a column set can switch a rule off.
 */
#include "workspace/vl_module_table.h"

#include "foundation/formats/vl_field_labels.h"
#include "foundation/formats/vl_number_format.h"
#include "foundation/localisation/document_amount_label.h"
#include "foundation/localisation/vl_translations.h"
#include "workspace/vl_list_modules.h"

#include <QHash>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

VlTableColumn col(const QString &label, const QStringList &keys, std::optional<int> width, int flex,
                  bool numeric = false)
{
    return VlTableColumn{label, keys, width, flex, numeric};
}

// The order of the keys is part of a column's meaning: they are tried in turn, so swapping two of
// them changes which value a row shows when it holds both. A module with no case here gets an
// empty set.
QList<VlTableColumn> buildColumns(int module)
{
    const auto none = std::nullopt;
    switch (module) {
    case VlModule::Documents:
        return {
            col(vlTrNoop(u"Nr."_s), {u"Documento"_s, u"Numero"_s, u"Codigo"_s}, 126, 1),
            col(vlFieldSource(VlField::DocumentCustomer),
                {u"Cliente"_s, u"Entidade"_s, u"Nome_Entidade"_s, u"Nome_Cliente"_s, u"Nome"_s}, none, 2),
            col(vlTrNoop(u"Tipo"_s), {u"Tipo"_s, u"Tipo_Documento"_s}, 76, 1),
            col(vlTrNoop(u"Descrição do documento"_s),
                {u"Descricao"_s, u"Descricao_Tipo_Documento"_s, u"Tipo_Documento_Descricao"_s, u"Descricao_Documento"_s,
                 u"Documento_Descricao"_s},
                none, 2),
            col(vlTrNoop(u"Série"_s), {u"Serie"_s, u"Série"_s}, 76, 1),
            col(vlTrNoop(u"Data"_s), {u"Data"_s, u"Data_Documento"_s}, 112, 1),
            col(vlTrNoop(u"Vencimento"_s), {u"Vencimento"_s, u"Data_Vencimento"_s}, 112, 1),
            col(vlTrNoop(u"Débito"_s), {u"Debito"_s, u"Débito"_s, u"Valor_Debito"_s}, 100, 1, true),
            col(vlTrNoop(u"Crédito"_s), {u"Credito"_s, u"Crédito"_s, u"Valor_Credito"_s}, 100, 1, true),
            col(vlTrNoop(u"Imposto"_s), {u"Imposto"_s, u"Valor_Impostos"_s, u"IVA_Total"_s}, 100, 1, true),
            col(vlTrNoop(u"Total"_s), {u"Valor_Total"_s, u"Valor"_s, u"Total_Documento"_s, u"Liquido"_s}, 105, 1, true),
        };
    case VlModule::Deliveries:
        return {
            col(vlTrNoop(u"Documento"_s), {u"Documento"_s, u"Numero"_s}, 126, 1),
            col(vlFieldSource(VlField::DocumentCustomer), {u"Entidade"_s, u"Cliente"_s}, none, 2),
            col(vlTrNoop(u"Morada"_s), {u"Morada"_s, u"Endereco"_s}, none, 2),
            col(vlTrNoop(u"Data"_s), {u"Data"_s, u"Data_Entrega"_s}, 112, 1),
            col(vlTrNoop(u"Estado"_s), {u"Estado"_s, u"Situacao"_s}, 118, 1),
        };
    case VlModule::Catalogue:
        return {
            col(vlTrNoop(u"Código"_s), {u"Referencia"_s, u"Codigo"_s, u"Artigo"_s}, 132, 1),
            col(vlTrNoop(u"Descrição"_s), {u"Descricao"_s, u"Nome"_s}, none, 3),
            col(vlTrNoop(u"Categoria"_s), {u"Descricao_Categoria"_s, u"Categoria_Descricao"_s}, none, 2),
            col(vlTrNoop(u"Preço Venda"_s), {u"Preco_Venda"_s, u"Preco"_s}, 120, 1, true),
            col(vlFieldSource(VlField::Active), {u"Activo"_s, u"Ativo"_s}, 90, 1),
        };
    case VlModule::Categories:
        return {
            col(vlTrNoop(u"Código"_s), {u"Codigo"_s, u"Categoria"_s}, 120, 1),
            col(vlTrNoop(u"Descrição"_s), {u"Descricao"_s, u"Nome"_s}, none, 3),
            col(vlTrNoop(u"Pai"_s), {u"Pai"_s, u"Categoria_Pai"_s}, none, 2),
            col(vlTrNoop(u"Ordem"_s), {u"Ordem"_s}, 80, 1, true),
            col(vlFieldSource(VlField::Active), {u"Activo"_s, u"Ativo"_s}, 80, 1),
        };
    case VlModule::CurrentAccount:
        // Both date columns can draw on Data: the first prefers Data_Movimento, the second reads
        // Data alone, so a row without Data_Movimento shows the same date twice.
        return {
            col(vlTrNoop(u"Data valor"_s), {u"Data_Movimento"_s, u"Data"_s, u"Data_Documento"_s}, 112, 1),
            col(vlTrNoop(u"Data do movimento"_s), {u"Data"_s}, 150, 1),
            col(vlTrNoop(u"Descrição"_s), {u"Descricao"_s, u"Nome"_s}, none, 2),
            col(vlTrNoop(u"Débito"_s), {u"Valor_Debito"_s, u"Debito"_s, u"Débito"_s}, 100, 1, true),
            col(vlTrNoop(u"Crédito"_s), {u"Valor_Credito"_s, u"Credito"_s, u"Crédito"_s}, 100, 1, true),
            col(vlTrNoop(u"Subtotal"_s), {u"Subtotal"_s}, 100, 1, true),
        };
    case VlModule::DocumentSearch:
        return {
            col(vlTrNoop(u"Descrição"_s), {u"Descricao"_s, u"Descricao_Tipo_Documento"_s}, none, 2),
            col(vlTrNoop(u"Tipo documento"_s),
                {u"Descricao_Tipo_Documento"_s, u"Tipo_Documento_Descricao"_s, u"Descricao"_s}, 190, 1),
            col(vlTrNoop(u"Série"_s), {u"Serie"_s}, 80, 1),
            col(vlTrNoop(u"Número"_s), {u"Numero_Visivel"_s, u"Numero_Documento"_s}, 105, 1),
            col(vlTrNoop(u"Data"_s), {u"Data_Documento"_s, u"Data"_s}, 112, 1),
            col(vlTrNoop(u"Vencimento"_s), {u"Data_Vencimento"_s, u"Vencimento"_s}, 112, 1),
            col(vlTrNoop(u"Valor Doc."_s), {u"Valor_Total"_s, u"Valor"_s}, 115, 1, true),
            col(vlTrNoop(u"Valor Dívida"_s), {u"Valor_Divida"_s}, 115, 1, true),
            col(vlTrNoop(u"Estado"_s), {u"Estado"_s}, 175, 1),
        };
    default:
        return {};
    }
}

// The current account's number reader: blanks removed, empty is 0, a comma is the decimal
// mark (points then group digits), else an optional sign, digits and an optional fraction;
// answers that plain form, never a double.
std::optional<QString> accountNumber(const QString &text)
{
    QString t;
    for (QChar c : text)
        if (!c.isSpace())
            t += c;
    if (t.isEmpty())
        return u"0"_s;
    // With a comma, 1.234,50 loses its grouping point and becomes 1234.50. Without one, 1.234
    // keeps its point and is read as one and a fraction, not as a thousand.
    if (t.contains(u',')) {
        t.remove(u'.');
        t.replace(u',', u'.');
    }
    // The whole text must fit, so 1,2,3 (by now 1.2.3), .5 and 12a answer nothing, and the callers
    // then fall back to the raw text.
    static const QRegularExpression shape(u"^[+-]?\\d+(\\.\\d+)?$"_s);
    if (!shape.match(t).hasMatch())
        return std::nullopt;
    return t;
}

// Expects the plain form accountNumber answers, where a sign, zeros and a point are all that can
// stand beside the digits 1 to 9: -0.00 is zero, 0.01 is not.
bool isZeroAmount(const QString &plain)
{
    for (QChar c : plain)
        if (c >= u'1' && c <= u'9')
            return false;
    return true;
}

bool isActiveColumn(const VlTableColumn &column)
{
    return column.keys.contains(u"Activo"_s) || column.keys.contains(u"Ativo"_s);
}

// Fraction digits of a money column shown as a number of the interface language: two for
// document amounts, up to ten for a unit price, which may carry more than cents. Nothing for
// columns that are no amount (a category's position is an ordinal, shown as sent).
std::optional<std::pair<int, int>> amountDecimals(int module, const VlTableColumn &column)
{
    if (!column.numeric)
        return std::nullopt;
    switch (module) {
    case VlModule::Documents:
    case VlModule::DocumentSearch:
        return std::pair{2, 2};
    case VlModule::Catalogue:
        return std::pair{2, 10};
    // The current account lands here too: _tableValue has formatted its numeric columns before it
    // asks for these decimals.
    default:
        return std::nullopt;
    }
}

} // namespace

QList<VlTableColumn> VlModuleTable::_moduleColumns(int moduleIndex)
{
    // Built on first use with one set for each index from 0 to Count - 1, empty ones included, so
    // a position in the list equals the module index. The labels are source texts, so the cached
    // sets serve whatever language is shown.
    static const QList<QList<VlTableColumn>> sets = [] {
        QList<QList<VlTableColumn>> all;
        for (int i = 0; i < VlModule::Count; ++i)
            all.append(buildColumns(i));
        return all;
    }();
    if (moduleIndex < 0 || moduleIndex >= sets.size())
        return {};
    return sets.at(moduleIndex);
}

// A description in the row wins. Otherwise the row's category code is compared exactly with the
// given list and the first match supplies the description. An unknown code answers empty text, not
// the code.
QString VlModuleTable::_catalogCategoryDescription(const VlRow &row, const QList<VlLookupValue> &categories)
{
    const QString described = vlFirstText(row, {u"Descricao_Categoria"_s, u"Categoria_Descricao"_s});
    if (!described.isEmpty())
        return described;
    const QString code = vlFirstText(row, {u"Categoria"_s, u"Codigo_Categoria"_s});
    if (code.isEmpty())
        return {};
    for (const VlLookupValue &category : categories)
        if (category.code == code)
            return category.description;
    return {};
}

QString VlModuleTable::_tableValue(int moduleIndex, const VlRow &row, const VlTableColumn &column,
                                   const VlTableContext &context)
{
    // This comes before the key lookup because the column's keys name just the descriptions, while
    // the helper can also resolve a bare category code. The label compared is the source text, so
    // the test does not depend on the interface language.
    if (moduleIndex == VlModule::Catalogue && column.label == u"Categoria"_s)
        return _catalogCategoryDescription(row, context.categories);
    const QString raw = vlFirstText(row, column.keys);

    if (moduleIndex == VlModule::DocumentSearch) {
        // The context's rule sees the whole row, not just the status field. Without a rule the raw
        // status is used, and either text is then translated.
        if (column.label == u"Estado"_s)
            return vlTr(context.documentSearchStatus ? context.documentSearchStatus(row) : raw);
    }
    if (moduleIndex == VlModule::CurrentAccount && column.numeric) {
        const auto v = accountNumber(raw);
        if (!v)
            return raw;
        // A zero debit or credit is left blank, while Subtotal has neither key and keeps its zero.
        // An empty value was read as 0 and follows the same rule. For 1.234,50 the formatter gets
        // 1234.50 and exactly two decimals.
        if (isZeroAmount(*v) && (column.keys.contains(u"Valor_Debito"_s) || column.keys.contains(u"Valor_Credito"_s)))
            return {};
        // Read exactly: a double loses digits past the fifteenth and rounds halves it stores below.
        return vlFormatServerNumber(*v, 2, 2);
    }
    if ((moduleIndex == VlModule::Catalogue || moduleIndex == VlModule::Categories) && isActiveColumn(column)) {
        const QString lower = raw.toLower();
        // Anything other than 1, true or sim, in whatever letter case, counts as no, and so does
        // an empty value.
        return lower == u"1"_s || lower == u"true"_s || lower == u"sim"_s ? vlTr(u"Sim"_s) : vlTr(u"Não"_s);
    }
    // Money read exactly as the server wrote it (a point or a comma) and written in the number
    // format of the interface language; any other text stays as sent.
    if (const auto decimals = amountDecimals(moduleIndex, column))
        return vlFormatServerNumber(raw, decimals->first, decimals->second);
    return raw;
}

QString VlModuleTable::_sortText(int moduleIndex, const VlRow &row, const VlTableColumn &column,
                                 const VlTableContext &context)
{
    // A text column sorts by what the user sees, so the active flag sorts by its translated yes or
    // no.
    if (!column.numeric)
        return _tableValue(moduleIndex, row, column, context);
    // The value as the server wrote it: a shown amount carries the interface language's marks.
    const QString raw = vlFirstText(row, column.keys);
    // 1.234,50 sorts as 1234.50 and an empty amount as 0, and text that is no number sorts as it
    // stands. A zero debit thus has a sort value although its cell is blank.
    if (moduleIndex == VlModule::CurrentAccount)
        return accountNumber(raw).value_or(raw);
    return raw;
}

QString VlModuleTable::headerText(int moduleIndex, const VlTableColumn &column)
{
    return vlTr(headerSource(moduleIndex, column));
}

// headerText translates whatever this answers, so a heading chosen here must be a source text, not
// a translated one.
QString VlModuleTable::headerSource(int moduleIndex, const VlTableColumn &column)
{
    return moduleIndex == VlModule::Documents ? documentAmountSource(column.label) : column.label;
}
