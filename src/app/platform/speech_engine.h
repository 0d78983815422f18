#pragma once

#include <QObject>
#include <QCoroTask>
#include <QStringList>

struct SpeechVoice
{
    QString name;
    QString locale;   // BCP 47 tag, e.g. "pt-PT"
};

// Text to speech.
class SpeechEngine : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QCoro::Task<QList<SpeechVoice>> voices() = 0;
    virtual QCoro::Task<> setVoice(QString locale, QString voiceName) = 0;
    virtual QCoro::Task<> speak(QString text) = 0;
    virtual void stop() = 0;
};
