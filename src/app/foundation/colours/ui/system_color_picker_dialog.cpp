/*
 * Keeps one current colour as hue, saturation and value, and shows it in a square, a bar, a
 * preview and a text field. The painted widgets store no colour: they read it from the dialog, and
 * the square and bar turn mouse positions into setter calls. Each setter rewrites the field and
 * emits colorChanged, which repaints all three. Typing goes the other way, with valid text
 * updating the colour but not the field. Saving answers the colour in the field, and a coroutine
 * opens the dialog and waits for it to finish.
 */
#include "foundation/colours/ui/system_color_picker_dialog.h"

#include "foundation/colours/kanban_colors.h"
#include "foundation/colours/ui/kanban_color_palette_dialog.h"
#include "foundation/colours/ui/kanban_color_swatches.h"
#include "foundation/localisation/velmora_error_text.h"
#include "foundation/localisation/vl_translations.h"

#include <QCoroSignal>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int spectrumHeight = 210;
constexpr int hueBarHeight = 28;

// The saturation-value square of the current hue.
class SpectrumSquare : public QWidget
{
public:
    explicit SpectrumSquare(SystemColorPickerDialog *picker) : QWidget(picker), _picker(picker)
    {
        setObjectName(u"system-color-picker-spectrum"_s);
        setFixedHeight(spectrumHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::CrossCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 6, 6);
        p.setClipPath(clip);
        // Three layers build the square: the pure hue, white fading out to the right, and black
        // fading in downwards. Saturation therefore rises with x and value falls with y. Black has
        // to be painted over white, so that the bottom edge is black at any saturation.
        p.fillRect(rect(), QColor::fromHsvF(_picker->hue() / 360.0, 1, 1));
        QLinearGradient white(0, 0, width(), 0);
        white.setColorAt(0, Qt::white);
        white.setColorAt(1, QColor(255, 255, 255, 0));
        p.fillRect(rect(), white);
        QLinearGradient black(0, 0, 0, height());
        black.setColorAt(0, QColor(0, 0, 0, 0));
        black.setColorAt(1, Qt::black);
        p.fillRect(rect(), black);
        // Clipping ends here so that the rounded corners do not cut the marker when it sits near
        // one.
        p.setClipping(false);
        // The inverse of pick(): in a square 320 wide, saturation 0.25 and value 0.75 put the
        // marker at (80, 52.5).
        const QPointF marker(_picker->saturation() * width(), (1 - _picker->value()) * spectrumHeight);
        // The wide translucent ring goes under the white one, which would otherwise be lost on
        // pale colours.
        p.setPen(QPen(QColor(0, 0, 0, 60), 4));
        p.drawEllipse(marker, 8, 8);
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(_picker->currentColor());
        p.drawEllipse(marker, 7, 7);
    }
    void mousePressEvent(QMouseEvent *event) override { pick(event->position()); }
    // Mouse tracking is off by default in Qt, so moves arrive only while a button is held, that
    // is, during a drag.
    void mouseMoveEvent(QMouseEvent *event) override { pick(event->position()); }

private:
    // Turns a position into saturation and value. A drag can leave the widget, so both are
    // clamped: beyond the right edge saturation stays 1, and above the top value stays 1. The
    // width check avoids a division by zero.
    void pick(QPointF at)
    {
        if (width() <= 0)
            return;
        _picker->setSaturationValue(qBound(0.0, at.x() / width(), 1.0), qBound(0.0, 1 - at.y() / spectrumHeight, 1.0));
    }
    SystemColorPickerDialog *_picker;
};

