#include "walk_texts.h"

#include "foundation/localisation/pos_locale_catalog.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/pos_text_tables.h"
#include "foundation/localisation/vl_translations.h"
#include "pos/core/invoice/pos_invoice_labels.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTabBar>
#include <QTextDocumentFragment>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Texts that the catalogue holds in some language but that a screen shows as they are in every
// language, each for its reason. Nothing else is let through.
const QSet<QString> &shownAsTheyAre()
{
    static const QSet<QString> texts{
        // The article form's side notes, written as they are by its rules.
        u"(cada barra/garrafa têm)"_s,
        u"(cada caixa contém)"_s,
        u"(em gramas)"_s,
        u"(cada Kg contém)"_s,
        // The demo back-office's data: its first document type and its currency (which is
        // also the current account's built-in choice when the server lists none).
        u"Fatura"_s,
        u"Euro"_s,
        // The line under the tax number on the point of sale's report sheets.
        u"POS"_s,
    };
    return texts;
}

const QRegularExpression &placeholderPattern()
{
    static const QRegularExpression pattern(uR"(\{[A-Za-z][A-Za-z0-9_]*\})"_s);
    return pattern;
}

// Letters of the text outside its placeholders (A-Z, a-z, U+00C0 to U+017E).
int letterCount(const QString &text)
{
    int count = 0;
    for (const QChar c : text)
        count += (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c.unicode() >= 0xC0 && c.unicode() <= 0x17E);
    return count;
}

// The parts a composed text is made of: lines, " · " pieces and the two sides of a ": ".
QStringList partsOf(const QString &text)
{
    QStringList parts;
    for (const QString &line : text.split(u'\n'))
        for (const QString &piece : line.split(u" · "_s))
            for (const QString &side : piece.split(u": "_s))
                if (const QString part = side.trimmed(); !part.isEmpty() && part != text)
                    parts << part;
    return parts;
}

QStringList posKeys(std::span<const PosTextEntry> entries)
{
    QStringList keys;
    for (const PosTextEntry &entry : entries)
        keys << QString::fromUtf16(entry.key);
    return keys;
}

} // namespace

const QList<WalkTexts::Language> &WalkTexts::languages()
{
    static const QList<Language> list{
        {u"pt"_s, u"pt-PT"_s, u"pt_PT.UTF-8"_s},      {u"en"_s, u"en-GB"_s, u"en_GB.UTF-8"_s},
        {u"pt-BR"_s, u"pt-BR"_s, u"pt_BR.UTF-8"_s},   {u"es"_s, u"es-ES"_s, u"es_ES.UTF-8"_s},
        {u"es-419"_s, u"es-419"_s, u"es_MX.UTF-8"_s}, {u"fr"_s, u"fr-FR"_s, u"fr_FR.UTF-8"_s},
        {u"de"_s, u"de-DE"_s, u"de_DE.UTF-8"_s},      {u"it"_s, u"it-IT"_s, u"it_IT.UTF-8"_s},
        {u"nl"_s, u"nl-NL"_s, u"nl_NL.UTF-8"_s},      {u"ca"_s, u"ca-ES"_s, u"ca_ES.UTF-8"_s},
        {u"gl"_s, u"gl-ES"_s, u"gl_ES.UTF-8"_s},      {u"eu"_s, u"eu-ES"_s, u"eu_ES.UTF-8"_s},
        {u"ga"_s, u"ga-IE"_s, u"ga_IE.UTF-8"_s},
    };
    return list;
}

const WalkTexts::Language *WalkTexts::language(const QString &code)
{
    for (const Language &l : languages())
        if (l.code == code)
            return &l;
    return nullptr;
}

