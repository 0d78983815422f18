#pragma once

#include "fake_backoffice.h"
#include "fake_customer_book.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// One article that the fake point of sale can sell.
struct FakePosProduct
{
    QString reference;
    QString description;
    qint64 priceCents = 0; // sale price with VAT
    int vatRate = 23;      // percent
    QString barcode;
    // Button layout (POS.XML): the family, and the picture path that the layout or the catalogue gives.
    QString category = QStringLiteral("GERAL");
    QString categoryDescription = QStringLiteral("Geral");
    QString image = QString();
    bool imageInCatalogueOnly = false; // the layout leaves Imagem blank; POS.Catalog carries it
};

// One line of a ticket. Amounts are whole cents, VAT included.
struct FakePosLine
{
    int number = 0;
    QString reference;
    QString description;
    int quantity = 0;
    qint64 unitCents = 0;
    // What is taken off this line: its own discount (a percentage typed with the line, on
    // POS.Insert) and its share of a discount of the whole ticket (POS.Discount).
    qint64 discountCents = 0;
    QString discountPercent; // the line's own discount as sent ("10", "12.5"); empty: none
    int vatRate = 23;
    QString position;

    qint64 totalCents() const { return qint64(quantity) * unitCents - discountCents; }
};

// One payment part registered on a ticket.
struct FakePosPayment
{
    QString typeCode;
    QString amount;
    QString method;
};

// A ticket as the fake back-office keeps it: open on a table, or closed into a document.
struct FakePosTicket
{
    QString number;
    QString table;
    QString documentType;
    QDateTime opened;
    QList<FakePosLine> lines;
    QList<FakePosPayment> payments;
    QString entity;
    QString vatNumber;
    QString customerName;
    QString email;
    bool closed = false;
    bool annulled = false;
    // Set when closed: the document issued for this ticket.
    QString closedDocumentType;
    QString series;
    QString documentNumber;
    QString paymentType;
    QString amountPaid;
    QString creditOrigin; // "<type> <series>/<number>" of a credit note's origin
    QString creditReason;
    int fiscalReads = 0; // POS.Get 2.0 reads of the closed document so far
    QString closeComId;  // the ComId of the request that issued the document (empty: another till)

    qint64 totalCents() const;
};

// The company mail server that ReadDocumentEmailPayload hands over for each send.
struct FakeSmtpAccount
{
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = 0;
    QString user = QStringLiteral("pos@velmora-demo.pt");
    QString password = QStringLiteral("demo-smtp-password");
    QString fromEmail = QStringLiteral("faturas@velmora-demo.pt");
    QString secure = QStringLiteral("0");     // SmtpSecure
    QString security = QStringLiteral("TLS"); // SmtpSecurity: "SSL" with secure "1" is TLS from the start
    QString companyName = QStringLiteral("Velmora Demo Restaurante");
};

// A stateful point of sale behind the fake back-office: tables with tickets, lines added by
// POS.Insert, payments, closes that issue documents with fiscal data, copies, discounts and
// joins. Every POS action reads and changes the same state, so a test (or the demo program)
// sees the effect of one action in the replies to the next.
class FakePosBackoffice
{
public:
    FakePosBackoffice();

    // Registers the handlers of every POS action on the server. The state stays in this object
    // (shared with the handlers), so it may be read and changed while the server runs.
    void install(FakeBackoffice &server) const;

    // Seeding: the number of tables, the company's document type and the articles on sale.
    void setTableCount(int count);
    void setDocumentType(const QString &type);
    void addProduct(const FakePosProduct &product);
    // Replaces the articles on sale (the default five included), e.g. with a whole demo menu.
    void setProducts(const QList<FakePosProduct> &products);
    // Opens a ticket on a table with the given article references (one unit each); answers its number.
    QString openTicket(const QString &table, const QStringList &references = {});
    // Customers answered by ReadEntity and checked by Pos.Vat: code -> (name, VAT number, e-mail).
    void addCustomer(const QString &code, const QString &name, const QString &vatNumber, const QString &email);
    // Serves ReadEntity and Pos.Vat from a customer list shared with the VL entity actions.
    void setCustomerBook(const FakeListData::CustomerBook &book);
    // The payment page's lookups: the series of a document type, sellers and warehouses.
    void setDocumentSeries(const QString &documentType, const QStringList &series);
    void addSeller(const QString &code, const QString &user);
    void addWarehouse(const QString &code, const QString &description);
    // The next closes answer a fiscal identity only from this POS.Get 2.0 read on (1 = at once).
    void setFiscalIdentityFromRead(int read);
    // Ticket lines are answered last line first (a server may send them in any order).
    void setLinesReversed(bool reversed);
    // The mail settings of ReadDocumentEmailPayload, and the addresses of the generic entity "0".
    void setSmtpAccount(const FakeSmtpAccount &account);
    void setEntityZeroEmail(const QString &email);

