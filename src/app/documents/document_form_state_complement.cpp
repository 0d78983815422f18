// The complementary panels of the document form's state: departure and delivery, seals,
// instalments, imports, commands and files.
#include "documents/document_form_state.h"

#include "documents/customer_document_aeat.h"
#include "documents/document_form_state_parts.h"
#include "documents/document_form_values.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/runtime/vl_clock.h"
#include "platform/file_dialogs.h"
#include "platform/platform_registry.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;
using namespace DocumentFormStateParts;
namespace V = VlDocumentValues;

namespace {

// How many rows of a list hold every field of the record as it was sent.
int rowsAlike(const VlRows &listed, const VlRow &record)
{
    // Only the record's own fields are compared, so extra columns in a listed row do not matter
    // and blanks around a value are ignored. With a record of Lacres "A1", the rows "A1", "A1 "
    // and "A12" give 2.
    int count = 0;
    for (const VlRow &row : listed) {
        bool alike = true;
        for (const auto &[key, value] : record)
            alike = alike && row.value(key).trimmed() == value.trimmed();
        count += alike;
    }
    return count;
}

} // namespace

// Tipo is read from the live fields, not from the row the form was opened with, so the answer can
// change as soon as another type is chosen.
bool VlDocumentFormState::_showAeat() const
{
    return customerDocumentShowsAeat(_args.sessionRow, _fields.value(u"Tipo"_s));
}

void VlDocumentFormState::_setDeliveryNow()
{
    if (locked())
        return;
    // One moment for all four: at 23:57 the departure is tomorrow at 00:02, not today.
    const QDateTime moment = VlClock::current().now().addSecs(300);
    // Both texts drop the seconds: at 14:55:40 the moment is 15:00:40 and the hour fields get
    // 15:00.
    const QString date = moment.date().toString(u"yyyy-MM-dd"_s);
    const QString time = moment.time().toString(u"HH:mm"_s);
    edit(u"Data_Carga"_s, date);
    edit(u"Data_Entrega"_s, date);
    edit(u"Hora_Carga"_s, time);
    edit(u"Hora_Entrega"_s, time);
    Q_EMIT changed();
}

// The rows kept here are more than display data: _saveSeal counts them before sending, to tell a
// new seal from one that was already listed.
QCoro::Task<> VlDocumentFormState::_loadSeals()
{
    auto loading = _loadSection(u"Document.Seal.Query"_s, [this](VlRows rows) { _seals = std::move(rows); });
    co_await std::move(loading);
}

// Sends one seal through _createOnList, which reads the list back when the outcome is unknown,
// then reloads the panel. Without a document number or a seal, while another request runs, or when
// the form is locked, it returns without a message.
QCoro::Task<> VlDocumentFormState::_saveSeal()
{
    const QString number = documentNumber();
    const QString seal = _fields.value(u"Lacre_Numero"_s).trimmed();
    if (number.isEmpty() || seal.isEmpty() || _busy || locked())
        co_return;
    // The form can be destroyed while a request is pending, so the code tests this pointer after a
    // suspension before it touches a member again.
    QPointer<VlDocumentFormState> self(this);
    _errorText.reset();
    setBusy(true);
    try {
        VelmoraFields fields;
        fields.insert(u"Documento"_s, number);
        fields.insert(u"Lacres"_s, seal);
        const VlRow record{{u"Lacres"_s, seal}};
        // The empty slot is the check of the reply. With none set, _createOnList accepts whatever
        // reply arrives, and only an unknown outcome makes it read the list.
        ListCreate created{u"Document.Seal.Save"_s,
                           u"Document.Seal.Query"_s,
                           record,
                           rowsAlike,
                           {},
                           std::make_exception_ptr(VelmoraException::notConfirmed())};
        // The count before sending is the yardstick for an unknown outcome. If "A1" is already
        // listed once, the list read back must hold it at least twice before the seal counts as
        // made; merely finding it would take the old row for the new one.
        auto sending = _createOnList(std::move(created), number, fields, rowsAlike(_seals, record));
        co_await std::move(sending);
        if (!self)
            co_return;
        // Cleared once the seal is taken as stored and before the reload, so trouble while reading
        // the list cannot leave the same number ready to be sent again.
        _fields.insert(u"Lacre_Numero"_s, QString());
        _fields.insert(u"Lacre_Quantidade"_s, QString());
        auto reloading = _loadSeals();
        co_await std::move(reloading);
    } catch (...) {
        // The number stays in its input for another try.
        if (self)
            setErrorFrom(std::current_exception());
    }
    if (self)
        setBusy(false);
}

