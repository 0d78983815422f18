#include "walk_fit.h"

#include "foundation/formats/vl_text_fit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QItemDelegate>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEngine>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QStyle>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFormat>
#include <QToolButton>
#include <QTreeView>
#include <climits>
#include <cmath>
#include <memory>
#include <typeinfo>

using namespace Qt::StringLiterals;

namespace WalkFit {
namespace {

struct Cuts
{
    bool listening = false;
    QList<std::pair<QString, QString>> now; // cut while a widget was being painted: whole, shown
    QHash<QString, QString> ever;           // every cut of the run: shown -> whole
};

Cuts &cuts()
{
    static Cuts state;
    return state;
}

QString quoted(const QString &text)
{
    return u'"' + QString(text).replace(u'\n', u' ') + u'"';
}

// The widget named as a user would find it: its object name (or class) and the nearest named
// widget around it.
QString describe(const QWidget *widget)
{
    // A part Qt makes inside a control (a spin box's field) is named by the control.
    if (widget->objectName().startsWith(u"qt_"_s) && widget->parentWidget())
        return describe(widget->parentWidget());
    QString out =
        widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : widget->objectName();
    for (const QWidget *up = widget->parentWidget(); up; up = up->parentWidget())
        if (!up->objectName().isEmpty() && !up->objectName().startsWith(u"qt_"_s)) {
            out += u" in "_s + up->objectName();
            break;
        }
    return out;
}

// Whether a point of the widget (in its own coordinates) reaches the user's eye, at once or by
// scrolling a list or a page: inside every widget around it, under no sibling laid over it that
// takes taps (a page over a screen), and, on a page drawn in a graphics scene, inside a view that
// shows that page.
bool seen(const QWidget *widget, QPointF at, int depth = 0)
{
    if (!widget->isVisible() || depth > 4)
        return false;
    const QWidget *w = widget;
    while (!w->isWindow()) {
        const QWidget *parent = w->parentWidget();
        at += w->pos();
        // What a list or a page scrolls is seen once scrolled to; anything else outside what
        // holds it is not seen at all.
        const auto *area = qobject_cast<const QAbstractScrollArea *>(parent->parentWidget());
        const bool scrolls = area && area->viewport() == parent;
        if (scrolls)
            at = QRectF(parent->rect()).center();
        else if (!QRectF(parent->rect()).contains(at))
            return false;
        const QObjectList &siblings = parent->children();
        for (qsizetype i = siblings.indexOf(const_cast<QWidget *>(w)) + 1; i < siblings.size(); ++i) {
            const auto *above = qobject_cast<const QWidget *>(siblings.at(i));
            if (above && !above->isWindow() && above->isVisible() &&
                !above->testAttribute(Qt::WA_TransparentForMouseEvents) && QRectF(above->geometry()).contains(at))
                return false;
        }
        w = parent;
    }
    if (const QGraphicsProxyWidget *proxy = w->graphicsProxyWidget()) {
        if (!proxy->isVisible() || !proxy->scene())
            return false;
        const QPointF inScene = proxy->mapToScene(at);
        const auto views = proxy->scene()->views();
        for (const QGraphicsView *view : views) {
            const QPoint inView = view->mapFromScene(inScene);
            if (view->viewport()->rect().contains(inView) && seen(view->viewport(), inView, depth + 1))
                return true;
        }
        return false;
    }
    return w->isVisible();
}

// Every widget a user sees now, the windows first.
QList<QWidget *> shownWidgets(QWidget *within)
{
    QList<QWidget *> windows;
    if (within) {
        windows << within;
    } else {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible())
                windows << top;
    }
    QList<QWidget *> out;
    for (QWidget *window : std::as_const(windows)) {
        QList<QWidget *> all{window};
        all += window->findChildren<QWidget *>();
        for (QWidget *w : std::as_const(all)) {
            if (w->width() <= 0 || w->height() <= 0)
                continue;
            // Its middle, or a quarter in from either side: a label wider than what holds it
            // is seen by the part that shows.
            const QRectF r(w->rect());
            for (const qreal x : {r.center().x(), r.width() / 4, r.width() * 3 / 4})
                if (seen(w, QPointF(x, r.center().y()))) {
                    out << w;
                    break;
                }
        }
    }
    return out;
}

QString withoutMnemonic(QString text)
{
    return text.replace(u"&&"_s, u"\x01"_s).remove(u'&').replace(u'\x01', u'&');
}

int textWidth(const QFontMetrics &metrics, const QString &text)
{
    int widest = 0;
    for (const QString &line : text.split(u'\n'))
        widest = qMax(widest, metrics.horizontalAdvance(line));
    return widest;
}

// A label drawn by the toolkit: plain text, no picture.
bool plainLabel(const QLabel *label)
{
    if (label->text().isEmpty() || !label->pixmap().isNull() || label->movie())
        return false;
    const Qt::TextFormat format = label->textFormat();
    return format == Qt::PlainText || (format != Qt::RichText && !Qt::mightBeRichText(label->text()));
}

// A label whose text the toolkit lays out as a document (rich text), no picture.
bool richLabel(const QLabel *label)
{
    return !label->text().isEmpty() && label->pixmap().isNull() && !label->movie() && !plainLabel(label);
}

// The document of a rich-text label, laid out as the label lays it: at the width of its contents
// where it wraps, else on lines as long as their text.
std::unique_ptr<QTextDocument> richDocument(const QLabel *label, QRect *contents)
{
    const int margin = label->margin();
    *contents = label->contentsRect().adjusted(margin, margin, -margin, -margin);
    std::unique_ptr<QTextDocument> copy;
    if (const auto *own = label->findChild<QTextDocument *>()) {
        copy.reset(own->clone());
        copy->setDefaultFont(own->defaultFont());
        copy->setDocumentMargin(own->documentMargin());
        copy->setDefaultTextOption(own->defaultTextOption());
    } else {
        copy = std::make_unique<QTextDocument>();
        copy->setDefaultFont(label->font());
        copy->setDocumentMargin(0);
        copy->setHtml(label->text());
    }
    copy->setTextWidth(label->wordWrap() ? contents->width() : -1);
    return copy;
}

// Where a label draws its text: the box its text takes inside its contents, in its coordinates.
QRect labelTextRect(const QLabel *label, QRect *contents)
{
    const Qt::Alignment alignment = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
    if (richLabel(label)) {
        const QSizeF size = richDocument(label, contents)->size();
        return QStyle::alignedRect(label->layoutDirection(), alignment,
                                   QSize(int(std::ceil(size.width())), int(std::ceil(size.height()))), *contents);
    }
    const int margin = label->margin();
    *contents = label->contentsRect().adjusted(margin, margin, -margin, -margin);
    const int flags = int(alignment) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
    return label->fontMetrics().boundingRect(*contents, flags, label->text());
}

// The texts the toolkit draws for a widget, each with the width it needs and the width it has
// (0 and 0 where it cannot be measured, such as a text a widget paints itself).
struct Drawn
{
    QString text;
    int needs = 0;
    int has = 0;
    int needsHeight = 0;
    int hasHeight = 0;
    int lineHeight = 0;
    bool choice = false; // a drop-down's choice not shown now
};

QList<Drawn> drawnTexts(const QWidget *w)
{
    QList<Drawn> out;
    const QFontMetrics metrics = w->fontMetrics();
    QStyle *style = w->style();
    if (auto *label = qobject_cast<const QLabel *>(w)) {
        if (richLabel(label)) {
            QRect contents;
            const auto document = richDocument(label, &contents);
            const QSizeF size = document->size();
            out << Drawn{document->toPlainText(), int(std::ceil(size.width())),
                         contents.width(),        int(std::ceil(size.height())),
                         contents.height(),       metrics.height()};
        }
        if (!plainLabel(label))
            return out;
        QRect contents;
        const QRect needed = labelTextRect(label, &contents);
        out << Drawn{label->text(),   needed.width(),    contents.width(),
                     needed.height(), contents.height(), metrics.height()};
    } else if (auto *push = qobject_cast<const QPushButton *>(w)) {
        if (push->text().isEmpty())
            return out;
        QStyleOptionButton option;
        option.initFrom(push);
        option.text = push->text();
        option.icon = push->icon();
        option.iconSize = push->iconSize();
        if (push->isFlat())
            option.features |= QStyleOptionButton::Flat;
        if (push->menu())
            option.features |= QStyleOptionButton::HasMenu;
        const QRect contents = style->subElementRect(QStyle::SE_PushButtonContents, &option, push);
        int needs = textWidth(metrics, withoutMnemonic(push->text()));
        if (!push->icon().isNull())
            needs += push->iconSize().width() + 4;
        if (push->menu())
            needs += style->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, push);
        out << Drawn{withoutMnemonic(push->text()), needs, contents.width()};
    } else if (auto *tool = qobject_cast<const QToolButton *>(w)) {
        Qt::ToolButtonStyle shape = tool->toolButtonStyle();
        if (shape == Qt::ToolButtonFollowStyle)
            shape = Qt::ToolButtonStyle(style->styleHint(QStyle::SH_ToolButtonStyle, nullptr, tool));
        if (tool->text().isEmpty() || tool->arrowType() != Qt::NoArrow ||
            (shape == Qt::ToolButtonIconOnly && !tool->icon().isNull()))
            return out;
        int needs = textWidth(metrics, withoutMnemonic(tool->text()));
        if (shape == Qt::ToolButtonTextBesideIcon && !tool->icon().isNull())
            needs += tool->iconSize().width() + 4;
        int has = tool->width() - 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, tool);
        if (tool->popupMode() == QToolButton::MenuButtonPopup)
            has -= style->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, tool);
        out << Drawn{withoutMnemonic(tool->text()), needs, has};
    } else if (qobject_cast<const QCheckBox *>(w) || qobject_cast<const QRadioButton *>(w)) {
        auto *button = static_cast<const QAbstractButton *>(w);
        if (button->text().isEmpty())
            return out;
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        const QRect contents = style->subElementRect(
            qobject_cast<const QCheckBox *>(w) ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &option,
            button);
        int needs = textWidth(metrics, withoutMnemonic(button->text()));
        if (!button->icon().isNull())
            needs += button->iconSize().width() + 4;
        out << Drawn{withoutMnemonic(button->text()), needs, contents.width()};
    } else if (auto *combo = qobject_cast<const QComboBox *>(w)) {
        if (combo->isEditable())
            return out;
        // What it shows now, and each choice it shows once chosen (Qt cuts the box's text
        // without an ellipsis); a box whose choices act and never stay in it (it marks itself
        // so) shows only its label.
        QList<int> shown{combo->currentIndex()};
        if (!combo->property("choicesStayInList").toBool())
            for (int i = 0; i < qMin(combo->count(), 200); ++i)
                if (i != combo->currentIndex())
                    shown << i;
        for (const int index : std::as_const(shown)) {
            const QString text = index < 0 ? combo->placeholderText() : combo->itemText(index);
            if (text.isEmpty())
                continue;
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.editable = false;
            option.frame = combo->hasFrame();
            option.currentText = text;
            option.currentIcon = combo->itemIcon(index);
            option.iconSize = combo->iconSize();
            const QRect field =
                style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
            int needs = metrics.horizontalAdvance(text);
            if (!option.currentIcon.isNull())
                needs += combo->iconSize().width() + 4;
            // Qt sizes a box to its longest choice with a pixel less than it draws in: the blank
            // after the last letter takes it.
            Drawn drawn{text, needs, field.width() - 1};
            drawn.choice = index != combo->currentIndex();
            out << drawn;
        }
    } else if (auto *edit = qobject_cast<const QLineEdit *>(w)) {
        // A field shows its value (read-only or not: one the program put there is read from its
        // start, unscrolled), else its hint.
        const QString shown = edit->text().isEmpty() ? edit->placeholderText() : edit->displayText();
        if (shown.isEmpty())
            return out;
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.lineWidth = edit->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
        option.state |= QStyle::State_Sunken;
        QRect contents = style->subElementRect(QStyle::SE_LineEditContents, &option, edit);
        contents = contents.marginsRemoved(edit->textMargins());
        // The field's own icons and buttons (a magnifier, a clear button) stand inside it.
        for (const QWidget *side : edit->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (side->isVisible())
                contents.setWidth(contents.width() - side->width());
        out << Drawn{shown, metrics.horizontalAdvance(shown), contents.width() - 2};
    } else if (auto *tabs = qobject_cast<const QTabBar *>(w)) {
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabVisible(i) || tabs->tabText(i).isEmpty())
                continue;
            QStyleOptionTab option;
            option.initFrom(tabs);
            option.rect = tabs->tabRect(i);
            option.text = tabs->tabText(i);
            option.icon = tabs->tabIcon(i);
            option.iconSize = tabs->iconSize();
            option.shape = tabs->shape();
            option.documentMode = tabs->documentMode();
            for (const auto side : {QTabBar::LeftSide, QTabBar::RightSide})
                if (const QWidget *b = tabs->tabButton(i, side); b && b->isVisible())
                    (side == QTabBar::LeftSide ? option.leftButtonSize : option.rightButtonSize) = b->size();
            const QRect text = style->subElementRect(QStyle::SE_TabBarTabText, &option, tabs);
            out << Drawn{withoutMnemonic(tabs->tabText(i)),
                         metrics.size(Qt::TextShowMnemonic, tabs->tabText(i)).width(), text.width()};
        }
    } else if (auto *header = qobject_cast<const QHeaderView *>(w)) {
        if (header->orientation() != Qt::Horizontal || !header->model())
            return out;
        for (int i = 0; i < header->count(); ++i) {
            if (header->isSectionHidden(i))
                continue;
            const QString text = header->model()->headerData(i, Qt::Horizontal).toString();
            if (text.isEmpty())
                continue;
            QStyleOptionHeader option;
            option.initFrom(header);
            option.rect = QRect(0, 0, header->sectionSize(i), header->height());
            option.section = i;
            option.text = text;
            option.orientation = Qt::Horizontal;
            if (header->isSortIndicatorShown() && header->sortIndicatorSection() == i)
                option.sortIndicator = header->sortIndicatorOrder() == Qt::AscendingOrder ? QStyleOptionHeader::SortDown
                                                                                          : QStyleOptionHeader::SortUp;
            const QRect heading = style->subElementRect(QStyle::SE_HeaderLabel, &option, header);
            const QVariant font = header->model()->headerData(i, Qt::Horizontal, Qt::FontRole);
            const QFontMetrics headed(font.isValid() ? font.value<QFont>() : header->font());
            const QVariant align = header->model()->headerData(i, Qt::Horizontal, Qt::TextAlignmentRole);
            const Qt::Alignment aligned = align.isValid() ? align.value<Qt::Alignment>() : header->defaultAlignment();
            if (aligned & Qt::TextWordWrap) {
                // A heading that wraps needs its longest word across and its lines down.
                int word = 0;
                for (const QString &part : text.split(u' ', Qt::SkipEmptyParts))
                    word = qMax(word, headed.horizontalAdvance(part));
                Drawn drawn{text, word, heading.width()};
                drawn.needsHeight =
                    headed.boundingRect(QRect(0, 0, heading.width(), 10000), Qt::TextWordWrap, text).height();
                drawn.hasHeight = heading.height();
                drawn.lineHeight = headed.height();
                out << drawn;
            } else {
                out << Drawn{text, textWidth(headed, text), heading.width()};
            }
        }
    }
    return out;
}

