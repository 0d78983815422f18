// The lines of the document form's state: totals, the line editor, the inline creator and deletes.
#include "documents/document_form_state.h"

#include "documents/document_form_state_parts.h"
#include "documents/document_form_values.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/service/velmora_exception.h"
#include "foundation/service/vl_format_exception.h"

using namespace Qt::StringLiterals;
using namespace DocumentFormStateParts;
namespace V = VlDocumentValues;

namespace {

const QString kLineNotConfirmed =
    vlTrNoop(u"A criação da linha não foi confirmada. Consulte as linhas antes de repetir."_s);

// Lines that stand for the same line of the creator: the same article and quantity.
int countOf(const VlRows &lines, const VlRow &line)
{
    // The article is compared without regard to case and the quantity as a number, so "ab1" with
    // "2" and "AB1" with "2.0" count as the same. Price, discount and description play no part.
    const QString reference = line.value(u"Referencia"_s).trimmed();
    const mpq_class quantity = V::number(line.value(u"Quantidade"_s));
    int count = 0;
    for (const VlRow &held : lines)
        if (held.value(u"Referencia"_s).trimmed().compare(reference, Qt::CaseInsensitive) == 0 &&
            V::number(held.value(u"Quantidade"_s)) == quantity)
            ++count;
    return count;
}

// Whether a line create's reply confirms it: the new line's number.
bool lineConfirmed(const VlRows &reply)
{
    // One row with a positive whole number is enough. An empty reply, a blank, "0" or a text that
    // is no number leaves the create unconfirmed, and _createOnList then reads the lines back.
    for (const VlRow &row : reply) {
        bool ok = false;
        const qint64 id = row.value(u"Numero_Linha_Documento"_s).trimmed().toLongLong(&ok);
        if (ok && id > 0)
            return true;
    }
    return false;
}

} // namespace

// Must run after each local change of _lines, since the three totals are stored texts and not
// computed on reading. Net and tax are added as numbers, not from their formatted texts.
void VlDocumentFormState::_recalculateTotals()
{
    const V::Totals totals = V::recalculate(_lines);
    _fields.insert(u"Sub_Total"_s, V::money(totals.net));
    _fields.insert(u"IVA_Total"_s, V::money(totals.tax));
    _fields.insert(u"Total"_s, V::money(totals.net + totals.tax));
    _fillDuplicateValue();
}

// Reads the article first, to tell the editor whether it is a stock article, then passes the
// edited line to _saveLine as an update. A failed read stops before the editor opens.
QCoro::Task<> VlDocumentFormState::_openLine(VlRow line)
{
    if (_busy || locked())
        co_return;
    QPointer<VlDocumentFormState> self(this);
    bool stockArticle = false;
    try {
        auto reading = _args.query(u"Catalog.Read"_s, line.value(u"Referencia"_s));
        const VlRows articles = co_await std::move(reading);
        if (!self)
            co_return;
        if (articles.isEmpty())
            throw serviceError(u"O servidor não devolveu a ficha do artigo."_s);
        // The line's own Servico decides when it is filled; otherwise the first article row that
        // has the column does, even if its value is empty.
        QString service = line.value(u"Servico"_s);
        if (service.isEmpty())
            for (const VlRow &article : articles)
                if (article.contains(u"Servico"_s)) {
                    service = article.value(u"Servico"_s);
                    break;
                }
        // A service is never treated as stock. For other articles one flagged row is enough, and
        // Stock is read only where the Estoque column is absent, not where it is merely empty.
        if (!V::flag(service))
            for (const VlRow &article : articles)
                stockArticle = stockArticle || V::flag(article.contains(u"Estoque"_s) ? article.value(u"Estoque"_s)
                                                                                      : article.value(u"Stock"_s));
    } catch (...) {
        if (self)
            setErrorFrom(std::current_exception());
        co_return;
    }
    if (!_lineEditor)
        co_return;
    try {
        auto editing = _lineEditor(line, stockArticle);
        const std::optional<VlRow> edited = co_await std::move(editing);
        // Closing the editor without a result saves nothing.
        if (!self || !edited)
            co_return;
        auto saving = _saveLine(*edited, false);
        co_await std::move(saving);
    } catch (...) {
        if (self)
            setErrorFrom(std::current_exception());
    }
}

