#pragma once

#include "foundation/localisation/pos_document_language.h"

#include <QString>
#include <optional>

// The printed labels of a POS document: each label in Portuguese, followed by its
// translation into the second document language when one is chosen.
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

    QString paymentStatusValue(const QString &status) const;
    // The second title of a simplified invoice; any other title unchanged.
    QString documentTitle(const QString &title) const;
    // "TOTAL" with the translation of "TOTAL EUR" without its currency, for narrow tickets.
    QString thermalTotal() const;
    bool hasSecondDocumentTitle() const { return _localeKey.has_value(); }

private:
    explicit PosInvoiceLabels(std::optional<QString> localeKey);
    QString label(const QString &pt, const QString &key) const { return dual(pt, invoice(key)); }
    QString languageCode() const;
    QString titleCode() const;

    std::optional<QString> _localeKey;
};
