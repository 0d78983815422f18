#pragma once

#include "platform/file_dialogs.h"

// Open and save dialogs of the desktop (QFileDialog), shown window-modal without
// blocking the event loop.
class QtFileDialogs : public FileDialogs
{
    Q_OBJECT
public:
    using FileDialogs::FileDialogs;
    QCoro::Task<std::optional<PickedFile>> openFile(QStringList extensions, qint64 maxBytes = -1) override;
    QCoro::Task<std::optional<QString>> saveBytes(QString title, QString suggestedName, QByteArray bytes) override;

    // "Files (*.pdf *.jpg)"-style filter; empty list: any file.
    static QString nameFilter(const QStringList &extensions);
    // Reads a chosen file, at most maxBytes of it (>= 0): a larger one is answered by name and
    // size without its bytes. Throws PlatformError when it cannot be read.
    static PickedFile readPicked(const QString &path, qint64 maxBytes);
};
