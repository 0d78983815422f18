#include "host_component_plugin.h"
#include "platform/pdf_printing.h"
#include "platform/platform_error.h"
#include "platform/platform_registry.h"
#include "signal_gate.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include <poppler-qt6.h>

using namespace Qt::StringLiterals;

namespace {
QString component() { return QLatin1String(PlatformComponent::PdfPrinting); }

[[noreturn]] void fail(const QString &detail)
{
    throw PlatformError(PlatformError::Kind::Failed, component(), detail);
}

void quietPoppler(const QString &, const QVariant &) {}

std::unique_ptr<Poppler::Document> openPdf(const QByteArray &pdf)
{
    // The reader's complaints about damaged files become our own error, not console noise.
    Poppler::setDebugErrorFunction(quietPoppler, QVariant());
    auto document = Poppler::Document::loadFromData(pdf);
    if (!document || document->isLocked() || document->numPages() < 1)
        fail(u"not a readable PDF document"_s);
    return document;
}

// A plain file name ending in .pdf: folders and odd characters in the caller's name are dropped.
QString safePdfName(const QString &wanted)
{
    QString name = QFileInfo(wanted).fileName();
    static const QRegularExpression unsafe(u"[^\\w .()-]"_s, QRegularExpression::UseUnicodePropertiesOption);
    name.replace(unsafe, u"_"_s);
    name = name.trimmed();
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    if (name.isEmpty())
        name = u"document"_s;
    if (!name.endsWith(u".pdf"_s, Qt::CaseInsensitive))
        name += u".pdf"_s;
    return name;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        fail(file.errorString());
}

QCoro::Task<int> runDialog(QDialog *dialog)
{
    SignalGate gate;
    QObject::connect(dialog, &QDialog::finished, &gate, [&gate](int result) { gate.open(result); });
    dialog->open();
    co_return co_await gate.wait();
}
}

// Print through Qt Print Support (CUPS), share by saving where the user chooses,
// preview in the desktop's PDF viewer.
class DesktopPdfPrinting : public PdfPrinting
{
    Q_OBJECT
public:
    explicit DesktopPdfPrinting(QObject *parent) : PdfPrinting(parent) {}

    QCoro::Task<bool> print(QByteArray pdf, QString jobName) override
    {
        auto document = openPdf(pdf);
        document->setRenderHint(Poppler::Document::Antialiasing);
        document->setRenderHint(Poppler::Document::TextAntialiasing);
        auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
        printer->setDocName(jobName);
        printer->setFromTo(1, document->numPages());
        QPointer<QPrintDialog> dialog = new QPrintDialog(printer.get(), QApplication::activeWindow());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setMinMax(1, document->numPages());
        if (co_await runDialog(dialog) != QDialog::Accepted)
            co_return false;
        int from = printer->fromPage(), to = printer->toPage();
        if (from == 0 && to == 0) {
            from = 1;
            to = document->numPages();
        }
        QPainter painter;
        if (!painter.begin(printer.get()))
            fail(u"the printer cannot be used"_s);
        const int dpi = std::min(printer->resolution(), 300);
        for (int i = from; i <= to; ++i) {
            std::unique_ptr<Poppler::Page> page(document->page(i - 1));
            if (!page)
                continue;
            if (i > from)
                printer->newPage();
            const QImage image = page->renderToImage(dpi, dpi);
            const QRect target = painter.viewport();
            const QSize scaled = image.size().scaled(target.size(), Qt::KeepAspectRatio);
            painter.setViewport(target.x(), target.y(), scaled.width(), scaled.height());
            painter.setWindow(image.rect());
            painter.drawImage(0, 0, image);
            painter.setViewport(target);
            painter.setWindow(target);
        }
        if (!painter.end())
            fail(u"printing failed"_s);
        co_return true;
    }

    QCoro::Task<bool> share(QByteArray pdf, QString fileName) override
    {
        openPdf(pdf);
        QPointer<QFileDialog> dialog = new QFileDialog(QApplication::activeWindow());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setNameFilter(u"PDF (*.pdf)"_s);
        dialog->setDefaultSuffix(u"pdf"_s);
        dialog->selectFile(safePdfName(fileName));
        const int result = co_await runDialog(dialog);
        if (result != QDialog::Accepted || !dialog || dialog->selectedFiles().isEmpty())
            co_return false;
        writeFile(dialog->selectedFiles().constFirst(), pdf);
        co_return true;
    }

    QCoro::Task<bool> preview(QByteArray pdf, QString title) override
    {
        openPdf(pdf);
        // A private folder: documents carry customer data.
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + u"/previews"_s;
        if (!QDir().mkpath(folder))
            fail(u"cannot create "_s + folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString path = folder + u'/' + safePdfName(title);
        writeFile(path, pdf);
        co_return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }

    QCoro::Task<int> pageCount(QByteArray pdf) override { co_return openPdf(pdf)->numPages(); }

    QCoro::Task<QImage> renderPage(QByteArray pdf, int page, int width) override
    {
        auto document = openPdf(pdf);
        std::unique_ptr<Poppler::Page> one(page >= 0 && page < document->numPages() ? document->page(page) : nullptr);
        if (!one || width <= 0)
            fail(u"no such page"_s);
        document->setRenderHint(Poppler::Document::Antialiasing);
        document->setRenderHint(Poppler::Document::TextAntialiasing);
        const double dpi = 72.0 * width / one->pageSizeF().width();
        co_return one->renderToImage(dpi, dpi);
    }
};

class PdfPlugin : public QObject, public HostComponentPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID HostComponentPlugin_iid)
    Q_INTERFACES(HostComponentPlugin)
public:
    QObject *createComponent(QObject *parent) override { return new DesktopPdfPrinting(parent); }
};

#include "desktop_pdf_printing.moc"
