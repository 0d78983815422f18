#pragma once

#include "image_store.h"

// Product pictures as files named by their key in "pos_product_images_v1" under the
// application-data folder. A picture is written to a temporary file and renamed over the
// final name, so a reader never sees half a picture. Failures raise PosStateException.
class FileImageStore : public ImageStore
{
public:
    FileImageStore();
    // A store in another folder (tests).
    explicit FileImageStore(QString directory);

    QCoro::Task<std::optional<QByteArray>> read(QString key) override;
    QCoro::Task<> write(QString key, QByteArray bytes) override;
    QCoro::Task<> clearAll() override;

    const QString &directory() const { return _directory; }
    static QString defaultDirectory();

private:
    QString pathFor(const QString &key) const;
    void ensureDirectory() const;
    QString _directory;
};
