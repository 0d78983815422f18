#pragma once

#include <QString>

// Which point-of-sale documents need a real customer or a real VAT number.
class CustomerDocumentPolicy
{
public:
    static bool requiresCustomer(const QString &type);
    static bool requiresTaxId(const QString &type);
    // The final consumer (99999990) and codes below 1 count as no customer.
    static bool hasCustomer(const QString &code);
    // Generic consumer numbers count as no VAT number.
    static bool hasTaxId(const QString &number);
    static bool canIssue(const QString &type, const QString &number);
};
