#pragma once

#include <QCoroTask>
#include <QString>
#include <QUrl>

// A copy of a back-office report's PDF in one of the user's folders, for when no browser can
// show or print it: fetched from the report's own address (https, verified as every request of
// the program), kept only when it is a PDF of at most 64 MB, and never written over another
// file. Answers the path of the copy; every failure is a VlFormatException.
namespace ReportCopy {
// The file name a report's copy takes: its document type and number ("FT_1000.pdf") when the
// address names them, else "Relatorio.pdf"; only letters, digits, "-" and "_".
QString fileName(const QUrl &uri);
// The folder copies go to: the user's documents folder, else the home folder.
QString folder();
[[nodiscard]] QCoro::Task<QString> save(QUrl uri, QString folder);
} // namespace ReportCopy
