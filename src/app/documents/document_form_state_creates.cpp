// The creates on the document's lists (lines, seals, files) whose reply told nothing: the list is
// read back before the form offers to send again, so that a repeat never makes a second record.
#include "documents/document_form_state.h"

#include "foundation/service/velmora_exception.h"

using namespace Qt::StringLiterals;

QCoro::Task<std::optional<VlRows>> VlDocumentFormState::_createOnList(ListCreate create, QString number,
                                                                      VelmoraFields fields, int before)
{
    QPointer<VlDocumentFormState> self(this);
    if (_unsettled.contains(create.action)) {
        // The last send told nothing: the server's list says whether it was made.
        const bool same = create.count({_unsettled.value(create.action).record}, create.record) == 1;
        auto settling = settleCreate(create);
        const bool made = co_await std::move(settling);
        if (!self || (made && same))
            co_return std::nullopt;
    }
    std::exception_ptr unknown;
    try {
        auto sending = _args.write(create.action, number, std::move(fields));
        VlRows reply = co_await std::move(sending);
        if (!create.confirmed || create.confirmed(reply))
            co_return reply;
        unknown = create.notConfirmed;
    } catch (const VelmoraException &e) {
        if (!e.unknownOutcome())
            throw;
        unknown = std::current_exception();
    }
    if (!self)
        co_return std::nullopt;
    _unsettled.insert(create.action, {create.record, before});
    auto settling = settleCreate(create);
    const bool made = co_await std::move(settling);
    if (!made)
        std::rethrow_exception(unknown);
    co_return std::nullopt;
}

QCoro::Task<bool> VlDocumentFormState::settleCreate(ListCreate create)
{
    QPointer<VlDocumentFormState> self(this);
    const UnsettledCreate sent = _unsettled.value(create.action);
    VlRows rows;
    try {
        auto reading = _args.query(create.list, documentNumber());
        rows = co_await std::move(reading);
    } catch (...) {
        std::rethrow_exception(create.notConfirmed);
    }
    if (self)
        _unsettled.remove(create.action);
    co_return create.count(rows, sent.record) > sent.before;
}
