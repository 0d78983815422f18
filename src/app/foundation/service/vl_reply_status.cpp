#include "foundation/service/vl_reply_status.h"

#include "foundation/formats/vl_natural_order.h"

#include <QRegularExpression>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// Lower case, accents dropped, blanks simplified: "Não" and "NAO" read alike.
QString folded(QStringView text)
{
    return VlNaturalOrder::fold(text.toString().simplified());
}

// A flag or verdict written as one word, with a full stop or blanks around it.
QString word(QStringView text)
{
    QString w = folded(text);
    while (w.endsWith(u'.') || w.endsWith(u'!'))
        w.chop(1);
    return w.trimmed();
}

const QSet<QString> &negativeWords()
{
    static const QSet<QString> words{u""_s,          u"0"_s,        u"false"_s,     u"nao"_s,        u"no"_s,
                                     u"n"_s,         u"nenhum"_s,   u"nenhuma"_s,   u"none"_s,       u"null"_s,
                                     u"nil"_s,       u"-"_s,        u"n/a"_s,       u"ok"_s,         u"sem erro"_s,
                                     u"sem erros"_s, u"no error"_s, u"no errors"_s, u"nenhum erro"_s};
    return words;
}

const QSet<QString> &positiveWords()
{
    static const QSet<QString> words{u"1"_s, u"true"_s, u"sim"_s, u"s"_s, u"yes"_s, u"y"_s};
    return words;
}

const QSet<QString> &successWords()
{
    static const QSet<QString> words{u"ok"_s,       u"sucesso"_s, u"success"_s,    u"successful"_s, u"gravado"_s,
                                     u"guardado"_s, u"saved"_s,   u"confirmado"_s, u"confirmed"_s,  u"aceite"_s,
                                     u"accepted"_s, u"done"_s,    u"concluido"_s,  u"feito"_s};
    return words;
}

// A verdict of failure in one word, with nothing to say why.
const QSet<QString> &failureWords()
{
    static const QSet<QString> words{u"erro"_s,     u"erros"_s,    u"error"_s,     u"errors"_s,      u"falha"_s,
                                     u"falhou"_s,   u"failed"_s,   u"failure"_s,   u"fail"_s,        u"nok"_s,
                                     u"ko"_s,       u"recusado"_s, u"recusada"_s,  u"rejeitado"_s,   u"rejeitada"_s,
                                     u"refused"_s,  u"rejected"_s, u"denied"_s,    u"negado"_s,      u"invalido"_s,
                                     u"invalida"_s, u"invalid"_s,  u"exception"_s, u"excecao"_s,     u"excepcao"_s,
                                     u"false"_s,    u"nao"_s,      u"no"_s,        u"nao gravado"_s, u"not saved"_s};
    return words;
}

// A failure without words of its own: a bare flag or verdict.
std::optional<QString> bare()
{
    return QString();
}

bool isNumber(const QString &w)
{
    static const QRegularExpression number(u"^-?\\d+$"_s);
    return number.match(w).hasMatch();
}

// A code of the server's errors in place of words ("ERRO_TALAO_FECHADO", "Erro_Documento_Fechado").
bool isErrorCode(const QString &w)
{
    static const QRegularExpression code(u"^(?:erro|error)_[a-z0-9_]+$"_s);
    return code.match(w).hasMatch();
}

// What a bare negative word ("0", "false", "Não") says in a verdict or a flag of success.
enum class BareNegative {
    Fails,          // a verdict: a "Não" is the outcome, a failure without words
    IsTheWritesOwn, // a success or confirmation flag: left to the write's own confirmation
};

// The outcome written in a verdict or a flag of success: nothing against the write for a success,
// a failure without words for a bare failure word, the server's words for an error code or a
// sentence that reads as a failure; anything else (the record's state in Estado) is no failure.
std::optional<QString> verdictFailure(QStringView value, const QString &w, BareNegative negative)
{
    if (w.isEmpty() || successWords().contains(w) || positiveWords().contains(w))
        return std::nullopt;
    if (negative == BareNegative::IsTheWritesOwn && negativeWords().contains(w))
        return std::nullopt;
    if (failureWords().contains(w))
        return bare();
    if (isErrorCode(w) || VlReplyStatus::readsAsFailure(value))
        return VlReplyStatus::exceptionWords(value);
    return std::nullopt;
}

} // namespace