// Takes one of two paths: without a stored document the line is only kept in _lines, otherwise it
// is checked, sent and the document reloaded. The flag tells a new line from an edited one.
QCoro::Task<> VlDocumentFormState::_saveLine(VlRow line, bool create)
{
    if (locked())
        co_return;
    const QString number = documentNumber();
    if (_args.isNew || number.isEmpty()) {
        // Held in the form: the next number follows the highest, so a removal never repeats one,
        // and an edit replaces the line it opened.
        const QString n = line.value(u"Linha"_s).trimmed();
        bool replaced = false;
        if (!create && !n.isEmpty())
            for (VlRow &held : _lines)
                if (held.value(u"Linha"_s) == n) {
                    held = line;
                    replaced = true;
                    break;
                }
        if (!replaced) {
            qint64 highest = 0;
            for (const VlRow &held : std::as_const(_lines))
                highest = std::max(highest, held.value(u"Linha"_s).trimmed().toLongLong());
            line.insert(u"Linha"_s, n.isEmpty() ? QString::number(highest + 1) : n);
            _lines.append(line);
        }
        _recalculateTotals();
        if (create)
            _clearLineInputs();
        Q_EMIT changed();
        co_return;
    }
    // Only the path to the server is held back by a running request; lines kept in the form have
    // already returned above.
    if (_busy)
        co_return;
    QPointer<VlDocumentFormState> self(this);
    setError(std::nullopt);
    setBusy(true);
    try {
        if (line.value(u"Referencia"_s).trimmed().isEmpty())
            throw VlFormatException(vlTrNoop(u"Selecione um produto/serviço."_s));
        // Checked before anything is sent, in this order, and the first failure ends the save.
        // Quantity and price are required, quantity may not be zero, and the discount may stay
        // empty but is checked as a percentage.
        const struct
        {
            QString key;
            int decimals;
            int integers;
            bool required;
            bool nonZero;
            bool percentage;
        } checks[] = {{u"Quantidade"_s, 3, 7, true, true, false},
                      {u"Preco"_s, 10, 11, true, false, false},
                      {u"Desconto"_s, 2, 3, false, false, true}};
        // Each message with the field it names is a text of the catalogue of its own
        // ("Quantidade: Obrigatório"), so the failure is thrown untranslated.
        for (const auto &check : checks)
            if (const auto message = V::decimalErrorSource(line.value(check.key), check.decimals, check.integers,
                                                           check.required, check.nonZero, check.percentage))
                throw VlFormatException(check.key + u": "_s + *message);
        const QString lineNumber = line.value(u"Numero_Linha_Documento"_s).trimmed();
        // An update must name the stored line, so one without an identifier is refused here. A
        // create does not need it.
        if (!create && lineNumber.isEmpty())
            throw VlFormatException(
                vlTrNoop(u"Não é possível alterar: falta o identificador Numero_Linha_Documento."_s));
        VelmoraFields fields;
        fields.insert(u"Documento"_s, number);
        if (!create)
            fields.insert(u"Numero_Linha_Documento"_s, lineNumber);
        for (const auto &entry : line)
            fields.insert(entry.first, entry.second);
        // Done after the line was copied, since the copy brings the texts as typed and would undo
        // the change. "12,5" is sent as "12.5".
        for (const QString &key : {u"Quantidade"_s, u"Preco"_s, u"Desconto"_s})
            fields.insert(key, line.value(key).trimmed().replace(u',', u'.'));
        if (create) {
            // A new line has no number yet; one left over from a copied row must not go out with
            // the create.
            fields.remove(u"Numero_Linha_Documento"_s);
        } else {
            fields.remove(u"Lote"_s);
            fields.remove(u"Total_Linha"_s);
        }
        if (create) {
            ListCreate created{u"Document.Line.Create"_s,
                               u"Document.Line.Query"_s,
                               line,
                               countOf,
                               lineConfirmed,
                               std::make_exception_ptr(VlFormatException(kLineNotConfirmed))};
            // Counts the like lines held before sending. If two lines of the same article and
            // quantity are there, the list read back after an unknown outcome must show three
            // before the create counts as made.
            auto creating = _createOnList(std::move(created), number, fields, countOf(_lines, line));
            co_await std::move(creating);
        } else {
            auto sending = _args.write(u"Document.Line.Update"_s, number, fields);
            co_await std::move(sending);
        }
        if (!self)
            co_return;
        // Cleared before the reload: the line exists by now, and a failing reload must not leave
        // it in the inputs to be sent twice.
        if (create)
            _clearLineInputs();
        auto reloading = _reloadDocument();
        co_await std::move(reloading);
    } catch (...) {
        if (self)
            setErrorFrom(std::current_exception());
    }
    if (self)
        setBusy(false);
}

