/*
 * Maps a document type to the spelling a table preview uses for its source, ignoring case and
 * outer spaces: " cfe " gives "CFe" and "vb" gives "VB".
 */
#include "pos/core/invoice/pos_table_preview_contract.h"

#include "foundation/localisation/vl_translations.h"
#include "pos/core/pos_errors.h"

using namespace Qt::StringLiterals;

QString PosTablePreviewContract::sourceDocumentType(const QString &documentType)
{
    const QString type = documentType.trimmed().toUpper();
    if (type == "CFE"_L1)
        return u"CFe"_s;
    if (type == "VB"_L1 || type == "VR"_L1 || type == "CF"_L1)
        return type;
    throw PosFormatException(
        vlSourceText(u"Visualização de mesa não suportada para o tipo de documento {p0}."_s, {{u"p0"_s, type}}));
}
