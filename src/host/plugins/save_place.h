#pragma once

#include "foundation/localisation/vl_translations.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QString>

#include <algorithm>

#include <unistd.h>

// Where a save dialog starts and what name it suggests, shared by the file dialogs and the PDF
// component: the user's documents folder the first time, then the folder last saved to
// (remembered across runs); a suggestion that a program made from a document's number ("FT
// A/2026/118") kept whole as one file name, within the length the folder's file system takes.
namespace SavePlace {

inline QString settingsOrganisation()
{
    const QString organisation = QCoreApplication::organizationName();
    return organisation.isEmpty() ? QStringLiteral("Velmora") : organisation;
}

inline QString folderKey()
{
    return QStringLiteral("save/folder");
}

// The folder a save dialog opens in.
inline QString startFolder()
{
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope, settingsOrganisation(),
                             QStringLiteral("file-dialogs"));
    const QString last = settings.value(folderKey()).toString();
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

// Remembers the folder of a file just saved, for the next dialog.
inline void remember(const QString &savedFile)
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, settingsOrganisation(),
                       QStringLiteral("file-dialogs"));
    settings.setValue(folderKey(), QFileInfo(savedFile).absolutePath());
}

// The longest file name, in bytes, that `folder` takes.
inline int nameLimit(const QString &folder)
{
    const long limit = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return limit > 0 ? int(std::min<long>(limit, 4096)) : 255;
}

// `name` cut to at most `limit` bytes on disk, its extension kept: a name the dialog would
// otherwise refuse without a word.
inline QString capped(QString name, int limit)
{
    if (QFile::encodeName(name).size() <= limit)
        return name;
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString extension = dot > 0 && name.size() - dot <= 16 ? name.mid(dot) : QString();
    QString stem = name.left(name.size() - extension.size());
    while (!stem.isEmpty() && QFile::encodeName(stem + extension).size() > limit) {
        stem.chop(1);
        if (!stem.isEmpty() && stem.back().isHighSurrogate())
            stem.chop(1);
    }
    while (!stem.isEmpty() && (stem.back().isSpace() || stem.back() == u'.'))
        stem.chop(1);
    return stem + extension;
}

