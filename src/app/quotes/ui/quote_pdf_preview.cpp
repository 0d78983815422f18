/*
 * Shows a PDF held in memory page by page and passes the same bytes on to be printed or shared.
 * Drawing, printing and sharing go through the platform's PDF component and run as coroutines that
 * hold the dialog by QPointer, because it may be closed while one of them waits. The first show
 * event starts the drawing, which adds a label for each page as its image arrives. Failures from
 * these coroutines end in showFailure(), which fills the message line above the pages.
 */
#include "quotes/ui/quote_pdf_preview.h"

#include "foundation/localisation/velmora_error_text.h"
#include "platform/pdf_printing.h"
#include "platform/platform_error.h"
#include "platform/platform_registry.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// Pages are drawn this wide (in device-independent pixels) at most.
constexpr int pageWidth = 900;
} // namespace

QuotePdfPreview::QuotePdfPreview(QByteArray pdf, QString fileName, std::function<QString(const QString &)> t,
                                 QWidget *parent)
    : QDialog(parent), _pdf(std::move(pdf)), _fileName(std::move(fileName)), _t(std::move(t))
{
    setObjectName(u"quote-pdf-preview"_s);
    setWindowTitle(_t(u"Orçamento"_s));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QWidget(this);
    bar->setObjectName(u"quote-pdf-bar"_s);
    bar->setStyleSheet(u"#quote-pdf-bar { background: #ffffff; border-bottom: 1px solid #dce5e7; }"_s);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(12, 8, 12, 8);
    auto *title = new QLabel(_t(u"Orçamento"_s), bar);
    title->setObjectName(u"quote-pdf-title"_s);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    title->setFont(bold);
    barRow->addWidget(title, 1);
    PdfPrinting *printing = PlatformRegistry::pdfPrinting();
    _print = new QPushButton(_t(u"Imprimir"_s), bar);
    _print->setObjectName(u"quote-pdf-print"_s);
    _share = new QPushButton(_t(u"Partilhar"_s), bar);
    _share->setObjectName(u"quote-pdf-share"_s);
    _close = new QPushButton(_t(u"Fechar"_s), bar);
    _close->setObjectName(u"quote-pdf-close"_s);
    for (QPushButton *button : {_print, _share, _close}) {
        button->setMinimumSize(96, 44);
        barRow->addWidget(button);
    }
    // Decided once, at construction: without a PDF component there is nothing to print or share
    // with, and only the close button is left.
    _print->setVisible(printing != nullptr);
    _share->setVisible(printing != nullptr);
    layout->addWidget(bar);

    _message = new QLabel(this);
    _message->setObjectName(u"quote-pdf-message"_s);
    _message->setTextFormat(Qt::PlainText);
    _message->setWordWrap(true);
    _message->setContentsMargins(12, 6, 12, 6);
    _message->hide();
    layout->addWidget(_message);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(u"quote-pdf-pages"_s);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(u"QScrollArea { background: #e9eef0; border: none; }"_s);
    auto *pages = new QWidget(scroll);
    pages->setStyleSheet(u"background: #e9eef0;"_s);
    _pagesColumn = new QVBoxLayout(pages);
    _pagesColumn->setContentsMargins(16, 16, 16, 16);
    _pagesColumn->setSpacing(16);
    // Keeps a short document at the top of the view. renderPages() inserts each page in front of
    // this stretch.
    _pagesColumn->addStretch(1);
    scroll->setWidget(pages);
    layout->addWidget(scroll, 1);

    connect(_close, &QPushButton::clicked, this, &QDialog::accept);
    // The coroutine is a lambda without captures that gets what it needs as parameters. Parameters
    // are copied into the coroutine's frame and survive its suspensions, whereas captures would
    // live in a temporary closure that is gone when the call returns.
    const auto use = [this](bool share) {
        [](QPointer<QuotePdfPreview> self, bool sharing) -> QCoro::Task<> {
            PdfPrinting *component = PlatformRegistry::pdfPrinting();
            if (!self || !component)
                co_return;
            try {
                auto running = sharing ? component->share(self->_pdf, self->_fileName)
                                       : component->print(self->_pdf, self->_fileName);
                co_await std::move(running);
            } catch (...) {
                // The dialog may have been closed while the component was working; the failure
                // then has nowhere to be shown and is dropped.
                if (self)
                    self->showFailure(std::current_exception());
            }
        }(this, share);
    };
    connect(_print, &QPushButton::clicked, this, [use] { use(false); });
    connect(_share, &QPushButton::clicked, this, [use] { use(true); });

    // Full screen over the window that opened it.
    if (QWidget *window = parent ? parent->window() : nullptr)
        setGeometry(window->geometry());
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
}

