/*
 * Shows an invoice as paper and offers printing, PDF sharing and e-mailing. Paper width, second
 * language and the printing and sending flags are members; the setters change them and call
 * _render, which brings the controls and the paper in line. The settings, print and PDF coroutines
 * can outlive the page, so after a wait they check a QPointer and _shown() before touching it.
 * Leaving goes through _finish, after which late results and messages are dropped.
 */
#include "pos/output/ui/pos_invoice_preview_screen.h"

#include "foundation/localisation/pos_locale_catalog.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/settings/config_service.h"
#include "foundation/ui/vl_busy_ring.h"
#include "foundation/ui/vl_line_icons.h"
#include "foundation/ui/vl_page_bar.h"
#include "foundation/ui/vl_snack_bar.h"
#include "platform/pdf_printing.h"
#include "platform/platform_error.h"
#include "platform/platform_registry.h"
#include "pos/output/pos_document_text.h"
#include "pos/output/pos_invoice_pdf.h"
#include "pos/output/thermal_printer_service.h"
#include "pos/output/ui/pos_document_paper.h"
#include "pos/output/ui/pos_invoice_email_flow.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScroller>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Side of the square print control in the bar; the pills and the language box use 6 less, so they
// are at least 38 high.
constexpr int kTouch = 44;
// The paper keeps this width on screen for both layouts; _render passes the chosen layout to the
// paper instead of resizing it.
constexpr int kPaperWidth = 338;

// A rounded label that reacts to a tap: _ActionPill (selected in the highlight colour, else a
// neutral grey) and _DarkPill (greyed and inert without an action).
QPushButton *pill(const QString &name, const QString &label, QWidget *parent)
{
    auto *button = new QPushButton(label, parent);
    button->setObjectName(name);
    button->setMinimumHeight(kTouch - 6);
    button->setCursor(Qt::PointingHandCursor);
    // Tab reaches the pill, but a click leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

void styleActionPill(QPushButton *button, bool selected)
{
    // The property only records the state on the widget; the colour comes from the argument, since
    // neither style sheet selects on the property.
    button->setProperty("selected", selected);
    button->setStyleSheet(selected ? u"QPushButton { background: #1565c0; color: white; font-weight: bold;"
                                     " border-radius: 16px; padding: 6px 18px; border: none; }"_s
                                   : u"QPushButton { background: #9e9e9e; color: white; font-weight: bold;"
                                     " border-radius: 16px; padding: 6px 18px; border: none; }"_s);
}

void styleDarkPill(QPushButton *button)
{
    // The disabled colours are part of the sheet, so setEnabled alone greys the pill and the style
    // is set just once.
    button->setStyleSheet(u"QPushButton { background: #263238; color: white; font-weight: bold;"
                          " border-radius: 16px; padding: 6px 18px; border: none; }"
                          " QPushButton:disabled { background: #b0bec5; color: #eceff1; }"_s);
}

PosInvoicePdfPaperSize pdfPaper(PosInvoicePreviewScreen::_PreviewLayout layout)
{
    return layout == PosInvoicePreviewScreen::_PreviewLayout::mm80 ? PosInvoicePdfPaperSize::mm80
                                                                   : PosInvoicePdfPaperSize::mm58;
}

} // namespace

