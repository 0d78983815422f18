#include "workspace/ui/vl_read_only_pane.h"

#include "foundation/formats/vl_field_labels.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/ui/vl_flow_layout.h"
#include "foundation/ui/vl_outside_field.h"
#include "workspace/vl_row_details.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QWidget *fieldBox(const QString &name, const QString &value)
{
    auto *box = new QWidget;
    box->setObjectName(u"readonly-"_s + name);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto *caption = new QLabel(VlRowDetails::paneLabel(name));
    if (const QString source = VlRowDetails::paneSource(name); !source.isEmpty())
        caption->setProperty(vlLabelSourceProperty, source);
    caption->setTextFormat(Qt::PlainText);
    layout->addWidget(caption);
    constexpr int narrow = 220;
    constexpr int wide = 680;
    const bool widest = name == u"Observacoes"_s || name == u"Morada"_s || name == u"Endereco"_s;
    // A field is as wide as its value and its caption need, from the narrow width up to the wide
    // one; a value longer still wraps in a box of its own, so that every field reads whole.
    // Measured on as much of the value as the wide width could hold: a value of megabytes is
    // not measured whole.
    const int valueWidth = box->fontMetrics().horizontalAdvance(value.left(2 * wide)) + 16;
    const int needed = std::max(valueWidth, caption->sizeHint().width());
    const bool wraps = name == u"Observacoes"_s || valueWidth > wide;
    box->setFixedWidth(widest || wraps ? wide : std::clamp(needed, narrow, wide));
    if (wraps) {
        auto *edit = new QPlainTextEdit;
        edit->setReadOnly(true);
        // The server's value as a field holds it: "…" and the count left out when too long.
        vlSetOutsideText(edit, value);
        edit->setFixedHeight(edit->fontMetrics().lineSpacing() * 4 + 12);
        layout->addWidget(edit);
    } else {
        auto *edit = new QLineEdit;
        edit->setReadOnly(true);
        vlSetOutsideText(edit, value);
        edit->setCursorPosition(0);
        layout->addWidget(edit);
    }
    return box;
}

} // namespace

VlReadOnlyPane::VlReadOnlyPane(const QString &title, const VlRow &row, std::function<void()> back, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"readonly-pane"_s);
    auto *layout = new QVBoxLayout(this);
    auto *card = new QFrame;
    card->setObjectName(u"readonly-card"_s);
    card->setStyleSheet(u"QFrame#readonly-card { border: 1px solid #dde3ea; border-radius: 12px; }"_s);
    auto *cardLayout = new QVBoxLayout(card);
    auto *heading = new QLabel(vlTr(title));
    heading->setTextFormat(Qt::PlainText);
    QFont big = heading->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    heading->setFont(big);
    cardLayout->addWidget(heading);
    auto *fields = new QWidget;
    auto *flow = new VlFlowLayout(fields);
    for (const auto &field : VlRowDetails::paneFields(row))
        flow->addWidget(fieldBox(field.first, VlRowDetails::paneValue(field.first, field.second)));
    cardLayout->addWidget(fields);
    layout->addWidget(card);
    auto *backButton = new QPushButton(vlTr(u"VOLTAR"_s));
    backButton->setObjectName(u"readonly-back"_s);
    backButton->setFixedWidth(110);
    connect(backButton, &QPushButton::clicked, this, [back] {
        if (back)
            back();
    });
    layout->addWidget(backButton, 0, Qt::AlignHCenter);
    layout->addStretch();
}
