/*
 * Keeps the text of four entry fields and edits the current one key by key. press() works on a
 * copy and stores it only when the result is allowed, so a refused key changes nothing and sends
 * no signal. The other methods move the current field, or set and empty texts, and then emit
 * changed() for the view to read the values again.
 */
#include "classic_keypad.h"

using namespace Qt::StringLiterals;

ClassicKeypad::ClassicKeypad(QObject *parent) : QObject(parent)
{
    for (auto f : {ClassicField::quantity, ClassicField::value, ClassicField::discount, ClassicField::reference})
        _texts.insert(f, QString());
}

QString ClassicKeypad::fieldName(ClassicField field)
{
    switch (field) {
    case ClassicField::quantity:
        return u"quantity"_s;
    case ClassicField::value:
        return u"value"_s;
    case ClassicField::discount:
        return u"discount"_s;
    case ClassicField::reference:
        return u"reference"_s;
    }
    return {};
}

// Keeps the first comma and at most two decimals, and puts a zero before a leading comma: ",5"
// becomes "0,5" and "1,2,34" becomes "1,23".
QString ClassicKeypad::_formatDecimal(const QString &text)
{
    if (!text.contains(u','))
        return text;
    const QStringList parts = text.split(u',');
    QString integer = parts.first();
    if (integer.isEmpty())
        integer = u"0"_s;
    const QString decimals = parts.mid(1).join(QString()).left(2);
    return integer + u',' + decimals;
}

void ClassicKeypad::press(const QString &key)
{
    QString text = _texts.value(_current);
    if (key == "C"_L1) {
        text.clear();
    } else if (key == "backspace"_L1) {
        text.chop(1);
    } else if (key == ","_L1) {
        if (_current == ClassicField::reference || text.contains(u','))
            return;
        text = text.isEmpty() ? u"0,"_s : text + u',';
    } else {
        if (key.size() != 1 || !key.at(0).isDigit() || key.at(0) < u'0' || key.at(0) > u'9')
            return;
        // A lone zero in the quantity is replaced by the next digit, so "0" then "5" gives "5" and
        // not "05".
        if (_current == ClassicField::quantity && text == "0"_L1)
            text.clear();
        // The comma counts towards the nine characters.
        if (text.size() >= 9)
            return;
        // After "12,34" a further digit is ignored.
        if (const int comma = text.lastIndexOf(u','); comma >= 0 && text.size() - comma - 1 >= 2)
            return;
        text.append(key);
        if (_current == ClassicField::value || _current == ClassicField::discount)
            text = _formatDecimal(text);
    }
    if (_current == ClassicField::discount) {
        bool ok = false;
        QString asNumber = text;
        const double number = asNumber.replace(u',', u'.').toDouble(&ok);
        // A discount above 100 is refused before it is stored: "100" stands, but "100,5" does not.
        // An empty text is no number and passes.
        if (ok && number > 100)
            return;
    }
    _texts.insert(_current, text);
    Q_EMIT changed();
}

void ClassicKeypad::clear()
{
    for (auto f : {ClassicField::quantity, ClassicField::value, ClassicField::discount, ClassicField::reference})
        _texts.insert(f, QString());
    Q_EMIT changed();
}

void ClassicKeypad::select(ClassicField field)
{
    _current = field;
    _chosen = field;
    Q_EMIT changed();
}

ClassicField ClassicKeypad::multiplyTarget()
{
    if (_texts.value(ClassicField::quantity).isEmpty())
        _texts.insert(ClassicField::quantity, u"1"_s);
    // Switches between the value field and the last selected one; _chosen stays untouched so that
    // a second call can return to it.
    _current = _current == ClassicField::value ? _chosen : ClassicField::value;
    Q_EMIT changed();
    return _current;
}

ClassicField ClassicKeypad::selectNextForMesaZero()
{
    switch (_current) {
    case ClassicField::quantity:
        select(ClassicField::value);
        break;
    case ClassicField::value:
        select(ClassicField::discount);
        break;
    case ClassicField::discount:
    case ClassicField::reference:
        select(ClassicField::quantity);
        break;
    }
    return _current;
}

void ClassicKeypad::setReference(const QString &text)
{
    _texts.insert(ClassicField::reference, text);
    Q_EMIT changed();
}
