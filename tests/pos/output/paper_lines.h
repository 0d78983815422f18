#pragma once

// A PDF's words read back as lines of text, for the tests that read what a paper says.

#include <poppler-qt6.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <map>
#include <memory>
#include <utility>

namespace PaperLines {

// The words of a PDF as lines: words whose boxes share a baseline, left to right.
inline QStringList ofPdf(const QByteArray &pdf)
{
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(pdf);
    if (!document || document->numPages() < 1)
        return {};
    QStringList out;
    for (int i = 0; i < document->numPages(); ++i) {
        const std::unique_ptr<Poppler::Page> page = document->page(i);
        std::map<qint64, QList<std::pair<double, QString>>> rows; // by baseline in tenths of a point
        for (const auto &box : page->textList()) {
            const QRectF r = box->boundingBox();
            rows[qRound64(r.bottom() * 10)].append({r.left(), box->text()});
        }
        // Words a tenth of a point apart in height still stand on one line.
        QList<QList<std::pair<double, QString>>> merged;
        qint64 last = -1000;
        for (auto &[y, words] : rows) {
            if (!merged.isEmpty() && y - last <= 15)
                merged.last().append(words);
            else
                merged.append(words);
            last = y;
        }
        for (auto &words : merged) {
            std::sort(words.begin(), words.end());
            QStringList texts;
            for (const auto &w : words)
                texts.append(w.second);
            out.append(texts.join(u' '));
        }
    }
    return out;
}

} // namespace PaperLines
