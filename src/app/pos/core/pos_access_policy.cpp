/*
 * Grants access by level first and falls back to the flag.
 */
#include "pos_access_policy.h"

#include <QStringList>

using namespace Qt::StringLiterals;

bool PosAccessPolicy::allows(const QString &accessLevel, const QString &posFlag)
{
    bool ok = false;
    const qlonglong level = accessLevel.trimmed().toLongLong(&ok, 10);
    // A failed conversion yields 0, so without the ok test an empty or non-numeric level would
    // pass as level 0.
    if (ok && (level == 0 || level == 1))
        return true;
    return enabled(posFlag);
}

bool PosAccessPolicy::enabled(const QString &posFlag)
{
    static const QStringList yes = {u"1"_s, u"true"_s, u"sim"_s, u"yes"_s, u"s"_s};
    return yes.contains(posFlag.trimmed().toLower());
}