QCoro::Task<> VlDocumentFormState::_loadDuplicates()
{
    auto loading = _loadSection(u"Document.Duplicate.Query"_s, [this](VlRows rows) { _duplicates = std::move(rows); });
    co_await std::move(loading);
}

namespace {

// A whole number written plainly (an optional sign and digits), else nothing.
std::optional<qint64> wholeNumber(const QString &text)
{
    // At most 18 digits, because any such number fits in a qint64 and the conversion cannot
    // overflow. "+12" and " 7 " pass; "1,5", "1e3" and an empty text give nothing.
    static const QRegularExpression shape(u"^[+-]?\\d{1,18}$"_s);
    const QString trimmed = text.trimmed();
    if (!shape.match(trimmed).hasMatch())
        return std::nullopt;
    return trimmed.toLongLong();
}

// The first failing check of the instalment inputs, as its Portuguese message.
std::optional<QString> duplicateInputError(const VlRow &fields, qint64 &quantity)
{
    const auto count = wholeNumber(fields.value(u"Duplicata_Quantidade"_s));
    if (!count || *count < 0 || *count > 32767)
        return u"Indique uma quantidade inteira entre 0 e 32767."_s;
    quantity = *count;
    // Zero is accepted without looking at the date, the spacing, the protest days or the amount,
    // so those inputs may stay empty. The caller still receives the 0 and expects the reply to
    // echo it.
    if (quantity == 0)
        return std::nullopt;
    static const QRegularExpression dateShape(u"^\\d{4}-\\d{2}-\\d{2}$"_s);
    const QString start = fields.value(u"Duplicata_Inicio"_s).trimmed();
    // Two checks, because the shape alone would let 2025-02-30 through; QDate refuses a day that
    // does not exist.
    if (!dateShape.match(start).hasMatch() || !QDate::fromString(start, u"yyyy-MM-dd"_s).isValid())
        return u"Indique uma data de início válida (AAAA-MM-DD)."_s;
    const auto spacing = wholeNumber(fields.value(u"Duplicata_Espacamento"_s));
    if (!spacing || *spacing < 1 || *spacing > 32767)
        return u"Espaçamento dias: indique um inteiro entre 1 e 32767."_s;
    const auto protest = wholeNumber(fields.value(u"Duplicata_Protesto"_s));
    if (!protest || *protest < 0 || *protest > 32767)
        return u"Protesto dias: indique um inteiro entre 0 e 32767."_s;
    const mpq_class amount = V::number(fields.value(u"Duplicata_Valor"_s));
    if (amount < 1)
        return u"Indique o valor total das duplicatas (mínimo 1,00)."_s;
    // The comparison is between exact rationals, so an amount equal to the total passes without a
    // rounding difference: 100.10 against a total of 100.10 is accepted.
    if (amount > V::number(fields.value(u"Total"_s)))
        return u"Indique um valor igual ou inferior ao total do documento."_s;
    return std::nullopt;
}

} // namespace

