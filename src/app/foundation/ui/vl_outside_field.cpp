#include "foundation/ui/vl_outside_field.h"

#include "foundation/formats/vl_number_format.h"
#include "foundation/formats/vl_outside_text.h"
#include "foundation/formats/vl_plain_tool_tip.h"
#include "foundation/localisation/vl_translations.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVariant>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The whole text a field shows cut, and whether the field was read-only before it was cut.
constexpr char sourceProperty[] = "vlOutsideSource";
constexpr char readOnlyProperty[] = "vlOutsideReadOnly";

template <typename Field> bool showsCut(const Field *field, const QString &text)
{
    const QVariant source = field->property(sourceProperty);
    return source.isValid() && source.toString() == text;
}

// Puts the field back as it was before a cut text.
template <typename Field> void whole(Field *field)
{
    if (!field->property(sourceProperty).isValid())
        return;
    field->setReadOnly(field->property(readOnlyProperty).toBool());
    field->setToolTip(QString());
    field->setProperty(sourceProperty, QVariant());
}

// The field read-only while it shows a cut text; what the form asked of it meanwhile is what it
// returns to when it shows a whole text again.
template <typename Field> void holdReadOnly(Field *field)
{
    if (!field->isReadOnly())
        field->setProperty(readOnlyProperty, false);
    field->setReadOnly(true);
}

// What a field takes of a text at most: the field's cap, or its own maximum length.
qsizetype most(const QLineEdit *field)
{
    return std::min<qsizetype>(VlOutsideText::fieldLength, field->maxLength());
}
qsizetype most(const QPlainTextEdit *)
{
    return VlOutsideText::fieldLength;
}

template <typename Field> QString cut(Field *field, const QString &text)
{
    // Room for the ellipsis that says so.
    const VlOutsideField held = vlOutsideField(text, std::max<qsizetype>(1, most(field) - 1));
    if (!field->property(sourceProperty).isValid())
        field->setProperty(readOnlyProperty, field->isReadOnly());
    field->setProperty(sourceProperty, text);
    field->setToolTip(vlPlainToolTip(
        vlTr(u"Só uma parte do texto cabe no campo: ficaram de fora {p0} caracteres."_s,
             {.languageCode = std::nullopt, .values = {{u"p0"_s, vlFormatNumber(double(held.leftOut), 0)}}})));
    return held.text + VlOutsideText::ellipsis;
}

} // namespace

void vlSetOutsideText(QLineEdit *field, const QString &text)
{
    if (text.size() <= most(field)) {
        whole(field);
        if (field->text() != text)
            field->setText(text);
        return;
    }
    if (!showsCut(field, text)) {
        field->setText(cut(field, text));
        field->setCursorPosition(0);
    }
    holdReadOnly(field);
}

void vlSetOutsideText(QPlainTextEdit *field, const QString &text)
{
    if (text.size() <= VlOutsideText::fieldLength) {
        whole(field);
        if (field->toPlainText() != text)
            field->setPlainText(text);
        return;
    }
    if (!showsCut(field, text))
        field->setPlainText(cut(field, text));
    holdReadOnly(field);
}

QString vlOutsideFieldText(const QLineEdit *field)
{
    const QVariant source = field->property(sourceProperty);
    return source.isValid() ? source.toString() : field->text();
}

QString vlOutsideFieldText(const QPlainTextEdit *field)
{
    const QVariant source = field->property(sourceProperty);
    return source.isValid() ? source.toString() : field->toPlainText();
}
