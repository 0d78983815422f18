#pragma once

class QLineEdit;
class QPlainTextEdit;
class QString;

// What a field the user may edit shows of outside text (a record's value as the server sent it):
// the text itself when a field takes it whole (VlOutsideText::fieldLength characters, or a line
// edit's own maximum length); else its
// first characters and "…", the field read-only (it does not hold the whole value, so nothing
// typed in it could be saved whole) and its tooltip saying how many characters were left out.
// The form keeps the whole value: a field only shows it. A field given the text it shows again is
// left as it is, cursor and selection included.
void vlSetOutsideText(QLineEdit *field, const QString &text);
void vlSetOutsideText(QPlainTextEdit *field, const QString &text);

// What a form that reads its values back from its fields takes of one: the whole value when the
// field shows it cut, else what the field holds (what the user typed included).
QString vlOutsideFieldText(const QLineEdit *field);
QString vlOutsideFieldText(const QPlainTextEdit *field);
