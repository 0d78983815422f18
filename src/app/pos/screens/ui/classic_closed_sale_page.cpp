/*
 * Shows a closed sale's title, number and total, with one button that prints it and one that
 * leaves. A print click runs the print() coroutine, which locks the button, awaits the thermal
 * printer and reports the outcome in the snack bar. The close button and Escape both emit
 * finished(true); removing the page is left to the receiver.
 */
#include "classic_closed_sale_page.h"

#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"
#include "foundation/ui/vl_snack_bar.h"
#include "pos/output/thermal_printer_service.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QLabel *line(const QString &text, QWidget *parent, int pointSize, bool bold, const QString &name)
{
    auto *label = new QLabel(text, parent);
    // Keeps characters that look like markup in a title or number from being read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setObjectName(name);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

} // namespace

ClassicClosedSalePage::ClassicClosedSalePage(PosInvoice invoice, GlobalData sessionData, QWidget *parent)
    : QWidget(parent), _invoice(std::move(invoice)), _data(std::move(sessionData))
{
    setObjectName(u"closed-sale-page"_s);
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(u"#closed-sale-page { background: #F5F5F4; }"_s);
    const PosText text = PosText::of();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->addStretch(1);
    layout->addWidget(line(_invoice.title, this, 22, true, u"closed-sale-title"_s));
    // The unique id goes first, then the plain number; with neither the line stays empty.
    const QString number = _invoice.uniqueId.isEmpty() ? _invoice.number.value_or(QString()) : _invoice.uniqueId;
    layout->addWidget(line(number, this, 16, false, u"closed-sale-number"_s));
    layout->addWidget(
        line(text.ui(u"total"_s) + u": "_s + _invoice.total + u" €"_s, this, 26, true, u"closed-sale-total"_s));
    layout->addSpacing(24);
    _print = new QPushButton(text.ui(u"print"_s), this);
    _print->setObjectName(u"closed-sale-print"_s);
    _print->setMinimumHeight(56);
    // The task is dropped: a QCoro task starts at once and runs on without being awaited, and
    // print() catches the printer's errors itself.
    connect(_print, &QPushButton::clicked, this, [this] { (void)print(); });
    layout->addWidget(_print);
    auto *done = new QPushButton(text.ui(u"close"_s), this);
    done->setObjectName(u"closed-sale-close"_s);
    done->setMinimumHeight(56);
    connect(done, &QPushButton::clicked, this, [this] { Q_EMIT finished(true); });
    layout->addWidget(done);
    layout->addStretch(1);
    _snackBar = new VlSnackBar(this);
}

void ClassicClosedSalePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The snack bar is not part of the layout, so it has to be placed again after a resize.
    _snackBar->place();
}

void ClassicClosedSalePage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT finished(true);
        return;
    }
    QWidget::keyPressEvent(event);
}

QCoro::Task<> ClassicClosedSalePage::print()
{
    // A call made while a print is still awaited returns here, so the document is not sent twice.
    if (_printing)
        co_return;
    QPointer<ClassicClosedSalePage> self(this);
    _printing = true;
    _print->setEnabled(false);
    QString failure;
    try {
        // Lives in the coroutine's frame, and so lasts until the awaited print has ended.
        ThermalPrinterService printer;
        auto printing = printer.printInvoice(_invoice, PosDocumentLanguage::none);
        co_await std::move(printing);
    } catch (...) {
        failure = VelmoraErrorText::forDisplay(std::current_exception());
    }
    // The page may have been left and deleted during the wait.
    if (!self)
        co_return;
    _printing = false;
    _print->setEnabled(true);
    // Holds the success text too, so lastMessage() is also filled after a print that worked.
    _message = failure.isEmpty() ? vlTr(u"Documento enviado para a impressora."_s) : failure;
    _snackBar->showText(_message);
}
