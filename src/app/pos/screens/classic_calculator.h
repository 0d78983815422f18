#pragma once

#include "classic_keypad.h"

#include <QObject>
#include <QString>
#include <gmpxx.h>
#include <optional>

// The calculator of the point of sale: multiplies two numbers on a keypad of its own, so that
// typing follows the sales screen's quantity rules. Decimal arithmetic is exact; the product is
// rounded to three decimals.
class ClassicCalculator : public QObject
{
    Q_OBJECT
public:
    // The keypad starts with what it accepts of the initial text, typed key by key.
    explicit ClassicCalculator(const QString &initialText, QObject *parent = nullptr);

    // One key: a digit, ",", "C", "⌫", "×" or "=".
    void press(const QString &key);

    // The stored factor followed by " ×", empty while none is stored.
    QString factorLine() const;
    // What the display shows: the keypad's quantity text, "0" while empty.
    QString display() const;
    // What "Usar valor" answers: the keypad's quantity text unchanged, possibly empty.
    QString answer() const;

    static const QStringList &keys();

Q_SIGNALS:
    void changed();

private:
    mpq_class displayValue() const;

    ClassicKeypad _keypad;
    std::optional<mpq_class> _factor;
    bool _fresh = false;
};