// Puts the creator back to its resting state, with a quantity of 1, which lineTyped treats as
// nothing typed.
void VlDocumentFormState::_clearLineInputs()
{
    for (const QString &key :
         {u"LinhaEAN"_s, u"LinhaProduto"_s, u"LinhaDescricao"_s, u"LinhaPreco"_s, u"LinhaDesconto"_s, u"LinhaIVA"_s})
        _fields.insert(key, QString());
    _fields.insert(u"LinhaQuantidade"_s, u"1"_s);
    Q_EMIT changed();
}

bool VlDocumentFormState::lineTyped() const
{
    for (const QString &key :
         {u"LinhaEAN"_s, u"LinhaProduto"_s, u"LinhaDescricao"_s, u"LinhaPreco"_s, u"LinhaDesconto"_s})
        if (!_fields.value(key).trimmed().isEmpty())
            return true;
    const QString quantity = _fields.value(u"LinhaQuantidade"_s).trimmed();
    // An empty quantity and "1" both count as untouched, while "1,0" counts as typed. The VAT code
    // alone does not make the line count as typed.
    return !quantity.isEmpty() && quantity != u"1"_s;
}

// An empty quantity becomes 1, the same value the cleared creator shows. The other inputs are only
// trimmed; an empty price stays empty and is refused by _saveLine when the document is already
// stored.
VlRow VlDocumentFormState::_lineFromInputs() const
{
    const QString quantity = _fields.value(u"LinhaQuantidade"_s).trimmed();
    return {{u"Referencia"_s, _fields.value(u"LinhaProduto"_s).trimmed()},
            {u"Descricao"_s, _fields.value(u"LinhaDescricao"_s).trimmed()},
            {u"Quantidade"_s, quantity.isEmpty() ? u"1"_s : quantity},
            {u"Preco"_s, _fields.value(u"LinhaPreco"_s).trimmed()},
            {u"Desconto"_s, _fields.value(u"LinhaDesconto"_s).trimmed()},
            {u"IVA"_s, _fields.value(u"LinhaIVA"_s).trimmed()}};
}

void VlDocumentFormState::_removeLocalLine(int index)
{
    if (index < 0 || index >= _lines.size())
        return;
    // The remaining lines keep their Linha numbers, so a gap can appear; _saveLine counts on from
    // the highest.
    _lines.removeAt(index);
    _recalculateTotals();
    Q_EMIT changed();
}

QString VlDocumentFormState::_lineTypeDescription(const VlRow &line) const
{
    QString type = line.value(u"Tipo"_s);
    // Tipo_Linha is used only when Tipo is empty. A type that is blank or not among the known ones
    // gives an empty description, not the bare code.
    if (type.isEmpty())
        type = line.value(u"Tipo_Linha"_s);
    type = type.trimmed();
    if (type.isEmpty())
        return {};
    for (const VlLookupValue &choice : _lookups.lineTypes)
        if (choice.code.compare(type, Qt::CaseInsensitive) == 0)
            return choice.description;
    return {};
}

