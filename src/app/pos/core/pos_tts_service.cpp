/*
 * Refuses a null engine with a PlatformError before touching it, then awaits completion mode and
 * volume one after the other.
 */
#include "pos_tts_service.h"

#include "platform/platform_error.h"
#include "platform/speech_engine.h"

using namespace Qt::StringLiterals;

QCoro::Task<> PosTtsService::prepare(SpeechEngine *engine)
{
    if (!engine)
        throw PlatformError(PlatformError::Kind::MissingComponent, u"text_to_speech"_s);
    co_await engine->setAwaitSpeakCompletion(true);
    co_await engine->setVolume(1.0);
}
