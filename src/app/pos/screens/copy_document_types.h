#pragma once

#include "copy_document_request.h"
#include "pos/core/pos_soap_rows.h"

#include <QList>
#include <QPair>
#include <QString>
#include <optional>

// The document types a copy may come from: code to description, in the order first seen.
using CopyDocumentTypes = QList<QPair<QString, QString>>;

// The types offered by the copy dialog, from Lookup.DocumentType rows: active types that are
// not themselves documents, with a code and a description; a repeated code takes the later
// description and keeps its first place.
CopyDocumentTypes copyDocumentTypesFromRows(const QList<PosRow> &rows);

// What the copy dialog's checks say when "Copiar" is pressed: a PosText key per failing field
// (empty when the field passes) and, when all pass, the request.
struct CopyDocumentCheck
{
    QString typeError;
    QString seriesError;
    QString numberError;
    std::optional<CopyDocumentRequest> request;
};

CopyDocumentCheck checkCopyDocument(const CopyDocumentTypes &types, const std::optional<QString> &chosen,
                                    const QString &series, const QString &number);
