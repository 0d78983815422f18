#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <functional>

// Makes a PDF on a worker thread, so that a long document never holds the window, and resumes
// the awaiting coroutine on its own thread with the file or with what the build threw. The build
// reads only what it owns (copies of the document, its texts and formats): the screen that asked
// may be gone before it ends. Fonts are added to the font database by the caller, beforehand.
[[nodiscard]] QCoro::Task<QByteArray> buildPdfAway(std::function<QByteArray()> build);
