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
    // On: each speak() completes only when the speech has finished. Engines whose speak()
    // always completes at the end of the speech keep this default.
    virtual QCoro::Task<> setAwaitSpeakCompletion(bool on)
    {
        Q_UNUSED(on);
        co_return;
    }
    // 0.0 (silent) to 1.0 (full volume). Engines without volume control keep this default.
    virtual QCoro::Task<> setVolume(double volume)
    {
        Q_UNUSED(volume);
        co_return;
    }
};
