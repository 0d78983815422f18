#pragma once

#include <QCoroTask>

class SpeechEngine;

// Readies the speech engine before the POS configuration speaks its voice sample.
class PosTtsService
{
public:
    // Each speak request then completes only when the speech has finished, at full volume.
    // Failures of the engine reach the caller.
    static QCoro::Task<> prepare(SpeechEngine *engine);
};
