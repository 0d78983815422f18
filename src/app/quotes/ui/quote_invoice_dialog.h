#pragma once

#include "foundation/service/velmora_row.h"

#include <QDialog>
#include <functional>
#include <optional>

class QPushButton;
class VlValueList;

// "Passar a fatura": the invoice types offered for a quote in a searchable "Tipo de documento"
// list (nothing chosen at first), a note on what follows, "Cancelar" and "Criar documento",
// which is enabled once a type is chosen and answers it.
class QuoteInvoiceDialog : public QDialog
{
    Q_OBJECT
public:
    QuoteInvoiceDialog(const VelmoraRows &types, const std::function<QString(const QString &)> &t,
                       QWidget *parent = nullptr);

    std::optional<QString> chosen() const { return _chosen; }
    VlValueList *typeField() const { return _types; }
    QPushButton *createButton() const { return _create; }

private:
    VlValueList *_types;
    QPushButton *_create;
    std::optional<QString> _chosen;
};
