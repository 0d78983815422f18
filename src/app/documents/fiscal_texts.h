#pragma once

#include "foundation/service/velmora_row.h"

#include <QString>

// A label of the fiscal view in a language: amount labels by documentAmountLabel, then the
// catalogue (trying "Data início", "Data fim" and "Estado do documento" first), Portuguese as
// written, else the view's own table (the language's column, else English, else Portuguese).
QString fiscalText(const QString &text, const QString &languageCode);

// The record's number (Documento, trimmed): the key of every action of the fiscal view.
QString fiscalDocument(const VelmoraRow &row);
// "1" or "true", trimmed and in any case.
bool fiscalFlag(const QString &value);
// Whether a record was mailed: Email, else Column1, else Column26.
bool fiscalMailed(const VelmoraRow &row);