// The rainbow bar that chooses the hue.
class HueBar : public QWidget
{
public:
    explicit HueBar(SystemColorPickerDialog *picker) : QWidget(picker), _picker(picker)
    {
        setObjectName(u"system-color-picker-hue"_s);
        // The 6 extra pixels let the 34-pixel handle stand out 3 pixels above and below the bar,
        // which is painted from y = 3.
        setFixedHeight(hueBarHeight + 6);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF bar(0, 3, width(), hueBarHeight);
        QLinearGradient rainbow(bar.topLeft(), bar.topRight());
        const QList<QColor> stops = {Qt::red, Qt::yellow, Qt::green, Qt::cyan, Qt::blue, QColor(128, 0, 128), Qt::red};
        // Seven stops lie a sixth of the width apart, or 60 degrees: yellow at 60, green at 120,
        // blue at 240. Red stands at both ends because hues 0 and 360 are the same colour.
        for (int i = 0; i < stops.size(); ++i)
            rainbow.setColorAt(double(i) / (stops.size() - 1), stops[i]);
        QPainterPath path;
        path.addRoundedRect(bar, 6, 6);
        p.fillPath(path, rainbow);
        // Subtracting 3 centres the 6-pixel handle on the hue: at 180 degrees in a bar 320 wide it
        // spans 157 to 163.
        const double x = _picker->hue() / 360.0 * width() - 3;
        p.setPen(QPen(QColor(0x33, 0x33, 0x33), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(x, 0, 6, 34));
    }
    void mousePressEvent(QMouseEvent *event) override { pick(event->position()); }
    void mouseMoveEvent(QMouseEvent *event) override { pick(event->position()); }

private:
    // Maps the horizontal position to 0..360 degrees and ignores y. Positions outside the bar
    // during a drag stick to the nearer end.
    void pick(QPointF at)
    {
        if (width() > 0)
            _picker->setHue(qBound(0.0, at.x() / width(), 1.0) * 360.0);
    }
    SystemColorPickerDialog *_picker;
};

// A rounded tile filled with the picker's current colour. It keeps no copy, so it depends on the
// colorChanged connection to be repainted.
class Preview : public QWidget
{
public:
    explicit Preview(SystemColorPickerDialog *picker) : QWidget(picker), _picker(picker)
    {
        setObjectName(u"system-color-picker-preview"_s);
        setFixedSize(48, 48);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        p.fillPath(path, _picker->currentColor());
        p.setPen(QPen(QColor(0x33, 0x33, 0x33), 1));
        p.drawPath(path);
    }

private:
    SystemColorPickerDialog *_picker;
};

} // namespace

SystemColorPickerDialog::SystemColorPickerDialog(const QColor &initial, const QString &title, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"system-color-picker"_s);
    setWindowTitle(title);
    setFixedWidth(390);
    auto *outer = new QVBoxLayout(this);
    auto *heading = new QLabel(title, this);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    heading->setFont(headingFont);
    outer->addWidget(heading);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *square = new SpectrumSquare(this);
    // The widget's constructor takes the dialog both as picker and as parent. Only the parent
    // changes here, so the square scrolls with the content while _picker still points to the
    // dialog. The hue bar and the preview are handled the same way.
    square->setParent(content);
    layout->addWidget(square);
    layout->addSpacing(14);
    auto *hueBar = new HueBar(this);
    hueBar->setParent(content);
    layout->addWidget(hueBar);

    auto *paletteToggle = new QToolButton(content);
    paletteToggle->setObjectName(u"system-color-picker-palette-toggle"_s);
    paletteToggle->setText(vlTr(u"Paleta de cores"_s));
    paletteToggle->setCheckable(true);
    paletteToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    paletteToggle->setArrowType(Qt::RightArrow);
    layout->addWidget(paletteToggle);
    // A tap goes through setColor(), so the square, the bar, the preview and the field all follow
    // the chosen swatch.
    auto *swatches = new KanbanColorSwatches([this](const QString &hex) { setColor(QColor(hex)); }, content);
    swatches->hide();
    layout->addWidget(swatches);
    connect(paletteToggle, &QToolButton::toggled, swatches, [swatches, paletteToggle](bool open) {
        swatches->setVisible(open);
        paletteToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    });

    layout->addSpacing(16);
    auto *row = new QHBoxLayout;
    _preview = new Preview(this);
    _preview->setParent(content);
    row->addWidget(_preview);
    row->addSpacing(12);
    auto *fieldColumn = new QVBoxLayout;
    auto *label = new QLabel(vlTr(u"Cor (#RRGGBB)"_s), content);
    fieldColumn->addWidget(label);
    _hex = new QLineEdit(content);
    _hex->setObjectName(u"system-color-picker-hex"_s);
    label->setBuddy(_hex);
    fieldColumn->addWidget(_hex);
    _error = new QLabel(content);
    _error->setObjectName(u"system-color-picker-hex-error"_s);
    _error->setStyleSheet(u"color: #B3261E;"_s);
    _error->setWordWrap(true);
    _error->hide();
    fieldColumn->addWidget(_error);
    row->addLayout(fieldColumn, 1);
    layout->addLayout(row);
    layout->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto *buttons = new QDialogButtonBox(this);
    auto *cancel = buttons->addButton(vlTr(u"Cancelar"_s), QDialogButtonBox::RejectRole);
    cancel->setObjectName(u"system-color-picker-cancel"_s);
    auto *saveButton = buttons->addButton(vlTr(u"Gravar"_s), QDialogButtonBox::AcceptRole);
    saveButton->setObjectName(u"system-color-picker-save"_s);
    saveButton->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(saveButton, &QPushButton::clicked, this, &SystemColorPickerDialog::save);
    outer->addWidget(buttons);

    // textEdited is emitted for the user's typing but not for setText(). With textChanged,
    // rewriteField() would come back through fieldEdited() and convert the rounded text into a
    // colour again.
    connect(_hex, &QLineEdit::textEdited, this, &SystemColorPickerDialog::fieldEdited);
    // QWidget::update has several overloads; qOverload<>() selects the one without arguments.
    connect(this, &SystemColorPickerDialog::colorChanged, square, qOverload<>(&QWidget::update));
    connect(this, &SystemColorPickerDialog::colorChanged, hueBar, qOverload<>(&QWidget::update));
    connect(this, &SystemColorPickerDialog::colorChanged, _preview, qOverload<>(&QWidget::update));
    // This has to come last: it writes to _hex and _error and emits colorChanged, so the widgets
    // and connections must already exist. An invalid initial colour becomes black.
    applyColor(initial.isValid() ? initial : QColor(Qt::black), true);
}

