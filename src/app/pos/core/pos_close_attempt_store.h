#pragma once

#include "global_data.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

class SecureStorage;

// Keeps the records of closes in the keychain as text (it knows nothing of their fields), one
// per ticket under a key made from the server address, the company and the ticket; and, beside
// them, an index of the records left open for the company, written before a record and cleared
// after it, since the keychain cannot list its keys. The set of closes in flight lives here too:
// two sends of one ticket's close never run together.
class PosCloseAttemptStore
{
public:
    static constexpr auto keyPrefix = "pos.close.pending.";
    static constexpr auto indexPrefix = "pos.close.index.";

    // The key of the ticket's record.
    [[nodiscard]] static QCoro::Task<QString> _key(GlobalData data, QString ticket);
    // The key of a record kept under a name of its own (a part set aside under its ComId).
    static QString keyOf(const GlobalData &data, const QString &name);

    // The text under the key; none without one. Raises PlatformError when there is no keychain or
    // it cannot be read.
    [[nodiscard]] static QCoro::Task<std::optional<QString>> read(QString key, SecureStorage *storage = nullptr);
    // Lists the key in the company's index (unless it is there already), then writes the text.
    // Raises PlatformError when the keychain refuses either.
    [[nodiscard]] static QCoro::Task<> write(GlobalData data, QString key, QString text,
                                             SecureStorage *storage = nullptr);
    // Removes the text, then (with `unlisting`) the key from the index. Raises PlatformError when
    // the keychain refuses the removal (the record stays listed then).
    [[nodiscard]] static QCoro::Task<> remove(GlobalData data, QString key, SecureStorage *storage = nullptr,
                                              bool unlisting = true);
    // Lists the key in the index: what a close writes first, so that before anything goes out the
    // keychain has shown that it takes a write. Raises PlatformError when it refuses.
    [[nodiscard]] static QCoro::Task<> list(GlobalData data, QString key, SecureStorage *storage = nullptr);
    // The keys the company's index lists, in the order written.
    [[nodiscard]] static QCoro::Task<QStringList> listed(GlobalData data, SecureStorage *storage = nullptr);
    // Takes the key out of the index (a key whose record is gone).
    [[nodiscard]] static QCoro::Task<> unlist(GlobalData data, QString key, SecureStorage *storage = nullptr);
    // One rewrite of the index after a pass over it: the keys gone leave it, the keys visited and
    // kept go to its end (so that a pass bounded to its first keys reaches the others next time).
    [[nodiscard]] static QCoro::Task<> reorder(GlobalData data, QStringList gone, QStringList visited,
                                               SecureStorage *storage = nullptr);

    // Marks a close of the key in flight; false when one already is.
    static bool enter(const QString &key);
    static void leave(const QString &key);
    static bool inFlight(const QString &key);
};
