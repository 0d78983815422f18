#include "pos/output/pdf_worker.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>

namespace {

// What the worker made of a PDF: its bytes, or why there are none.
struct Built
{
    QByteArray pdf;
    std::exception_ptr failure;
};

} // namespace

QCoro::Task<QByteArray> buildPdfAway(std::function<QByteArray()> build)
{
    QFuture<Built> running = QtConcurrent::run([build = std::move(build)] {
        Built built;
        try {
            built.pdf = build();
        } catch (...) {
            built.failure = std::current_exception();
        }
        return built;
    });
    Built built = co_await running;
    if (built.failure)
        std::rethrow_exception(built.failure);
    co_return std::move(built.pdf);
}
