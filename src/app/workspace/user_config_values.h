#pragma once

#include "foundation/service/velmora_row.h"

#include <QColor>
#include <QList>
#include <QString>
#include <optional>

// The rules of the user settings form: who may change what, the colour list over the named
// palette, the picture link check and the values saved.
namespace UserConfigValues {

// The system's support account, which always has level 0: a deployment setting
// (VELMORA_SUPPORT_USER); tests replace it.
QString supportUserName();
void setSupportUserName(std::optional<QString> name);

// The row's Utilizador, trimmed and in any case, is the support user.
bool isSupportUser(const VelmoraRow &row);
// PodeAdministrar is exactly "1".
bool canAdminister(const VelmoraRow &row);
// Level the form starts with: "0" for the support user, else Nivel.
QString startLevel(const VelmoraRow &row);
// Color when not empty, else "#228B62".
QString startColor(const VelmoraRow &row);
// Items of the level picker: "1" to "5", from "0" for the support user.
QStringList levelItems(const VelmoraRow &row);
// The level shown: "0" for the support user, a level of 1 to 5, else nothing.
std::optional<QString> shownLevel(const VelmoraRow &row, const QString &level);

struct ColourItem
{
    QString value;
    QString text;
    std::optional<QColor> swatch;
};
struct ColourList
{
    QList<ColourItem> items;
    QString selected;
};
// The 140 named colours and, when none carries the selected code, the current text as
// "Cor atual".
ColourList colourList(const QString &color);
// The colour after choosing an item: a named colour as "#RRGGBB", the current text when the
// choice gives the colour it already is.
QString chooseColour(const QString &color, const QString &itemValue);

// The refusal of a picture link as its source text, or nothing when it is accepted; rowImage is
// the row's Imagem (an unchanged link passes as it is). The form shows it in the session's
// language, as its other texts.
std::optional<QString> imageError(const QString &text, const QString &rowImage);

// The values of "Gravar", in order: Nivel, Codigo_Lingua, Color, E_Mail, Imagem. Level and
// language are the row's own unless the user may administer.
VelmoraFields saveValues(const VelmoraRow &row, const QString &level, const QString &language, const QString &color,
                         const QString &email, const QString &image);

} // namespace UserConfigValues
