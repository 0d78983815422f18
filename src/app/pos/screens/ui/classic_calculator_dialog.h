#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QString>
#include <optional>

class ClassicCalculator;
class QLabel;

// The calculator dialog: a factor line, the display and fifteen keys over a ClassicCalculator.
class ClassicCalculatorDialog : public QDialog
{
    Q_OBJECT
public:
    ClassicCalculatorDialog(const QString &initialText, QWidget *parent = nullptr);

    ClassicCalculator *calculator() const { return _calculator; }
    // Set when "Usar valor" closed it.
    const std::optional<QString> &answer() const { return _answer; }

private:
    void render();

    ClassicCalculator *_calculator;
    QLabel *_factor;
    QLabel *_display;
    std::optional<QString> _answer;
};

// Opens the calculator starting from text; the text chosen with "Usar valor", or nothing.
[[nodiscard]] QCoro::Task<std::optional<QString>> showMultiplicationDialog(QWidget *parent, QString initialText);
