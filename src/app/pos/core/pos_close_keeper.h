#pragma once

#include "pos_sale_close.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

// The one owner of a close's record, inside the close: the record in the keychain, what this run
// received for certain of it (kept beside the keychain, which may refuse to note it), the post of
// a request under the record, and every release.
namespace PosCloseKeeper {

// What is known for certain of a record's close.
struct Known
{
    PosCloseKnown kind = PosCloseKnown::nothing;
    QString issued;                  // the ticket its document is read under
    std::optional<QString> response; // its accepted reply
};

// What is known of a record's close: its accepted reply (one that answers its ComId), its note,
// or this run's memory.
Known knownOf(const PosCloseRecord &record);
// A new run of the program knows nothing it received before.
void forgetRun();

// Whether a stored record is the one its key names: its ticket's, or a part set aside under its
// own ComId.
bool belongs(const GlobalData &data, const QString &key, const PosCloseRecord &record);
// The key a part set aside waits under.
QString asideKey(const GlobalData &data, const QString &ticket, const QString &comId);

// What a post under a record did.
struct Posted
{
    bool sent = false;   // false: the keychain failed before the post, nothing went out
    bool posted = false; // false with a reply: the record's accepted reply, answered again
    std::optional<QString> reply;
    int status = 0;
    bool unreadable = false; // a body under 200 that is no XML
    QString comId;           // empty: the record refused the close before a body was built
    bool noRequest = false;  // the record keeps no request to send again (an older version's)
};

// The fingerprint a close's record keeps: SHA-256 of its body without Session and ComId, and its
// scope. A partial close its rules refuse raises here.
QString fingerprintOf(const PosCloseKind &kind);
// This press's close: its record (written before anything is sent), then its post.
[[nodiscard]] QCoro::Task<Posted> post(GlobalData data, PosCloseKind kind);
// A record's very request again, under its ComId (the Session the run's own).
[[nodiscard]] QCoro::Task<Posted> postRecorded(GlobalData data, QString key);

// Notes what became of the record's close in it, and for the run (so that a keychain that refuses
// the note loses nothing this run received for certain).
[[nodiscard]] QCoro::Task<> note(GlobalData data, QString key, QString comId, PosCloseNoted noted,
                                 QString issued = QString(), bool shown = false);
// Lets the record go; a keychain that keeps it keeps the note of what became of it (false), and
// whether its document was shown. With `gone`, the key stays in the index and is added there, for
// one rewrite after a pass over it.
[[nodiscard]] QCoro::Task<bool> letGo(GlobalData data, QString key, QString comId, PosCloseNoted noted,
                                      QString issued = QString(), QStringList *gone = nullptr, bool shown = false);
// Whether the keychain takes the close's first write (its key listed in the index).
[[nodiscard]] QCoro::Task<bool> listed(GlobalData data, QString key);

} // namespace PosCloseKeeper
