/*
 * Lists the fields of one row as pairs of a small label and a value that can be selected, in a
 * scrolling column under the row's title. VlRowDetails decides which fields appear and how they
 * read; the dialog is filled once in its constructor and does not follow later changes of the row.
 */
#include "workspace/ui/vl_details_dialog.h"

#include "foundation/formats/vl_field_labels.h"
#include "foundation/formats/vl_outside_text.h"
#include "foundation/localisation/vl_translations.h"
#include "workspace/vl_row_details.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

VlDetailsDialog::VlDetailsDialog(const VlRow &row, QWidget *parent) : QDialog(parent)
{
    setObjectName(u"details-dialog"_s);
    // The title is the row's description as the server sent it: a line of outside text.
    setWindowTitle(vlOutsideLine(VlRowDetails::dialogTitle(row)));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(windowTitle());
    title->setObjectName(u"details-title"_s);
    // Plain text keeps markup in a server's text from being interpreted; the labels and values
    // below are set the same way.
    title->setTextFormat(Qt::PlainText);
    QFont big = title->font();
    big.setBold(true);
    // A 10 point font becomes 13 points here, and 8.5 points for the field labels.
    big.setPointSizeF(big.pointSizeF() * 1.3);
    title->setFont(big);
    layout->addWidget(title);

    auto *content = new QWidget;
    // The fixed width makes long values wrap, so the column grows downwards only.
    content->setFixedWidth(520);
    auto *fields = new QVBoxLayout(content);
    for (const auto &field : VlRowDetails::dialogFields(row)) {
        auto *label = new QLabel(VlRowDetails::dialogLabel(field.first));
        // The label's source text is kept as a property only where there is one.
        if (const QString source = VlRowDetails::dialogSource(field.first); !source.isEmpty())
            label->setProperty(vlLabelSourceProperty, source);
        label->setTextFormat(Qt::PlainText);
        QFont small = label->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        label->setFont(small);
        // The server's value as a block of outside text: "…" where cut.
        auto *value =
            new QLabel(vlOutsideBlock(VlRowDetails::dialogValue(field.first, field.second), VlOutsideText::blockLength,
                                      VlOutsideText::blockLines, VlOutsideText::boxRun));
        // The name ends in the field's key, so each value can be found by its field.
        value->setObjectName(u"details-"_s + field.first);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setTextFormat(Qt::PlainText);
        value->setWordWrap(true);
        fields->addWidget(label);
        fields->addWidget(value);
    }
    fields->addStretch();
    auto *scroll = new QScrollArea;
    // Set once the column is filled: with resizing off, the area sizes the widget from its layout
    // at this call.
    scroll->setWidget(content);
    scroll->setWidgetResizable(false);
    layout->addWidget(scroll, 1);

    auto *buttons = new QDialogButtonBox;
    auto *close = buttons->addButton(vlTr(u"Fechar"_s), QDialogButtonBox::AcceptRole);
    close->setObjectName(u"details-close"_s);
    // Connected to the button itself, so the button box's own accepted signal is not needed.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(buttons);
}
