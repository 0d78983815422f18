#include "foundation/localisation/vl_translations.h"
#include "foundation/ui/vl_run_dialog.h"
#include "host_component_plugin.h"
#include "platform/pdf_printing.h"
#include "platform/platform_error.h"
#include "platform/platform_registry.h"
#include "save_place.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPageRanges>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <functional>

#include <poppler-qt6.h>

using namespace Qt::StringLiterals;

namespace {
QString component()
{
    return QLatin1String(PlatformComponent::PdfPrinting);
}

// What the user reads when a document cannot be used, written or printed: Portuguese source texts
// of the catalogue, translated where they are shown.
const QString unreadableText = vlTrNoop(u"Não foi possível gerar o PDF."_s);
const QString notPrintedText = vlTrNoop(u"Não foi possível imprimir o documento."_s);

[[noreturn]] void fail(const QString &text, const QString &detail)
{
    throw PlatformError::told(PlatformError::Kind::Failed, component(), text, detail);
}

void quietPoppler(const QString &, const QVariant &) {}

std::unique_ptr<Poppler::Document> openPdf(const QByteArray &pdf)
{
    // The reader's complaints about damaged files become our own error, not console noise.
    Poppler::setDebugErrorFunction(quietPoppler, QVariant());
    auto document = Poppler::Document::loadFromData(pdf);
    if (!document || document->isLocked() || document->numPages() < 1)
        fail(unreadableText, u"not a readable PDF document"_s);
    return document;
}

[[noreturn]] void failToSave(const QString &path, const QString &detail)
{
    fail(vlSourceText(u"Não foi possível guardar o ficheiro {p0}."_s, {{u"p0"_s, QDir::toNativeSeparators(path)}}),
         detail);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        failToSave(path, file.errorString());
}

// Runs a dialog to its end. What the caller needs from it is taken by `take` inside `finished`,
// while the dialog is surely there; the dialog itself is deleted once the wait is over.
QCoro::Task<int> runDialog(QDialog *dialog, std::function<void(int result)> take = {})
{
    if (take)
        QObject::connect(dialog, &QDialog::finished, dialog, std::move(take));
    auto running = vlRunDialog(dialog);
    co_return co_await std::move(running);
}
} // namespace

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
        // The job's name is also what the dialog proposes for printing to a file: the same plain
        // name the save dialog suggests, never a path built from a number with slashes.
        QString docName = SavePlace::suggestedName(jobName, u".pdf"_s, SavePlace::startFolder());
        docName.chop(4);
        printer->setDocName(docName);
        printer->setFromTo(1, document->numPages());
        auto *dialog = new QPrintDialog(printer.get(), QApplication::activeWindow());
        dialog->setMinMax(1, document->numPages());
        // The dialog writes the user's choices into the printer as it is accepted.
        auto choosing = runDialog(dialog);
        if (co_await std::move(choosing) != QDialog::Accepted)
            co_return false;
        // The pages the user asked for: all of them, or those of the ranges typed.
        QList<int> pages;
        const QPageRanges ranges = printer->pageRanges();
        for (int i = 1; i <= document->numPages(); ++i)
            if (printer->printRange() != QPrinter::PageRange || ranges.isEmpty() || ranges.contains(i))
                pages.append(i);
        QPainter painter;
        if (pages.isEmpty() || !painter.begin(printer.get()))
            fail(notPrintedText, u"the printer cannot be used"_s);
        const int dpi = std::min(printer->resolution(), 300);
        for (const int i : std::as_const(pages)) {
            std::unique_ptr<Poppler::Page> page(document->page(i - 1));
            if (!page)
                continue;
            if (i != pages.constFirst())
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
            fail(notPrintedText, u"printing failed"_s);
        co_return true;
    }

    QCoro::Task<bool> share(QByteArray pdf, QString fileName) override
    {
        openPdf(pdf);
        const QString folder = SavePlace::startFolder();
        auto *dialog = new SavePlace::Dialog(QApplication::activeWindow(), QString(), folder);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setNameFilter(u"PDF (*.pdf)"_s);
        dialog->setDefaultSuffix(u"pdf"_s);
        dialog->requireSuffix(u".pdf"_s);
        dialog->selectFile(SavePlace::suggestedName(fileName, u".pdf"_s, folder));
        auto chosen = std::make_shared<QString>();
        auto choosing = runDialog(dialog, [dialog, chosen](int result) {
            if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
                *chosen = dialog->selectedFiles().constFirst();
        });
        if (co_await std::move(choosing) != QDialog::Accepted || chosen->isEmpty())
            co_return false;
        // A desktop's own dialog has not been through the checks of ours: a saved PDF is a PDF,
        // and a folder that is not there is told as such.
        const QString path = SavePlace::withSuffix(*chosen, u".pdf"_s);
        if (const QString missing = SavePlace::missingFolder(path); !missing.isEmpty())
            fail(vlSourceText(SavePlace::missingFolderText(), {{u"p0"_s, missing}}), u"no such folder"_s);
        writeFile(path, pdf);
        SavePlace::remember(path);
        SavePlace::tellSaved(path);
        co_return true;
    }

    QCoro::Task<bool> preview(QByteArray pdf, QString title) override
    {
        openPdf(pdf);
        // A private folder: documents carry customer data.
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + u"/previews"_s;
        if (!QDir().mkpath(folder))
            failToSave(folder, u"cannot create the folder"_s);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString path = folder + u'/' + SavePlace::suggestedName(title, u".pdf"_s, folder);
        writeFile(path, pdf);
        co_return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }

    QCoro::Task<int> pageCount(QByteArray pdf) override { co_return openPdf(pdf)->numPages(); }

    QCoro::Task<QImage> renderPage(QByteArray pdf, int page, int width) override
    {
        auto document = openPdf(pdf);
        std::unique_ptr<Poppler::Page> one(page >= 0 && page < document->numPages() ? document->page(page) : nullptr);
        if (!one || width <= 0)
            fail(unreadableText, u"no such page"_s);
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