// The suggestion as one plain file name for `folder`: the parts of a number written with
// slashes joined by hyphens ("FT A/2026/118" is "FT A-2026-118"), characters a file name should
// not hold replaced, `suffix` (".pdf") added when missing, and the whole within the folder's limit.
inline QString suggestedName(const QString &wanted, const QString &suffix, const QString &folder,
                             const QString &fallback = QStringLiteral("document"))
{
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    QStringList parts;
    for (const QString &part : wanted.split(separators, Qt::SkipEmptyParts)) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty() && trimmed != QStringLiteral(".") && trimmed != QStringLiteral(".."))
            parts << trimmed;
    }
    QString name = parts.join(u'-');
    static const QRegularExpression unsafe(QStringLiteral("[^\\w .()-]"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    name.replace(unsafe, QStringLiteral("_"));
    name = name.trimmed();
    while (name.startsWith(u'.') || name.startsWith(u'-'))
        name.remove(0, 1);
    if (name.isEmpty())
        name = fallback;
    if (!suffix.isEmpty() && !name.endsWith(suffix, Qt::CaseInsensitive))
        name += suffix;
    return capped(name, nameLimit(folder));
}

// `path` ending in `suffix` (".pdf"), added unless the name already ends in it, in any case:
// "Sig. Rossi" is "Sig. Rossi.pdf", "Fattura n. 12.PDF" stays as it is.
inline QString withSuffix(const QString &path, const QString &suffix)
{
    if (suffix.isEmpty() || path.endsWith(suffix, Qt::CaseInsensitive))
        return path;
    return path + suffix;
}

// The folder a chosen file would go in when it does not exist (a "/" typed in the name names
// one); empty when it is there.
inline QString missingFolder(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    return QFileInfo(folder).isDir() ? QString() : QDir::toNativeSeparators(folder);
}

// What the user reads then, the folder as {p0}.
inline QString missingFolderText()
{
    return QStringLiteral("A pasta {p0} não existe. Escolha uma pasta que exista, ou escreva o nome do ficheiro "
                          "sem \"/\".");
}

// A plain-text notice over `parent`, closed by its OK button; it does not hold the caller.
inline void tell(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                 const QString &name)
{
    auto *box = new QMessageBox(icon, title, text, QMessageBox::Ok, parent);
    box->setObjectName(name);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// Where a saved file went, told to the user: its name and its folder, so that a save that
// worked is never taken for one that was cancelled.
inline void tellSaved(const QString &path)
{
    const QFileInfo info(path);
    tell(QApplication::activeWindow(), QMessageBox::Information, QString(),
         vlTr(QStringLiteral("O PDF foi guardado como {p0} na pasta {p1}."),
              {.languageCode = std::nullopt,
               .values = {{QStringLiteral("p0"), info.fileName()},
                          {QStringLiteral("p1"), QDir::toNativeSeparators(info.absolutePath())}}}),
         QStringLiteral("save-done"));
}

// A save dialog that tells what is wrong with the name typed before anything is written: a name
// longer than the folder takes, a folder that does not exist. Qt's own dialog greys Save out over
// a name too long, so a person pressing it got no word why: here Save stays pressable over it,
// and pressing it tells. With a suffix required, the name typed gets it unless it ends in it.
class Dialog : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

    // The suffix every saved name ends in (".pdf"); Qt's default suffix is added only to a name
    // without a dot, so "Sig. Rossi" would be saved as it is.
    void requireSuffix(const QString &suffix) { _suffix = suffix; }

    void accept() override
    {
        // Only over this dialog's own field: a desktop's dialog has closed by now, and a word
        // over it would leave nothing to correct; its choice goes on and a failed write is told.
        const QStringList files = selectedFiles();
        if (!typedHere() || files.isEmpty() || QFileInfo(files.constFirst()).isDir()) {
            QFileDialog::accept(); // a folder typed is opened, as Qt does
            return;
        }
        const QString target = withSuffix(files.constFirst(), _suffix);
        if (const QString folder = missingFolder(target); !folder.isEmpty()) {
            tell(this, QMessageBox::Warning, windowTitle(),
                 vlTr(missingFolderText(), {.languageCode = std::nullopt, .values = {{QStringLiteral("p0"), folder}}}),
                 QStringLiteral("save-folder-missing"));
            return;
        }
        if (nameTooLong(target)) {
            tell(this, QMessageBox::Warning, windowTitle(),
                 vlTr(QStringLiteral(
                     "O nome do ficheiro é demasiado longo para esta pasta. Escolha um nome mais curto.")),
                 QStringLiteral("save-name-too-long"));
            return;
        }
        if (target != files.constFirst()) {
            // Written into the field, so that Qt's own question before replacing a file asks
            // about the file that will be written.
            if (auto *edit = findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                edit->setText(edit->text() + _suffix);
        }
        QFileDialog::accept();
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        // The buttons are made anew whenever the accept mode is set, so the current one is
        // watched once the dialog shows.
        if (QPushButton *save = saveButton()) {
            save->installEventFilter(this);
            keepPressable(save);
        }
        QFileDialog::showEvent(event);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::EnabledChange && watched == saveButton())
            keepPressable(static_cast<QPushButton *>(watched));
        return QFileDialog::eventFilter(watched, event);
    }

private:
    QPushButton *saveButton() const
    {
        const auto *buttons = findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        return buttons ? buttons->button(QDialogButtonBox::Save) : nullptr;
    }

    bool typedHere() const
    {
        const auto *edit = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        return edit && edit->isVisible();
    }

    static bool nameTooLong(const QString &path)
    {
        const QFileInfo info(path);
        return !info.exists() && QFile::encodeName(info.fileName()).size() > nameLimit(info.absolutePath());
    }

    // Qt disables Save for a name too long; any other reason it gives stands.
    void keepPressable(QPushButton *save)
    {
        const QStringList files = selectedFiles();
        if (!save->isEnabled() && acceptMode() == AcceptSave && !files.isEmpty() && nameTooLong(files.constFirst()))
            save->setEnabled(true);
    }

    QString _suffix;
};

} // namespace SavePlace