PosInvoicePreviewScreen::PosInvoicePreviewScreen(PosInvoice invoice, GlobalData sessionData, QWidget *parent)
    : QWidget(parent), _invoice(std::move(invoice)), _sessionData(std::move(sessionData))
{
    const PosText text = PosText::of();
    setObjectName(u"pos-invoice-preview"_s);
    const VlPageBar frame = vlPageBar(this, text.ui(u"document"_s), QMargins(12, 8, 12, 0));
    connect(frame.back, &QToolButton::clicked, this, [this] { _finish(std::nullopt); });
    QVBoxLayout *page = frame.column;
    QHBoxLayout *bar = frame.bar;
    _printButton = new QToolButton(this);
    _printButton->setObjectName(u"print"_s);
    _printButton->setIcon(vlLineIcon(u"printer"_s));
    _printButton->setIconSize(QSize(26, 26));
    _printButton->setToolTip(text.ui(u"print"_s));
    _printButton->setAccessibleName(text.ui(u"print"_s));
    _printButton->setMinimumSize(kTouch, kTouch);
    connect(_printButton, &QToolButton::clicked, this, [this] { _printInvoice(); });
    bar->addWidget(_printButton);
    _printSpinner = new VlBusyRing(this);
    _printSpinner->setObjectName(u"print-spinner"_s);
    // Matches the print button's minimum size, so the bar hardly moves when _render swaps one for
    // the other.
    _printSpinner->setFixedSize(kTouch, kTouch);
    _printSpinner->hide();
    bar->addWidget(_printSpinner);

    auto *languageRow = new QHBoxLayout;
    languageRow->addStretch(1);
    auto *languageLabel = new QLabel(text.ui(u"secondLanguage"_s) + u':', this);
    languageRow->addWidget(languageLabel);
    _languages = new QComboBox(this);
    _languages->setObjectName(u"second-language"_s);
    _languages->setMaximumWidth(230);
    _languages->setMinimumHeight(kTouch - 6);
    _languages->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    _languages->setMinimumContentsLength(12);
    // Items are added in the order of values(), so a row number is also an index into that list.
    // The handler below and _render both rely on this. A language without a locale is labelled as
    // none.
    for (const PosDocumentLanguage language : PosDocumentLanguages::values()) {
        const auto locale = PosDocumentLanguages::locale(language);
        const QString label = locale ? text.localeLabel(PosLocaleCatalog::resolveLocale(*locale)) : text.ui(u"none"_s);
        _languages->addItem(label, PosDocumentLanguages::name(language));
    }
    languageLabel->setBuddy(_languages);
    // activated comes only from a choice by the user, so the setCurrentIndex in _render doesn't
    // lead back here.
    connect(_languages, &QComboBox::activated, this, [this](int index) {
        const QList<PosDocumentLanguage> &values = PosDocumentLanguages::values();
        if (index >= 0 && index < values.size())
            _setSecondLanguage(values.at(index));
    });
    languageRow->addWidget(_languages);
    languageRow->addStretch(1);
    page->addLayout(languageRow);

    auto *toolbar = new QHBoxLayout;
    toolbar->setObjectName(u"toolbar"_s);
    toolbar->setSpacing(10);
    toolbar->addStretch(1);
    // "58mm" and "80mm" are the same in every language.
    _mm58 = pill(u"pill-58mm"_s, u"58mm"_s, this);
    connect(_mm58, &QPushButton::clicked, this, [this] { _setLayout(_PreviewLayout::mm58); });
    _mm80 = pill(u"pill-80mm"_s, u"80mm"_s, this);
    connect(_mm80, &QPushButton::clicked, this, [this] { _setLayout(_PreviewLayout::mm80); });
    _pdf = pill(u"pill-pdf"_s, text.ui(u"pdf"_s), this);
    styleDarkPill(_pdf);
    connect(_pdf, &QPushButton::clicked, this, [this] { _openPdf(); });
    _email = pill(u"pill-email"_s, text.ui(u"sendEmail"_s), this);
    styleDarkPill(_email);
    // Disabled from the tap on: while the suggestions resolve, the dialog is open and the send runs.
    _emailFlow = new PosInvoiceEmailFlow(this);
    // Only the sending flag is copied; _render asks the flow itself for busy. While the recipient
    // dialog is open the state is busy but not sending, so the pill is disabled and still shows
    // its normal label.
    connect(_emailFlow, &PosInvoiceEmailFlow::stateChanged, this, [this] { _setSending(_emailFlow->sending()); });
    connect(_emailFlow, &PosInvoiceEmailFlow::showMessage, this, &PosInvoicePreviewScreen::showSnackBar);
    connect(_email, &QPushButton::clicked, this, [this] {
        if (!_sending && !_emailFlow->busy())
            _sendPdfByEmail();
    });
    for (QPushButton *button : {_mm58, _mm80, _pdf, _email})
        toolbar->addWidget(button);
    toolbar->addStretch(1);
    page->addLayout(toolbar);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(u"paper-scroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets a drag with the left button scroll the paper.
    QScroller::grabGesture(scroll->viewport(), QScroller::LeftMouseButtonGesture);
    auto *column = new QWidget;
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 12, 0, 24);
    // The flag stands for the 58 mm layout, the initial value of _layout; _render passes the same
    // pair again through setDocument.
    _paper = new PosDocumentPaper(_invoice, true, _secondLanguage, column);
    _paper->setFixedWidth(kPaperWidth);
    columnLayout->addWidget(_paper, 0, Qt::AlignHCenter | Qt::AlignTop);
    columnLayout->addStretch(1);
    // The scroll area takes ownership of the column, which was made without a parent.
    scroll->setWidget(column);
    // setWidget switches on the column's background filling, so it has to be cleared after that
    // call for the page to show through.
    scroll->viewport()->setAutoFillBackground(false);
    column->setAutoFillBackground(false);
    page->addWidget(scroll, 1);

    // Made before the first render and before the page can be shown, because resizeEvent uses the
    // snack bar without a null test, as _render does with the controls above.
    _snackBar = new VlSnackBar(this);
    _render();
    // Runs on by itself, since dropping the task doesn't cancel it. Until the settings arrive the
    // page shows the 58 mm layout.
    _loadDefaultLayout();
}

