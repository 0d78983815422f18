// Build tool: makes the flag of every code the customer lists know, from the SVG flags of
// Debian's iso-flags-svg (and the few drawings the repository adds for codes the package lacks),
// as 22 x 16 PNG pictures with a 44 x 32 variant for dense screens, and writes the resource file
// that compiles them in as assets/entity_flags/. Doing it once per build keeps SVG parsing and the
// drawing of 247 flags off the program's start and off every list it paints.
//
// The SVGs are rendered by librsvg's rsvg-convert: Qt's SVG renderer ignores clip paths, which
// some flags draw with (Georgia's crosses, Montenegro's border).
//
// vl_flag_pictures <rsvg-convert> <package-svg-dir> <own-svg-dir> <output-dir>
#include "entities/entity_flag_codes.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QSaveFile>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The SVG of a code: the repository's own drawing first, then the package's (named in lower case).
QString source(const QString &code, const QDir &package, const QDir &own)
{
    if (own.exists(code + QLatin1String(".svg")))
        return own.filePath(code + QLatin1String(".svg"));
    const QString lower = code.toLower() + QLatin1String(".svg");
    return package.exists(lower) ? package.filePath(lower) : QString();
}

bool save(const QImage &image, const QString &path)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.commit();
}

struct Job
{
    QString code;
    std::unique_ptr<QProcess> process;
};

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: vl_flag_pictures <rsvg-convert> <package-svg-dir> <own-svg-dir> <output-dir>\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    const QString rsvg = QFile::decodeName(argv[1]);
    const QDir package(QFile::decodeName(argv[2]));
    const QDir own(QFile::decodeName(argv[3]));
    const QDir out(QFile::decodeName(argv[4]));
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "vl_flag_pictures: cannot create %s\n", argv[4]);
        return 1;
    }
    // A few renderers at once: each flag is a short process.
    std::vector<Job> jobs;
    for (const std::string_view c : kEntityFlagCodes) {
        const QString code = QString::fromLatin1(c.data(), qsizetype(c.size()));
        const QString path = source(code, package, own);
        if (path.isEmpty()) {
            std::fprintf(stderr, "vl_flag_pictures: no flag for %s in %s (install iso-flags-svg)\n", qPrintable(code),
                         argv[2]);
            return 1;
        }
        // Four times the small size, halved twice below: thin stripes stay as shades.
        auto process = std::make_unique<QProcess>();
        process->setProgram(rsvg);
        process->setArguments({QStringLiteral("-w"), QStringLiteral("88"), QStringLiteral("-h"), QStringLiteral("64"),
                               QStringLiteral("-f"), QStringLiteral("png"), path});
        jobs.push_back({code, std::move(process)});
    }
    constexpr size_t kRunning = 4;
    for (size_t i = 0; i < jobs.size(); ++i) {
        if (i >= kRunning)
            jobs[i - kRunning].process->waitForFinished(-1);
        jobs[i].process->start(QIODevice::ReadOnly);
    }
    QByteArray qrc = "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n  <qresource prefix=\"/assets/entity_flags\">\n";
    for (Job &job : jobs) {
        QProcess &p = *job.process;
        p.waitForFinished(-1);
        QImage image;
        if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            image = QImage::fromData(p.readAllStandardOutput(), "PNG");
        if (image.isNull()) {
            std::fprintf(stderr, "vl_flag_pictures: %s could not render the flag of %s: %s\n", argv[1],
                         qPrintable(job.code), p.readAllStandardError().constData());
            return 1;
        }
        // The package's flags are 4:3, the cell's 11:8: stretched by 3 %, never cut or framed.
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage large = image.scaled(44, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QImage small = large.scaled(22, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        for (const auto &[picture, suffix] :
             {std::pair{&small, QLatin1String("")}, std::pair{&large, QLatin1String("@2x")}}) {
            const QString name = job.code + suffix + QLatin1String(".png");
            if (!save(*picture, out.filePath(name))) {
                std::fprintf(stderr, "vl_flag_pictures: cannot write %s\n", qPrintable(out.filePath(name)));
                return 1;
            }
            qrc += "    <file>" + name.toLatin1() + "</file>\n";
        }
    }
    qrc += "  </qresource>\n</RCC>\n";
    QSaveFile file(out.filePath(QStringLiteral("entity_flags.qrc")));
    if (!file.open(QIODevice::WriteOnly) || file.write(qrc) != qrc.size() || !file.commit()) {
        std::fprintf(stderr, "vl_flag_pictures: cannot write the resource file\n");
        return 1;
    }
    return 0;
}
