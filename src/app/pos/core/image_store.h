#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <optional>

// Where the product-picture cache keeps pictures between runs, one entry per cache key.
class ImageStore
{
public:
    virtual ~ImageStore() = default;
    // The stored bytes, or none when nothing is stored under the key.
    [[nodiscard]] virtual QCoro::Task<std::optional<QByteArray>> read(QString key) = 0;
    [[nodiscard]] virtual QCoro::Task<> write(QString key, QByteArray bytes) = 0;
    [[nodiscard]] virtual QCoro::Task<> clearAll() = 0;
};
