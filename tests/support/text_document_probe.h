#pragma once

#include <QFont>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

// What a rich-text document shows, read back for a test.

// The lines it shows, trimmed, blank ones left out.
inline QString vlShownLines(const QTextDocument &document)
{
    QStringList lines;
    for (const QString &line : document.toPlainText().replace(QChar::LineSeparator, u'\n').split(u'\n'))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    return lines.join(u'\n');
}

// How deep its tables lie inside one another.
inline int vlTableNesting(const QTextFrame *frame)
{
    int deepest = 0;
    for (const QTextFrame *child : frame->childFrames())
        deepest = std::max(deepest, vlTableNesting(child) + (qobject_cast<const QTextTable *>(child) ? 1 : 0));
    return deepest;
}

// Whether any of its text is bold: markup was laid out as such.
inline bool vlHasBold(const QTextDocument &document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().fontWeight() >= QFont::Bold)
                return true;
    return false;
}
