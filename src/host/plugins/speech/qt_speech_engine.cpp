#include "host_component_plugin.h"
#include "platform/platform_error.h"
#include "platform/platform_registry.h"
#include "platform/speech_engine.h"

#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTextToSpeech>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
QString component()
{
    return QLatin1String(PlatformComponent::TextToSpeech);
}
} // namespace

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
        if (match == locales.end()) // same language in another country will do
            match = std::find_if(locales.begin(), locales.end(),
                                 [&](const QLocale &l) { return l.language() == wanted.language(); });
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

    // Starts speaking; a new text replaces one still being spoken. With completion awaited it
    // completes when the engine has finished (or was stopped), and raises the engine's error
    // when it could not speak, instead of reporting a sample that was never heard as played.
    QCoro::Task<> speak(QString text) override
    {
        QTextToSpeech *tts = engine();
        const int endsBefore = _ends;
        if (!text.trimmed().isEmpty())
            tts->say(text);
        if (tts->state() == QTextToSpeech::Error)
            throw PlatformError(PlatformError::Kind::Failed, component(), tts->errorString());
        if (!_awaitCompletion || text.trimmed().isEmpty())
            co_return;
        // Polled rather than awaited on the engine's signal: the wait must end even when the
        // engine goes away mid-sentence. Bounded, so an engine that never reports cannot hang it.
        QPointer<QtSpeechEngine> self(this);
        const QDeadlineTimer deadline(std::chrono::seconds(10) + std::chrono::milliseconds(200) * text.size());
        while (!deadline.hasExpired()) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(50));
            if (!self || !self->_tts)
                co_return;
            if (self->_failed > 0 && self->_ends > endsBefore)
                throw PlatformError(PlatformError::Kind::Failed, component(), self->_error);
            if (self->_ends > endsBefore)
                co_return;
        }
    }

    QCoro::Task<> setAwaitSpeakCompletion(bool on) override
    {
        _awaitCompletion = on;
        co_return;
    }

    QCoro::Task<> setVolume(double volume) override
    {
        engine()->setVolume(std::clamp(volume, 0.0, 1.0));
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
            // Every end of a speech, heard or failed, counts: a failure repeated while already
            // in error changes no state, so errors are counted from their own signal.
            connect(_tts, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State state) {
                if (state == QTextToSpeech::Ready) {
                    _failed = 0;
                    ++_ends;
                }
            });
            connect(_tts, &QTextToSpeech::errorOccurred, this,
                    [this](QTextToSpeech::ErrorReason, const QString &message) {
                        _error = message;
                        ++_failed;
                        ++_ends;
                    });
        }
        if (_tts->state() == QTextToSpeech::Error && _tts->availableLocales().isEmpty())
            throw PlatformError(PlatformError::Kind::Unavailable, component(), _tts->errorString());
        return _tts;
    }

    QTextToSpeech *_tts = nullptr;
    bool _awaitCompletion = false;
    int _ends = 0;   // speeches ended, heard or failed
    int _failed = 0; // failures since the last speech heard
    QString _error;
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
