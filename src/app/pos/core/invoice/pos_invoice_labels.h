#pragma once

#include "foundation/localisation/pos_document_language.h"

#include <QString>
#include <QStringList>
#include <optional>

// The printed labels of a POS document: each label in Portuguese, followed by its
// translation into the second document language when one is chosen, in the label place's words
// (the catalogue's word of the label's meaning), as the workspace and the point of sale read it.
class PosInvoiceLabels
{
public:
    explicit PosInvoiceLabels(PosDocumentLanguage language);
    // For a caller that holds the locale key ("es_ES", "fr_BE") rather than the
    // document language; no key means no second language.
    static PosInvoiceLabels forLocaleKey(std::optional<QString> localeKey);

    // pt alone when the translation is absent, blank or equal to pt ignoring case;
    // else pt, " / " and the trimmed translation.
    static QString dual(const QString &pt, const std::optional<QString> &translation);
    // The second-language text of a label key; absent without a second language.
    std::optional<QString> invoice(const QString &key) const;

    QString date() const;
    QString customerSection() const;
    QString itemsSection() const;
    QString taxSummarySection() const;
    QString price() const;
    QString vat() const;
    QString amount() const;
    QString rate() const;
    QString taxable() const;
    QString subtotal() const;
    QString taxes() const;
    QString total() const;
    QString paymentSection() const;
    QString paymentMethod() const;
    QString paidAmount() const;
    QString change() const;
    QString paymentStatus() const;
    // The rows a discount adds above the total: the lines' total and the discounts.
    QString grossTotal() const;
    QString discounts() const;
    QString serviceFee() const;
    // What the lines come to at the foot of a page that goes on, and at the head of the next.
    QString carriedForward() const;
    QString broughtForward() const;
    // A payment method the invoice names ("Cartao debito") as the paper prints it, with its
    // translation; any other method unchanged.
    QString paymentMethodName(const QString &method) const;

    QString paymentStatusValue(const QString &status) const;
    // The second title of a simplified invoice; any other title unchanged.
    QString documentTitle(const QString &title) const;
    // "TOTAL" with the translation of "TOTAL EUR" without its currency, for narrow tickets.
    QString thermalTotal() const;
    bool hasSecondDocumentTitle() const { return _localeKey.has_value(); }
    // The tax summary's column headings as the receipt prints them in Portuguese, short to fit
    // a third of the line ("Incid.", "Taxa%", "IVA"); their translations print on the row below.
    static QStringList taxColumnsPortuguese();
    // The word a receipt without a second language prints for a label key ("Sub Total" for
    // "invoiceSubtotal", "IVA" for "invoiceTaxes" and "invoiceTaxSummary"), else the label's
    // Portuguese.
    static QString receiptPortuguese(const QString &key);
    // The Portuguese side of every label, as the paper prints it, and the keys of the labels.
    static QStringList portugueseLabels();
    static QStringList keys();
    // A label as the paper prints it: Portuguese, then its translation.
    QString label(const QString &key) const;

private:
    explicit PosInvoiceLabels(std::optional<QString> localeKey);
    QString languageCode() const;
    // The catalogue language of the second language ("de", "pt-BR").
    QString catalogueCode() const;
    // The second language's word of a meaning, when it has one that is not Portugal's.
    std::optional<QString> translation(const QString &source) const;
    QString titleCode() const;

    std::optional<QString> _localeKey;
};
