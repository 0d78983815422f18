#pragma once

#include "documents/document_email.h"
#include "foundation/formats/vl_lookup_value.h"
#include "foundation/service/vl_row.h"
#include "workspace/vl_record_forms.h"

#include <QCoroTask>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <functional>
#include <optional>

// `_DocumentFormDialogState`: the state and flows of the commercial-document form, without
// widgets. It holds the 107 field values, the lines, the lookup lists, the customer context and
// the per-document sections, and reaches the server only through the workspace's callbacks
// (query, execute, save, close). "The form is still open" is this object being alive: the form
// widget owns it, and every flow checks that after each reply. Its code follows the form's
// sections: document_form_state.cpp (values and reads), _header, _lines, _complement and _save.
class VlDocumentFormState : public QObject
{
    Q_OBJECT
public:
    struct Lookups
    {
        QList<VlLookupValue> documentTypes, lineTypes, series, paymentMethods, paymentAccounts, vatCodes, currencies,
            sellers, warehouses, deliveryConditions, transactionNatures, transportModes, aeatInvoiceTypes,
            operationNatures, danfeFormats, danfeEnvironments, danfePurposes, destinations, companyAddresses;
    };
    // Opens the line editor on a line; answers the edited line, or nothing when left.
    using LineEditor = std::function<QCoro::Task<std::optional<VlRow>>(VlRow line, bool stockArticle)>;
    // Mails the document to one address from the report preview.
    using PreviewSender = std::function<QCoro::Task<>(QString address)>;
    // Shows a document's report preview (Document.Print.Query row) and ends when it is closed.
    using PrintPreview = std::function<QCoro::Task<>(VelmoraRow row, DocumentQuery query, PreviewSender send)>;
    // Asks "Confirma a operação neste documento?" under a title; true only for "Confirmar".
    using Confirmer = std::function<QCoro::Task<bool>(QString title)>;

    explicit VlDocumentFormState(VlDocumentFormArgs args, QObject *parent = nullptr);

    // The opening steps: first values, embedded lines, totals, then the loads (not awaited).
    void open();

    // ---- field values
    const VlRow &fields() const { return _fields; }
    QString value(const QString &key) const { return _fields.value(key); }
    // Edits one field in place; a change of Total moves Duplicata_Valor with it. Typing passes
    // redraw false: the text is kept without drawing the form again.
    void setValue(const QString &key, const QString &text, bool redraw = true);
    const VlRows &lines() const { return _lines; }
    // Whether the lines are the server's (a new document: its own); false while the line query of
    // an opened document has not answered.
    bool linesKnown() const { return _linesKnown; }
    // Whether the user changed a field of the document (header, complementary panels) that no
    // save has sent yet, or typed a line into the inline creator that is not created yet. A read
    // of the document keeps those values: a line saved or a command run meanwhile loses none of
    // them, and the next save sends them all.
    bool hasUnsavedChanges() const { return !_edited.isEmpty() || lineTyped(); }
    // Whether the inline creator holds a line typed and not yet created (a quantity other than
    // the one it starts with counts; the VAT rate alone, which an article picks, does not).
    bool lineTyped() const;
    // The document's own fields, which a save writes (not the inputs of the line creator, the
    // commands, the seals, the payments, the files or the instalments).
    static bool documentField(const QString &key);
    bool isNew() const { return _args.isNew; }
    const VlRow &row() const { return _args.row; }
    const VlDocumentFormArgs &args() const { return _args; }

    // ---- view state
    bool busy() const { return _busy; }
    const std::optional<QString> &errorText() const { return _errorText; }
    const QMap<QString, QString> &sectionErrors() const { return _sectionErrors; }
    // The tab keys whose panels hold a date with a rule (DUPLICATA and PAGAMENTOS).
    static constexpr int kDuplicatesTab = 8;
    static constexpr int kPaymentsTab = 13;
    int tabKey() const { return _tabKey; }
    void setTabKey(int key);
    bool paymentPending() const { return _paymentPending; }
    // Messages of the last validation, by field key.
    const QMap<QString, QString> &fieldErrors() const { return _fieldErrors; }

