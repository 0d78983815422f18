#pragma once

#include "fake_backoffice.h"
#include "fake_list_data.h"
#include "fake_record_data.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

// The commercial documents of the fake back-office as the server keeps them, for the document
// form: headers (in the RecordBook the Documento list shows), lines with their server numbers,
// taxes derived from the lines, payments, seals, files, instalments and the customer context.
// Answers the form's 21 lookups and every read and write of the form: Document.Create numbers
// new documents, Document.Line.Create answers the line's Numero_Linha_Documento,
// Document.Line.Delete removes a line by its number, Document.Close keeps the header it carries,
// closed, and answers Fechado, Document.Payment.Save answers
// Gravado; seals, files and instalments are kept and listed back (Ficheiro and Quantidade_Criada
// confirm), and the six commands copy, discount, delete, move, copy and duplicate. Shared by copies.
class FakeDocumentStore
{
public:
    // Customer addresses by customer code (the demo passes the customer book's); nothing for a
    // customer the source does not know.
    using AddressSource = std::function<std::optional<QList<FakeRow>>(const QString &customer)>;

    explicit FakeDocumentStore(FakeListData::RecordBook book = {});

    // Installs the handlers; call after start() (the report address carries the port). The
    // lookups named in `keptLookups` are left to the handlers other screens of the demo installed.
    void install(FakeBackoffice &server, FakeListData::SessionCheck sessionValid = {},
                 const QStringList &keptLookups = {}) const;
    void setAddressSource(AddressSource source) const;
    // What a customer's context holds (its overdue debt, Cliente_Valor_Divida, and the date of its
    // last closed document, Ultimo_Documento_Data), as the company's books know them; without a
    // source every customer owes the same.
    using ContextSource = std::function<FakeRow(const QString &customer)>;
    void setContextSource(ContextSource source) const;

    FakeListData::RecordBook book() const;
    // A document's header as kept (empty when unknown).
    FakeRow header(const QString &document) const;
    // A document as Document.Read answers it (amounts from its lines), empty when unknown; and
    // every document of the store so.
    FakeRow record(const QString &document) const;
    QList<FakeRow> records() const;
    void putHeader(const FakeRow &row) const;
    QList<FakeRow> lines(const QString &document) const;
    void setLines(const QString &document, const QList<FakeRow> &lines) const;
    QList<FakeRow> payments(const QString &document) const;
    QList<FakeRow> seals(const QString &document) const;
    QList<FakeRow> files(const QString &document) const;
    void setImports(const QString &document, const QList<FakeRow> &rows) const;
    QList<FakeRow> duplicates(const QString &document) const;
    void setDuplicates(const QString &document, const QList<FakeRow> &rows) const;
    // "<action> <document>" of every command received, in order.
    QStringList commands() const;
    // Files a new document as Document.Create does (numbered, "Aberto" unless the header says
    // otherwise, each line numbered and priced) and answers its number.
    QString create(FakeRow header, const QList<FakeRow> &lines) const;
    // The number the next Document.Create answers.
    void setNextNumber(int number) const;

    // Believable lines of the demo documents.
    static QList<FakeRow> demoLines(const QString &document);
    // A line as the server lists it (amounts with a decimal point).
    static FakeRow line(int id, int number, const QString &reference, const QString &description,
                        const QString &quantity, const QString &price, const QString &vatCode, const QString &rate,
                        const QString &discount = QStringLiteral("0"));

    struct Data;

private:
    std::shared_ptr<Data> _d;
};