PosInvoicePreviewScreen::~PosInvoicePreviewScreen() = default;

// Sets the changing controls from the members without keeping state of its own, so it can be
// called after any change and repeated without effect.
void PosInvoicePreviewScreen::_render()
{
    const PosText text = PosText::of();
    _printButton->setVisible(!_printing);
    _printButton->setEnabled(!_printing);
    _printSpinner->setVisible(_printing);
    styleActionPill(_mm58, _layout == _PreviewLayout::mm58);
    styleActionPill(_mm80, _layout == _PreviewLayout::mm80);
    _email->setText(_sending ? text.ui(u"sending"_s) : text.ui(u"sendEmail"_s));
    // The flow's busy covers the time before sending starts, when _sending is still false.
    _email->setEnabled(!_sending && !(_emailFlow && _emailFlow->busy()));
    // A language missing from the list gives -1, which leaves the box without a selection.
    _languages->setCurrentIndex(int(PosDocumentLanguages::values().indexOf(_secondLanguage)));
    _paper->setDocument(_layout == _PreviewLayout::mm58, _secondLanguage);
}

void PosInvoicePreviewScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The snack bar is in no layout, so a visible one must be placed again when the page changes
    // size.
    if (_snackBar->isVisible())
        _snackBar->place();
}

void PosInvoicePreviewScreen::keyPressEvent(QKeyEvent *event)
{
    // Escape and the device's back key leave the page like the back control.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        _finish(std::nullopt);
        // The base handler would ignore the event and let it travel on to the parent, so a key
        // that closes the page stops here.
        return;
    }
    QWidget::keyPressEvent(event);
}

void PosInvoicePreviewScreen::showSnackBar(const QString &text)
{
    if (!_shown())
        return;
    _lastSnackBar = text;
    _snackBar->showText(text);
}

void PosInvoicePreviewScreen::_finish(std::optional<bool> printed)
{
    if (_closed)
        return;
    // Set before the signal, so a slot that leads back here finds the page closed and the first
    // answer stands.
    _closed = true;
    Q_EMIT finished(printed);
}

void PosInvoicePreviewScreen::_setLayout(_PreviewLayout layout)
{
    _layout = layout;
    _render();
}

void PosInvoicePreviewScreen::_setSecondLanguage(PosDocumentLanguage language)
{
    _secondLanguage = language;
    _render();
}

void PosInvoicePreviewScreen::_setSending(bool sending)
{
    // The flow may still report its state after the page was left; the controls are then no longer
    // updated.
    if (!_shown())
        return;
    _sending = sending;
    _render();
}

