#pragma once

#include "foundation/ui/vl_table_fit.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

class QFrame;
class QLabel;
class QPushButton;
class QWidget;

// The small widgets the document form's header, lines and complementary panels are built from.
namespace DocumentFormParts {

// A requested width at least this large means "the column's width".
inline constexpr double kFullWidth = 2000;
// The least width of the document form's card: a narrower space scrolls it sideways.
inline constexpr int kCardLeastWidth = 1120;
// Read-only line edits look locked.
extern const QString kReadOnlyEdit;

QLabel *plainLabel(const QString &text, QWidget *parent = nullptr);
QLabel *smallLabel(const QString &text);
// The server's text on at most `lines` lines of the width and height the layout gives it, "…"
// where cut: a place that a layout may make shorter than its whole text.
QLabel *outsideLines(const QString &text, int lines);
// A panel's title.
QLabel *titleLabel(const QString &text);
QFrame *rule(bool vertical, int length = 0);
// A caption over a control, with the field's validation message under it.
QWidget *captioned(const QString &caption, QWidget *control, QWidget *error, double width);
// The same, captioned by the label of a Portuguese source, which the caption says it shows.
QWidget *captionedField(const QString &source, QWidget *control, QWidget *error, double width);
QPushButton *outlinedButton(const QString &name, const QString &text);
QPushButton *filledButton(const QString &name, const QString &text);
// A row of widgets that wraps onto a new line when the form is narrow.
QWidget *wrapRow(const QList<QWidget *> &items, int spacing, double available);

// Two blocks at the two ends of a line, one over the other (still at the two ends) when the
// line is narrower than their minimum widths.
QWidget *twoEnds(QWidget *left, QWidget *right, int available);
// Widgets laid out left to right, wrapping onto new lines.
QWidget *flow(const QList<QWidget *> &items, int spacing = 12);
// Asks a question under a title with "Cancelar" and "Confirmar" (the texts given translated);
// true only for "Confirmar", false when closed otherwise or when the parent goes.
[[nodiscard]] QCoro::Task<bool> confirm(QWidget *parent, QString title, QString text);

// One column of a read-only table.
struct Column
{
    QString heading; // the Portuguese source of its heading
    VlColumnKind kind = VlColumnKind::Text;
};
// A read-only table of texts through the one fit (identifiers first, amounts pinned where the
// columns do not fit its panel), as tall as its rows (the form itself scrolls).
QWidget *textTable(const QString &name, const QList<Column> &columns, const QList<QStringList> &rows);

} // namespace DocumentFormParts
