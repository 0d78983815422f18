#include "foundation/service/vl_write_outcome.h"

#include "foundation/service/velmora_service.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// Escaped documents inside a value are read this deep, as the entity readers read them.
constexpr int kDeepestLevel = 3;

QString folded(QStringView text)
{
    return text.toString().simplified().toCaseFolded();
}

// A column named after an exception ("Exception", "SqlException", "Excecao") is the server's.
bool namesAnException(QStringView name)
{
    static const QRegularExpression form(uR"(^(?:\w*Exception|Exce(?:p?ç|p?c)(?:ã|a)o)$)"_s,
                                         QRegularExpression::CaseInsensitiveOption);
    return form.match(name).hasMatch();
}

bool isClearFlag(QStringView value)
{
    const QStringView flag = value.trimmed();
    return flag.isEmpty() || flag == u"0" || flag.compare(u"false", Qt::CaseInsensitive) == 0;
}

} // namespace

VlWriteOutcome::VlWriteOutcome(const VelmoraFields &sent, const QString &query)
{
    for (const auto &[key, value] : sent)
        if (!value.trimmed().isEmpty())
            _sent.insert(folded(value));
    if (!query.trimmed().isEmpty())
        _sent.insert(folded(query));
}

bool VlWriteOutcome::isEcho(QStringView text) const
{
    return _sent.contains(folded(text));
}

bool VlWriteOutcome::readsAsFailure(QStringView text)
{
    // .NET names its exceptions in capitals ("System.Data.SqlClient.SqlException"), which keeps a
    // web address such as "www.exception.pt" out; the database's refusals and the back-office's
    // own messages are matched in any case.
    static const QRegularExpression exception(
        uR"(\b(?:[A-Z]\w*\.)+\w*Exception\b|\b\w*Exception\s*(?:\(0x[0-9A-Fa-f]+\)\s*)?:|\bException of type\b)"_s);
    static const QRegularExpression refusal(
        uR"(\bViolation of [A-Z ]*constraint\b|\bCannot insert (?:duplicate key|the value NULL|explicit value)\b|)"
        uR"(\bconflicted with the [A-Z ]*constraint\b|\btoo many arguments\b|)"
        uR"(\bViola(?:ç|c)(?:ã|a)o d[ae] restri(?:ç|c)(?:ã|a)o\b|\bN(?:ã|a)o (?:é|e) poss(?:í|i)vel inserir\b|)"
        uR"(\bem conflito com a restri(?:ç|c)(?:ã|a)o\b|\b(?:muitos|demasiados) argumentos\b|)"
        uR"(^\s*(?:Erro|Error|Exce(?:p?ç|p?c)(?:ã|a)o)\b[^:\r\n]{0,80}:|<(?:soap:)?fault\b)"_s,
        QRegularExpression::CaseInsensitiveOption);
    return exception.match(text).hasMatch() || refusal.match(text).hasMatch();
}

std::optional<VelmoraException> VlWriteOutcome::refusal(const VelmoraReplyDocument &reply) const
{
    return refusalAt(reply, 0);
}

std::optional<VelmoraException> VlWriteOutcome::refusal(const QString &reply) const
{
    const std::optional<VelmoraReplyDocument> document = VelmoraReplyDocument::parse(reply.toUtf8());
    if (!document)
        return VelmoraException(QString(), VelmoraErrorCode::ServiceError);
    return refusalAt(*document, 0);
}

std::optional<VelmoraException> VlWriteOutcome::refusalAt(const VelmoraReplyDocument &reply, int depth) const
{
    if (const int fault = reply.firstElement(u"Fault"); fault >= 0)
        return VelmoraService::_faultError(reply, fault);
    try {
        // Every element with children is a row to the error check, whatever its name.
        VelmoraService::_checkErrors(reply.rowsOfEach(reply.names()));
    } catch (const VelmoraException &refused) {
        return refused;
    }
    const auto &elements = reply.elements();
    for (int i = 0; i < elements.size(); ++i) {
        if (elements[i].firstChild >= 0)
            continue;
        const QString text = reply.innerText(i).trimmed();
        if (text.isEmpty())
            continue;
        if (namesAnException(reply.nameOf(i)) && !isClearFlag(text))
            return VelmoraException(text, VelmoraErrorCode::ServiceError, true);
        if (text.startsWith(u'<') && depth < kDeepestLevel) {
            if (const auto nested = VelmoraReplyDocument::parse(text.toUtf8())) {
                if (auto refused = refusalAt(*nested, depth + 1))
                    return refused;
                continue;
            }
            // A text that only looks like XML is read as text.
        }
        if (!isEcho(text) && readsAsFailure(text))
            return VelmoraException(text, VelmoraErrorCode::ServiceError, true);
    }
    return std::nullopt;
}