    const Lookups &lookups() const { return _lookups; }
    const QList<VlLookupValue> &customerAddresses() const { return _customerAddresses; }
    const QMap<QString, QString> &addressMap() const { return _addressMap; }
    const std::optional<QString> &companyHeader() const { return _companyHeader; }
    const VlRows &contextRows() const { return _contextRows; }
    const std::optional<QString> &contextError() const { return _contextError; }
    const VlRows &taxRows() const { return _taxRows; }
    const VlRows &payments() const { return _payments; }
    const VlRows &seals() const { return _seals; }
    const VlRows &files() const { return _files; }
    const VlRows &imports() const { return _imports; }
    const VlRows &duplicates() const { return _duplicates; }

    void setLineEditor(LineEditor editor) { _lineEditor = std::move(editor); }
    void setPrintPreview(PrintPreview preview) { _printPreview = std::move(preview); }
    void setConfirmer(Confirmer confirmer) { _confirmer = std::move(confirmer); }

    // ---- reads
    [[nodiscard]] QCoro::Task<> _loadLookups();
    [[nodiscard]] QCoro::Task<> _loadAddresses(QString customer);
    [[nodiscard]] QCoro::Task<> _reloadDocument();
    [[nodiscard]] QCoro::Task<> _loadSection(QString action, std::function<void(VlRows)> apply);
    [[nodiscard]] QCoro::Task<> _loadPayments();
    [[nodiscard]] QCoro::Task<> _loadDocumentContext();
    // Failures reach the caller.
    [[nodiscard]] QCoro::Task<> _reloadSeriesForType();
    void _applyServerValues(const VlRow &row, const std::optional<VlRows> &serverLines = std::nullopt);
    void _fillDuplicateValue();

    // ---- lines
    void _recalculateTotals();
    [[nodiscard]] QCoro::Task<> _openLine(VlRow line);
    // A create whose reply tells nothing of it (no reply, no line number) is read back, and read
    // back again before the next create sends it once more: a repeat never makes a second line.
    [[nodiscard]] QCoro::Task<> _saveLine(VlRow line, bool create);
    void _clearLineInputs();
    // The inline creator's line (`LinhaProduto`, ...), saved as a create.
    VlRow _lineFromInputs() const;
    // Removes a line held in the form (a new document's); no request.
    void _removeLocalLine(int index);
    // The description of the line's type (`Tipo`, else `Tipo_Linha`) in the line-type list,
    // compared ignoring case; empty when blank or unknown.
    QString _lineTypeDescription(const VlRow &line) const;
    // Deletes the line at `index`: a held line at once; a server line by its
    // Numero_Linha_Documento, then the document is read again. A failure becomes the error text.
    [[nodiscard]] QCoro::Task<> _deleteLine(int index);
    // Whether a delete of this line is on its way (its buttons wait for it).
    bool lineDeleting(const VlRow &line) const;
    // Fills the inline creator from an article the search picked, in one step: reference,
    // description, price and a VAT code the list knows; EAN, quantity and discount stay.
    void _applyPickedProduct(const VlRow &article);

    // ---- save and commands
    // What a save and every command send: the fields in key order, then the six aliases.
    VelmoraFields _values() const;
    // The save's request: _values(), Total_Linhas, then each line's fields as <key>_<n>.
    VelmoraFields _saveRequest() const;
    // Checks every field with a rule that the present view shows (on a complementary tab the
    // header, that tab's panel and the departure and delivery panel); the messages go to
    // fieldErrors().
    bool validate();
    [[nodiscard]] QCoro::Task<> _save();
    [[nodiscard]] QCoro::Task<> _documentAction(QString action);
    [[nodiscard]] QCoro::Task<bool> _printDocument();

    // ---- header
    bool _canSetDocumentToday() const;
    [[nodiscard]] QCoro::Task<> _setDocumentToday();
    // Whether the document is closed or cancelled: nothing that writes to it is offered (save,
    // finalise, the lines, the panels' inputs and operations), and every write refuses to start.
    bool locked() const;
    // Whether a document action changes this document (all but a copy or a duplicate, which
    // make another one from it).
    static bool changesDocument(const QString &action);

