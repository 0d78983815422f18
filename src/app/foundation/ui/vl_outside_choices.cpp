#include "foundation/ui/vl_outside_choices.h"

#include "foundation/formats/vl_outside_text.h"

#include <QComboBox>
#include <QEvent>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The item role that keeps a choice's whole text, and the properties that keep the box's widest
// and whether its choices are fitted again as it changes.
constexpr int wholeRole = Qt::UserRole + 0x4f54;
constexpr char widestProperty[] = "vlOutsideChoicesWidest";
constexpr char refitProperty[] = "vlOutsideChoicesRefit";

// The width the box's field draws a choice in, or the widest before the box is laid out.
int room(const QComboBox *box)
{
    const int widest = box->property(widestProperty).toInt();
    if (!box->isVisible() && !box->testAttribute(Qt::WA_Resized))
        return widest;
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
    return std::min(widest, field.width() - 1);
}

QString fitted(const QComboBox *box, const QString &whole)
{
    return vlOutsideLine(whole, box->font(), std::max(1, room(box)));
}

// Fits every outside choice of a box again when its room or font changes.
class Refit : public QObject
{
public:
    explicit Refit(QComboBox *box) : QObject(box) { box->installEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::FontChange ||
            event->type() == QEvent::StyleChange) {
            auto *box = static_cast<QComboBox *>(watched);
            for (int i = 0; i < box->count(); ++i) {
                const QVariant whole = box->itemData(i, wholeRole);
                if (!whole.isValid())
                    continue;
                const QString shown = fitted(box, whole.toString());
                if (box->itemText(i) != shown)
                    box->setItemText(i, shown);
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void VlOutsideChoices::add(QComboBox *box, const QString &text, const QVariant &data, int widest)
{
    if (!box->property(refitProperty).toBool()) {
        box->setProperty(refitProperty, true);
        new Refit(box);
    }
    box->setProperty(widestProperty, widest);
    box->addItem(fitted(box, text), data);
    box->setItemData(box->count() - 1, text, wholeRole);
}
