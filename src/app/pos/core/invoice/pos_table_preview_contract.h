#pragma once

#include <QString>

// Which document types a table preview (type VM) may be based on.
class PosTablePreviewContract
{
public:
    // VB, VR, CF or CFe (for CFE); any other type throws PosFormatException.
    static QString sourceDocumentType(const QString &documentType);
};
