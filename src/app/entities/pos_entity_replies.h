#pragma once

#include "foundation/service/velmora_row.h"

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <optional>

// Readers of the replies that the POS customer search and its entity form read: rows (also
// inside escaped XML), faults and error rows. A write's reply is judged by VlWriteOutcome.
class PosEntityReplies
{
public:
    // Rows of a reply: Empresa or Table elements with child elements, looked for in escaped
    // documents up to three levels deep. With entity set, rows without a code are dropped.
    // Throws PosFormatException when the reply is not XML.
    static VelmoraRows _maps(const QString &reply, bool entity = true);

    // A search or record read that failed: missing or blank, not XML, a SOAP Fault element or an
    // error row; the server's exception texts count only when the reply yields no rows, so a
    // customer whose name holds such a word is still found.
    static bool _isSoapFault(const std::optional<QString> &reply);

    // The value of the first of the keys that the row holds, even blank; empty when none.
    static QString firstPresent(const VelmoraRow &row, std::initializer_list<QStringView> keys);
};
