/*
 * Declares a keypad model that holds each field's text and tells its view of changes through one
 * signal.
 */
#pragma once

#include <QHash>
#include <QObject>

enum class ClassicField { quantity, value, discount, reference };

// Input model of the sales screen's keypad and its four entry fields.
class ClassicKeypad : public QObject
{
    Q_OBJECT
public:
    explicit ClassicKeypad(QObject *parent = nullptr);

    QString value(ClassicField field) const { return _texts.value(field); }
    ClassicField current() const { return _current; }
    ClassicField chosen() const { return _chosen; }

    void press(const QString &key);
    void clear();
    void select(ClassicField field);
    ClassicField multiplyTarget();
    ClassicField selectNextForMesaZero();
    void setReference(const QString &text);

    static QString fieldName(ClassicField field);
    static QString _formatDecimal(const QString &text);

Q_SIGNALS:
    void changed();

private:
    // The constructor enters a text for each field, empty at first.
    QHash<ClassicField, QString> _texts;
    ClassicField _current = ClassicField::quantity;
    // The field last passed to select(); it differs from _current after multiplyTarget() has moved
    // the entry to the value.
    ClassicField _chosen = ClassicField::quantity;
};
