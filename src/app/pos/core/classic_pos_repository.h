#pragma once

#include "global_data.h"
#include "pos_soap_rows.h"

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

// One family of products of the classic POS button layout.
struct ClassicCategory
{
    QString code;
    QString description;
    friend bool operator==(const ClassicCategory &, const ClassicCategory &) = default;
};

// One product button: its family's code and the https address of its picture, when it has one.
struct ClassicArticle
{
    QString code;
    QString description;
    QString categoryCode;
    std::optional<QString> imageUri;
    friend bool operator==(const ClassicArticle &, const ClassicArticle &) = default;
};

// One Codigo_Familia element of a layout reply; an absent attribute is none.
struct ClassicLayoutFamily
{
    struct Product
    {
        std::optional<QString> code;        // Codigo_Produto
        std::optional<QString> description; // Descricao_Produto
        std::optional<QString> image;       // Imagem
    };
    std::optional<QString> code;        // Codigo
    std::optional<QString> description; // Descricao
    QList<Product> products;
};

// The button layout of the classic POS workspace (POS.XML with the catalogue's pictures from
// POS.Catalog) and the small readers the workspace applies to POS replies.
class ClassicPosRepository
{
public:
    explicit ClassicPosRepository(GlobalData data);

    // Reads the layout and the catalogue and replaces both lists whole. On an error the previous
    // lists stay: PosStateException ("Sem resposta do servidor SOAP.", a fault, no families) or
    // PosFormatException (malformed XML). A failing catalogue only costs the fallback pictures.
    [[nodiscard]] QCoro::Task<> loadLayout();
    // The lists of the last complete load (empty before the first one).
    QList<ClassicCategory> categories() const;
    QList<ClassicArticle> articles(const QString &categoryCode) const;

    // One request of this repository (no Query element); PosStateException when no reply came.
    [[nodiscard]] static QCoro::Task<QString> _read(GlobalData data, QString action,
                                                    QList<QPair<QString, QString>> extraElements);

    static QList<ClassicLayoutFamily> parseLayout(const QString &text);
    // Table and Empresa rows of a reply, also from escaped XML (up to five levels deep).
    static QList<PosRow> rows(const QString &text);
    // Accepts a reply to a ticket change unless it is missing, a fault or an error status.
    static void requireNoFault(const std::optional<QString> &reply);
    // Fails when a sale write's reply refuses it by its status parts or a fault (PosCloseReply),
    // in refusalText: a refusal, which did nothing, as a state error; a fault, which may come
    // after the server's commit, as a format error (no answer), as an acknowledgement's reader
    // takes a reply without one.
    static void requireNotRefused(const QString &reply);
    // The till's sentence for a refusal or a fault, then the server's words (refusalWords).
    static QString refusalText(const QString &reply);
    // The server's words of a refusal, else that it gave none: never the reply's markup.
    static QString refusalWords(const QString &reply);
    // A ticket row that its own flags mark closed: Fechado "1" or the state "F".
    static bool closedRow(const PosRow &row);
    // A ticket row of this table (Mesa, "5" and "05" alike) that its flags keep open: not
    // annulled, not closed. The one rule by which a ticket counts as open.
    static bool openRow(const PosRow &row, const QString &table);
    // The newest open ticket of a table for a document type, or none.
    static std::optional<PosRow> openTicket(const QList<PosRow> &rows, const QString &table,
                                            const QString &documentType);
    // The open tickets of the other tables, by table number.
    static QList<PosRow> joinTableCandidates(const QList<PosRow> &rows, const QString &documentType,
                                             const QString &currentTicket);
    // The https address of a product picture (encoded), or none.
    std::optional<QString> imageUri(const QString &path) const;
    // The same under a given image base path (the session data's imagePath).
    static std::optional<QString> imageUriUnder(const QString &imagePath, const QString &path);
    static std::optional<QString> _safeImageUri(const QUrl &address);
    // A server number: spaces removed, a comma read as the decimal point; 0 when unreadable.
    static double number(const QString &value);

private:
    struct Layout
    {
        QList<ClassicCategory> categories;
        QList<ClassicArticle> articles;
    };
    GlobalData _data;
    // Shared with a running load, which may outlive the repository.
    std::shared_ptr<Layout> _layout;
};