// Checks the inputs, writes, reloads the list and only then judges the reply. The quantity parsed
// by the check is the one the reply must repeat.
QCoro::Task<> VlDocumentFormState::_createDuplicate()
{
    const QString number = documentNumber();
    if (number.isEmpty() || _busy || locked())
        co_return;
    qint64 quantity = 0;
    if (const auto message = duplicateInputError(_fields, quantity)) {
        setError(*message);
        co_return;
    }
    QPointer<VlDocumentFormState> self(this);
    _errorText.reset();
    setBusy(true);
    try {
        VelmoraFields fields;
        fields.insert(u"Documento"_s, number);
        for (const auto &entry : _values())
            fields.insert(entry.first, entry.second);
        // Set again after the form's values were copied in, so that a Documento among them cannot
        // replace the number this write is addressed to.
        fields.insert(u"Documento"_s, number);
        auto sending = _args.write(u"Document.Duplicate.Create"_s, number, fields);
        const VlRows reply = co_await std::move(sending);
        if (!self)
            co_return;
        // Reloaded before the reply is judged, because the message thrown below sends the user to
        // the list, which should by then have been read afresh.
        auto reloading = _loadDuplicates();
        co_await std::move(reloading);
        if (!self)
            co_return;
        bool confirmed = false;
        for (const VlRow &row : reply) {
            const auto created = wholeNumber(row.value(u"Quantidade_Criada"_s));
            // One row naming this document with the exact count is enough. For 3 instalments, a
            // Quantidade_Criada of "3" confirms; "2", a blank or a text that is no whole number
            // does not.
            confirmed = confirmed || (row.value(u"Documento"_s).trimmed() == number && created == quantity);
        }
        if (!confirmed)
            throw serviceError(
                u"O servidor não confirmou a alteração das duplicatas. Consulte a lista antes de repetir."_s);
    } catch (...) {
        if (self)
            setErrorFrom(std::current_exception());
    }
    if (self)
        setBusy(false);
}

QCoro::Task<> VlDocumentFormState::_loadImports()
{
    auto loading = _loadSection(u"Document.Import.Query"_s, [this](VlRows rows) { _imports = std::move(rows); });
    co_await std::move(loading);
}

// Stands in front of _documentAction and lets a command through only when its preconditions hold
// and, where one is needed, the user has agreed.
QCoro::Task<> VlDocumentFormState::_confirmCommand(QString action, QString title)
{
    // A locked document refuses only the actions that changesDocument reports as changing it; the
    // others stay available. A running request refuses them all.
    if (_busy || (locked() && changesDocument(action)))
        co_return;
    // Checked before the question, so the user is not asked to confirm a move or copy that has no
    // destination.
    if ((action == u"Document.Move"_s || action == u"Document.Copy"_s) &&
        _fields.value(u"ComandoEntidadeDestino"_s).trimmed().isEmpty()) {
        setError(u"Selecione a entidade de destino."_s);
        co_return;
    }
    QPointer<VlDocumentFormState> self(this);
    // Copying a line runs without a question. Any other action needs a yes, and without a
    // confirmer it does not run at all.
    if (action != u"Document.Line.Copy"_s) {
        if (!_confirmer)
            co_return;
        bool yes = false;
        try {
            auto asking = _confirmer(title);
            yes = co_await std::move(asking);
        } catch (...) {
            // A question that fails counts as a no: the command is dropped and no error is shown.
            yes = false;
        }
        if (!self || !yes)
            co_return;
    }
    auto running = _documentAction(action);
    co_await std::move(running);
}

QCoro::Task<> VlDocumentFormState::_loadDocumentFiles()
{
    auto loading = _loadSection(u"Document.File.Query"_s, [this](VlRows rows) { _files = std::move(rows); });
    co_await std::move(loading);
}

QCoro::Task<> VlDocumentFormState::_selectDocumentFile()
{
    if (locked())
        co_return;
    QPointer<VlDocumentFormState> self(this);
    std::optional<PickedFile> picked;
    try {
        FileDialogs *dialogs = PlatformRegistry::fileDialogs();
        if (!dialogs)
            throw serviceError(u"O seletor de ficheiros não está disponível neste dispositivo."_s);
        auto choosing = dialogs->openFile({}, kDocumentFileLimit);
        picked = co_await std::move(choosing);
        // With no file returned the method ends quietly, and the earlier choice and its fields
        // stay as they were.
        if (!self || !picked)
            co_return;
        // Refused before it was read whole; the previous choice stays.
        if (picked->oversized(kDocumentFileLimit))
            throw serviceError(u"O ficheiro tem mais de 25 MB e não pode ser anexado."_s);
    } catch (...) {
        if (self)
            setError(vlSourceText(u"Erro ao selecionar ficheiro: {p0}"_s,
                                  {{u"p0"_s, VelmoraErrorText::forDisplay(std::current_exception())}}));
        co_return;
    }
    const QString name = picked->name;
    const qsizetype dot = name.lastIndexOf(u'.');
    // Only the part after the last dot counts, in lower case: "contrato.v2.PDF" gives "pdf" and so
    // application/pdf. A name that ends in a dot leaves nothing and falls back to
    // application/octet-stream.
    const QString extension = (dot < 0 ? name : name.mid(dot + 1)).trimmed().toLower();
    // Bytes, name and type are replaced together after the last check, so the fields describe the
    // file that _saveDocumentFile will send.
    _chosenFile = picked->bytes;
    _fields.insert(u"Ficheiro_Nome"_s, name);
    _fields.insert(u"Ficheiro_Tipo"_s,
                   extension.isEmpty() ? u"application/octet-stream"_s : u"application/"_s + extension);
    Q_EMIT changed();
}

