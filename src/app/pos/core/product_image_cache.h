#pragma once

#include "image_store.h"
#include "pos_errors.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <memory>

// A picture could not be fetched: connection or TLS failure, a cut transfer, or the time-out.
class ProductImageFetchException : public PosException
{
public:
    ProductImageFetchException(QString message, bool timedOut) : PosException(std::move(message)), _timedOut(timedOut)
    {}
    bool timedOut() const { return _timedOut; }

private:
    bool _timedOut;
};

// The pictures of the article buttons: downloaded once per device over HTTPS, kept on disk
// (ImageStore) and the 64 most recently used in memory. Loads of one picture that overlap share
// one download.
class ProductImageCache
{
public:
    static constexpr int memoryEntries = 64;
    static constexpr qint64 maxPictureBytes = 10 * 1024 * 1024;

    explicit ProductImageCache(std::unique_ptr<ImageStore> store = createImageStore());
    ~ProductImageCache();
    ProductImageCache(const ProductImageCache &) = delete;
    ProductImageCache &operator=(const ProductImageCache &) = delete;

    // The one cache of the program, made at its first use.
    static ProductImageCache &shared();
    static std::unique_ptr<ImageStore> createImageStore();

    // Lower-case hexadecimal SHA-256 of the compact JSON array [scope, address].
    static QString keyFor(const QString &scope, const QString &address);

    // The picture bytes. Raises PosFormatException "URL de imagem inválida" for an address that is
    // not http(s) with a host and without user information, PosStateException "Resposta de imagem
    // inválida" for a refused answer, ProductImageFetchException for network failures and the time-out.
    [[nodiscard]] QCoro::Task<QByteArray> load(QString scope, QString address);
    // Empties the in-flight and memory maps at once and the disk store.
    [[nodiscard]] QCoro::Task<> clearAll();

    // Whether the key is in the memory layer (does not count as a use).
    bool remembers(const QString &key) const;
    int rememberedCount() const;

    // Internals, shared with the loads that are running (which may outlive the cache).
    struct State;

private:
    std::shared_ptr<State> _state;
};
