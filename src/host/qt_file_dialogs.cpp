#include "qt_file_dialogs.h"

#include "foundation/localisation/vl_translations.h"
#include "foundation/ui/vl_run_dialog.h"
#include "platform/platform_error.h"
#include "platform/platform_registry.h"
#include "plugins/save_place.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
QString component()
{
    return QLatin1String(PlatformComponent::FileDialogs);
}

QCoro::Task<QString> runDialog(QFileDialog *dialog)
{
    // The choice is taken as the dialog ends: vlRunDialog deletes the dialog afterwards, and a
    // dialog deleted on close would be gone before the waiting coroutine resumes.
    auto chosen = std::make_shared<QString>();
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, chosen](int result) {
        if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
            *chosen = dialog->selectedFiles().constFirst();
    });
    auto running = vlRunDialog(dialog);
    const int result = co_await std::move(running);
    co_return result == QDialog::Accepted ? *chosen : QString();
}
} // namespace

QString QtFileDialogs::nameFilter(const QStringList &extensions)
{
    QStringList patterns;
    for (QString ext : extensions) {
        ext = ext.trimmed();
        if (ext.startsWith(u'.'))
            ext.remove(0, 1);
        // Only plain extensions become patterns; anything else cannot name a file type.
        if (!ext.isEmpty() && !ext.contains(u'/') && !ext.contains(u'*') && !ext.contains(u' '))
            patterns << u"*."_s + ext.toLower() << u"*."_s + ext.toUpper();
    }
    patterns.removeDuplicates();
    if (patterns.isEmpty())
        return {};
    return u"Files ("_s + patterns.join(u' ') + u')';
}

PickedFile QtFileDialogs::readPicked(const QString &path, qint64 maxBytes)
{
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PlatformError(PlatformError::Kind::Failed, component(), file.errorString());
    if (maxBytes < 0)
        return PickedFile{name, file.readAll(), -1};
    // The size is checked first; devices and files growing meanwhile are caught by reading
    // one byte more than allowed.
    if (file.size() > maxBytes)
        return PickedFile{name, {}, file.size()};
    QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes)
        return PickedFile{name, {}, std::max<qint64>(file.size(), bytes.size())};
    if (file.error() != QFileDevice::NoError)
        throw PlatformError(PlatformError::Kind::Failed, component(), file.errorString());
    return PickedFile{name, std::move(bytes), -1};
}

QCoro::Task<std::optional<PickedFile>> QtFileDialogs::openFile(QStringList extensions, qint64 maxBytes)
{
    auto *dialog = new QFileDialog(QApplication::activeWindow());
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    if (const QString filter = nameFilter(extensions); !filter.isEmpty())
        dialog->setNameFilter(filter);
    const QString path = co_await runDialog(dialog);
    if (path.isEmpty())
        co_return std::nullopt;
    co_return readPicked(path, maxBytes);
}

QCoro::Task<std::optional<QString>> QtFileDialogs::saveBytes(QString title, QString suggestedName, QByteArray bytes)
{
    const QString folder = SavePlace::startFolder();
    auto *dialog = new SavePlace::Dialog(QApplication::activeWindow(), title, folder);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // The suggestion is a name only; folders in it are not followed.
    dialog->selectFile(SavePlace::suggestedName(suggestedName, QString(), folder, u"ficheiro"_s));
    const QString path = co_await runDialog(dialog);
    if (path.isEmpty())
        co_return std::nullopt;
    if (const QString missing = SavePlace::missingFolder(path); !missing.isEmpty())
        throw PlatformError::told(PlatformError::Kind::Failed, component(),
                                  vlSourceText(SavePlace::missingFolderText(), {{u"p0"_s, missing}}),
                                  u"no such folder"_s);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        // Told in the user's words (translated where it is shown), with the system's as the detail.
        throw PlatformError::told(
            PlatformError::Kind::Failed, component(),
            vlSourceText(u"Não foi possível guardar o ficheiro {p0}."_s, {{u"p0"_s, QDir::toNativeSeparators(path)}}),
            file.errorString());
    }
    SavePlace::remember(path);
    co_return path;
}
