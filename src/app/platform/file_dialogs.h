#pragma once

#include <QByteArray>
#include <QObject>
#include <QCoroTask>
#include <QStringList>
#include <optional>

struct PickedFile
{
    QString name;    // file name without folders
    QByteArray bytes;
};

// Native open and save dialogs.
class FileDialogs : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // extensions without dots, e.g. {"pdf","jpg"}; empty allows any file. nullopt when cancelled.
    virtual QCoro::Task<std::optional<PickedFile>> openFile(QStringList extensions) = 0;
    // Asks where to save bytes (title: the dialog's title; the suggestion is a bare name) and
    // writes them there. Answers the written path; nullopt when the user cancelled.
    virtual QCoro::Task<std::optional<QString>> saveBytes(QString title, QString suggestedName, QByteArray bytes) = 0;
};
