/*
 * Shows the company header in a sealed HTML view, with a busy bar in its place until it arrives,
 * and offers a coroutine that asks for a date with a calendar. setHeader() switches between the
 * two widgets, so one shows at a time. vlPickDate() does not depend on the header.
 */
#include "documents/ui/document_search_company_header.h"

#include "documents/debt_selection.h"
#include "foundation/runtime/vl_clock.h"
#include "foundation/ui/vl_run_dialog.h"
#include "foundation/ui/vl_sealed_html_view.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QProgressBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

DocumentSearchCompanyHeader::DocumentSearchCompanyHeader(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _browser = new VlSealedHtmlView(this);
    _browser->setObjectName(u"company-header"_s);
    _browser->setFrameShape(QFrame::NoFrame);
    _browser->setFixedHeight(72);
    _browser->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _browser->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(_browser);
    _progress = new QProgressBar(this);
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    _progress->setFixedHeight(4);
    layout->addWidget(_progress);
    setHeader(std::nullopt);
}

void DocumentSearchCompanyHeader::setHeader(const std::optional<QString> &html)
{
    // The same header again is skipped. An empty one goes through even when _html is empty
    // already, because the constructor's call has to set the first visibility.
    if (html == _html && html)
        return;
    _html = html;
    _progress->setVisible(!html);
    _browser->setVisible(html.has_value());
    _browser->setOutsideHtml(html.value_or(QString()));
}

QCoro::Task<std::optional<QDate>> vlPickDate(QWidget *parent, QString text)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(u"date-picker"_s);
    auto *layout = new QVBoxLayout(dialog);
    auto *calendar = new QCalendarWidget(dialog);
    calendar->setMinimumDate(QDate(1900, 1, 1));
    calendar->setMaximumDate(QDate(2100, 1, 1));
    const auto given = debtParseDate(text);
    calendar->setSelectedDate(given ? given->date() : VlClock::current().today());
    layout->addWidget(calendar);
    // Shared by the signal handlers and this coroutine. It starts as an invalid date, which reads
    // as nothing picked.
    auto picked = std::make_shared<QDate>();
    const auto choose = [dialog, picked](QDate date) {
        *picked = date;
        dialog->accept();
    };
    // activated covers the Return key and clicked a single mouse click; either one ends the
    // picker.
    QObject::connect(calendar, &QCalendarWidget::activated, dialog, choose);
    QObject::connect(calendar, &QCalendarWidget::clicked, dialog, choose);
    const int result = co_await vlRunDialog(dialog);
    if (result != QDialog::Accepted || !picked->isValid())
        co_return std::nullopt;
    co_return *picked;
}