WalkTexts::WalkTexts(const QString &code) : _code(code)
{
    const auto &catalogs = VlTranslations::catalogs();
    // The Portuguese source texts are another language's words in every walk but the
    // Portuguese one, where they are the walk's own unless its catalogue words them otherwise.
    const auto portuguese = catalogs.value(u"pt"_s);
    for (auto it = portuguese.cbegin(); it != portuguese.cend(); ++it)
        addOther(u"pt"_s, it.key(), it.key());
    for (const Language &l : languages()) {
        const auto catalogue = catalogs.value(l.code);
        const PosText pos = PosText::fromCode(l.configured);
        const auto add = [&](const QString &source, const QString &text) {
            if (l.code != code) {
                addOther(l.code, source, text);
                return;
            }
            addOwn(text);
            _ownBySource.insert(source, text);
            _sourcesOfOwn.insert(text, source);
        };
        for (auto it = catalogue.cbegin(); it != catalogue.cend(); ++it)
            add(it.key(), it.value());
        const PosTextLanguage &pt = PosTextTables::pt();
        for (const QString &key : posKeys(pt.ui))
            add(PosText::portugueseUi(key).value_or(key), pos.ui(key));
        for (const QString &key : posKeys(pt.config))
            add(PosText::portugueseConfig(key).value_or(key), pos.config(key));
        const QList<std::pair<QString, QString>> login{{u"serverError"_s, pos.serverError()},
                                                       {u"connectionError"_s, pos.connectionError()},
                                                       {u"badLogin"_s, pos.badLogin()},
                                                       {u"posAccessDenied"_s, pos.posAccessDenied()},
                                                       {u"privacyTitle"_s, pos.privacyTitle()}};
        for (const auto &[key, text] : login)
            add(PosText::portugueseLogin(key).value_or(key), text);
        for (const QString &key : {u"subtotal"_s, u"tax"_s, u"total"_s})
            add(PosText::portugueseUi(key).value_or(key), pos.amountLabel(key));
        for (const PosLocaleDefinition *definition : PosLocaleCatalog::options())
            add(definition->nativeName, pos.localeLabel(*definition));
    }
    if (const Language *walked = language(code)) {
        const QLocale locale(walked->locale.section(u'.', 0, 0));
        _decimal = locale.decimalPoint().front();
        for (int i = 1; i <= 12; ++i)
            for (const QLocale::FormatType format : {QLocale::LongFormat, QLocale::ShortFormat, QLocale::NarrowFormat})
                _calendar << locale.monthName(i, format).toCaseFolded()
                          << locale.standaloneMonthName(i, format).toCaseFolded();
        for (int i = 1; i <= 7; ++i)
            for (const QLocale::FormatType format : {QLocale::LongFormat, QLocale::ShortFormat, QLocale::NarrowFormat})
                _calendar << locale.dayName(i, format).toCaseFolded()
                          << locale.standaloneDayName(i, format).toCaseFolded();
        _calendar.remove(QString());
    }
}

void WalkTexts::setServedTexts(const QSet<QString> &texts)
{
    // As a screen shows them: one line, blanks run together, no accelerator mark.
    _served.clear();
    for (const QString &text : texts) {
        QString shown = text;
        shown.remove(u'&');
        _served << text.trimmed() << shown.simplified();
        // The paper prints a name in capitals ("CONSUMIDOR FINAL").
        _servedFolded << shown.simplified().toCaseFolded();
    }
}

QStringList WalkTexts::sourcesOf(const QString &text) const
{
    return _sourcesOfOwn.values(text);
}

QString WalkTexts::amountFault(const QString &text, std::optional<QChar> decimal) const
{
    const QChar expected = decimal.value_or(_decimal);
    if (expected.isNull())
        return {};
    // Two decimals after the other separator, not part of a longer number or a code.
    static const QRegularExpression point(uR"((?<![\d.,])\d{1,3}(?:[ \x{00A0}\x{202F}]\d{3})*\.\d{2}(?![\d.,]))"_s);
    static const QRegularExpression comma(uR"((?<![\d.,])\d{1,3}(?:[ \x{00A0}\x{202F}]\d{3})*,\d{2}(?![\d.,]))"_s);
    const QRegularExpression &other = expected == u',' ? point : comma;
    const QRegularExpressionMatch match = other.match(text);
    if (!match.hasMatch() || _served.contains(text))
        return {};
    return u"the amount \"%1\" in \"%2\" is not written as %3 writes amounts (decimal \"%4\")"_s.arg(
        match.captured(0), text, decimal ? u"the point of sale"_s : _code, QString(expected));
}

