#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <optional>

struct PickedFile
{
    QString name; // file name without folders
    QByteArray bytes;
    qint64 size = -1; // the file's size in bytes; -1: bytes.size()

    qint64 byteSize() const { return size >= 0 ? size : bytes.size(); }
    // Over the largest size asked of openFile: the bytes were not read.
    bool oversized(qint64 maxBytes) const { return maxBytes >= 0 && byteSize() > maxBytes; }
};

// Native open and save dialogs.
class FileDialogs : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // extensions without dots, e.g. {"pdf","jpg"}; empty allows any file. nullopt when cancelled.
    // With maxBytes >= 0 a larger file is answered by name and size only, never read whole,
    // so that a huge choice cannot exhaust memory (check PickedFile::oversized).
    virtual QCoro::Task<std::optional<PickedFile>> openFile(QStringList extensions, qint64 maxBytes = -1) = 0;
    // Asks where to save bytes (title: the dialog's title; the suggestion is a bare name) and
    // writes them there. Answers the written path; nullopt when the user cancelled.
    virtual QCoro::Task<std::optional<QString>> saveBytes(QString title, QString suggestedName, QByteArray bytes) = 0;
};
