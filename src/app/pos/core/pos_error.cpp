/*
 * Recognises an ended session by its wording in a reply. The text is folded to lower case without
 * accents and then searched for fixed phrases, so one spelling of each phrase covers its variants.
 */
#include "pos_error.h"

#include "pos_session_expired_exception.h"

#include <QStringView>

using namespace Qt::StringLiterals;

// Lower-casing comes first, because the cases list only small letters: "SESSÃO" becomes "sessão"
// and then "sessao". Letters not listed, such as "ç", stay as they are.
QString PosError::_normalize(const QString &text)
{
    QString folded = text.toLower();
    for (QChar &c : folded) {
        switch (c.unicode()) {
        case u'ã': case u'á': case u'à': case u'â': case u'ä': c = u'a'; break;
        case u'é': case u'è': case u'ê': case u'ë': c = u'e'; break;
        case u'í': case u'ì': case u'î': case u'ï': c = u'i'; break;
        case u'ó': case u'ò': case u'ô': case u'õ': case u'ö': c = u'o'; break;
        case u'ú': case u'ù': case u'û': case u'ü': c = u'u'; break;
        default: break;
        }
    }
    return folded;
}

bool PosError::responseHasExpiredSession(const QString &text)
{
    // New markers must be in lower case and without the accents that _normalize folds, or they can
    // never match.
    static const QStringView markers[] = {u"pos_session_expired", u"session expired", u"sessao expirada",
                                          u"sessao terminada",    u"sessao invalida", u"session invalid"};
    const QString folded = _normalize(text);
    for (QStringView marker : markers) {
        // The phrase may stand anywhere in the text, so the reply need not be XML or even
        // well-formed.
        if (folded.contains(marker))
            return true;
    }
    return false;
}

QString PosError::sessionMessage()
{
    // Localised by the error-text mapping of the screens (code SESSION_INVALID).
    return u"A sessão terminou. Volte a entrar."_s;
}

PosSessionExpiredException::PosSessionExpiredException() : PosException(PosError::sessionMessage()) {}
