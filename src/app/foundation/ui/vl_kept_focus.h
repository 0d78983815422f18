#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

// The user's place in a form that draws its widgets again: the field that has focus, its cursor
// and its selection. Taken before the old widgets go and given back to the new field of the same
// object name, so that typing goes on where it was while replies redraw the form.
class VlKeptFocus
{
public:
    // The place held under root; nothing when the focus is elsewhere.
    static VlKeptFocus take(const QWidget *root);
    // Gives the focus, cursor and selection back to the field of the same name under root. Does
    // nothing when the focused field still lives. False when no single field under root answers
    // to the name (the drawing left it out), so that a caller may keep the place for later.
    bool restore(QWidget *root) const;
    bool holds() const { return !_name.isEmpty(); }

private:
    QString _name;      // object name of the field, or of its nearest named ancestor
    QString _className; // the field's class, when the name is its ancestor's
    QPointer<const QWidget> _widget;
    int _anchor = -1; // where the selection starts (equal to the cursor without one)
    int _cursor = -1;
    int _scroll = -1; // a text area's vertical scroll
};
