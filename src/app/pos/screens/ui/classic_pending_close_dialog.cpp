/*
 * Builds the whole question in the constructor: the found document, when there is one, on the
 * left, the sale on the right, then the differences and the option buttons beneath. Nothing is
 * refreshed afterwards. A button stores its key and accepts the dialog, so the caller reads
 * choice() once the dialog has ended; leaving it by any other way keeps the choice empty.
 */
#include "classic_pending_close_dialog.h"

#include "foundation/localisation/pos_text.h"
#include "pos/output/ui/pos_document_paper.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Wrapping is on by default for sentences and descriptions; the amounts below switch it off again,
// since a number must not break across lines.
QLabel *plainLabel(const QString &text, QWidget *parent, bool bold = false)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

// A choice as a button whose label wraps: each says what it does, in a sentence.
QPushButton *choiceButton(const QString &key, const QString &label, QWidget *parent)
{
    // A QPushButton draws its own text without wrapping, so that text stays empty and a child
    // label carries the sentence. The accessible name stands in for the missing text.
    auto *button = new QPushButton(parent);
    button->setObjectName(u"option_"_s + key);
    button->setAccessibleName(label);
    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(12, 8, 12, 8);
    QLabel *text = plainLabel(label, button);
    // Presses pass through the label to the button under it, so the whole face reacts.
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(text);
    // A minimum, not a fixed height: 56 less the two margins of 8 leaves 40 for the text, and a
    // label that wraps further can still grow.
    button->setMinimumHeight(56);
    return button;
}

} // namespace

ClassicPendingCloseDialog::ClassicPendingCloseDialog(const ClassicPendingClose &question, QWidget *parent)
    : QDialog(parent)
{
    const PosText text = PosText::of();
    setObjectName(u"pending-close"_s);
    setWindowTitle(text.ui(u"pendingCloseTitle"_s));
    auto *layout = new QVBoxLayout(this);
    QLabel *title = plainLabel(question.title, this, true);
    title->setObjectName(u"pending-close-title"_s);
    layout->addWidget(title);

    auto *columns = new QHBoxLayout;
    // Without a found document this column is left out and the sale takes the full width.
    if (question.found) {
        auto *found = new QVBoxLayout;
        found->addWidget(
            plainLabel(text.ui(u"pendingFoundDocument"_s, {{u"documento"_s, question.foundLabel}}), this, true));
        auto *scroll = new QScrollArea(this);
        scroll->setObjectName(u"pending-close-found"_s);
        scroll->setWidgetResizable(true);
        // With no horizontal bar, anything wider than the view would be out of reach, hence the
        // minimum width below: a paper hint of 380 and a bar of 16 give 380 + 16 + 4 = 400.
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *paper = new PosDocumentPaper(*question.found, true, PosDocumentLanguage::none, scroll);
        // The paper whole across, its length scrolled.
        scroll->setMinimumWidth(paper->sizeHint().width() + scroll->verticalScrollBar()->sizeHint().width() + 4);
        scroll->setWidget(paper);
        found->addWidget(scroll, 1);
        columns->addLayout(found, 1);
    }
    auto *sale = new QVBoxLayout;
    sale->addWidget(plainLabel(text.ui(u"pendingThisSale"_s), this, true));
    auto *lines = new QFrame(this);
    lines->setObjectName(u"pending-close-sale"_s);
    auto *rows = new QVBoxLayout(lines);
    for (const PosCloseSale::Line &line : question.sale.lines) {
        auto *row = new QHBoxLayout;
        // The description takes the stretch, so a narrow column wraps the words while the amount
        // keeps its line.
        row->addWidget(plainLabel(line.quantity + u" × "_s + line.description, lines), 1);
        QLabel *amount = plainLabel(line.total, lines);
        amount->setWordWrap(false);
        amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(amount);
        rows->addLayout(row);
    }
    auto *total = new QHBoxLayout;
    total->addWidget(plainLabel(text.ui(u"total"_s), lines, true), 1);
    QLabel *totalAmount = plainLabel(question.sale.total, lines, true);
    totalAmount->setWordWrap(false);
    total->addWidget(totalAmount);
    rows->addLayout(total);
    // Takes up the spare height, so lines and total stay together at the top of the frame.
    rows->addStretch(1);
    sale->addWidget(lines, 1);
    columns->addLayout(sale, 1);
    layout->addLayout(columns, 1);

    for (const QString &difference : question.differences) {
        QLabel *said = plainLabel(difference, this, true);
        said->setObjectName(u"pending-close-difference"_s);
        said->setStyleSheet(u"color: #b45309;"_s);
        layout->addWidget(said);
    }
    for (const auto &[key, label] : question.options) {
        QPushButton *button = choiceButton(key, label, this);
        // The capture copies the key, so the button does not rely on the question outliving the
        // constructor.
        connect(button, &QPushButton::clicked, this, [this, choice = key] {
            // Set before accept(), which ends the dialog: whoever reacts to that end already finds
            // the choice.
            _choice = choice;
            accept();
        });
        layout->addWidget(button);
    }
    resize(question.found ? 900 : 560, question.found ? 720 : 420);
}
