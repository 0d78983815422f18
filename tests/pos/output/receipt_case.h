/*
 * Builds a PosInvoice from a text case and checks printed output against stored bytes. load finds
 * its file through dataPath and readFile, then takes the lines in file order, each key filling one
 * part of the invoice, with fields breaking up the list values. matchesGolden reads the golden
 * file through the same readFile, but takes the texts for the diff separately from the bytes it
 * compares, so output full of control bytes can be shown through hexLines. A bad case file ends
 * the test program, while a golden mismatch only returns false.
 */
#pragma once

// Test documents of the receipt tests, read from tests/data/receipts/<case>.txt: one
// "key: value" per line, list entries with their fields split at " | ". Also the golden
// file comparison with a unified diff on mismatch (set VELMORA_UPDATE_GOLDEN=1 to rewrite).

#include "foundation/localisation/pos_document_language.h"
#include "pos/core/invoice/pos_invoice.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace ReceiptCase {

inline QString dataPath(const QString &relative)
{
    // The macro is joined to "/" at compile time, so it must be a string literal.
    return QStringLiteral(VELMORA_TEST_DATA_DIR "/") + relative;
}

// A file that cannot be opened gives the same empty result as an empty one; load and matchesGolden
// both rely on that.
inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

struct Case
{
    PosInvoice invoice;
    PosDocumentLanguage language = PosDocumentLanguage::none;
};

// Pads the list with null strings up to count, so callers may index f[0] to f[count - 1] without a
// check. With count 4, "13 | ~ | 7,35" gives "13", null, "7,35", null. Fields beyond count stay in
// the list.
inline QStringList fields(const QString &value, int count)
{
    QStringList parts = value.split(QStringLiteral(" | "));
    for (QString &part : parts)
        part = part == QStringLiteral("~") ? QString() : part;
    while (parts.size() < count)
        parts.append(QString());
    return parts;
}

inline Case load(const QString &name)
{
    Case c;
    PosInvoice &inv = c.invoice;
    const QString text =
        QString::fromUtf8(readFile(dataPath(QStringLiteral("receipts/") + name + QStringLiteral(".txt"))));
    // qFatal ends the whole test program, so no test goes on with a blank invoice.
    if (text.isEmpty())
        qFatal("missing receipt case %s", qPrintable(name));
    for (const QString &raw : text.split(u'\n')) {
        if (raw.trimmed().isEmpty() || raw.startsWith(u'#'))
            continue;
        // Only the first ": " splits the line, so a value may hold further ones.
        const qsizetype colon = raw.indexOf(QStringLiteral(": "));
        // Without ": " the line is a key with an empty value, and one closing colon is dropped:
        // "notes:" gives the key "notes".
        const QString key = colon < 0 ? raw.trimmed().chopped(raw.trimmed().endsWith(u':') ? 1 : 0) : raw.left(colon);
        QString value = colon < 0 ? QString() : raw.mid(colon + 2);
        // The two characters \n in the file become a real line feed, before list values are split,
        // so a single field can span lines too.
        value.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        if (value == QStringLiteral("~"))
            value.clear();
        if (key == u"language") {
            for (PosDocumentLanguage l : PosDocumentLanguages::values()) {
                if (PosDocumentLanguages::name(l) == value)
                    c.language = l;
            }
        } else if (key == u"company.name")
            inv.company.name = value;
        else if (key == u"company.address")
            inv.company.address = value;
        else if (key == u"company.nif")
            inv.company.nif = value;
        else if (key == u"company.header")
            inv.company.header = value;
        else if (key == u"customer.name")
            inv.customer.name = value;
        else if (key == u"customer.vat")
            inv.customer.vatNumber = value;
        else if (key == u"title")
            inv.title = value;
        else if (key == u"type")
            inv.documentType = value;
        else if (key == u"uniqueId")
            inv.uniqueId = value;
        else if (key == u"creditReference")
            inv.creditReference = value;
        else if (key == u"creditReason")
            inv.creditReason = value;
        else if (key == u"table")
            inv.table = value;
        else if (key == u"date")
            inv.date = QDateTime::fromString(value, Qt::ISODate);
        else if (key == u"notes")
            inv.notes = value;
        else if (key == u"grossSubtotal")
            inv.grossSubtotal = value;
        else if (key == u"netSubtotal")
            inv.netSubtotal = value;
        else if (key == u"discounts")
            inv.discounts = value;
        else if (key == u"serviceFee")
            inv.serviceFee = value;
        else if (key == u"taxes")
            inv.taxes = value;
        else if (key == u"total")
            inv.total = value;
        else if (key == u"atcud")
            inv.atcud = value;
        else if (key == u"qr")
            inv.qrData = value;
        else if (key == u"certification")
            inv.certificationText = value;
        else if (key == u"submission")
            inv.atSubmissionText = value;
        else if (key == u"item") {
            const QStringList f = fields(value, 8);
            inv.items.append({f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]});
        } else if (key == u"tax") {
            const QStringList f = fields(value, 4);
            inv.taxRows.append({f[0], f[1], f[2], f[3]});
        } else if (key == u"payment") {
            const QStringList f = fields(value, 4);
            // Starts with no parts, so "part" lines must come after their "payment" line; a part
            // with no payment before it is dropped.
            inv.payment = PosInvoicePayment{f[0], f[1], f[2], f[3], {}};
        } else if (key == u"part") {
            const QStringList f = fields(value, 3);
            if (inv.payment)
                inv.payment->parts.append({f[0], f[1], f[2]});
        } else {
            // A misspelt key stops the run here instead of leaving its field silently unset.
            qFatal("unknown key %s in receipt case %s", qPrintable(key), qPrintable(name));
        }
    }
    return c;
}

