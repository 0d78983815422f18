#pragma once

#include "assistant/vl_ai_chart_model.h"

#include <QWidget>

class QPainter;

// Draws an answer's chart with its own geometry (no chart library).
class _ChartPainter
{
public:
    _ChartPainter(QString type, QStringList labels, QList<QList<double>> values);
    void paint(QPainter &painter, const QSizeF &size) const;
    // Whether a painter for new data must repaint over this one.
    bool shouldRepaint(const _ChartPainter &previous) const;

private:
    void _paintCartesian(QPainter &painter, const QSizeF &size) const;
    void _paintCircular(QPainter &painter, const QSizeF &size) const;
    static void _label(QPainter &painter, const QString &text, QPointF at, double width, int pixelSize = 10);
    static void _axisLabel(QPainter &painter, const QString &text, QPointF at, double width);

    QString _type;
    QStringList _labels;
    QList<QList<double>> _values;
};

// The chart block under an answer: the drawing, the legend of the series and a closed
// "Dados" section with the values as they came. Empty (no space) without rows or series.
class VlAiChart : public QWidget
{
    Q_OBJECT
public:
    explicit VlAiChart(const QJsonObject &definition, QWidget *parent = nullptr);
    const VlAiChartData &data() const { return _data; }

private:
    VlAiChartData _data;
};