namespace {
// Names shown as they are written in every language: the program's own name, and the products
// and devices a setting names.
const QSet<QString> &namesAsWritten()
{
    static const QSet<QString> names{u"Velmora Desk"_s,  u"Bluetooth"_s, u"OpenAI"_s,
                                     u"Google Speech"_s, u"IAR"_s,       u"Pardeno X"_s};
    return names;
}

// A word that is a value rather than a word: it holds a digit or the marks of an address, a file
// name or an identifier, or it is a code of capitals ("ORC", "FT").
bool valueLike(const QString &token)
{
    if (token.contains(u"://"_s))
        return true;
    int letters = 0;
    bool capitalsOnly = true;
    for (const QChar c : token) {
        if (c.isDigit() || c == u'@' || c == u'_')
            return true;
        if (c.isLetter()) {
            ++letters;
            capitalsOnly = capitalsOnly && c.isUpper();
        }
    }
    static const QRegularExpression marked(uR"(\w[./:-]\w)"_s, QRegularExpression::UseUnicodePropertiesOption);
    return letters <= 1 || (capitalsOnly && letters <= 4) || marked.match(token).hasMatch();
}
} // namespace

bool WalkTexts::tracedWhole(const QString &text, int depth) const
{
    QString trimmed = text.trimmed();
    if (!trimmed.isEmpty() && (_own.contains(trimmed) || _served.contains(trimmed)))
        return true;
    // A key's mark before its word ("+ ", "✓ ") is not part of the word.
    while (!trimmed.isEmpty() && !trimmed.front().isLetterOrNumber() && trimmed.front() != u'(')
        trimmed.remove(0, 1);
    // A caption's colon, a required mark, a column's "%", a sort arrow and a sentence's stop are
    // not its words.
    static const QString marks = u":*.…%\u2191\u2193\u21c5\u25b2\u25bc"_s;
    while (!trimmed.isEmpty() && (marks.contains(trimmed.back()) || trimmed.back().isSpace()))
        trimmed.chop(1);
    // A sentence cut from a longer text keeps its stop in the catalogue.
    if (trimmed != text.trimmed() && _own.contains(trimmed + u'.'))
        return true;
    if (trimmed.isEmpty() || _own.contains(trimmed) || shownAsTheyAre().contains(trimmed) ||
        namesAsWritten().contains(trimmed) || _served.contains(trimmed) || _served.contains(trimmed.simplified()))
        return true;
    // A text of the catalogue's other languages is judged by the language check, not here.
    if (_other.contains(trimmed) || _ownFolded.contains(trimmed.toCaseFolded()) ||
        _servedFolded.contains(trimmed.toCaseFolded()))
        return true;
    bool letters = false;
    for (const QChar c : trimmed)
        letters = letters || c.isLetter();
    if (!letters)
        return true;
    // A template of the walk's language, its values traced in their turn.
    if (depth < 2)
        for (const QString &candidate : {text.trimmed(), trimmed})
            for (const Template &t : _ownTracing)
                if (candidate.contains(t.longestPiece))
                    if (const QRegularExpressionMatch match = t.pattern.match(candidate); match.hasMatch()) {
                        bool values = true;
                        for (int i = 1; i <= match.lastCapturedIndex() && values; ++i)
                            values = untraced(match.captured(i)).isEmpty();
                        if (values)
                            return true;
                    }
    // Values around a word ("Mesa 8", "3 x Café", "Março 2026").
    static const QRegularExpression blanks(uR"(\s+)"_s);
    QStringList words;
    bool calendarOnly = true;
    for (const QString &token : trimmed.split(blanks, Qt::SkipEmptyParts)) {
        QString bare = token;
        while (!bare.isEmpty() && !bare.back().isLetterOrNumber())
            bare.chop(1);
        while (!bare.isEmpty() && !bare.front().isLetterOrNumber())
            bare.remove(0, 1);
        if (bare.isEmpty() || valueLike(token) || valueLike(bare))
            continue;
        calendarOnly = calendarOnly && (calendarWord(bare) || bare.size() <= 2);
        words << token;
    }
    if (words.isEmpty() || calendarOnly)
        return true;
    // Values after a label that holds a number of its own ("Kort. 1 0,00%").
    QStringList tokens = trimmed.split(blanks, Qt::SkipEmptyParts);
    while (tokens.size() > 1 && valueLike(tokens.constLast())) {
        tokens.removeLast();
        if (_own.contains(tokens.join(u' ')))
            return true;
    }
    const QString remainder = words.join(u' ');
    return remainder != trimmed && tracedWhole(remainder, depth + 1);
}

