#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <optional>

// Second language of a printed POS document (labels repeated beneath the Portuguese ones).
enum class PosDocumentLanguage {
    none,
    ptPt,
    ptBr,
    esEs,
    glEs,
    caEs,
    euEs,
    frFr,
    itIt,
    deDe,
    enGb,
    enUs,
    itCh,
    deCh,
    frCh,
    nlNl,
    frBe,
    nlBe,
    gaIe,
    deAt,
};

namespace PosDocumentLanguages {
// Every value in the order the invoice preview lists them.
const QList<PosDocumentLanguage> &values();
std::optional<QLocale> locale(PosDocumentLanguage language);
// "pt_PT", "de_AT"; nothing for none.
std::optional<QString> localeKey(PosDocumentLanguage language);
// Language the server writes the invoice e-mail in ("PT", "ES", "GB"...); nothing for none.
std::optional<QString> emailLanguageCode(PosDocumentLanguage language);
// emailLanguageCode, else the fallback trimmed.
QString resolveEmailLanguageCode(PosDocumentLanguage language, const QString &fallback);
// "ptPt"
QString name(PosDocumentLanguage language);
// "PosDocumentLanguage.ptPt"
QString toString(PosDocumentLanguage language);
} // namespace PosDocumentLanguages
