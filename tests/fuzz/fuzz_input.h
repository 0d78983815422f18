#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <exception>

// The fuzzer's bytes as the readers meet them: raw bytes, and text decoded as a reply would be.
struct FuzzInput
{
    QByteArray bytes;
    QString text;

    FuzzInput(const uint8_t *data, size_t size)
        : bytes(reinterpret_cast<const char *>(data), qsizetype(size)), text(QString::fromUtf8(bytes))
    {}
};

// Runs a reader; the errors it is allowed to raise on bad input end the run quietly, anything
// else (a crash, a sanitizer finding, a hang) is what the fuzzer looks for.
template <typename Read> void fuzzRead(Read read)
{
    try {
        read();
    } catch (const std::exception &) {
    }
}
