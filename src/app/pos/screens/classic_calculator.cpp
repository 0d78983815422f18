/*
 * Multiplies two numbers typed on a private keypad. "×" stores the shown value as the factor, "="
 * multiplies it by the value shown then and types the product back into the keypad, where a later
 * "×" can pick it up. The fresh flag makes the next other key start a new number.
 */
#include "classic_calculator.h"

#include "pos/core/invoice/pos_invoice_amount.h"

using namespace Qt::StringLiterals;

namespace {

const QString times = u"×"_s;
const QString backspace = u"⌫"_s;

// A value that has an exact decimal form (it came from decimal texts) in its shortest form,
// with a decimal comma.
QString shortestDecimal(const mpq_class &value)
{
    int decimals = 0;
    mpq_class scaled = value;
    scaled.canonicalize();
    // For 5/4 the steps are 25/2 and 125/1, so two decimals and the digits 125 give "1,25". The
    // limit of 40 ends the loop for a value such as 1/3.
    while (scaled.get_den() != 1 && decimals < 40) {
        scaled *= 10;
        scaled.canonicalize();
        ++decimals;
    }
    mpz_class digits = scaled.get_num() / scaled.get_den();
    const bool negative = digits < 0;
    if (negative)
        digits = -digits;
    QString text = QString::fromStdString(digits.get_str());
    if (decimals > 0) {
        // Zeros make room for the comma: 1/20 gives the digit 5 with two decimals, padded to "005"
        // and written "0,05".
        text = text.rightJustified(decimals + 1, u'0');
        text.insert(text.size() - decimals, u',');
    }
    return negative ? u"-"_s + text : text;
}

// Three decimals, halves away from zero, then trailing zeros and a trailing comma removed.
QString productText(const mpq_class &value)
{
    const mpq_class thousandths = value * 1000;
    // Adds half before the whole-number division: 0,0025 is 5/2 thousandths, and (10 + 2) / 4
    // gives 3, so 0,003.
    mpz_class rounded = (abs(thousandths.get_num()) * 2 + thousandths.get_den()) / (thousandths.get_den() * 2);
    if (thousandths < 0)
        rounded = -rounded;
    QString text = shortestDecimal(mpq_class(rounded, 1000));
    if (text == u"-0"_s)
        text = u"0"_s;
    return text;
}

} // namespace

ClassicCalculator::ClassicCalculator(const QString &initialText, QObject *parent) : QObject(parent)
{
    for (const QChar c : initialText)
        _keypad.press(QString(c));
}

const QStringList &ClassicCalculator::keys()
{
    static const QStringList all{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s,    u"7"_s, u"8"_s,
                                 u"9"_s, u"C"_s, u"0"_s, u","_s, times,  backspace, u"="_s};
    return all;
}

mpq_class ClassicCalculator::displayValue() const
{
    return PosInvoiceAmount::read(_keypad.value(ClassicField::quantity));
}

void ClassicCalculator::press(const QString &key)
{
    if (key == times) {
        // A second "×" replaces the factor with the shown value and multiplies nothing.
        _factor = displayValue();
        _fresh = true;
    } else if (key == u"="_s) {
        if (!_factor)
            return;
        // The shown number stays after "×", so 3, "×", "=" gives 9.
        const mpq_class product = *_factor * displayValue();
        _keypad.clear();
        for (const QChar c : productText(product))
            _keypad.press(QString(c));
        _factor.reset();
        _fresh = true;
    } else {
        if (_fresh) {
            _keypad.clear();
            _fresh = false;
        }
        if (key == u"C"_s)
            _factor.reset();
        _keypad.press(key == backspace ? u"backspace"_s : key);
    }
    Q_EMIT changed();
}

QString ClassicCalculator::factorLine() const
{
    return _factor ? shortestDecimal(*_factor) + u" ×"_s : QString();
}

QString ClassicCalculator::display() const
{
    const QString text = _keypad.value(ClassicField::quantity);
    return text.isEmpty() ? u"0"_s : text;
}

QString ClassicCalculator::answer() const
{
    return _keypad.value(ClassicField::quantity);
}