// Where the toolkit draws the one text of a label or a button, in the widget's coordinates: the
// box of its lines, and the box its glyphs' ink takes (accents and descenders included), this
// one only for a text on one line. Both empty for a widget without such a text.
struct TextPlace
{
    QString text;
    QRect box;
    QRect ink;
};

TextPlace textPlace(const QWidget *w)
{
    const QFontMetrics metrics = w->fontMetrics();
    QStyle *style = w->style();
    TextPlace place;
    bool oneLine = false;
    if (auto *label = qobject_cast<const QLabel *>(w)) {
        if (!plainLabel(label) && !richLabel(label))
            return {};
        QRect contents;
        place.text = richLabel(label) ? QString() : label->text();
        place.box = labelTextRect(label, &contents);
        oneLine = plainLabel(label) && !label->wordWrap() && !label->text().contains(u'\n');
    } else if (qobject_cast<const QPushButton *>(w) || qobject_cast<const QCheckBox *>(w) ||
               qobject_cast<const QRadioButton *>(w)) {
        auto *button = static_cast<const QAbstractButton *>(w);
        if (button->text().isEmpty())
            return {};
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        const bool push = qobject_cast<const QPushButton *>(w);
        const QStyle::SubElement element = push                                 ? QStyle::SE_PushButtonContents
                                           : qobject_cast<const QCheckBox *>(w) ? QStyle::SE_CheckBoxContents
                                                                                : QStyle::SE_RadioButtonContents;
        const QRect contents = style->subElementRect(element, &option, button);
        place.text = withoutMnemonic(button->text());
        place.box =
            metrics.boundingRect(contents, int(push ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter), place.text);
        oneLine = !place.text.contains(u'\n');
    } else {
        return {};
    }
    if (oneLine && !place.text.trimmed().isEmpty())
        place.ink =
            metrics.tightBoundingRect(place.text).translated(place.box.left(), place.box.top() + metrics.ascent());
    return place;
}

