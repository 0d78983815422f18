/*
 * Two process-wide collections hold the state: the bodies callers declared as writes, and the
 * actions refused for lack of a declaration. listen() must run before the first request goes out,
 * since a body is recorded only when the watch reports it. For each request the server can then
 * ask changesData() about the action and declared() about the body, and pass a failing action to
 * noteUndeclared(), which undeclared() later reports.
 */
#include "fake_write_declarations.h"

#include "foundation/service/vl_request_watch.h"

#include <QRegularExpression>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// Function-local statics are built on first use, so the callback and the queries can reach them in
// any order. Nothing removes an entry: a body stays declared until the process ends.
QSet<QByteArray> &declaredBodies()
{
    static QSet<QByteArray> bodies;
    return bodies;
}

QStringList &undeclaredActions()
{
    static QStringList actions;
    return actions;
}

} // namespace

void FakeWriteDeclarations::listen()
{
    // The static's initialiser runs once, so a second call to listen() adds no second callback.
    // The value itself carries no meaning.
    static const bool listening = [] {
        VlRequestWatch::listen([](const QByteArray &body, bool write) {
            if (write)
                declaredBodies().insert(body);
        });
        return true;
    }();
    (void)listening;
}

// The match is on the exact bytes: a body that differs by one space from the one reported counts
// as undeclared.
bool FakeWriteDeclarations::declared(const QByteArray &body)
{
    return declaredBodies().contains(body);
}

bool FakeWriteDeclarations::changesData(const QString &action)
{
    // What the back-office does with each action, not the shape of its name: "Document.Duplicate"
    // and "Kanban.Column.Color" change data, "DebtReceipt.Print.Query" does not.
    static const QSet<QString> writes{
        u"Agenda.Create"_s,
        u"Agenda.Update"_s,
        u"Agenda.Delete"_s,
        u"Agenda.Insert"_s,
        u"Catalog.Save"_s,
        u"Catalog.Price.Create"_s,
        u"Catalog.Price.Update"_s,
        u"Catalog.Price.Delete"_s,
        u"Catalog.Language.Create"_s,
        u"Catalog.Language.Update"_s,
        u"Catalog.Language.Delete"_s,
        u"Category.Create"_s,
        u"Category.Update"_s,
        u"DebtReceipt.Prepare"_s,
        u"DebtReceipt.Class.Save"_s,
        u"DebtReceipt.Payment.Add"_s,
        u"DebtReceipt.Create"_s,
        u"Document.Create"_s,
        u"Document.Update"_s,
        u"Document.Close"_s,
        u"Document.Copy"_s,
        u"Document.Move"_s,
        u"Document.Duplicate"_s,
        u"Document.Duplicate.Create"_s,
        u"Document.Discount.Save"_s,
        u"Document.Email.Send"_s,
        u"Document.File.Save"_s,
        u"Document.Payment.Save"_s,
        u"Document.Seal.Save"_s,
        u"Document.Line.Create"_s,
        u"Document.Line.Update"_s,
        u"Document.Line.Delete"_s,
        u"Document.Line.Copy"_s,
        u"Document.Lines.Delete"_s,
        u"Document.Delete"_s,
        u"Entity.Create"_s,
        u"Entity.Update"_s,
        u"Entity.File.Upload"_s,
        u"Kanban.Create"_s,
        u"Kanban.Move"_s,
        u"Kanban.Save"_s,
        u"Kanban.Wait"_s,
        u"Kanban.Column.Color"_s,
        u"Kanban.Note.Add"_s,
        u"Kanban.Note.React"_s,
        u"Kanban.Note.Delete"_s,
        u"Kanban.File.Add"_s,
        u"Kanban.File.Delete"_s,
        u"Kanban.Link.Add"_s,
        u"Kanban.Link.Delete"_s,
        u"Kanban.User.Add"_s,
        u"Kanban.User.Delete"_s,
        u"Kanban.Maps.Save"_s,
        u"Kanban.Maps.Change"_s,
        u"Kanban.State.Change"_s,
        u"Kanban.Permissions.Update"_s,
        u"Kanban.Permissions.State.Copy"_s,
        u"Kanban.Permissions.State.Save"_s,
        u"Password.Change"_s,
        u"Fiscal.Email.Select"_s,
        u"Quote.Save"_s,
        u"Quote.Email"_s,
        u"Quote.Close"_s,
        u"Series.Create"_s,
        u"Series.Update"_s,
        u"Series.Send"_s,
        u"Type.Update"_s,
        u"Config.Update"_s,
        u"POS.Insert"_s,
        u"POS.Entry"_s,
        u"POS.Command"_s,
        u"POS.Copy"_s,
        u"POS.Discount"_s,
        u"POS.JoinTables"_s,
        u"POS.Payment.Add"_s,
        u"POS.Payment.Clear"_s,
        u"POS.Close"_s,
        u"POS.PartialClose"_s,
        u"Pos.Vat"_s,
    };
    // The lookup is exact and case-sensitive, which is why "Pos.Vat" is spelled unlike its "POS."
    // neighbours. A new data-changing action must be added here unless the pattern below covers
    // it; otherwise it passes as a read.
    if (writes.contains(action))
        return true;
    // The customer's sub-records, in the office's names and the till's legacy ones.
    static const QRegularExpression subRecord(
        uR"(^(?:Entity\.\w+\.(?:Create|Update|Delete|Upload)|(?:Soap_Vl\.)?(?:Criar|Alterar|Eliminar)_\w+)$)"_s);
    // The pattern is anchored at both ends and wants one segment between "Entity." and the verb:
    // "Entity.Contact.Create" matches, "Entity.Create" does not and needs its place in the list.
    // "Criar_Contacto" matches with or without "Soap_Vl." before it.
    return subRecord.match(action).hasMatch();
}

QStringList FakeWriteDeclarations::undeclared()
{
    return undeclaredActions();
}

// Repeats are kept, so the list's length counts refused requests, not distinct actions.
void FakeWriteDeclarations::noteUndeclared(const QString &action)
{
    undeclaredActions().append(action);
}
