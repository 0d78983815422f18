/*
 * Checks a quote report against its QR text and returns the marks to print. The read function
 * splits the QR text into keyed fields, fills gaps in the report from them and compares what both
 * sides state. Every check throws before the result is filled, so no partly checked marks get out.
 * Fields pass through quoteValueText to have one text form, and amounts through quoteNumber to be
 * compared as exact fractions.
 */
#include "quotes/quote_fiscal.h"

#include "foundation/formats/vl_plain_decimal.h"
#include "foundation/service/vl_format_exception.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

QString quoteValueText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    case QJsonValue::Double: {
        const double d = value.toDouble();
        if (d == double(qint64(d)) && qAbs(d) < 9.0e15)
            return QString::number(qint64(d));
        // Gets the fractions, such as 12.5; a whole 120.0 has already left as "120".
        return vlPlainDecimal(d);
    }
    case QJsonValue::Array:
    case QJsonValue::Object: {
        // A JSON document needs an array or object at its top, so the value is wrapped in an array
        // and the outer brackets are cut off again: [{"a":1}] gives {"a":1}.
        const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        return QString::fromUtf8(array.mid(1, array.size() - 2));
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

// Builds the number as digits over a power of ten, so no binary rounding enters: "-3.50" becomes
// 0350 / 100, in lowest terms 7/2, then -7/2.
std::optional<mpq_class> quoteNumber(const QString &text)
{
    static const QRegularExpression pattern(u"^([+-]?)(\\d*)(?:\\.(\\d*))?$"_s);
    const QRegularExpressionMatch match = pattern.match(text);
    // The pattern lets both digit groups be empty, so "", "+" and "." match it and are turned away
    // here.
    if (!match.hasMatch() || (match.capturedLength(2) == 0 && match.capturedLength(3) == 0))
        return std::nullopt;
    const QString fraction = match.captured(3);
    // The leading zero does no harm because base 10 is given explicitly; with GMP's automatic base
    // it would mean octal.
    const QString digits = u'0' + match.captured(2) + fraction;
    mpz_class numerator(digits.toStdString(), 10);
    mpz_class denominator;
    mpz_ui_pow_ui(denominator.get_mpz_t(), 10, unsigned(fraction.size()));
    mpq_class number(numerator, denominator);
    // GMP expects fractions in lowest terms for its arithmetic and comparisons.
    number.canonicalize();
    return match.captured(1) == "-"_L1 ? mpq_class(-number) : number;
}

namespace {
const auto invalidQr = u"O QR Code oficial do documento é inválido."_s;
const auto incompleteQr = u"O QR Code oficial do documento está incompleto."_s;
const auto missingMarks = u"Faltam o ATCUD e o QR Code oficiais da série registada."_s;
const auto atcudMismatch = u"O ATCUD não corresponde ao QR Code oficial do documento."_s;
const auto otherDocument = u"O QR Code pertence a outro documento."_s;
const auto signatureMismatch = u"A assinatura não corresponde ao QR Code oficial."_s;
const auto taxNumberMismatch = u"A identificação fiscal não corresponde ao QR Code oficial."_s;
const auto amountMismatch = u"Os valores não correspondem ao QR Code oficial."_s;
const auto programMissing = u"Falta a identificação do programa certificado."_s;

// Anything but 1 or true, in any case, is false, an empty text included.
bool isFlag(const QString &text)
{
    const QString lower = text.toLower();
    return lower == "1"_L1 || lower == "true"_L1;
}

QString withoutPrefix(QString text, const QString &prefix)
{
    if (text.startsWith(prefix, Qt::CaseInsensitive))
        text.remove(0, prefix.size());
    return text;
}

// An empty text is refused, so a missing value does not pass as a number.
bool allDigits(const QString &text)
{
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return !text.isEmpty();
}
} // namespace

// The order matters: the QR fields are parsed first, since the later steps both borrow from them
// and compare with them. Without a QR text the map stays empty and lookups in it give empty texts.
QuoteFiscal QuoteFiscal::read(const QJsonObject &quoteReport)
{
    // An absent, null or blank field comes out as empty text, so the checks below need one test
    // for all three.
    const auto value = [&](const char *field) {
        return quoteValueText(quoteReport.value(QLatin1String(field))).trimmed();
    };

    const QString qrText = value("QrCode");
    const bool hasQr = !qrText.isEmpty();
    QHash<QString, QString> qr;
    if (hasQr) {
        for (const QString &piece : qrText.split(u'*')) {
            // Looks for the first colon only, so later ones stay in the value. A result of -1 is a
            // piece without a colon and 0 one without a key; an empty piece after a trailing star
            // fails as well.
            const qsizetype colon = piece.indexOf(u':');
            if (colon < 1)
                throw VlFormatException(invalidQr);
            const QString key = piece.left(colon);
            // A repeated key would otherwise silently replace the earlier value.
            if (qr.contains(key))
                throw VlFormatException(invalidQr);
            qr.insert(key, piece.mid(colon + 1));
        }
        // A key that is missing and one with an empty value fail alike.
        for (const char *key : {"A", "B", "C", "D", "E", "F", "G", "H", "N", "O", "Q", "R"})
            if (qr.value(QLatin1String(key)).isEmpty())
                throw VlFormatException(incompleteQr);
    }

    static const QRegularExpression atcudWord(u"^ATCUD\\s*:\\s*"_s, QRegularExpression::CaseInsensitiveOption);
    // The report may carry the label with the code: "ATCUD: X-1" is compared as "X-1".
    QString atcud = value("ATCUD").remove(atcudWord);
    QString qrAtcud = qr.value(u"H"_s);
    // A code of "0" counts as none, on the QR side here and on the report's side below.
    if (qrAtcud == "0"_L1)
        qrAtcud.clear();
    if (atcud.isEmpty() || atcud == "0"_L1)
        atcud = qrAtcud;

    if (isFlag(value("Serie_Registada")) && isFlag(value("Fechado")) && (atcud.isEmpty() || !hasQr))
        throw VlFormatException(missingMarks);
    // A code borrowed from the QR text passes by itself; one stated by the report needs a QR text
    // with the same code.
    if (!atcud.isEmpty() && (!hasQr || qrAtcud != atcud))
        throw VlFormatException(atcudMismatch);

    QString uniqueDocument = value("Documento_Unico");
    if (uniqueDocument.isEmpty())
        uniqueDocument = qr.value(u"G"_s);
    if (hasQr && !uniqueDocument.isEmpty() && qr.value(u"G"_s) != uniqueDocument)
        throw VlFormatException(otherDocument);

    QString signature = value("Hash4");
    // Remembers where the signature came from, as only one stated by the report has to be
    // compared.
    const bool reportSignature = !signature.isEmpty();
    if (!reportSignature)
        signature = qr.value(u"Q"_s);
    if (hasQr && reportSignature && qr.value(u"Q"_s) != signature)
        throw VlFormatException(signatureMismatch);

    if (hasQr) {
        const QList<QPair<const char *, const char *>> taxNumbers{{"Empresa_NIF", "A"}, {"Cliente_NIF", "B"}};
        for (const auto &[field, key] : taxNumbers) {
            // The report's number loses a leading PT in any case, so "PT123" agrees with "123"; an
            // empty one is not compared.
            const QString number = withoutPrefix(value(field), u"PT"_s);
            if (!number.isEmpty() && number != qr.value(QLatin1String(key)))
                throw VlFormatException(taxNumberMismatch);
        }
        const QString currency = value("Moeda").toUpper();
        // Amounts of other currencies are not compared with the QR text.
        if (currency == "EUR"_L1 || currency == u"€"_s) {
            static const mpq_class tolerance(5, 1000);
            const QList<QPair<const char *, const char *>> amounts{{"Valor_Total", "O"}, {"Valor_Impostos", "N"}};
            for (const auto &[field, key] : amounts) {
                const std::optional<mpq_class> reported = quoteNumber(value(field));
                // An amount the report lacks or writes in another form is skipped, while an
                // unreadable one in the QR text fails below.
                if (!reported)
                    continue;
                const std::optional<mpq_class> coded = quoteNumber(qr.value(QLatin1String(key)).trimmed());
                // Against a coded 10.00, a reported 10.004 or 10.005 passes and 10.006 fails.
                if (!coded || abs(*coded - *reported) > tolerance)
                    throw VlFormatException(amountMismatch);
            }
        }
    }

    const QString program = qr.value(u"R"_s);
    if (hasQr && (!allDigits(program) || signature.size() != 4))
        throw VlFormatException(programMissing);

    QuoteFiscal marks;
    marks.atcud = atcud;
    marks.qrText = qrText;
    // A report without the field is not a draft; the field must be there and be false.
    marks.isDraft = quoteReport.contains(u"Fechado"_s) && !isFlag(value("Fechado"));
    // The program number exists only with a QR text, so here the signature is known to have four
    // characters.
    if (!program.isEmpty())
        marks.certification = signature + u"-Processado por programa certificado n.º "_s + program + u"/AT"_s;
    marks.uniqueDocument = uniqueDocument;
    return marks;
}
