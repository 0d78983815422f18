/*
 * Keeps each picture as one file in a single folder, reached through a checked key. read and write
 * turn the key into a path with pathFor before they touch the disk, then make sure the folder
 * exists. The tasks await nothing, so the file work is done within the call itself.
 */
#include "file_image_store.h"

#include "foundation/localisation/vl_translations.h"
#include "pos_errors.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

FileImageStore::FileImageStore() : FileImageStore(defaultDirectory()) {}

FileImageStore::FileImageStore(QString directory) : _directory(std::move(directory)) {}

QString FileImageStore::defaultDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/pos_product_images_v1"_s;
}

namespace {

QString writeFailure(const QString &why)
{
    return vlSourceText(u"Não foi possível gravar a imagem: {p0}"_s, {{u"p0"_s, why}});
}

} // namespace

QString FileImageStore::pathFor(const QString &key) const
{
    // Keys are digests; anything that could leave the folder or hide a file is refused.
    static const QRegularExpression safeKey(u"^[A-Za-z0-9_-]{1,128}$"_s);
    // An empty key, one over 128 characters or one such as "../a" raises PosArgumentException, not
    // the state error of a disk failure.
    if (!safeKey.match(key).hasMatch())
        throw PosArgumentException(u"key"_s, key, u"Chave de imagem inválida."_s);
    return _directory + u'/' + key;
}

void FileImageStore::ensureDirectory() const
{
    // mkpath also succeeds when the folder already exists, so this can run before each access.
    if (!QDir().mkpath(_directory))
        throw PosStateException(u"Não foi possível criar a pasta das imagens."_s);
}

QCoro::Task<std::optional<QByteArray>> FileImageStore::read(QString key)
{
    const QString path = pathFor(key);
    ensureDirectory();
    QFile file(path);
    // An absent picture is a normal miss; one that exists but cannot be opened is an error.
    if (!file.exists())
        co_return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw PosStateException(
            vlSourceText(u"Não foi possível ler a imagem: {p0}"_s, {{u"p0"_s, file.errorString()}}));
    co_return file.readAll();
}

QCoro::Task<> FileImageStore::write(QString key, QByteArray bytes)
{
    const QString path = pathFor(key);
    ensureDirectory();
    QSaveFile file(path);
    // Never fall back to writing the final file in place.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        throw PosStateException(writeFailure(file.errorString()));
    // A short write must not reach commit, which would replace the old picture with a truncated
    // one.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        throw PosStateException(writeFailure(file.errorString()));
    }
    if (!file.commit())
        throw PosStateException(writeFailure(file.errorString()));
    co_return;
}

QCoro::Task<> FileImageStore::clearAll()
{
    QDir directory(_directory);
    // A folder that does not exist is already empty, so it is no failure; the folder is created
    // again below.
    if (directory.exists() && !directory.removeRecursively())
        throw PosStateException(u"Não foi possível apagar as imagens."_s);
    ensureDirectory();
    co_return;
}
