#pragma once

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QString>
#include <QStyle>
#include <QStyleOptionComboBox>

// How a label shows a piece of outside text, as a reader judges it: whole, or cut and ending in
// "…", and drawn inside its own box in the font it is drawn in (a label narrower or shorter than
// its text clips it without a word). Answers what is wrong, or nothing.
namespace OutsideShown {

// A text as a reader takes it: the invisible breaks and directional marks left out, line ends
// and tabs as spaces, spaces run together.
inline QString readAs(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == 0x200B || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069))
            continue;
        out += (u == 0x85 || u == 0x0B || u == 0x0C || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
                   ? QChar(u' ')
                   : c;
    }
    return out.simplified();
}

// Whether the label's text is drawn inside its contents: "" when so, else how much it needs.
inline QString clipped(const QLabel *label)
{
    const int margin = label->margin();
    const QRect contents = label->contentsRect().adjusted(margin, margin, -margin, -margin);
    const QFontMetrics metrics(label->font());
    const int flags = int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
    const QRect needed = metrics.boundingRect(contents, flags, label->text());
    if (needed.width() > contents.width() + 1)
        return QStringLiteral("needs %1 px across and has %2").arg(needed.width()).arg(contents.width());
    if (needed.height() > contents.height() + metrics.height() / 2)
        return QStringLiteral("needs %1 px down and has %2").arg(needed.height()).arg(contents.height());
    return {};
}

// What is wrong with how label shows whole: "" when it shows it readably.
inline QString fault(const QLabel *label, const QString &whole)
{
    const QString shown = readAs(label->text());
    const QString name = label->objectName() + QStringLiteral(": ");
    if (const QString clip = clipped(label); !clip.isEmpty())
        return name + QStringLiteral("\"%1\" is clipped: it %2").arg(shown.left(60), clip);
    if (shown == readAs(whole))
        return {};
    if (!shown.endsWith(QChar(0x2026)))
        return name + QStringLiteral("\"%1\" is cut without \"…\"").arg(shown.left(60));
    if (!readAs(whole).startsWith(shown.chopped(1).trimmed()))
        return name + QStringLiteral("\"%1\" is not the start of the text").arg(shown.left(60));
    return {};
}

// What is wrong with the choices of a drop-down that shows outside texts: each drawn within the
// box's field (Qt clips a choice there without a word) and whole or ending in "…". Empty when
// none is.
inline QString choicesFault(const QComboBox *box)
{
    QStyleOptionComboBox option;
    option.initFrom(box);
    const int room =
        box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box).width() - 1;
    const QFontMetrics metrics(box->font());
    for (int i = 0; i < box->count(); ++i) {
        const QString text = box->itemText(i);
        if (metrics.horizontalAdvance(text) > room)
            return box->objectName() + QStringLiteral(": the choice \"%1\" needs %2 px and has %3")
                                           .arg(readAs(text).left(60))
                                           .arg(metrics.horizontalAdvance(text))
                                           .arg(room);
    }
    return {};
}

} // namespace OutsideShown
