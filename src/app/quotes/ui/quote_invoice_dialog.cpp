/*
 * Asks for one document type and keeps its code for the caller, who reads chosen() after the
 * dialog was accepted. The rows become list entries, and picking one stores its code and enables
 * the create button. No document is made here; the dialog only supplies the answer.
 */
#include "quotes/ui/quote_invoice_dialog.h"

#include "entities/ui/vl_value_list.h"
#include "foundation/ui/vl_dialog_heading.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QuoteInvoiceDialog::QuoteInvoiceDialog(const VelmoraRows &types, const std::function<QString(const QString &)> &t,
                                       QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"quote-invoice-dialog"_s);
    setWindowTitle(t(u"Passar a fatura"_s));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(vlDialogHeading(t(u"Passar a fatura"_s), this));
    QList<VlValueListItem> items;
    for (const VelmoraRow &type : types)
        items.append({type.value(u"Tipo_Documento"_s), type.value(u"Descricao"_s)});
    // The callback uses _create, which is made further down, so it counts on the list not calling
    // it during construction. Picking again simply overwrites the earlier choice.
    _types = new VlValueList(
        t(u"Tipo de documento"_s), std::nullopt, items,
        [this](const QString &value) {
            _chosen = value;
            _create->setEnabled(true);
        },
        this);
    _types->setObjectName(u"quote-invoice-type"_s);
    _types->setMinimumWidth(420);
    layout->addWidget(_types);
    auto *note = new QLabel(t(u"Será criado um documento em edição. Reveja e finalize em Documentos."_s), this);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(t(u"Cancelar"_s), this);
    cancel->setObjectName(u"quote-invoice-cancel"_s);
    _create = new QPushButton(t(u"Criar documento"_s), this);
    _create->setObjectName(u"quote-invoice-create"_s);
    _create->setEnabled(false);
    for (QPushButton *button : {cancel, _create}) {
        button->setMinimumHeight(44);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Checks the choice itself and not just the button's enabled state, so that an accept from
    // this button implies that chosen() holds a value.
    connect(_create, &QPushButton::clicked, this, [this] {
        if (_chosen)
            accept();
    });
}
