#pragma once

// Hostile texts and amounts for the papers of a document, one field of an invoice at a time:
// what a broken or hostile server may send where a name, a description or an amount belongs.

#include "pos/core/invoice/pos_invoice.h"

#include <QList>
#include <QString>
#include <functional>

namespace HostilePaper {

struct Text
{
    QString name;
    QString text;
};

// Texts that would make a paper metres long or turn its words: megabytes of words, a word of
// a million characters, line ends, tabs and page breaks, a direction override, ideographs.
inline const QList<Text> &texts()
{
    static const QList<Text> all = [] {
        QString words;
        for (int i = 0; words.size() < 2 * 1024 * 1024; ++i)
            words += QStringLiteral("palavra%1 ").arg(i % 97);
        QString ideographs;
        for (int i = 0; i < 200000; ++i)
            ideographs += QChar(0x4E00 + i % 2000);
        return QList<Text>{
            {QStringLiteral("2 MB of words"), words},
            {QStringLiteral("a million characters unbroken"), QString(1000000, u'W')},
            {QStringLiteral("line ends, tabs and page breaks"),
             QStringLiteral("linha\r\nnova\tcoluna\vfim\f\u2028").repeated(5000)},
            {QStringLiteral("direction override"), QStringLiteral("\u202Eodnum ol\u00e1 ").repeated(3000)},
            {QStringLiteral("ideographs"), ideographs},
        };
    }();
    return all;
}

struct Field
{
    QString name;
    std::function<void(PosInvoice &, const QString &)> set;
};

// Every field of outside text a paper prints. A credit reason is printed on a credit note only.
inline QList<Field> textFields()
{
    return {
        {QStringLiteral("company header"), [](PosInvoice &i, const QString &t) { i.company.header = t; }},
        {QStringLiteral("company name"),
         [](PosInvoice &i, const QString &t) {
             i.company.header.clear();
             i.company.name = t;
         }},
        {QStringLiteral("company address"), [](PosInvoice &i, const QString &t) { i.company.address = t; }},
        {QStringLiteral("company tax number"), [](PosInvoice &i, const QString &t) { i.company.nif = t; }},
        {QStringLiteral("customer name"), [](PosInvoice &i, const QString &t) { i.customer.name = t; }},
        {QStringLiteral("customer tax number"), [](PosInvoice &i, const QString &t) { i.customer.vatNumber = t; }},
        {QStringLiteral("title"), [](PosInvoice &i, const QString &t) { i.title = t; }},
        {QStringLiteral("document number"), [](PosInvoice &i, const QString &t) { i.uniqueId = t; }},
        {QStringLiteral("document's number alone"),
         [](PosInvoice &i, const QString &t) {
             i.uniqueId.clear();
             i.number = t;
         }},
        {QStringLiteral("table"), [](PosInvoice &i, const QString &t) { i.table = t; }},
        {QStringLiteral("notes"), [](PosInvoice &i, const QString &t) { i.notes = t; }},
        {QStringLiteral("credit reason"),
         [](PosInvoice &i, const QString &t) {
             i.documentType = QStringLiteral("NC");
             i.creditReason = t;
         }},
        {QStringLiteral("credited document"),
         [](PosInvoice &i, const QString &t) {
             i.documentType = QStringLiteral("NC");
             i.creditReference = t;
         }},
        {QStringLiteral("article reference"), [](PosInvoice &i, const QString &t) { i.items[0].reference = t; }},
        {QStringLiteral("article description"), [](PosInvoice &i, const QString &t) { i.items[0].description = t; }},
        {QStringLiteral("article details"), [](PosInvoice &i, const QString &t) { i.items[0].details = t; }},
        {QStringLiteral("article law"), [](PosInvoice &i, const QString &t) { i.items[0].law = t; }},
        {QStringLiteral("tax law"), [](PosInvoice &i, const QString &t) { i.taxRows[0].law = t; }},
        {QStringLiteral("payment method"),
         [](PosInvoice &i, const QString &t) {
             i.payment->parts.clear();
             i.payment->typeCode = QStringLiteral("N");
             i.payment->method = t;
         }},
        {QStringLiteral("payment part"),
         [](PosInvoice &i, const QString &t) {
             i.payment->parts = {{QStringLiteral("N"), t, i.payment->paidAmount}};
         }},
        {QStringLiteral("ATCUD"), [](PosInvoice &i, const QString &t) { i.atcud = t; }},
        {QStringLiteral("submission text"), [](PosInvoice &i, const QString &t) { i.atSubmissionText = t; }},
    };
}

// Every amount a paper prints, set to a text that does not read as one.
inline QList<Field> amountFields()
{
    return {
        {QStringLiteral("quantity"), [](PosInvoice &i, const QString &t) { i.items[0].quantity = t; }},
        {QStringLiteral("unit price"), [](PosInvoice &i, const QString &t) { i.items[0].price = t; }},
        {QStringLiteral("VAT rate"), [](PosInvoice &i, const QString &t) { i.items[0].vatRate = t; }},
        {QStringLiteral("line total"), [](PosInvoice &i, const QString &t) { i.items[0].total = t; }},
        {QStringLiteral("taxable base"), [](PosInvoice &i, const QString &t) { i.taxRows[0].taxableBase = t; }},
        {QStringLiteral("tax rate"), [](PosInvoice &i, const QString &t) { i.taxRows[0].rate = t; }},
        {QStringLiteral("tax amount"), [](PosInvoice &i, const QString &t) { i.taxRows[0].vatAmount = t; }},
        {QStringLiteral("subtotal"), [](PosInvoice &i, const QString &t) { i.netSubtotal = t; }},
        {QStringLiteral("taxes"), [](PosInvoice &i, const QString &t) { i.taxes = t; }},
        {QStringLiteral("service fee"), [](PosInvoice &i, const QString &t) { i.serviceFee = t; }},
        {QStringLiteral("total"), [](PosInvoice &i, const QString &t) { i.total = t; }},
        {QStringLiteral("paid"), [](PosInvoice &i, const QString &t) { i.payment->paidAmount = t; }},
        {QStringLiteral("payment part"),
         [](PosInvoice &i, const QString &t) {
             i.payment->parts = {{QStringLiteral("N"), QStringLiteral("Dinheiro"), t}};
         }},
    };
}

// Amounts that do not read as amounts: with a direction mark before, inside or after, a
// question mark where a blank was, a currency, two decimal marks, words, a number no shop has.
inline QStringList unreadableAmounts()
{
    return {QStringLiteral("\u200F8,30"), QStringLiteral("12\u200F345,67"), QStringLiteral("\u202E8,30"),
            QStringLiteral("8,30\u200E"), QStringLiteral("12?345,67"),      QStringLiteral("8,30 EUR"),
            QStringLiteral("1.234.567"),  QStringLiteral("oito"),           QString(30, u'9'),
            QString(100000, u'1')};
}

} // namespace HostilePaper