QCoro::Task<> PosInvoicePreviewScreen::_loadDefaultLayout()
{
    QPointer<PosInvoicePreviewScreen> self(this);
    std::optional<AppConfig> config;
    try {
        auto loading = ConfigService().load();
        config = co_await std::move(loading);
    } catch (...) {
        // Unreadable settings leave the 58 mm layout.
        co_return;
    }
    if (!self || !self->_shown() || !config)
        co_return;
    // Any paper size other than 80 mm gives 58 mm. Going through _setLayout updates the pills and
    // the paper too.
    self->_setLayout(config->printerPaperSize == PrinterPaperSize::mm80 ? _PreviewLayout::mm80 : _PreviewLayout::mm58);
}

QCoro::Task<> PosInvoicePreviewScreen::_printInvoice()
{
    if (_printing)
        co_return;
    QPointer<PosInvoicePreviewScreen> self(this);
    // Set before the first wait, so a second tap during the print returns at once; the render then
    // replaces the button with the spinner.
    _printing = true;
    _render();
    std::optional<QString> failure;
    try {
        // The printer prints on its own paper width from the settings, whatever is chosen here.
        ThermalPrinterService printer;
        auto printing = printer.printInvoice(_invoice, _secondLanguage);
        co_await std::move(printing);
    } catch (...) {
        // Kept as text because the exception is no longer current once the handler ends.
        failure = VelmoraErrorText::forDisplay(std::current_exception());
    }
    // Leaving the page doesn't cancel the print; only its result is dropped, and the answer given
    // on leaving stands.
    if (!self || !self->_shown())
        co_return;
    self->_printing = false;
    if (!failure) {
        // A successful print also closes the page. A failed one renders again instead, which
        // brings the button back for another try.
        self->_finish(true);
        co_return;
    }
    self->_render();
    self->showSnackBar(PosText::of().ui(u"printFailed"_s, {{u"error"_s, *failure}}));
}

QCoro::Task<QByteArray> PosInvoicePreviewScreen::_buildPdf() const
{
    // Hands on the builder's task without being a coroutine itself. The paper size is worked out
    // at the call, so a layout chosen afterwards doesn't change a PDF already begun.
    return PosInvoicePdf::_buildPosInvoicePdf(_invoice, pdfPaper(_layout), _secondLanguage);
}

QString PosInvoicePreviewScreen::_pdfFileName() const
{
    return PosDocumentText::_pdfFileName(_invoice);
}

QCoro::Task<> PosInvoicePreviewScreen::_openPdf()
{
    QPointer<PosInvoicePreviewScreen> self(this);
    std::optional<QString> failure;
    // A PDF that cannot be made and one that cannot be saved read differently.
    QString failed = u"generatePdfFailed"_s;
    try {
        auto building = _buildPdf();
        const QByteArray pdf = co_await std::move(building);
        if (!self || !self->_shown())
            co_return;
        // From here on the PDF exists, so an exception is reported under the saving message,
        // including the one for a missing platform component.
        failed = u"savePdfFailed"_s;
        auto *sharing = PlatformRegistry::pdfPrinting();
        if (!sharing)
            throw PlatformError(PlatformError::Kind::MissingComponent, QLatin1String(PlatformComponent::PdfPrinting));
        // Whether the user shared or cancelled is not looked at.
        auto shared = sharing->share(pdf, self->_pdfFileName());
        co_await std::move(shared);
    } catch (...) {
        failure = VelmoraErrorText::forDisplay(std::current_exception());
    }
    // A share that ended without an exception shows no message.
    if (!self || !self->_shown() || !failure)
        co_return;
    self->showSnackBar(PosText::of().ui(failed, {{u"error"_s, *failure}}));
}

QCoro::Task<> PosInvoicePreviewScreen::_sendPdfByEmail()
{
    QPointer<PosInvoicePreviewScreen> self(this);
    // The PDF is built after the recipient is chosen, at the paper width and language chosen then;
    // the flow only asks while this page (its parent) lives.
    auto buildPdf = [self]() -> QCoro::Task<QByteArray> {
        if (!self)
            co_return QByteArray();
        auto building = self->_buildPdf();
        co_return co_await std::move(building);
    };
    auto sending =
        _emailFlow->_sendPdfByEmail({_sessionData, _invoice, _secondLanguage, std::move(buildPdf), _pdfFileName()});
    co_await std::move(sending);
}
