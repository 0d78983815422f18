// The create of a contact's method whose reply told nothing (none, a cut one, or one without the
// server's confirmation): the contact's methods are read back before the editor sends again, so
// that a repeated "Gravar" never makes a second method.
#include "workspace/entity_form_dialog_state.h"

#include "foundation/service/velmora_exception.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

const QString kMethodNotConfirmed = u"O servidor não confirmou a forma de contacto."_s;

VelmoraException notConfirmed()
{
    return VelmoraException(kMethodNotConfirmed, u"SERVICE_ERROR"_s);
}

// How many of the contact's methods are the one sent: the same type, number and extension (the
// server keeps values trimmed; the type's letter case aside).
int methodsAlike(const VlRows &methods, const VelmoraFields &sent)
{
    const auto value = [](const VlRow &from, const QString &key) { return from.value(key).trimmed(); };
    int alike = 0;
    for (const VlRow &row : methods)
        alike += value(row, u"Tipo_Contacto"_s).compare(value(sent, u"Tipo_Contacto"_s), Qt::CaseInsensitive) == 0 &&
                 value(row, u"Numero"_s) == value(sent, u"Numero"_s) &&
                 value(row, u"Extensao"_s) == value(sent, u"Extensao"_s);
    return alike;
}

} // namespace

QCoro::Task<> _EntityFormDialogState::_createContactMethod(QString contact, VelmoraFields values)
{
    if (!_args.write)
        throw VelmoraException::connection();
    QPointer<_EntityFormDialogState> self(this);
    if (_unsettledMethod && _unsettledMethod->contact == contact) {
        // The last send told nothing: the contact's methods say whether it was made.
        const bool same = methodsAlike({_unsettledMethod->sent}, values) == 1;
        auto settling = _settleContactMethod();
        const bool made = co_await std::move(settling);
        if (!self || (made && same))
            co_return;
    }
    const int before = _selectedContact ? methodsAlike(_contactMethods, values) : 0;
    std::exception_ptr unknown;
    try {
        auto writing = _args.write(u"Entity.ContactMethod.Create"_s, _entityCode(), values);
        const VlRows rows = co_await std::move(writing);
        if (_replyConfirmed(rows))
            co_return;
        unknown = std::make_exception_ptr(notConfirmed());
    } catch (const VelmoraException &e) {
        if (!e.unknownOutcome())
            throw;
        unknown = std::current_exception();
    }
    if (!self)
        std::rethrow_exception(unknown);
    _unsettledMethod = UnsettledMethod{contact, values, before};
    auto settling = _settleContactMethod();
    const bool made = co_await std::move(settling);
    if (!made)
        std::rethrow_exception(unknown);
}

QCoro::Task<bool> _EntityFormDialogState::_settleContactMethod()
{
    QPointer<_EntityFormDialogState> self(this);
    const UnsettledMethod sent = *_unsettledMethod;
    VlRows methods;
    try {
        auto reading = _read(u"Entity.ContactMethod.Query"_s, _entityCode() + u'|' + sent.contact);
        methods = co_await std::move(reading);
    } catch (...) {
        throw VelmoraException::notConfirmed();
    }
    if (self)
        _unsettledMethod.reset();
    co_return methodsAlike(methods, sent.sent) > sent.before;
}