namespace VlReplyStatus {

Part partOf(QStringView elementName)
{
    static const QHash<QString, Part> parts{
        {u"erro"_s, Part::ErrorFlag},          {u"error"_s, Part::ErrorFlag},
        {u"resultado"_s, Part::Verdict},       {u"result"_s, Part::Verdict},
        {u"estado"_s, Part::Verdict},          {u"status"_s, Part::Status},
        {u"sucesso"_s, Part::SuccessFlag},     {u"success"_s, Part::SuccessFlag},
        {u"confirmado"_s, Part::Confirmation}, {u"confirmed"_s, Part::Confirmation},
        {u"gravado"_s, Part::Confirmation},    {u"saved"_s, Part::Confirmation},
        {u"mensagem"_s, Part::Message},        {u"message"_s, Part::Message},
        {u"erro_texto"_s, Part::Message},      {u"error_text"_s, Part::Message},
        {u"erro_mensagem"_s, Part::Message},   {u"error_message"_s, Part::Message},
    };
    const QString name = elementName.toString().toLower();
    if (const auto it = parts.constFind(name); it != parts.constEnd())
        return *it;
    static const QRegularExpression exception(uR"(^(?:\w*exception|exce(?:p?ç|p?c)(?:ã|a)o)$)"_s);
    if (exception.match(name).hasMatch())
        return Part::Exception;
    return Part::Data;
}

Part partOf(QStringView elementName, QStringView parentName)
{
    if (elementName.endsWith(u"Result") && parentName.endsWith(u"Response"))
        return Part::Message;
    return partOf(elementName);
}

bool isNegativeFlag(QStringView value)
{
    return negativeWords().contains(word(value));
}

bool isPositiveFlag(QStringView value)
{
    return positiveWords().contains(word(value));
}

bool readsAsFailure(QStringView text)
{
    // .NET names its exceptions in capitals ("System.Data.SqlClient.SqlException"), which keeps a
    // web address such as "www.exception.pt" out.
    static const QRegularExpression exception(
        uR"(\b(?:[A-Z]\w*\.)+\w*Exception\b|\b\w*Exception\s*(?:\(0x[0-9A-Fa-f]+\)\s*)?:|\bException of type\b)"_s);
    // The database's refusals, on the folded text (no accents, lower case).
    static const QRegularExpression refusal(
        uR"(\bviolation of [a-z ]*constraint\b|\bcannot insert (?:duplicate key|the value null|explicit value)\b|)"
        uR"(\bconflicted with the [a-z ]*constraint\b|\btoo many arguments\b|\bviolacao d[ae] restricao\b|)"
        uR"(\bnao e possivel inserir\b|\bem conflito com a restricao\b|\b(?:muitos|demasiados) argumentos\b|)"
        uR"(\bnao foi possivel\b|\bocorreu um erro\b|\ban error (?:has )?occurred\b)"_s);
    // A sentence that opens with a failure, unless what follows says there is none.
    static const QRegularExpression opening(
        uR"(^(?:erros?|errors?|falha(?:s|do|da)?|falhou|failed|failure|fail|exception|exce(?:p?c)ao|)"
        uR"(nao e possivel|nao foi gravad[oa]|impossivel|could not|cannot|can ?not|can't|unable to|not possible)\b)"
        uR"((?:[\s:=\-]*(nenhum|nenhuma|none|nao|no|0|n/a)\b)?)"_s);
    if (exception.match(text).hasMatch())
        return true;
    const QString f = folded(text);
    if (refusal.match(f).hasMatch())
        return true;
    const QRegularExpressionMatch opened = opening.match(f);
    return opened.hasMatch() && !opened.hasCaptured(1);
}

QString exceptionWords(QStringView text)
{
    QStringView inner = text;
    if (const qsizetype arrow = inner.lastIndexOf(u"--->"); arrow >= 0)
        inner = inner.mid(arrow + 4);
    inner = inner.trimmed();
    for (const QChar end : {u'\r', u'\n'})
        if (const qsizetype at = inner.indexOf(end); at >= 0)
            inner = inner.left(at);
    static const QRegularExpression type(
        uR"(^(?:[A-Za-z_]\w*\.)*\w*(?:Exception|Exce(?:p?ç|p?c)(?:ã|a)o)(?:\s*\(0x[0-9A-Fa-f]+\))?\s*:\s*)"_s,
        QRegularExpression::CaseInsensitiveOption);
    QString words = inner.toString();
    for (QRegularExpressionMatch m = type.match(words); m.hasMatch(); m = type.match(words))
        words = words.mid(m.capturedLength());
    return words.trimmed();
}

std::optional<QString> failureIn(Part part, QStringView value)
{
    const QString w = word(value);
    switch (part) {
    case Part::Data:
        return std::nullopt;
    case Part::ErrorFlag:
        if (negativeWords().contains(w))
            return std::nullopt;
        if (positiveWords().contains(w) || failureWords().contains(w) || isNumber(w))
            return bare();
        return exceptionWords(value);
    case Part::Verdict:
        return verdictFailure(value, w, BareNegative::Fails);
    case Part::Status:
        // A status only ever tells the outcome: anything but a success fails, a bare word without
        // words of the server, a code or a sentence with them.
        if (w.isEmpty() || successWords().contains(w) || positiveWords().contains(w))
            return std::nullopt;
        if (failureWords().contains(w))
            return bare();
        return exceptionWords(value);
    case Part::SuccessFlag:
    case Part::Confirmation:
        // A bare flag ("0", "false") is the write's own confirmation, which each write checks by
        // its own rule and words; a failure written in it fails any write.
        return verdictFailure(value, w, BareNegative::IsTheWritesOwn);
    case Part::Message:
        if (isErrorCode(w) || readsAsFailure(value))
            return exceptionWords(value);
        return std::nullopt;
    case Part::Exception:
        if (negativeWords().contains(w))
            return std::nullopt;
        return exceptionWords(value);
    }
    return std::nullopt;
}

} // namespace VlReplyStatus
