#pragma once

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QString>

// Takes "--pictures DIR" out of a test's arguments: DIR, made absolute, goes to the environment
// variable the test reads for where to keep its pictures. What is left is for Qt Test.
inline QList<char *> vlTakePicturesArgument(int argc, char **argv, const char *variable)
{
    QList<char *> arguments;
    for (int i = 0; i < argc; ++i) {
        if (qstrcmp(argv[i], "--pictures") == 0 && i + 1 < argc) {
            qputenv(variable, QDir(QString::fromLocal8Bit(argv[++i])).absolutePath().toLocal8Bit());
            continue;
        }
        arguments.append(argv[i]);
    }
    return arguments;
}
