#include "host_component_plugin.h"
#include "platform/platform_error.h"
#include "platform/platform_registry.h"
#include "platform/speech_engine.h"

#include <QTextToSpeech>

using namespace Qt::StringLiterals;

namespace {
QString component() { return QLatin1String(PlatformComponent::TextToSpeech); }
}

// Speech through Qt TextToSpeech (flite or speech-dispatcher, whichever the desktop has).
class QtSpeechEngine : public SpeechEngine
{
    Q_OBJECT
public:
    explicit QtSpeechEngine(QObject *parent) : SpeechEngine(parent) {}

    QCoro::Task<QList<SpeechVoice>> voices() override
    {
        QTextToSpeech *tts = engine();
        QList<SpeechVoice> result;
        const QLocale current = tts->locale();
        // Voices are listed per locale: walk them all, then put the choice back.
        for (const QLocale &locale : tts->availableLocales()) {
            tts->setLocale(locale);
            for (const QVoice &voice : tts->availableVoices())
                result.append({voice.name(), voice.locale().bcp47Name()});
        }
        tts->setLocale(current);
        co_return result;
    }

    QCoro::Task<> setVoice(QString locale, QString voiceName) override
    {
        QTextToSpeech *tts = engine();
        const QLocale wanted(locale);
        const auto locales = tts->availableLocales();
        auto match = std::find(locales.begin(), locales.end(), wanted);
        if (match == locales.end())   // same language in another country will do
            match = std::find_if(locales.begin(), locales.end(), [&](const QLocale &l) { return l.language() == wanted.language(); });
        if (match == locales.end())
            throw PlatformError(PlatformError::Kind::Failed, component(), u"no voice for "_s + locale);
        tts->setLocale(*match);
        for (const QVoice &voice : tts->availableVoices()) {
            if (voice.name() == voiceName) {
                tts->setVoice(voice);
                break;
            }
        }
        co_return;
    }

    // Starts speaking and returns; a new text replaces one still being spoken.
    QCoro::Task<> speak(QString text) override
    {
        QTextToSpeech *tts = engine();
        if (!text.trimmed().isEmpty())
            tts->say(text);
        if (tts->state() == QTextToSpeech::Error)
            throw PlatformError(PlatformError::Kind::Failed, component(), tts->errorString());
        co_return;
    }

    void stop() override
    {
        if (_tts)
            _tts->stop();
    }

private:
    QTextToSpeech *engine()
    {
        if (!_tts) {
            if (QTextToSpeech::availableEngines().isEmpty())
                throw PlatformError(PlatformError::Kind::Unavailable, component(), u"no speech engine installed"_s);
            _tts = new QTextToSpeech(this);
        }
        if (_tts->state() == QTextToSpeech::Error && _tts->availableLocales().isEmpty())
            throw PlatformError(PlatformError::Kind::Unavailable, component(), _tts->errorString());
        return _tts;
    }

    QTextToSpeech *_tts = nullptr;
};

class SpeechPlugin : public QObject, public HostComponentPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID HostComponentPlugin_iid)
    Q_INTERFACES(HostComponentPlugin)
public:
    QObject *createComponent(QObject *parent) override { return new QtSpeechEngine(parent); }
};

#include "qt_speech_engine.moc"
