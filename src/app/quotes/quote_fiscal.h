#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <gmpxx.h>
#include <optional>

// A value of a quote report as text: texts as they are, numbers in their shortest decimal
// form, booleans as true or false, anything absent or null as empty text.
QString quoteValueText(const QJsonValue &value);

// A number written with a decimal point and no grouping ("100", "-3.5", ".5"), exactly; none
// for anything else (a decimal comma, blanks inside, an exponent).
std::optional<mpq_class> quoteNumber(const QString &text);

// The official marks of a quote report (ATCUD, the tax authority's QR text, the certified
// program's line), taken out of the report only once the QR fields agree with it: a PDF must
// never carry another document's code or other amounts.
struct QuoteFiscal
{
    QString atcud;
    QString qrText;
    QString certification;
    bool isDraft = false;
    QString uniqueDocument;

    // Fails with a VlFormatException naming the first disagreement.
    static QuoteFiscal read(const QJsonObject &quoteReport);
};