bool WalkTexts::calendarWord(const QString &word) const
{
    // A month or a day as the language writes it, or declined ("abenduakren" of "abendua").
    const QString folded = word.toCaseFolded();
    if (_calendar.contains(folded))
        return true;
    for (const QString &name : _calendar)
        if (name.size() >= 4 && folded.startsWith(name))
            return true;
    return false;
}

bool WalkTexts::composedOfTraced(const QString &text, int level) const
{
    // Lines, then sentences, then the marks that join a label to its value or two values.
    static const QList<QRegularExpression> levels{
        QRegularExpression(u"\n"_s),
        QRegularExpression(uR"((?<=\w\w\.) (?=\p{Lu}))"_s, QRegularExpression::UseUnicodePropertiesOption),
        QRegularExpression(uR"( · | • | / | — | – | - | \| |: |; |, |\s{2,}|\(|\))"_s)};
    if (level >= levels.size())
        return false;
    const QStringList parts = text.split(levels.at(level));
    if (parts.size() < 2)
        return composedOfTraced(text, level + 1);
    for (const QString &part : parts)
        if (!part.trimmed().isEmpty() && !tracedWhole(part) && !composedOfTraced(part, level + 1))
            return false;
    return true;
}

QString WalkTexts::untraced(const QString &text) const
{
    if (tracedWhole(text) || composedOfTraced(text, 0))
        return {};
    return u"\"%1\" is traced to no source: not the catalogue's, the point of sale's or the paper's words in %2, "
           "nor the server's data"_s.arg(text, _code);
}

