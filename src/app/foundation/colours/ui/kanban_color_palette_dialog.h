#pragma once

#include <QCoroTask>
#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;

// The small palette dialog: swatches plus a "#RRGGBB" field; answers the field's
// text in upper case.
class KanbanColorPaletteDialog : public QDialog
{
    Q_OBJECT
public:
    KanbanColorPaletteDialog(const QString &initial, const QString &title, QWidget *parent = nullptr);

    // The answer once accepted.
    QString colorText() const { return _answer; }
    // Validates the field; shows the field message when invalid.
    bool validate();

private:
    void save();

    QLineEdit *_hex = nullptr;
    QLabel *_error = nullptr;
    QString _answer;
};

// True for "#" and six hex digits, the only colour text the dialogs accept.
bool vlIsHexColorText(const QString &text);

// Opens the palette dialog and answers the chosen colour text, or nothing when cancelled.
[[nodiscard]] QCoro::Task<std::optional<QString>> showKanbanColorPalette(QWidget *context, QString initial,
                                                                         QString title);
