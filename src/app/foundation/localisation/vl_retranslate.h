#pragma once

#include <QObject>
#include <functional>

// Runs `apply` now and again each time the interface language changes, for as long as `owner`
// lives: how a screen keeps the texts it set itself in the language in force.
void vlRetranslate(QObject *owner, std::function<void()> apply);