    // ---- complementary panels
    // `_showAeat`: the AEAT rectification reason is offered (Spanish company, type NC or ND).
    bool _showAeat() const;
    // AGORA: the departure and delivery dates and times from now plus five minutes, both taken
    // from that one moment (a time past midnight carries the next day's date).
    void _setDeliveryNow();
    [[nodiscard]] QCoro::Task<> _loadSeals();
    // Registers Lacre_Numero; the list read back shows the result. A failure is shown and the
    // number stays for another try.
    [[nodiscard]] QCoro::Task<> _saveSeal();
    [[nodiscard]] QCoro::Task<> _loadDuplicates();
    // Checks the instalment inputs, asks for them and trusts only Quantidade_Criada.
    [[nodiscard]] QCoro::Task<> _createDuplicate();
    [[nodiscard]] QCoro::Task<> _loadImports();
    // The files tab: a file of any type up to kDocumentFileLimit bytes, uploaded whole in Base64
    // and confirmed by the stored file's reference (Ficheiro).
    static constexpr qint64 kDocumentFileLimit = 26'214'400;
    bool hasChosenFile() const { return _chosenFile.has_value(); }
    [[nodiscard]] QCoro::Task<> _selectDocumentFile();
    [[nodiscard]] QCoro::Task<> _saveDocumentFile();
    [[nodiscard]] QCoro::Task<> _loadDocumentFiles();
    // A document command: a move or copy needs its destination; all but Document.Line.Copy
    // ask first (the title names the command).
    [[nodiscard]] QCoro::Task<> _confirmCommand(QString action, QString title);

Q_SIGNALS:
    void changed();
    // A short notice for the foot of the window.
    void notice(const QString &text);

private:
    QString documentNumber() const { return _fields.value(QStringLiteral("Documento")).trimmed(); }
    void setBusy(bool busy);
    // The form shows its error text through the error-text rules: a text set here is a Portuguese
    // source (placeholders filled with vlSourceText), never one vlTr has translated; a failure
    // comes through setErrorFrom.
    void setError(std::optional<QString> text);
    void setErrorFrom(std::exception_ptr error);

    VlDocumentFormArgs _args;
    VlRow _fields;
    VlRows _lines;
    bool _linesKnown = false;
    // A create on one of the document's lists (a line, a seal, a file): its write, the read of the
    // list it lands in, the record as that list shows it, and how many rows of a list stand for a
    // record. `confirmed`, when set, tells whether a reply confirms the create (one that does not is
    // taken as a reply that told nothing); `notConfirmed` is the failure when the list cannot be
    // read after such a reply.
    struct ListCreate
    {
        QString action;
        QString list;
        VlRow record;
        std::function<int(const VlRows &listed, const VlRow &record)> count;
        std::function<bool(const VlRows &reply)> confirmed;
        std::exception_ptr notConfirmed;
    };
    // A create whose reply told nothing, by its action: the record sent and how many rows like it
    // its list held before.
    struct UnsettledCreate
    {
        VlRow record;
        int before = 0;
    };
    QHash<QString, UnsettledCreate> _unsettled;
    // Sends the create, unless its last send told nothing and the list read back holds that very
    // record; a reply that tells nothing is settled by reading the list: made, or the send's failure.
    // Answers the reply, or nothing when the record proved made without one. `before`: how many rows
    // like the record the list the form shows holds.
    [[nodiscard]] QCoro::Task<std::optional<VlRows>> _createOnList(ListCreate create, QString number,
                                                                   VelmoraFields fields, int before);
    // Settles the unsettled create by its list read back: whether it holds one more of the record
    // than before. A read that fails keeps it unsettled and fails with `notConfirmed`.
    [[nodiscard]] QCoro::Task<bool> settleCreate(ListCreate create);
    Lookups _lookups;
    QList<VlLookupValue> _customerAddresses;
    QMap<QString, QString> _addressMap;
    std::optional<QString> _companyHeader;
    VlRows _contextRows;
    std::optional<QString> _contextError;
    int _contextRequest = 0;
    VlRows _taxRows, _payments, _seals, _files, _imports, _duplicates;
    QMap<QString, QString> _sectionErrors;
    QMap<QString, QString> _fieldErrors;
    std::optional<QString> _errorText;
    bool _busy = false;
    bool _paymentPending = false;
    // The document fields the user changed since the last save or close that sent them.
    QSet<QString> _edited;
    // Sets a field the user changed (typed, picked, AGORA, Hoje), noting an edit of the document.
    void edit(const QString &key, const QString &text);
    // After a save or a close that the server took: the edits it sent are no longer pending.
    void settleEdits(const VelmoraFields &sent);
    // Numero_Linha_Documento of the lines whose delete is on its way.
    QSet<QString> _deletingLines;
    int _tabKey = 0;
    // The bytes of the file chosen for the files tab, until it is uploaded.
    std::optional<QByteArray> _chosenFile;
    LineEditor _lineEditor;
    PrintPreview _printPreview;
    Confirmer _confirmer;
};