namespace {
// The paper's texts that are Portuguese by its rules, whatever the second language: its labels,
// the fixed lines around the issuer and the thanks, the document titles of the invoice model.
const QStringList &paperPortuguese()
{
    static const QStringList texts = [] {
        QStringList all = PosInvoiceLabels::portugueseLabels();
        all << u"Documento:"_s << u"NIF:"_s << u"Emitente:"_s << u"NIF do emitente:"_s << u"ATCUD:"_s
            << u"Obrigado pela sua visita"_s << u"FATURA SIMPLIFICADA"_s << u"Fatura Simplificada"_s
            << u"DEVOLUCAO BALCAO"_s << u"TALAO DE ENTREGA"_s << u"VISUALIZACAO DE MESA"_s << u"FACTURA RECIBO"_s
            << u"Obs.:"_s << u"Processado por programa"_s << u"Certificado n.º"_s << u"Enviado para a AT às"_s;
        // The second title of a simplified invoice, in each document language.
        for (const PosDocumentLanguage language : PosDocumentLanguages::values())
            all << PosInvoiceLabels(language).documentTitle(u"FATURA SIMPLIFICADA"_s);
        all.removeAll(QString());
        all.removeDuplicates();
        // The longest first: "NIF do emitente:" before "NIF:".
        std::sort(all.begin(), all.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
        return all;
    }();
    return texts;
}
} // namespace

QStringList WalkTexts::paperFaults(const QString &text, const std::optional<QString> &secondLanguage)
{
    const QString trimmed = text.trimmed();
    if (secondLanguage) {
        // Each label as the paper gives it in that language.
        const PosInvoiceLabels labels = PosInvoiceLabels::forLocaleKey(*secondLanguage);
        QStringList expected;
        for (const QString &key : PosInvoiceLabels::keys())
            expected << labels.label(key);
        for (const QString &method : {u"Dinheiro"_s, u"Cartao debito"_s, u"Cartao credito"_s, u"Transferencia"_s})
            expected << labels.paymentMethodName(method);
        // The tax summary's column headings have their translations on the row below.
        const bool column = PosInvoiceLabels::taxColumnsPortuguese().contains(trimmed);
        for (const QString &label : expected)
            if (!column && label.contains(u" / "_s) && trimmed == label.section(u" / "_s, 0, 0))
                return {u"the paper's \"%1\" reads without its translation: \"%2\""_s.arg(trimmed, label)};
    }
    for (const QString &label : paperPortuguese()) {
        if (trimmed == label)
            return {};
        if (trimmed.startsWith(label + u" / "_s)) {
            // The second language's word: the walk's own when it is the walk's language.
            const QString second = trimmed.mid(label.size() + 3).trimmed();
            QStringList faults;
            if (const QString wrong = fault(second); !wrong.isEmpty())
                faults << wrong;
            if (const QString lost = untraced(second); !lost.isEmpty())
                faults << lost;
            return faults;
        }
        // A label with its value after it ("NIF: 123456789", "Qtd. 1,00").
        if (trimmed.startsWith(label + u' ') && (label.endsWith(u':') || label.endsWith(u"n.º"_s) ||
                                                 label.endsWith(u"às"_s) || valueLike(trimmed.mid(label.size() + 1))))
            return {};
    }
    if (const QString lost = untraced(trimmed); !lost.isEmpty())
        return {lost};
    return {};
}

void WalkTexts::addOwn(const QString &text)
{
    _own.insert(text);
    _ownFolded.insert(text.toCaseFolded());
    _other.remove(text);
    if (auto t = makeTemplate(text, {}, _code))
        _ownTemplates.append(*t);
    // Tracing takes the short templates too ("{p0} min"): their values are traced in their turn.
    if (auto t = makeTemplate(text, {}, _code, 1))
        _ownTracing.append(*t);
}

void WalkTexts::addOther(const QString &language, const QString &source, const QString &text)
{
    if (_own.contains(text) || _other.contains(text))
        return;
    _other.insert(text, {language, source});
    if (auto t = makeTemplate(text, source, language))
        _otherTemplates.append(*t);
}

std::optional<WalkTexts::Template> WalkTexts::makeTemplate(const QString &text, const QString &source,
                                                           const QString &language, int fewestLetters)
{
    QString pattern = u"^"_s;
    QString longest;
    qsizetype at = 0;
    bool any = false;
    QString literal;
    for (auto it = placeholderPattern().globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        const QString piece = text.mid(at, match.capturedStart() - at);
        pattern += QRegularExpression::escape(piece) + uR"(([\s\S]*?))"_s;
        literal += piece;
        if (piece.size() > longest.size())
            longest = piece;
        at = match.capturedEnd();
        any = true;
    }
    if (!any)
        return std::nullopt;
    const QString tail = text.mid(at);
    literal += tail;
    if (tail.size() > longest.size())
        longest = tail;
    // As the message translator: a template needs at least 8 letters besides its values.
    if (letterCount(literal) < fewestLetters)
        return std::nullopt;
    pattern += QRegularExpression::escape(tail) + u"$"_s;
    return Template{QRegularExpression(pattern), longest, source, language};
}

QStringList WalkTexts::catalogueFaults() const
{
    QStringList faults;
    const auto catalogue = VlTranslations::catalogs().value(_code);
    for (auto it = catalogue.cbegin(); it != catalogue.cend(); ++it)
        if (it.value().trimmed().isEmpty())
            faults << u"the %1 catalogue has a blank translation of \"%2\""_s.arg(_code, it.key());
    faults.sort();
    return faults;
}

QString WalkTexts::fault(const QString &text)
{
    if (const auto it = _seen.constFind(text); it != _seen.constEnd())
        return *it;
    QString found = partFault(text);
    if (found.isEmpty() && !_own.contains(text))
        for (const QString &part : partsOf(text))
            if (!(found = partFault(part)).isEmpty())
                break;
    _seen.insert(text, found);
    return found;
}

QString WalkTexts::partFault(const QString &text) const
{
    // A letter alone is a code (the series "A", a column "X"), in no language's words.
    if (text.size() < 2 || _own.contains(text) || shownAsTheyAre().contains(text))
        return {};
    const auto explain = [this, &text](const QString &language, const QString &source) {
        const QString own = _ownBySource.value(source);
        return u"\"%1\" is %2, the %3 of \"%4\"%5"_s.arg(
            text, language == u"pt"_s ? u"Portuguese"_s : u"in the words of "_s + language,
            language == u"pt"_s ? u"source"_s : u"translation"_s, source,
            own.isEmpty() ? u" (the %1 catalogue lacks it)"_s.arg(_code) : u"; %1 says \"%2\""_s.arg(_code, own));
    };
    if (const auto it = _other.constFind(text); it != _other.constEnd())
        return explain(it->language, it->source);
    for (const Template &t : _ownTemplates)
        if (text.contains(t.longestPiece) && t.pattern.match(text).hasMatch())
            return {};
    for (const Template &t : _otherTemplates)
        if (text.contains(t.longestPiece) && t.pattern.match(text).hasMatch())
            return explain(t.language, t.source);
    return {};
}

QStringList WalkTexts::textsOf(QWidget *w)
{
    QStringList out;
    // A value list's choice is the server's data (a unit, a customer type ...); the kanban
    // card's tab titles are shown as written in every language.
    if (w->objectName() == u"value-list-text"_s ||
        (qobject_cast<QTabBar *>(w) && w->parentWidget()->objectName() == u"kanban-card-dialog"_s))
        return out;
    if (auto *label = qobject_cast<QLabel *>(w)) {
        if (label->textFormat() != Qt::RichText && !Qt::mightBeRichText(label->text()))
            out << label->text();
    } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
        out << b->text();
    } else if (auto *box = qobject_cast<QGroupBox *>(w)) {
        out << box->title();
    } else if (auto *tabs = qobject_cast<QTabBar *>(w)) {
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->isTabVisible(i))
                out << tabs->tabText(i);
    } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        out << edit->placeholderText();
    } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
        if (!combo->isEditable())
            out << combo->currentText();
    } else if (auto *header = qobject_cast<QHeaderView *>(w)) {
        if (header->orientation() == Qt::Horizontal && header->model())
            for (int i = 0; i < header->count(); ++i)
                if (!header->isSectionHidden(i))
                    out << header->model()->headerData(i, Qt::Horizontal).toString();
    }
    if (w->isWindow())
        out << w->windowTitle();
    // A tooltip the program composed as rich text reads as its plain text.
    if (QString tip = w->toolTip(); !tip.isEmpty())
        out << (Qt::mightBeRichText(tip) ? QTextDocumentFragment::fromHtml(tip).toPlainText() : tip);
    QStringList cleaned;
    for (QString text : out) {
        text.remove(u'&');
        text = text.trimmed();
        if (!text.isEmpty())
            cleaned << text;
    }
    return cleaned;
}
