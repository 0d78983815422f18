#include "vl_theme.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleOption>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Border and padding of a field, as the style sheet gives them.
constexpr int fieldBorder = 1;
constexpr int focusedFieldBorder = 2;
constexpr int fieldPaddingX = 8;
constexpr int fieldPaddingY = 4;
constexpr int fieldRadius = 4;
constexpr int buttonRadius = 20;
constexpr int buttonPaddingX = 16;
constexpr int buttonPaddingY = 8;

// What the style sheet's rules for fields and buttons draw, without its engine.
class PlainThemeStyle : public QProxyStyle
{
public:
    // Built on the style the style sheet engine itself draws with, so the sign-in screen uses
    // the same drawing code as the pages after it rather than a second set.
    PlainThemeStyle() : QProxyStyle(u"windows"_s) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        if (element == PE_PanelLineEdit) {
            VlTheme::drawField(painter, option->rect, option->state & State_HasFocus);
            return;
        }
        // The panel above has drawn the frame already; a button shows no focus frame, as under
        // the style sheet.
        if (element == PE_FrameLineEdit || (element == PE_FrameFocusRect && qobject_cast<const QPushButton *>(widget)))
            return;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        if (element == CE_PushButtonBevel) {
            const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
            if (button && button->features.testFlag(QStyleOptionButton::Flat))
                return;
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(option->state & State_Enabled ? VlTheme::seed : VlTheme::disabledButton);
            const QRectF area(option->rect);
            const qreal radius = std::min<qreal>(buttonRadius, std::min(area.width(), area.height()) / 2);
            painter->drawRoundedRect(area, radius, radius);
            painter->restore();
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    QRect subElementRect(SubElement element, const QStyleOption *option, const QWidget *widget) const override
    {
        if (element == SE_LineEditContents) {
            return VlTheme::fieldContents(option->rect, option->state & State_HasFocus);
        }
        return QProxyStyle::subElementRect(element, option, widget);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contents,
                           const QWidget *widget) const override
    {
        if (type == CT_LineEdit)
            return contents + QSize(2 * (fieldBorder + fieldPaddingX), 2 * (fieldBorder + fieldPaddingY));
        if (type == CT_PushButton)
            return contents + QSize(2 * buttonPaddingX, 2 * buttonPaddingY);
        return QProxyStyle::sizeFromContents(type, option, contents, widget);
    }

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // Disabled text in its own colour, not etched.
        if (hint == SH_EtchDisabledText || hint == SH_DitherDisabledText)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

void VlTheme::drawField(QPainter *painter, const QRect &rect, bool focused)
{
    const int border = focused ? focusedFieldBorder : fieldBorder;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(focused ? seed : fieldOutline, border));
    painter->setBrush(Qt::white);
    const qreal inset = border / 2.0;
    painter->drawRoundedRect(QRectF(rect).adjusted(inset, inset, -inset, -inset), fieldRadius, fieldRadius);
    painter->restore();
}

QRect VlTheme::fieldContents(const QRect &rect, bool focused)
{
    const int border = focused ? focusedFieldBorder : fieldBorder;
    return rect.adjusted(border + fieldPaddingX, border + fieldPaddingY, -(border + fieldPaddingX),
                         -(border + fieldPaddingY));
}

QString VlTheme::styleSheet()
{
    // The numbers and colours are those above (a test draws both ways and compares).
    // A drop-down's open list paints its highlighted row with the drop-down's own background
    // unless a selection colour is given: white on white, the row's text gone.
    return u"VelmoraApp, #login-page, #app-help-screen { background: #eef3f5; }"
           " QLineEdit, QComboBox { background: white; border: 1px solid #8a9ba1; border-radius: 4px;"
           " padding: 4px 8px; }"
           " QComboBox { selection-background-color: #00677a; selection-color: white; }"
           " QLineEdit:focus, QComboBox:focus { border: 2px solid #00677a; }"
           // A field that takes nothing does not pass for one that does, on every screen.
           " QLineEdit[readOnly=\"true\"] { background: #f8fafc; border: 1px solid #cbd5e1; color: #1f2937; }"
           " QPushButton { background: #00677a; color: white; border: none; border-radius: 20px;"
           " padding: 8px 16px; }"
           " QPushButton:disabled { background: #b9c9cd; color: #f4f7f8; }"
           " QPushButton:flat { background: transparent; color: #00677a; }"_s;
}

void VlTheme::useThemeHighlight()
{
    QPalette palette = QApplication::palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, highlight);
        palette.setColor(group, QPalette::HighlightedText, highlightedText);
    }
    QApplication::setPalette(palette);
}

QStyle *VlTheme::plainStyle()
{
    static QPointer<QStyle> style;
    if (!style) {
        style = new PlainThemeStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

void VlTheme::usePlainLook(QWidget *widget)
{
    widget->setStyle(plainStyle());
    if (auto *button = qobject_cast<QPushButton *>(widget)) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::ButtonText, button->isFlat() ? seed : QColor(Qt::white));
        palette.setColor(QPalette::Disabled, QPalette::ButtonText, disabledButtonText);
        widget->setPalette(palette);
    }
}
