#pragma once

#include "foundation/service/velmora_exception.h"
#include "foundation/service/velmora_row.h"

#include <QString>

// Small pieces the source files of VlDocumentFormState share.
namespace DocumentFormStateParts {

inline VelmoraException serviceError(const QString &text)
{
    return VelmoraException(text, QString(VelmoraErrorCode::ServiceError));
}

inline VelmoraFields oneField(const QString &key, const QString &value)
{
    VelmoraFields fields;
    fields.insert(key, value);
    return fields;
}

} // namespace DocumentFormStateParts
