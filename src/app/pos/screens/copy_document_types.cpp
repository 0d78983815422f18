/*
 * Turns server rows into the list of document types the copy dialog offers, then checks the
 * dialog's answer against such a list. Codes in the list are unique and keep their row order, so a
 * choice is looked up by plain equality. The check tests all three fields in one pass instead of
 * stopping at the first failure, and builds a request only when none failed.
 */
#include "copy_document_types.h"

#include <limits>

using namespace Qt::StringLiterals;

CopyDocumentTypes copyDocumentTypesFromRows(const QList<PosRow> &rows)
{
    CopyDocumentTypes types;
    for (const PosRow &row : rows) {
        if (row.value(u"Activo"_s).trimmed() != u"1"_s || row.value(u"Documento"_s).trimmed() != u"0"_s)
            continue;
        QString code = row.value(u"Tipo_Documento"_s).trimmed();
        if (code.isEmpty())
            code = row.value(u"Codigo"_s).trimmed();
        const QString description = row.value(u"Descricao"_s).trimmed();
        if (code.isEmpty() || description.isEmpty())
            continue;
        auto known = std::find_if(types.begin(), types.end(), [&code](const auto &t) { return t.first == code; });
        if (known != types.end())
            known->second = description;
        else
            types.append({code, description});
    }
    return types;
}

namespace {
// One or more plain digits whose value is a positive 32-bit number; no sign, point or blank inside.
bool validNumber(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    // Leading zeros are skipped before the length is tested, but the last digit stays:
    // "0000000000007" leaves "7" and passes, while "000" leaves "0" and fails the range test.
    qsizetype first = 0;
    while (first < text.size() - 1 && text.at(first) == u'0')
        ++first;
    const QStringView digits = QStringView(text).mid(first);
    // 2147483647 has ten digits, so anything longer is out of range; the cut also keeps toLongLong
    // from overflowing.
    if (digits.size() > 10)
        return false;
    const qint64 value = digits.toLongLong();
    return value >= 1 && value <= std::numeric_limits<qint32>::max();
}
} // namespace

CopyDocumentCheck checkCopyDocument(const CopyDocumentTypes &types, const std::optional<QString> &chosen,
                                    const QString &series, const QString &number)
{
    CopyDocumentCheck check;
    const bool known =
        chosen && std::any_of(types.begin(), types.end(), [&chosen](const auto &t) { return t.first == *chosen; });
    if (!known)
        check.typeError = u"selectDocumentType"_s;
    if (series.trimmed().isEmpty())
        check.seriesError = u"enterSeries"_s;
    // Leading zeros are digits too: "0007" is document 7, as the server reads it.
    if (!validNumber(number.trimmed()))
        check.numberError = u"enterNumber"_s;
    // An empty typeError proves that chosen holds a value, so it may be dereferenced here. The
    // number keeps its leading zeros in the request.
    if (check.typeError.isEmpty() && check.seriesError.isEmpty() && check.numberError.isEmpty())
        check.request = CopyDocumentRequest{*chosen, series.trimmed(), number.trimmed()};
    return check;
}
