#pragma once

#include <QString>

// One VAT summary row of a document.
struct PosIvaSummary
{
    QString imposto;
    QString incidencia;
    QString taxa;
    QString lei;
    QString valor;

    bool hasAnyValue() const;
    QString toString() const;

    friend bool operator==(const PosIvaSummary &, const PosIvaSummary &) = default;
};