    // Another till adds one unit of an article to an open ticket (the ticket changes under the close).
    void addLineFromAnotherTill(const QString &ticket, const QString &reference);
    // A close of this ticket issues its document but leaves the ticket open on its table, as a
    // server whose table state lags behind.
    void setLeftOpenAfterClose(const QString &ticket);
    // A closed ticket's rows carry only its state "F", no Fechado flag, as a server that marks a
    // close by the state alone (with setFiscalIdentityFromRead, a read-back of the ticket then
    // shows its rows with placeholder fiscal data and the state "F").
    void setClosedMarkedByStateOnly(bool byState);
    // A POS.Close repeated with a ComId already answered is refused as "ticket already closed"
    // (ERRO_TALAO_FECHADO) instead of being answered its first reply again; nothing changes.
    void setRepeatedCloseAnsweredClosed(bool refused);
    // A POS.Close repeated with a ComId already answered is taken as a new close, as a server that
    // does not recognise a repeated request: a ticket already closed is refused as such, an open
    // one is closed again (its own read stays current).
    void setRepeatedCloseComIdIgnored(bool ignored);
    // The table listings (POS.Get by table and POS.Lines) keep listing, as open, the tickets closed
    // from now on until this is turned off, while a ticket's own read is current.
    void setTableListingLags(bool lags);
    // Every POS.Get reply begins with an acknowledgement that echoes the read's own ComId (as the
    // acknowledgements of writes echo theirs); a document's row keeps its own close's ComId.
    void setReadsEchoTheirComId(bool echo);
    // What a document's row of a read (POS.Get, the history) carries as its ComId: the ComId of the
    // close that issued it (as the fake always did), none at all (as the Parts' server reads do),
    // or the read's own ComId (as acknowledgements carry theirs beside Talao).
    enum class ReadComId { closeOwn, none, readOwn };
    void setReadComId(ReadComId carried);
    // Closes (POS.Close, POS.PartialClose) are committed this long after they arrive, as a server
    // that works on them a while; each is answered when committed. A request repeated under the
    // ComId of one still in the server's hands waits for that commit and gets its answer. The commit
    // happens whether or not the client is still there to hear it. 0: at once.
    void setCloseCommitDelay(int milliseconds);
    // Closes waiting for their commit.
    int closesInHand() const;
    // Commits now every close still in the server's hands, as if its time had come.
    void commitClosesInHand();
    // Another till closes the ticket (paid in full in the given payment type, its payment replacing
    // those registered) just before this till's n-th POS.Close of it arrives, which is then refused
    // as already closed (ERRO_TALAO_FECHADO) and commits nothing.
    void setClosedByAnotherTillBefore(const QString &ticket, const QString &paymentType, int closeRequest = 1);
    // Partial closes answer under this ComId instead of the request's (a reply meant for another
    // request); the part is issued all the same. Empty: the request's ComId.
    void setPartialCloseReplyComId(const QString &comId);
    // The next `count` entry commits are taken for reads: nothing is committed, and the answer
    // (Status OK, the request's ComId and table) names the operation Read and the lines still waiting.
    void setEntryCommitsTakenAsReads(int count);
    // Another till closes `quantity` units of the ticket's line `lineNumber` as a document of its own
    // (the rest stays open); answers that document's ticket, empty when the units are not there.
    QString partialCloseFromAnotherTill(const QString &ticket, int lineNumber, int quantity);
    // Closes an open ticket into a document of that type paid in full (the sales history and
    // reports of a demo); answers the document number, empty when the ticket is not open.
    QString closeTicket(const QString &ticket, const QString &documentType, const QString &paymentType);

    // A request under this ComId was answered so by the server (a refusal a test put in its way):
    // repeated, it is answered the same, as the server recognises its ComIds.
    void answerRepeatsAs(const QString &comId, const QString &rowsXml);
    // Whether a request under this ComId changed the state or was answered for good already.
    bool hasAnswered(const QString &comId) const;

    // State, for assertions.
    std::optional<FakePosTicket> ticket(const QString &number) const;
    // The newest open ticket of a table, if any.
    std::optional<FakePosTicket> openTicketOf(const QString &table) const;
    QList<FakePosTicket> tickets() const;
    // Lines of a table sent with POS.Entry and not yet committed to its ticket.
    QList<FakePosLine> temporaryLines(const QString &table) const;
    // The name and phone registered for a command card with POS.Command.
    std::optional<QPair<QString, QString>> commandCard(const QString &card) const;
    // A card registered as another till (or a server that checks nothing) left it.
    void setCommandCard(const QString &card, const QString &name, const QString &phone);
    // How many times each action changed the state (a repeated request that the server
    // recognised by its ComId counts once).
    int commits(const QString &action) const;

    struct State;

private:
    std::shared_ptr<State> _state;
};