QCoro::Task<> VlDocumentFormState::_saveDocumentFile()
{
    if (_busy || locked())
        co_return;
    const QString number = documentNumber();
    if (number.isEmpty() || !_chosenFile) {
        Q_EMIT notice(vlTr(u"Escolha primeiro o ficheiro a anexar."_s));
        co_return;
    }
    QPointer<VlDocumentFormState> self(this);
    // A copy of its own, so that choosing another file while the request is pending does not
    // change what is being sent.
    const QByteArray bytes = *_chosenFile;
    _errorText.reset();
    setBusy(true);
    try {
        VelmoraFields fields;
        fields.insert(u"Documento"_s, number);
        for (const QString &key : {u"Ficheiro_Nome"_s, u"Ficheiro_Tipo"_s, u"Ficheiro_Descricao"_s})
            fields.insert(key, _fields.value(key).trimmed());
        // The size is that of the raw bytes, not of the Base64 text: a file of 3 bytes is sent as
        // size 3 with 4 characters of content. The list is later compared by this size.
        fields.insert(u"Ficheiro_Tamanho"_s, QString::number(bytes.size()));
        fields.insert(u"Ficheiro_Conteudo"_s, QString::fromLatin1(bytes.toBase64()));
        // The form and the list name their columns differently, so the record is built in the
        // list's names for rowsAlike. Name and size identify the file; its content is not
        // compared.
        const VlRow record{{u"Nome_Ficheiro"_s, fields.value(u"Ficheiro_Nome"_s)},
                           {u"Tamanho_Ficheiro"_s, fields.value(u"Ficheiro_Tamanho"_s)}};
        const VelmoraException notConfirmed =
            serviceError(u"O servidor não confirmou o ficheiro. Atualize a lista antes de repetir."_s);
        ListCreate created{u"Document.File.Save"_s,
                           u"Document.File.Query"_s,
                           record,
                           rowsAlike,
                           {},
                           std::make_exception_ptr(notConfirmed)};
        auto sending = _createOnList(std::move(created), number, fields, rowsAlike(_files, record));
        // Without a reply the file proved kept in the list read back; a reply must name it.
        const std::optional<VlRows> reply = co_await std::move(sending);
        bool stored = !reply;
        for (const VlRow &row : reply.value_or(VlRows()))
            stored = stored || !row.value(u"Ficheiro"_s).trimmed().isEmpty();
        if (!stored)
            throw notConfirmed;
        if (!self)
            co_return;
        // Dropped only after the file is known to be stored. From here a second tap finds no
        // chosen file and gets the notice instead of sending it again.
        _chosenFile.reset();
        for (const QString &key : {u"Ficheiro_Nome"_s, u"Ficheiro_Tipo"_s, u"Ficheiro_Descricao"_s})
            _fields.insert(key, QString());
        Q_EMIT changed();
        auto reloading = _loadDocumentFiles();
        co_await std::move(reloading);
    } catch (...) {
        // The choice and its fields stay for another try once the list was looked at.
        if (self)
            setError(vlSourceText(u"Erro ao anexar ficheiro: {p0}"_s,
                                  {{u"p0"_s, VelmoraErrorText::forDisplay(std::current_exception())}}));
    }
    if (self)
        setBusy(false);
}
