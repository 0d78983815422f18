#pragma once

#include <QString>

// The answer of the copy-document dialog: which document to copy into the open ticket.
struct CopyDocumentRequest
{
    QString documentType;
    QString series;
    QString number;

    friend bool operator==(const CopyDocumentRequest &, const CopyDocumentRequest &) = default;
};