void VlDocumentFormState::_applyPickedProduct(const VlRow &article)
{
    // Takes the first column that exists, even if its value is empty: an article with an empty
    // Preco gets no price from Preco_Venda.
    const auto first = [&article](std::initializer_list<QString> keys) {
        for (const QString &key : keys)
            if (article.contains(key))
                return article.value(key);
        return QString();
    };
    _fields.insert(u"LinhaProduto"_s, first({u"Referencia"_s, u"Codigo"_s}));
    _fields.insert(u"LinhaDescricao"_s, first({u"Descricao"_s, u"Nome"_s}));
    _fields.insert(u"LinhaPreco"_s, first({u"Preco"_s, u"Preco_Venda"_s, u"Valor"_s}));
    QString vat;
    // Unlike the columns above, an empty VAT column is passed over and the next one tried.
    for (const QString &key : {u"Codigo_Iva_Empresa"_s, u"Codigo_IVA_Empresa"_s, u"IVA"_s, u"Iva"_s})
        if (!article.value(key).trimmed().isEmpty()) {
            vat = article.value(key).trimmed();
            break;
        }
    const bool known = std::any_of(_lookups.vatCodes.cbegin(), _lookups.vatCodes.cend(),
                                   [&vat](const VlLookupValue &choice) { return choice.code == vat; });
    // A code missing from the lookup is cleared instead of kept, so the input holds only a code
    // that can be chosen. The comparison is exact, including case.
    _fields.insert(u"LinhaIVA"_s, known ? vat : QString());
    Q_EMIT changed();
}

// Lets a row show that its delete is on the way. Identifiers are compared trimmed, as _deleteLine
// stores them.
bool VlDocumentFormState::lineDeleting(const VlRow &line) const
{
    return _deletingLines.contains(line.value(u"Numero_Linha_Documento"_s).trimmed());
}

// Marks the single line instead of setting the form busy, so different lines can be deleted side
// by side while a repeat on the same one is ignored.
QCoro::Task<> VlDocumentFormState::_deleteLine(int index)
{
    if (index < 0 || index >= _lines.size() || locked())
        co_return;
    const QString number = documentNumber();
    if (number.isEmpty()) {
        _removeLocalLine(index);
        co_return;
    }
    // Copied before the first wait, because a reload may replace _lines meanwhile and the index
    // would then point to another line.
    const VlRow line = _lines.at(index);
    const QString id = line.value(u"Numero_Linha_Documento"_s).trimmed();
    if (id.isEmpty()) {
        setError(vlTrNoop(u"Não é possível eliminar: falta o identificador Numero_Linha_Documento."_s));
        co_return;
    }
    // A second tap while the first is on its way sends nothing.
    if (_deletingLines.contains(id))
        co_return;
    QPointer<VlDocumentFormState> self(this);
    VelmoraFields fields;
    fields.insert(u"Documento"_s, number);
    fields.insert(u"Numero_Linha_Documento"_s, id);
    for (const auto &entry : line)
        fields.insert(entry.first, entry.second);
    VelmoraFields sent;
    // Empty values are left out, so the request carries only the columns that hold something.
    for (const auto &entry : std::as_const(fields))
        if (!entry.second.isEmpty())
            sent.insert(entry.first, entry.second);
    _deletingLines.insert(id);
    setError(std::nullopt);
    try {
        auto sending = _args.write(u"Document.Line.Delete"_s, number, sent);
        co_await std::move(sending);
        if (!self)
            co_return;
        // The mark is lifted when the delete has been answered, before the list is read again.
        _deletingLines.remove(id);
        auto reloading = _reloadDocument();
        co_await std::move(reloading);
    } catch (...) {
        if (self)
            setErrorFrom(std::current_exception());
    }
    if (self) {
        // Needed for the failing path, where the removal above was not reached and the line would
        // stay marked and could not be deleted again. After a success it finds nothing to remove.
        _deletingLines.remove(id);
        Q_EMIT changed();
    }
}