// isVisible() is false for a child of a hidden window, so the test for a non-empty text lets the
// message be read even when the dialog is not on screen. Empty means there is no message.
QString QuotePdfPreview::messageText() const
{
    return _message->isVisible() || !_message->text().isEmpty() ? _message->text() : QString();
}

// A dialog gets a show event each time it is shown again; renderPages() ignores all but the first.
void QuotePdfPreview::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    renderPages();
}

// Turns a failure into the text of the message line. A cancelled action is no failure to the user:
// it gives an empty text, which hides the line and clears an earlier message too.
void QuotePdfPreview::showFailure(std::exception_ptr error)
{
    QString text;
    // An exception_ptr cannot be inspected directly, so it is thrown again here to choose the
    // wording by type.
    try {
        std::rethrow_exception(error);
    } catch (const PlatformError &platform) {
        // A component that tells what went wrong (a file not saved, a document not printed) is
        // heard in its own words; any other failure of it reads as the PDF's.
        if (platform.kind() == PlatformError::Kind::Cancelled)
            text = QString();
        else if (!platform.text().isEmpty())
            text = VelmoraErrorText::forDisplay(platform);
        else
            text = _t(u"Não foi possível gerar o PDF."_s);
    } catch (...) {
        text = _t(VelmoraErrorText::forDisplay(std::current_exception()));
    }
    _message->setText(text);
    _message->setVisible(!text.isEmpty());
}

void QuotePdfPreview::renderPages()
{
    // Despite its name the flag is not reset when drawing ends, so the pages are drawn once per
    // dialog and a run that failed part-way is not repeated.
    if (_rendering)
        return;
    _rendering = true;
    [](QPointer<QuotePdfPreview> self) -> QCoro::Task<> {
        PdfPrinting *component = PlatformRegistry::pdfPrinting();
        // Nothing has been awaited yet, so self still points to the dialog that made the call and
        // needs no check.
        if (!component) {
            self->_message->setText(self->_t(u"Não foi possível gerar o PDF."_s));
            self->_message->show();
            co_return;
        }
        try {
            auto counting = component->pageCount(self->_pdf);
            const int pages = co_await std::move(counting);
            // Pages are awaited one after another, which keeps them in document order. self is
            // tested again after each wait, as closing the dialog ends the run.
            for (int page = 0; page < pages; ++page) {
                if (!self)
                    co_return;
                const qreal ratio = self->devicePixelRatioF();
                // The width is kept between 320 and pageWidth and read anew for each page: a
                // dialog 1000 wide gives 936, cut to 900, and one 300 wide gives 236, raised to
                // 320. A resize during drawing affects only the pages still to come.
                const int width = std::min(pageWidth, std::max(320, self->width() - 64));
                auto rendering = component->renderPage(self->_pdf, page, int(width * ratio));
                QImage image = co_await std::move(rendering);
                if (!self)
                    co_return;
                // The image was drawn at width * ratio pixels, 1350 for a width of 900 at ratio
                // 1.5. Setting the ratio makes Qt lay it out at 900 again, sharp instead of
                // enlarged.
                image.setDevicePixelRatio(ratio);
                auto *label = new QLabel;
                label->setObjectName(u"quote-pdf-page"_s);
                label->setPixmap(QPixmap::fromImage(image));
                label->setStyleSheet(u"background: white; border: 1px solid #dce5e7;"_s);
                label->setAccessibleName(QString::number(page + 1) + u" / "_s + QString::number(pages));
                self->_pagesColumn->insertWidget(self->_pagesColumn->count() - 1, label, 0, Qt::AlignHCenter);
                // Counts pages really placed in the column, so after a failure it can be lower
                // than the document's page count.
                ++self->_shown;
            }
        } catch (...) {
            if (self)
                self->showFailure(std::current_exception());
        }
    }(this);
}
