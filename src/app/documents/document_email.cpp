/*
 * Collects the e-mail addresses offered for a document and asks the server to mail a list of
 * documents to one address. The loader reads the entity and its contacts side by side, then the
 * methods of the contacts found, and passes what it gathers through the same filter as the user's
 * own address. Sending applies the single-address check again, and counts as done only when a
 * reply row repeats the request. Nothing is kept between calls: server access goes through the
 * callbacks handed in, and failures leave as exceptions.
 */
#include "documents/document_email.h"

#include "foundation/service/velmora_exception.h"
#include "foundation/service/vl_format_exception.h"

#include <QRegularExpression>
#include <QSet>
#include <exception>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Awaits every started request, then fails with the first failure, so that no reply arrives
// after the load has answered.
[[nodiscard]] QCoro::Task<QList<VelmoraRows>> awaitAll(std::vector<QCoro::Task<VelmoraRows>> tasks)
{
    // Answers keep the order of the tasks, so a caller can pick a reply by its position.
    QList<VelmoraRows> answers;
    std::exception_ptr failure;
    for (auto &task : tasks) {
        try {
            answers.append(co_await std::move(task));
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
            // An empty answer holds the place of the failed read while the remaining tasks are
            // still awaited.
            answers.append(VelmoraRows());
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return answers;
}

} // namespace

bool isSingleDocumentEmail(const QString &text)
{
    static const QRegularExpression shape(u"^[^\\s@,;<>]+@[^\\s@,;<>]+\\.[^\\s@,;<>]+$"_s,
                                          QRegularExpression::UseUnicodePropertiesOption);
    return text.size() <= 254 && shape.match(text).hasMatch();
}

QStringList documentEmailRecipients(const QStringList &list)
{
    QStringList kept;
    QSet<QString> seen;
    for (const QString &entry : list) {
        const QString address = entry.trimmed();
        if (!isSingleDocumentEmail(address))
            continue;
        // Lower case serves the comparison only; the address is kept as it was written.
        const QString key = address.toLower();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        kept.append(address);
    }
    return kept;
}

QStringList _emailsInRows(const VelmoraRows &rows)
{
    static const QRegularExpression separators(u"[,;\\s]+"_s, QRegularExpression::UseUnicodePropertiesOption);
    QStringList parts;
    for (const VelmoraRow &row : rows) {
        for (const auto &[name, value] : row) {
            // "E_Mail" and "Email_2" become "email" and "email2", and both match.
            const QString key = name.toLower().remove(u'_');
            if (key.contains(u"email"_s) || key == u"mail"_s || key == u"numero"_s)
                parts += value.split(separators, Qt::SkipEmptyParts);
        }
    }
    return documentEmailRecipients(parts);
}

QCoro::Task<QStringList> loadDocumentEmailRecipients(QString document, QString entity, DocumentQuery query,
                                                     QString userEmail)
{
    QString code = entity.trimmed();
    if (code.isEmpty()) {
        const VelmoraRows rows = co_await query(u"Document.Read"_s, document);
        // An empty reply leaves the code blank, which the check below turns into a failure.
        code = rows.isEmpty() ? QString() : rows.first().value(u"Entidade"_s).trimmed();
    }
    if (code.isEmpty())
        throw VlFormatException(u"O servidor não devolveu a entidade do documento."_s);

    std::vector<QCoro::Task<VelmoraRows>> first;
    first.push_back(query(u"Entity.Read"_s, code));
    first.push_back(query(u"Entity.Contact.Query"_s, code));
    const QList<VelmoraRows> read = co_await awaitAll(std::move(first));

    std::vector<QCoro::Task<VelmoraRows>> methods;
    for (const VelmoraRow &contact : read.at(1)) {
        // The blank test trims, but the query carries the id as received, joined to the entity as
        // "code|id".
        const QString id = contact.value(u"Contacto"_s);
        if (!id.trimmed().isEmpty())
            methods.push_back(query(u"Entity.ContactMethod.Query"_s, code + u"|"_s + id));
    }
    const QList<VelmoraRows> methodRows = co_await awaitAll(std::move(methods));

    QStringList collected = _emailsInRows(read.at(0));
    for (const VelmoraRows &rows : methodRows)
        collected += _emailsInRows(rows);
    // Added last: since the first form of a repeat is kept, an address the customer also has stays
    // in its earlier place.
    collected.append(userEmail);
    co_return documentEmailRecipients(collected);
}

QStringList documentNumbers(const QString &list)
{
    QStringList numbers;
    for (const QString &part : list.split(u',')) {
        const QString number = part.trimmed();
        if (!number.isEmpty() && !numbers.contains(number))
            numbers.append(number);
    }
    return numbers;
}

QCoro::Task<> sendDocumentEmail(QString documents, DocumentExecute execute, QString address)
{
    static const QRegularExpression number(u"^[1-9][0-9]*$"_s);
    QStringList parts;
    for (const QString &part : documents.split(u',')) {
        const QString trimmed = part.trimmed();
        // Splitting an empty text gives one blank part, which fails the pattern, so an empty list
        // is refused too. Leading zeros are refused as well.
        if (!number.match(trimmed).hasMatch() || !isSingleDocumentEmail(address))
            throw VelmoraException::invalidRequest();
        if (!parts.contains(trimmed))
            parts.append(trimmed);
    }
    // The cleaned list is both sent and compared with the reply: "3, 5,3" becomes "3,5", with a
    // Quantidade of 2.
    const QString joined = parts.join(u',');
    VelmoraFields fields;
    fields.insert(u"Documentos"_s, joined);
    fields.insert(u"Endereco"_s, address);
    fields.insert(u"Origem"_s, u"Documento"_s);
    const VelmoraRows rows = co_await execute(u"Document.Email.Send"_s, QString(), std::move(fields));
    for (const VelmoraRow &row : rows) {
        if (row.value(u"Enviado"_s) == u"1"_s && row.value(u"Origem"_s) == u"Documento"_s &&
            row.value(u"Quantidade"_s) == QString::number(parts.size()) && row.value(u"Documentos"_s) == joined &&
            row.value(u"Endereco"_s) == address)
            co_return;
    }
    throw VelmoraException(u"O servidor não respondeu."_s, QString(VelmoraErrorCode::ServiceError));
}
