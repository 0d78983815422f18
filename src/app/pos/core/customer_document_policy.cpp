/*
 * Decides from a document's type code, customer code and tax number whether it may be issued. Type
 * codes are trimmed and compared in upper case.
 */
#include "customer_document_policy.h"

#include <QStringList>

using namespace Qt::StringLiterals;

bool CustomerDocumentPolicy::requiresCustomer(const QString &type)
{
    static const QStringList types = {u"RC"_s, u"TC"_s, u"DB"_s, u"NC"_s};
    return types.contains(type.trimmed().toUpper());
}

// Includes each type that requiresCustomer lists.
bool CustomerDocumentPolicy::requiresTaxId(const QString &type)
{
    static const QStringList types = {u"FAC"_s, u"FT"_s, u"FR"_s, u"RC"_s, u"TC"_s,
                                      u"FACREC"_s, u"NC"_s, u"DB"_s, u"ND"_s};
    return types.contains(type.trimmed().toUpper());
}

bool CustomerDocumentPolicy::hasCustomer(const QString &code)
{
    bool ok = false;
    qlonglong value = code.trimmed().toLongLong(&ok);
    // Text that is not a whole number counts as no customer: "12" passes, "C12" does not.
    if (!ok)
        value = 0;
    return value >= 1 && value != 99999990;
}

bool CustomerDocumentPolicy::hasTaxId(const QString &number)
{
    static const QStringList generic = {u"999999990"_s,   u"999999999"_s,   u"99999990"_s,
                                        u"PT999999990"_s, u"PT999999999"_s, u"11111111111"_s};
    // Separators go first, so "PT 999.999.990" is recognised as generic. No check digit is tested.
    QString cleaned;
    for (QChar c : number.trimmed().toUpper()) {
        if (!c.isSpace() && c != u'.' && c != u'-' && c != u'/')
            cleaned += c;
    }
    return !cleaned.isEmpty() && !generic.contains(cleaned);
}

// Leaves requiresCustomer to the caller.
bool CustomerDocumentPolicy::canIssue(const QString &type, const QString &number)
{
    return !requiresTaxId(type) || hasTaxId(number);
}
