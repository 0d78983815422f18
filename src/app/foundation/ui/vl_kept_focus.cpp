/*
 * Carries focus and text position across a redraw by name, since the widget itself may be deleted
 * in between. take() records the name, cursor, anchor and scroll before the old widgets go;
 * restore() looks the name up among the new ones and applies them. Positions left at -1 mean that
 * the field had none to keep.
 */
#include "foundation/ui/vl_kept_focus.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

namespace {

// The line edit of a field: itself, or the one inside a spin box or an editable list.
QLineEdit *lineOf(QWidget *widget)
{
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        return edit;
    if (qobject_cast<QAbstractSpinBox *>(widget))
        return widget->findChild<QLineEdit *>();
    return nullptr;
}

// The focused widget, or the named ancestor under root whose class-matching child it is.
const QWidget *namedOwner(const QWidget *focus, const QWidget *root)
{
    // Names starting with "qt_" are those Qt gives its inner widgets, so the walk goes past them
    // to the next named parent. The root's own name is not used.
    for (const QWidget *w = focus; w && w != root; w = w->parentWidget())
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
            return w;
    return nullptr;
}

} // namespace

VlKeptFocus VlKeptFocus::take(const QWidget *root)
{
    VlKeptFocus kept;
    if (!root || !root->window())
        return kept;
    QWidget *focus = root->window()->focusWidget();
    if (!focus || !root->isAncestorOf(focus))
        return kept;
    const QWidget *owner = namedOwner(focus, root);
    if (!owner)
        return kept;
    kept._widget = focus;
    kept._name = owner->objectName();
    // The name alone would lead back to the ancestor, so the class tells which child had the
    // focus.
    if (owner != focus)
        kept._className = QString::fromLatin1(focus->metaObject()->className());
    if (QLineEdit *edit = lineOf(focus)) {
        kept._cursor = edit->cursorPosition();
        kept._anchor = kept._cursor;
        if (edit->hasSelectedText()) {
            const int start = edit->selectionStart();
            const int end = edit->selectionEnd();
            // A cursor at the start means the selection was made backwards: with 2 to 5 selected
            // and the cursor at 2, the anchor is 5.
            kept._anchor = kept._cursor == start ? end : start;
        }
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(focus)) {
        kept._cursor = plain->textCursor().position();
        kept._anchor = plain->textCursor().anchor();
        kept._scroll = plain->verticalScrollBar()->value();
    } else if (auto *rich = qobject_cast<QTextEdit *>(focus)) {
        kept._cursor = rich->textCursor().position();
        kept._anchor = rich->textCursor().anchor();
        kept._scroll = rich->verticalScrollBar()->value();
    }
    return kept;
}

bool VlKeptFocus::restore(QWidget *root) const
{
    // With nothing kept there is nothing to retry, so this counts as done.
    if (!root || _name.isEmpty())
        return true;
    // The field was not drawn again: it keeps its own place.
    const QWidget *now = root->window() ? root->window()->focusWidget() : nullptr;
    // The QPointer turns null when its widget is deleted, so a new widget at the same address is
    // not mistaken for the old one.
    if (_widget && now == _widget && root->isAncestorOf(now))
        return true;
    const QList<QWidget *> named = root->findChildren<QWidget *>(_name);
    // No match, or several, leaves the field undecided.
    if (named.size() != 1)
        return false;
    QWidget *field = named.first();
    if (!_className.isEmpty()) {
        field = nullptr;
        for (QWidget *child : named.first()->findChildren<QWidget *>())
            if (QString::fromLatin1(child->metaObject()->className()) == _className) {
                field = child;
                break;
            }
    }
    if (!field || !field->isEnabled() || field->isHidden())
        return false;
    field->setFocus(Qt::OtherFocusReason);
    if (_cursor < 0)
        return true;
    if (QLineEdit *edit = lineOf(field)) {
        const int length = int(edit->text().size());
        const int anchor = std::clamp(_anchor, 0, length);
        const int cursor = std::clamp(_cursor, 0, length);
        if (anchor == cursor)
            edit->setCursorPosition(cursor);
        else
            edit->setSelection(anchor, cursor - anchor);
        return true;
    }
    // Generic because the two text areas have the same calls but no common base that declares
    // them.
    const auto place = [this](auto *text) {
        QTextCursor cursor = text->textCursor();
        // The count includes the closing paragraph mark, so an empty document counts 1 and its
        // last position is 0.
        const int end = text->document()->characterCount() - 1;
        // The anchor goes first; moving on with KeepAnchor then selects up to the cursor.
        cursor.setPosition(std::clamp(_anchor, 0, std::max(0, end)));
        cursor.setPosition(std::clamp(_cursor, 0, std::max(0, end)), QTextCursor::KeepAnchor);
        // Setting the cursor may scroll it into view, so the kept scroll is applied after it.
        text->setTextCursor(cursor);
        if (_scroll >= 0)
            text->verticalScrollBar()->setValue(_scroll);
    };
    if (auto *plain = qobject_cast<QPlainTextEdit *>(field))
        place(plain);
    else if (auto *rich = qobject_cast<QTextEdit *>(field))
        place(rich);
    return true;
}
