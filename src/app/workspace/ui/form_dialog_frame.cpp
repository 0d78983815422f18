/*
 * Puts a heading above a resizable scroll area that takes the dialog's spare height, leaving
 * ownership of the widgets to Qt's parent chain.
 */
#include "workspace/ui/form_dialog_frame.h"

#include <QDialog>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

QVBoxLayout *vlFormDialogFrame(QDialog *dialog, const QString &title)
{
    dialog->setWindowTitle(title);
    // The dialog must not have a layout yet: Qt refuses a second one.
    auto *outer = new QVBoxLayout(dialog);
    auto *heading = new QLabel(title, dialog);
    // Markup characters in a title are shown as written.
    heading->setTextFormat(Qt::PlainText);
    QFont big = heading->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    big.setBold(true);
    heading->setFont(big);
    outer->addWidget(heading);
    auto *scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *layout = new QVBoxLayout(content);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    return layout;
}
