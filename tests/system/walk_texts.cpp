#include "walk_texts.h"

#include "foundation/localisation/pos_locale_catalog.h"
#include "foundation/localisation/pos_text.h"
#include "foundation/localisation/pos_text_tables.h"
#include "foundation/localisation/vl_translations.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>

using namespace Qt::StringLiterals;

namespace {

// Texts that the catalogue holds in some language but that a screen shows as they are in every
// language, each for its reason. Nothing else is let through.
const QSet<QString> &shownAsTheyAre()
{
    static const QSet<QString> texts{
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
}

void WalkTexts::addOwn(const QString &text)
{
    _own.insert(text);
    _other.remove(text);
    if (auto t = makeTemplate(text, {}, _code))
        _ownTemplates.append(*t);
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
                                                           const QString &language)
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
    if (letterCount(literal) < 8)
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
    QStringList cleaned;
    for (QString text : out) {
        text.remove(u'&');
        text = text.trimmed();
        if (!text.isEmpty())
            cleaned << text;
    }
    return cleaned;
}
