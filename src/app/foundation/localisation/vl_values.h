#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <utility>

// Placeholder values of a translated text, in the caller's order: name -> value.
// A null QVariant stands for "nothing" and fills its placeholder with an empty text.
using VlValues = QList<std::pair<QString, QVariant>>;

// Text form of a placeholder value (numbers as written by QVariant, nothing as empty).
QString vlValueText(const QVariant &value);
