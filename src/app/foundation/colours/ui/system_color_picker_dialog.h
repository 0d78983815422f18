#pragma once

#include <QCoroTask>
#include <QColor>
#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QWidget;

// The full colour picker: saturation-value square, hue bar, palette, preview and
// "#RRGGBB" field. The current colour is kept as hue, saturation and value.
class SystemColorPickerDialog : public QDialog
{
    Q_OBJECT
public:
    SystemColorPickerDialog(const QColor &initial, const QString &title, QWidget *parent = nullptr);

    QColor currentColor() const { return QColor::fromHsvF(_hue / 360.0, _saturation, _value); }
    double hue() const { return _hue; }
    double saturation() const { return _saturation; }
    double value() const { return _value; }
    // The answer once accepted.
    std::optional<QColor> answer() const { return _answer; }

    // Moves made by the square, the hue bar and the swatches; each rewrites the field.
    void setSaturationValue(double saturation, double value);
    void setHue(double hue);
    void setColor(const QColor &color);

    bool validate();

Q_SIGNALS:
    void colorChanged();

private:
    void applyColor(const QColor &color, bool rewriteField);
    void rewriteField();
    void fieldEdited(const QString &text);
    void save();

    double _hue = 0;
    double _saturation = 0;
    double _value = 0;
    QLineEdit *_hex = nullptr;
    QLabel *_error = nullptr;
    QWidget *_preview = nullptr;
    std::optional<QColor> _answer;
};

// Opens the picker and answers the chosen opaque colour, or nothing when cancelled.
[[nodiscard]] QCoro::Task<std::optional<QColor>> showSystemColorPicker(QWidget *context, QColor initial,
                                                                       QString title);