void SystemColorPickerDialog::setSaturationValue(double saturation, double value)
{
    _saturation = qBound(0.0, saturation, 1.0);
    _value = qBound(0.0, value, 1.0);
    // The field is rewritten before the signal, so listeners find the text and the colour in
    // agreement.
    rewriteField();
    Q_EMIT colorChanged();
}

// Saturation and value stay as they are. At saturation 0 the field's text does not change with the
// hue, yet the new hue is kept and the square repaints in it.
void SystemColorPickerDialog::setHue(double hue)
{
    _hue = qBound(0.0, hue, 360.0);
    rewriteField();
    Q_EMIT colorChanged();
}

void SystemColorPickerDialog::setColor(const QColor &color)
{
    applyColor(color, true);
}

// Splits a colour into the three stored parts: "#0000FF" gives hue 240, saturation 1 and value 1,
// while "#808080" gives saturation 0 and value of about 0.5 and leaves _hue alone. Pass rewrite as
// false when the colour came from the field itself.
void SystemColorPickerDialog::applyColor(const QColor &color, bool rewrite)
{
    const QColor hsv = color.toHsv();
    // An achromatic colour has no hue of its own; keep the one in use so the square does not jump.
    if (hsv.hsvHueF() >= 0)
        _hue = hsv.hsvHueF() * 360.0;
    _saturation = hsv.hsvSaturationF();
    _value = hsv.valueF();
    if (rewrite)
        rewriteField();
    Q_EMIT colorChanged();
}

void SystemColorPickerDialog::rewriteField()
{
    _hex->setText(kanbanHexText(currentColor()));
    // setText() does not trigger fieldEdited(), so validation is called here to remove a message
    // left by earlier typing.
    validate();
}

// Unfinished text such as "#12AB" shows the message and leaves the colour unchanged. Valid text is
// not written back, because setText() would move the cursor to the end and change the case under
// the user's hands.
void SystemColorPickerDialog::fieldEdited(const QString &text)
{
    if (validate())
        applyColor(QColor(text), false);
}

bool SystemColorPickerDialog::validate()
{
    const bool valid = vlIsHexColorText(_hex->text());
    _error->setText(valid ? QString() : VelmoraErrorText::localize(u"Indique uma cor válida."_s, u"INVALID_REQUEST"_s));
    _error->setVisible(!valid);
    return valid;
}

void SystemColorPickerDialog::save()
{
    if (!validate())
        return;
    // The answer is read from the text and not from currentColor(), so a typed code is returned
    // exactly, without a trip through hue, saturation and value.
    QColor chosen(_hex->text());
    chosen.setAlpha(255);
    // Must be set before accept(), since the waiting coroutine reads it once finished is emitted.
    _answer = chosen;
    accept();
}

QCoro::Task<std::optional<QColor>> showSystemColorPicker(QWidget *context, QColor initial, QString title)
{
    QPointer<SystemColorPickerDialog> dialog = new SystemColorPickerDialog(initial, title, context);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    // The dialog can be destroyed with its parent during the wait; the QPointer then reads as null
    // and nothing is answered.
    if (!dialog)
        co_return std::nullopt;
    std::optional<QColor> answer;
    if (result == QDialog::Accepted)
        answer = dialog->answer();
    // Deletion waits for the event loop, as the dialog may still be emitting finished at this
    // point.
    dialog->deleteLater();
    co_return answer;
}