// Compares with the golden file; on a mismatch prints `diff -u` of the two texts.
inline bool matchesGolden(const QString &goldenPath, const QByteArray &actual, const QByteArray &actualForDiff,
                          const QByteArray &expectedForDiff)
{
    // In this mode nothing is compared.
    if (qEnvironmentVariableIsSet("VELMORA_UPDATE_GOLDEN")) {
        QFile out(goldenPath);
        if (out.open(QIODevice::WriteOnly))
            out.write(actual);
        return true;
    }
    // Only actual decides the result; the two diff texts serve the message alone. A missing golden
    // file reads as empty and so differs from non-empty output.
    if (readFile(goldenPath) == actual)
        return true;
    QTemporaryDir dir;
    QFile e(dir.filePath(QStringLiteral("expected"))), a(dir.filePath(QStringLiteral("actual")));
    if (e.open(QIODevice::WriteOnly) && a.open(QIODevice::WriteOnly)) {
        e.write(expectedForDiff);
        a.write(actualForDiff);
        // Closing flushes both files, as diff opens them by name from another process.
        e.close();
        a.close();
        QProcess diff;
        diff.start(QStringLiteral("diff"), {QStringLiteral("-u"), e.fileName(), a.fileName()});
        diff.waitForFinished(5000);
        qWarning().noquote() << goldenPath << "differs:\n" << QString::fromUtf8(diff.readAllStandardOutput());
    }
    return false;
}

// One line of hex per printed line (a break after every line feed), so a diff shows the line.
inline QByteArray hexLines(const QByteArray &bytes)
{
    QByteArray out;
    QByteArray line;
    for (const char b : bytes) {
        line.append(b);
        if (b == '\n') {
            out += line.toHex(' ') + '\n';
            line.clear();
        }
    }
    // Bytes after the last line feed get a line of their own: "A\nB" gives "41 0a" and "42".
    if (!line.isEmpty())
        out += line.toHex(' ') + '\n';
    return out;
}

} // namespace ReceiptCase
