#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The fake back-office's side of the check that every data-changing call is declared a write
// where it is called: the server knows which of its actions change data, and hears from the
// program's transports (VlRequestWatch) which request bodies their callers declared writes. A
// data-changing request whose body was not declared is refused with a fault that names it, so the
// test that made it fails, and is counted (undeclared()).
namespace FakeWriteDeclarations {

// Starts listening to the program's transports in this process (idempotent).
void listen();
// Whether the request body was sent as a declared write.
bool declared(const QByteArray &body);
// Whether the action changes the server's data (the server's own knowledge of its actions):
// "Document.Update", "Kanban.Move", "POS.Insert", the till's legacy "Criar_Contacto" ...
bool changesData(const QString &action);
// The actions of the undeclared data-changing requests received so far in this process.
QStringList undeclared();
void noteUndeclared(const QString &action);

} // namespace FakeWriteDeclarations