// The first widget around w that hides part of rect (in w's coordinates): one that holds it and
// does not scroll that way (what a list or a page scrolls is seen by scrolling). Null when all
// of it shows.
const QWidget *clipperOf(const QWidget *w, QRect rect)
{
    constexpr int far = 1 << 24;
    for (const QWidget *up = w; !up->isWindow() && up->parentWidget(); up = up->parentWidget()) {
        rect.translate(up->pos());
        const QWidget *parent = up->parentWidget();
        QRect room = parent->rect();
        const auto *area = qobject_cast<const QAbstractScrollArea *>(parent->parentWidget());
        if (area && area->viewport() == parent) {
            if (area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
                room.setLeft(-far), room.setRight(far);
            if (area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
                room.setTop(-far), room.setBottom(far);
        }
        const QRect kept = rect.intersected(room);
        if (kept.width() < rect.width() - 1 || kept.height() < rect.height() - 1)
            return parent;
        // Scrolled to, it stands inside what scrolls it.
        if (room.width() > parent->width())
            rect = QRect(0, rect.top(), qMin(rect.width(), parent->width()), rect.height());
        if (room.height() > parent->height())
            rect = QRect(rect.left(), 0, rect.width(), qMin(rect.height(), parent->height()));
    }
    return nullptr;
}

// A text a widget painted: what it says, in which font, the box its glyphs' ink takes (accents
// and descenders included) and the box it was allowed to show in, both in the widget's coordinates.
struct PaintedText
{
    QString text;
    QFont font;
    QRectF ink;
    QRectF clip; // null: none but the device's edges
};

// A paint engine that draws nothing and keeps each text painted through it, with the clip that
// held it; it claims every feature, so that the painter hands it texts as texts.
class TextRecorder : public QPaintEngine
{
public:
    TextRecorder() : QPaintEngine(QPaintEngine::AllFeatures) {}

    QList<PaintedText> texts;

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath &) override {}
    Type type() const override { return QPaintEngine::User; }

    void drawTextItem(const QPointF &at, const QTextItem &item) override
    {
        const QString text = item.text();
        if (text.trimmed().isEmpty())
            return;
        const QPainter *p = painter();
        const QTransform toDevice = p->combinedTransform();
        const QRectF ink = toDevice.mapRect(QFontMetricsF(item.font()).tightBoundingRect(text).translated(at));
        texts.append({text, item.font(), ink, p->hasClipping() ? toDevice.mapRect(p->clipBoundingRect()) : QRectF()});
    }
};

// What a widget is painted on to be read: the recorder, with the widget's size and resolution.
class TextDevice : public QPaintDevice
{
public:
    explicit TextDevice(const QWidget *widget)
        : _size(widget->size()), _dpiX(widget->logicalDpiX()), _dpiY(widget->logicalDpiY())
    {}
    ~TextDevice() override = default;

    QPaintEngine *paintEngine() const override { return &_engine; }
    TextRecorder &recorder() { return _engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return _size.width();
        case PdmHeight:
            return _size.height();
        case PdmWidthMM:
            return qRound(_size.width() * 25.4 / _dpiX);
        case PdmHeightMM:
            return qRound(_size.height() * 25.4 / _dpiY);
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmPhysicalDpiX:
            return _dpiX;
        case PdmDpiY:
        case PdmPhysicalDpiY:
            return _dpiY;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize _size;
    int _dpiX;
    int _dpiY;
    mutable TextRecorder _engine;
};

// Widgets whose text is the user's to scroll through (fields and editors): a part of it out of
// view is no cut.
bool editsText(const QWidget *w)
{
    for (const QWidget *up = w; up; up = up->parentWidget()) {
        if (qobject_cast<const QLineEdit *>(up) || qobject_cast<const QAbstractSpinBox *>(up) ||
            qobject_cast<const QTextEdit *>(up) || qobject_cast<const QPlainTextEdit *>(up))
            return true;
        if (auto *combo = qobject_cast<const QComboBox *>(up); combo && combo->isEditable())
            return true;
        if (up != w)
            break;
    }
    const QWidget *parent = w->parentWidget();
    return parent && (qobject_cast<const QTextEdit *>(parent) || qobject_cast<const QPlainTextEdit *>(parent));
}

// Whether the view's cells are drawn by Qt's own delegate, which cuts them unseen.
bool toolkitDelegate(const QAbstractItemView *view)
{
    const QAbstractItemDelegate *delegate = view->itemDelegate();
    return delegate && (typeid(*delegate) == typeid(QStyledItemDelegate) || typeid(*delegate) == typeid(QItemDelegate));
}

// Whether the widget is what a list or a page scrolls: what it paints past its edges is seen by
// scrolling.
bool scrolled(const QWidget *w)
{
    const QWidget *parent = w->parentWidget();
    const auto *area = parent ? qobject_cast<const QAbstractScrollArea *>(parent) : nullptr;
    return area && area->viewport() == w;
}

// The cells of a list or table that Qt's own delegate draws (and cuts by itself), in view now:
// each text with the width and height it needs and has.
using Cell = Drawn;

QList<Cell> toolkitCells(const QAbstractItemView *view)
{
    QList<Cell> out;
    const QAbstractItemModel *model = view->model();
    if (!model)
        return out;
    const QRect shown = view->viewport()->rect();
    // A list that does not scroll sideways shows its items only as far as its edge (Qt elides them
    // there); one that scrolls shows each whole by scrolling.
    const bool sideways = view->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
    const int columns = model->columnCount(view->rootIndex());
    const bool wrap = view->property("wordWrap").toBool();
    QStyle *style = view->style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    // The rows in view: a tree's items under the open branches too.
    const auto *tree = qobject_cast<const QTreeView *>(view);
    QList<QModelIndex> indexes;
    QList<QModelIndex> parents{view->rootIndex()};
    while (!parents.isEmpty() && indexes.size() < 1000) {
        const QModelIndex parent = parents.takeFirst();
        const int rows = qMin(model->rowCount(parent), 1000);
        for (int r = 0; r < rows; ++r) {
            const QModelIndex first = model->index(r, 0, parent);
            if (tree && tree->isExpanded(first) && model->hasChildren(first))
                parents << first;
            for (int c = 0; c < columns; ++c)
                indexes << model->index(r, c, parent);
        }
    }
    for (const QModelIndex &index : std::as_const(indexes)) {
        QRect rect = view->visualRect(index);
        if (rect.isEmpty() || !rect.intersects(shown) || view->indexWidget(index))
            continue;
        if (!sideways)
            rect.setRight(qMin(rect.right(), shown.right()));
        const auto *delegate = qobject_cast<const QStyledItemDelegate *>(view->itemDelegateForIndex(index));
        // Only Qt's own delegate cuts unseen; one of the program's is heard when it cuts.
        if (!delegate || typeid(*delegate) != typeid(QStyledItemDelegate))
            continue;
        const QVariant value = index.data(Qt::DisplayRole);
        if (!value.isValid())
            continue;
        QString text = delegate->displayText(value, view->locale());
        if (text.trimmed().isEmpty())
            continue;
        QStyleOptionViewItem option;
        option.initFrom(view->viewport());
        option.widget = view;
        option.rect = rect;
        option.font = view->font();
        if (const QVariant font = index.data(Qt::FontRole); font.isValid())
            option.font = font.value<QFont>();
        option.fontMetrics = QFontMetrics(option.font);
        option.features = QStyleOptionViewItem::HasDisplay;
        if (wrap)
            option.features |= QStyleOptionViewItem::WrapText;
        option.text = text;
        option.textElideMode = view->textElideMode();
        if (const QVariant alignment = index.data(Qt::TextAlignmentRole); alignment.isValid())
            option.displayAlignment = Qt::Alignment(alignment.toInt());
        if (!index.data(Qt::DecorationRole).isNull()) {
            option.features |= QStyleOptionViewItem::HasDecoration;
            option.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(16, 16);
        }
        if (index.data(Qt::CheckStateRole).isValid())
            option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box =
            style->subElementRect(QStyle::SE_ItemViewItemText, &option, view).adjusted(margin, 0, -margin, 0);
        Cell cell{text, 0, box.width(), 0, box.height(), option.fontMetrics.height()};
        text.replace(u'\n', QChar::LineSeparator);
        if (wrap) {
            const QRect needed =
                option.fontMetrics.boundingRect(QRect(0, 0, box.width(), 100000), Qt::TextWordWrap, text);
            cell.needs = needed.width();
            cell.needsHeight = needed.height();
        } else {
            for (const QString &line : text.split(QChar::LineSeparator))
                cell.needs = qMax(cell.needs, option.fontMetrics.horizontalAdvance(line));
        }
        out << cell;
    }
    return out;
}

// The texts a widget shows, whether the toolkit draws them or the widget paints them itself.
QStringList shownTexts(const QWidget *w)
{
    QStringList out;
    if (auto *label = qobject_cast<const QLabel *>(w)) {
        if (plainLabel(label))
            out << label->text();
    } else if (auto *button = qobject_cast<const QAbstractButton *>(w)) {
        out << withoutMnemonic(button->text());
    } else if (auto *combo = qobject_cast<const QComboBox *>(w)) {
        out << (combo->currentIndex() < 0 ? combo->placeholderText() : combo->currentText());
    } else if (auto *edit = qobject_cast<const QLineEdit *>(w)) {
        out << (edit->text().isEmpty() ? edit->placeholderText() : edit->displayText());
    } else {
        for (const Drawn &drawn : drawnTexts(w))
            out << drawn.text;
    }
    out.removeAll(QString());
    return out;
}

// Controls a text must not run into.
bool control(const QWidget *w)
{
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w) ||
           qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
           qobject_cast<const QAbstractSlider *>(w) || qobject_cast<const QTextEdit *>(w) ||
           qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QAbstractItemView *>(w);
}

// The part of a label's text box that ink covers: the blank above capitals (where accents go)
// and the lower half of the descent are left out.
QRect inkRect(const QLabel *label)
{
    QRect contents;
    QRect text = labelTextRect(label, &contents).intersected(label->rect());
    const QFontMetrics metrics = label->fontMetrics();
    text.adjust(1, qMax(0, metrics.ascent() - metrics.capHeight()), -1, -metrics.descent() / 2);
    return text;
}

bool drawable(uint character, const QFont &font)
{
    static QHash<QString, bool> known;
    const QString key = font.family() + u'|' + QString::number(character);
    if (const auto it = known.constFind(key); it != known.constEnd())
        return *it;
    // The font's whole fallback chain answers: what the toolkit would find for the character.
    const bool found = QFontMetrics(font).inFontUcs4(character);
    known.insert(key, found);
    return found;
}

// A character a text may hold without a glyph of its own: blanks, controls and joiners, and
// marks drawn with the letter before them.
bool needsNoGlyph(uint character)
{
    switch (QChar::category(character)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

class Check
{
public:
    QStringList faults;

    void add(const QString &fault)
    {
        if (!_reported.contains(fault)) {
            _reported.insert(fault);
            faults << fault;
        }
    }

    void look(QWidget *w, const QList<QWidget *> &shown)
    {
        const QString where = describe(w);
        auto *label = qobject_cast<QLabel *>(w);
        // A label is painted as pixels (whether it paints its own ground is read from them); any
        // other widget on a recorder that keeps what it paints as text.
        const QImage painted = label ? paintedCuts(w, where) : QImage();
        const QList<PaintedText> texts = label ? QList<PaintedText>() : recordedTexts(w, where);
        for (const QString &text : shownTexts(w)) {
            if (const auto it = cuts().ever.constFind(text); it != cuts().ever.constEnd() && *it != text)
                add(u"%1 is cut short on %2: it shows %3"_s.arg(quoted(*it), where, quoted(text)));
            glyphs(text, w->font(), where);
        }
        const QList<Drawn> measured = drawnTexts(w);
        if (!label && measured.isEmpty())
            paintedFaults(w, where, texts);
        if (auto *view = qobject_cast<QAbstractItemView *>(w); view && !qobject_cast<QHeaderView *>(w))
            cells(view, where);
        if (label && richLabel(label))
            richGlyphs(label, where);
        for (const Drawn &drawn : measured) {
            if (drawn.choice && drawn.needs > drawn.has + 1)
                add(u"%1, a choice of %2, does not fit its box once chosen: it needs %3 px and has %4"_s
                        .arg(quoted(drawn.text), where)
                        .arg(drawn.needs)
                        .arg(drawn.has));
            else if (drawn.needs > drawn.has + 1)
                add(u"%1 does not fit on %2: it needs %3 px and has %4"_s.arg(quoted(drawn.text), where)
                        .arg(drawn.needs)
                        .arg(drawn.has));
            else if (drawn.lineHeight > 0 && drawn.needsHeight > drawn.hasHeight + drawn.lineHeight / 2)
                add(u"%1 does not fit on %2: its lines need %3 px of height and have %4"_s
                        .arg(quoted(drawn.text), where)
                        .arg(drawn.needsHeight)
                        .arg(drawn.hasHeight));
        }
        edges(w, where);
        if (label && (plainLabel(label) || richLabel(label)))
            overlaps(label, where, shown, painted);
    }

private:
    // A scene's view paints the pages in it, whose widgets are painted on their own.
    static bool paintsAScene(const QWidget *w)
    {
        auto *view = qobject_cast<QGraphicsView *>(w->parentWidget());
        return view && view->viewport() == w;
    }

    // Paints the widget alone on device while the program's cuts are listened to.
    void renderListening(QWidget *w, QPaintDevice *device, const QString &where)
    {
        cuts().now.clear();
        cuts().listening = true;
        w->render(device, QPoint(), QRegion(), QWidget::RenderFlags());
        cuts().listening = false;
        for (const auto &[whole, shown] : std::as_const(cuts().now))
            add(u"%1 is cut short on %2: it shows %3"_s.arg(quoted(whole), where, quoted(shown)));
        cuts().now.clear();
    }

    // Answers the pixels the widget painted.
    QImage paintedCuts(QWidget *w, const QString &where)
    {
        if (paintsAScene(w))
            return {};
        QImage image(qMin(w->width(), 4096), qMin(w->height(), 4096), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        renderListening(w, &image, where);
        return image;
    }

    // Answers the texts the widget painted.
    QList<PaintedText> recordedTexts(QWidget *w, const QString &where)
    {
        if (paintsAScene(w))
            return {};
        TextDevice device(w);
        renderListening(w, &device, where);
        return device.recorder().texts;
    }

    // What a widget paints itself: each text inside what it is drawn in (its clip and the
    // widget's edges, where accents above capitals are the first to go), drawn with glyphs that
    // a font has, and running into no other text.
    void paintedFaults(QWidget *w, const QString &where, const QList<PaintedText> &texts)
    {
        if (texts.isEmpty() || editsText(w))
            return;
        const bool scrolls = scrolled(w);
        // Cells drawn by Qt's own delegate are measured cell by cell (cells()).
        if (auto *view = qobject_cast<QAbstractItemView *>(w->parentWidget()); scrolls && view && toolkitDelegate(view))
            return;
        const QRectF edges(QPointF(), QSizeF(w->size()));
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const PaintedText &text = texts.at(i);
            // What a list or a page scrolls is seen whole by scrolling: only its own clip cuts.
            QRectF room = scrolls ? text.clip : text.clip.isNull() ? edges : text.clip.intersected(edges);
            if (!room.isNull() && !room.adjusted(-1, -1, 1, 1).contains(text.ink))
                add(u"%1 is clipped on %2: its glyphs take %3 and it is shown in %4"_s.arg(quoted(text.text), where,
                                                                                           box(text.ink), box(room)));
            glyphs(text.text, text.font, where);
            for (qsizetype j = i + 1; j < texts.size(); ++j) {
                const PaintedText &other = texts.at(j);
                const QRectF both = text.ink.intersected(other.ink);
                if (other.text != text.text && both.width() > 2 && both.height() > 2)
                    add(u"%1 runs into %2 on %3"_s.arg(quoted(text.text), quoted(other.text), where));
            }
        }
    }

    static QString box(const QRectF &r)
    {
        return u"%1,%2 %3x%4"_s.arg(qRound(r.x())).arg(qRound(r.y())).arg(qRound(r.width())).arg(qRound(r.height()));
    }

    // The cells of a view that Qt's own delegate draws: each whole in its box.
    void cells(QAbstractItemView *view, const QString &where)
    {
        if (!toolkitDelegate(view))
            return;
        for (const Cell &cell : toolkitCells(view)) {
            if (cell.needs > cell.has + 1)
                add(u"%1 is cut short in a cell of %2: it needs %3 px and has %4"_s.arg(quoted(cell.text), where)
                        .arg(cell.needs)
                        .arg(cell.has));
            else if (cell.needsHeight > cell.hasHeight + cell.lineHeight / 2)
                add(u"%1 is cut short in a cell of %2: its lines need %3 px of height and have %4"_s
                        .arg(quoted(cell.text), where)
                        .arg(cell.needsHeight)
                        .arg(cell.hasHeight));
        }
    }

    // A rich-text label's characters, each in the font its part of the text is set in.
    void richGlyphs(QLabel *label, const QString &where)
    {
        QRect contents;
        const auto document = richDocument(label, &contents);
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (const QTextFragment part = it.fragment(); part.isValid())
                    glyphs(part.text(), part.charFormat().font().resolve(document->defaultFont()), where);
    }

    void glyphs(const QString &text, const QFont &font, const QString &where)
    {
        for (const char32_t character : text.toUcs4()) {
            if (needsNoGlyph(character) || drawable(character, font))
                continue;
            add(u"%1 on %2 holds %3 (U+%4), which no installed font draws"_s.arg(
                quoted(text), where, QString::fromUcs4(&character, 1),
                QString::number(uint(character), 16).toUpper().rightJustified(4, u'0')));
        }
    }

    // A label's or a button's text inside its own box (a box shorter than the font's line cuts
    // the accents above capitals and what hangs below the line) and inside every box around it.
    void edges(QWidget *w, const QString &where)
    {
        const TextPlace place = textPlace(w);
        if (place.box.isEmpty())
            return;
        // Above and below: what does not fit across is told as such.
        if (!place.ink.isEmpty() && (place.ink.top() < -1 || place.ink.bottom() > w->height()))
            add(u"%1 is clipped on %2: its glyphs take %3 and it is shown in %4"_s.arg(quoted(place.text), where,
                                                                                       box(place.ink), box(w->rect())));
        const QRect text = place.box.intersected(w->rect());
        if (const QWidget *clipper = text.isEmpty() ? nullptr : clipperOf(w, text))
            add(u"%1 on %2 is cut by the edge of %3"_s.arg(
                quoted(place.text.isEmpty() ? shownTexts(w).value(0) : place.text), where, describe(clipper)));
    }

    // Whether what other paints itself (its own ground and drawing, not its children's) covers
    // part of a rectangle of the window.
    static bool covers(QWidget *other, const QRect &inWindow)
    {
        const QRect shownPart = inView(other, other->rect());
        const QRect both = shownPart.intersected(inWindow);
        if (both.isEmpty())
            return false;
        const QRect local(other->mapFrom(other->window(), both.topLeft()), both.size());
        QImage image(both.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Its ground only where it fills one: a bare container paints nothing.
        const bool ground = other->autoFillBackground() || other->testAttribute(Qt::WA_StyledBackground);
        other->render(&image, QPoint(), QRegion(local),
                      ground ? QWidget::DrawWindowBackground : QWidget::RenderFlags());
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 200 && ++opaque >= 4)
                    return true;
        return false;
    }

    void overlaps(QLabel *label, const QString &where, const QList<QWidget *> &shown, const QImage &painted)
    {
        const QRect ink = inkRect(label);
        if (ink.isEmpty())
            return;
        QWidget *window = label->window();
        const QRect inWindow = inView(label, ink);
        if (inWindow.isEmpty())
            return; // scrolled away: nothing of it stands beside anything now
        for (QWidget *other : shown) {
            if (other == label || other->window() != window || other->isAncestorOf(label) || label->isAncestorOf(other))
                continue;
            auto *text = qobject_cast<QLabel *>(other);
            if (text && !plainLabel(text) && !richLabel(text))
                text = nullptr;
            if (!control(other) && !text) {
                // A panel laid over the label hides what it covers.
                if (stackedAbove(other, label) && covers(other, inWindow))
                    add(u"%1 on %2 is covered by %3"_s.arg(quoted(label->text()), where, describe(other)));
                continue;
            }
            // Two texts are judged once, from the one drawn over the other.
            if (text && !stackedAbove(label, other))
                continue;
            if (!inView(other, text ? inkRect(text) : faceOf(other)).intersects(inWindow))
                continue;
            // A label laid over a control on a ground of its own (a hint) hides part of the
            // control, while its own text stays readable.
            if (stackedAbove(label, other) && ownGround(painted, ink))
                continue;
            add(u"%1 on %2 runs into %3"_s.arg(quoted(label->text()), where, describe(other)));
        }
    }

    // The part of a rectangle of the widget that is in view, in its window's coordinates: what
    // every widget around it leaves of it.
    static QRect inView(const QWidget *w, QRect rect)
    {
        for (; !w->isWindow(); w = w->parentWidget()) {
            rect = rect.translated(w->pos()).intersected(w->parentWidget()->rect());
            if (rect.isEmpty())
                break;
        }
        return rect;
    }

    // What a control shows: a button that paints itself keeps the margins that only take taps
    // out of its contents.
    static QRect faceOf(const QWidget *w)
    {
        const bool toolkitDrawn = qobject_cast<const QPushButton *>(w) || qobject_cast<const QToolButton *>(w) ||
                                  qobject_cast<const QCheckBox *>(w) || qobject_cast<const QRadioButton *>(w);
        return qobject_cast<const QAbstractButton *>(w) && !toolkitDrawn ? w->contentsRect() : w->rect();
    }

    // Whether a is drawn after b (over it), by their places among the children of what holds both.
    static bool stackedAbove(const QWidget *a, const QWidget *b)
    {
        for (const QWidget *up = a; up && up->parentWidget(); up = up->parentWidget()) {
            const QWidget *common = up->parentWidget();
            if (!common->isAncestorOf(b))
                continue;
            const QWidget *other = b;
            while (other->parentWidget() != common)
                other = other->parentWidget();
            const QObjectList &children = common->children();
            return children.indexOf(const_cast<QWidget *>(up)) > children.indexOf(const_cast<QWidget *>(other));
        }
        return false;
    }

    // Whether the label painted an opaque ground behind its text (the corners of its ink box).
    static bool ownGround(const QImage &painted, const QRect &ink)
    {
        if (painted.isNull())
            return false;
        for (const QPoint &corner : {ink.topLeft(), ink.topRight(), ink.bottomLeft(), ink.bottomRight()})
            if (!painted.rect().contains(corner) || qAlpha(painted.pixel(corner)) < 200)
                return false;
        return true;
    }

    QSet<QString> _reported;
};

} // namespace

void watch()
{
    VlTextFit::setCutWatcher([](const QString &whole, const QString &shown) {
        cuts().ever.insert(shown, whole);
        if (cuts().listening)
            cuts().now.append({whole, shown});
    });
}

QStringList clipped(const QWidget *w)
{
    QStringList out;
    if (qobject_cast<const QLineEdit *>(w))
        return out;
    for (const Drawn &drawn : drawnTexts(w)) {
        if (drawn.needs > drawn.has + 1)
            out << u"%1 needs %2 px across and has %3"_s.arg(quoted(drawn.text.left(80)))
                       .arg(drawn.needs)
                       .arg(drawn.has);
    }
    const TextPlace place = textPlace(w);
    const QRect text = place.box.intersected(w->rect());
    if (const QWidget *clipper = text.isEmpty() ? nullptr : clipperOf(w, text))
        out << u"%1 is cut by the edge of %2"_s.arg(quoted(place.text.left(80)), describe(clipper));
    return out;
}

QStringList faults(QWidget *within)
{
    const QList<QWidget *> shown = shownWidgets(within);
    Check check;
    for (QWidget *w : shown)
        check.look(w, shown);
    return check.faults;
}

} // namespace WalkFit
