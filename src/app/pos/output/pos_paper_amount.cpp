#include "pos/output/pos_paper_amount.h"

#include "foundation/formats/vl_outside_text.h"
#include "foundation/localisation/vl_translations.h"
#include "pos/core/invoice/pos_invoice_amount.h"
#include "pos/core/pos_errors.h"

using namespace Qt::StringLiterals;

namespace {

// Enough of the text for the cashier to recognise it in the back-office.
constexpr int shownCharacters = 24;

[[noreturn]] void refuse(const QString &text, PosPaperAmount::Paper paper = PosPaperAmount::Paper::document)
{
    throw PosException(PosPaperAmount::refusalText(text, paper));
}

} // namespace

QString PosPaperAmount::refusalText(const QString &text, Paper paper)
{
    // The marks that show nothing (a direction mark, a joiner) show as what they are, a sign that
    // is not a digit: left in, they would turn the digits around them ("8‏,30" read as "30,8").
    QString shown = text.trimmed();
    for (QChar &c : shown) {
        if (c.category() == QChar::Other_Format)
            c = QChar::ReplacementCharacter;
    }
    const VlValues value{{u"valor"_s, vlOutsideValue(shown, shownCharacters)}};
    if (paper == Paper::report)
        return vlSourceText(u"O relatório traz «{valor}» onde devia estar um valor, e não é impresso com um valor "
                            u"errado. Peça a quem gere o servidor da empresa que o verifique e tente de novo."_s,
                            value);
    return vlSourceText(u"O documento traz «{valor}» onde devia estar um valor, e não sai com um valor errado. Peça a "
                        u"quem gere os documentos da empresa que o corrija e tente de novo."_s,
                        value);
}

mpq_class PosPaperAmount::read(const QString &text)
{
    std::optional<mpq_class> value = PosInvoiceAmount::readChecked(text);
    if (!value)
        refuse(text);
    return *std::move(value);
}

QString PosPaperAmount::money(const QString &text)
{
    return PosInvoiceAmount::format(read(text));
}

QString PosPaperAmount::asWritten(const QString &text)
{
    read(text);
    QString written = text.trimmed();
    if (written.isEmpty())
        return u"0,00"_s;
    for (QChar &c : written) {
        if (c.isSpace())
            c = u' ';
    }
    return written;
}

QString PosPaperAmount::reportFigure(const QString &text)
{
    const QString written = text.simplified();
    if (!written.isEmpty() && !PosInvoiceAmount::readChecked(written))
        refuse(text, Paper::report);
    return written;
}

QString PosPaperAmount::rateNumber(const QString &text)
{
    const QString rate = text.trimmed();
    return rate.endsWith(u'%') ? rate.chopped(1) : rate;
}
