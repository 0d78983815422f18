#pragma once

#include "foundation/formats/vl_lookup_value.h"
#include "foundation/service/vl_row.h"

#include <QCoroTask>
#include <QDialog>
#include <QMap>
#include <optional>

class QLabel;

// `_DocumentLineDialog`: edits one line of a document in a modal dialog and answers the edited
// line, or nothing. It sends nothing itself: the form saves what it answers. A stock article's
// description is read-only; `Lote`, `Total_Linha` and `Taxa_IVA` travel through unchanged.
class VlDocumentLineDialog : public QDialog
{
    Q_OBJECT
public:
    VlDocumentLineDialog(VlRow line, bool stockArticle, QList<VlLookupValue> vatCodes, QList<VlLookupValue> warehouses,
                         QWidget *parent = nullptr);

    // Shows the dialog over `parent` and answers the line SALVAR gave, or nothing.
    [[nodiscard]] static QCoro::Task<std::optional<VlRow>> edit(QWidget *parent, VlRow line, bool stockArticle,
                                                                QList<VlLookupValue> vatCodes,
                                                                QList<VlLookupValue> warehouses);

    // ---- rules (tests)
    // The VAT choices: a code missing from the list comes first, labelled with its rate or
    // "IVA aplicado".
    static QList<VlLookupValue> _vatOptions(const QList<VlLookupValue> &vatCodes, const QString &code,
                                            const QString &rate);
    // The message of each field that fails, by key.
    static QMap<QString, QString> _validate(const VlRow &values);
    // What SALVAR answers: Numero_Linha_Documento first, then the 13 fields trimmed.
    static VlRow _answer(const VlRow &line, const VlRow &values);

    const VlRow &values() const { return _values; }
    void setValue(const QString &key, const QString &text);
    std::optional<VlRow> answer() const { return _answered; }
    // Validates; when every field passes, closes answering the line.
    void _save();

private:
    QWidget *_input(const QString &key, const QString &label, int width, bool readOnly, bool decimal = false,
                    int maxLines = 1);
    QWidget *_vatLookup();
    QWidget *_lookupLine(const QList<VlLookupValue> &warehouses);
    QWidget *withError(const QString &key, QWidget *field);

    VlRow _line;
    VlRow _values;
    bool _stockArticle = false;
    QList<VlLookupValue> _vatCodes;
    QMap<QString, QLabel *> _errors;
    std::optional<VlRow> _answered;
};
