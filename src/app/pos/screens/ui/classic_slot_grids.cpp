/*
 * Draws two fixed grids of touch slots, ten for categories and twenty-five for articles, and turns
 * taps into signals. A change of list, page, busy state or picture scope leads to rebuild(), which
 * asks a ClassicPagination made from the list size, the slot count and _page what each slot holds.
 * While the list is paged, slots 0 and 1 are the pagers. Category buttons are created once and
 * relabelled, while an article slot gets a new widget when its identity string changes. Paging the
 * categories also chooses one and announces it; paging the articles just redraws.
 */
#include "classic_slot_grids.h"

#include "classic_buttons.h"
#include "foundation/formats/vl_outside_text.h"
#include "pos/screens/classic_pagination.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int gap = 5;

// Rows 0 to 4 give the letters a to e; the bound keeps a row outside the grid on a sprite name
// that has one of these letters.
QChar rowLetter(int row)
{
    return QChar(u'a' + qBound(0, row, 4));
}

} // namespace

bool ClassicCategoryGrid::isBlankName(const QString &name)
{
    // The name is trimmed for the comparison, so " ? " counts as blank too, but "N/a" must match
    // in its exact case.
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() || trimmed == u"?"_s || trimmed == u"N/a"_s;
}

ClassicCategoryGrid::ClassicCategoryGrid(QWidget *parent) : QWidget(parent)
{
    // Two columns of (175 - 5) / 2 = 85 and five rows of 45 with four gaps of 5 fill the 175 x 245
    // exactly.
    resize(175, 245);
    const int w = (175 - gap) / 2;
    for (int s = 0; s < slotCount; ++s) {
        auto *button = new ClassicButton(QString(), spriteFor(s), 12, this);
        button->setObjectName(u"category-slot-"_s + QString::number(s));
        button->setGeometry((s % 2) * (w + gap), (s / 2) * (45 + gap), w, 45);
        connect(button, &QAbstractButton::clicked, this, [this, s] { tapSlot(s); });
        _slots << button;
    }
    rebuild();
}

QString ClassicCategoryGrid::spriteFor(int slot)
{
    // Two slots share a row: slot 7 is in row 3 and gets the "d" sprite.
    return u"pos_botoes_linha_"_s + rowLetter(slot / 2) + u"_peq.png"_s;
}

void ClassicCategoryGrid::setCategories(const QList<ClassicSlotCategory> &categories)
{
    // The page and the chosen code are kept, so the highlight comes back when the new list still
    // has that code on the page shown.
    _categories = categories;
    rebuild();
}

void ClassicCategoryGrid::setBusy(bool busy)
{
    if (_busy == busy)
        return;
    _busy = busy;
    rebuild();
}

void ClassicCategoryGrid::rebuild()
{
    const ClassicPagination pagination(int(_categories.size()), slotCount, _page);
    for (int s = 0; s < slotCount; ++s) {
        ClassicButton *button = _slots[s];
        if (pagination.paging() && s < 2) {
            button->setLabel(pagination.label(s));
            // Pagers wear the sprite of the last row, which sets them apart from the "a" sprite
            // their slots have when the list is not paged.
            button->setSprite(u"pos_botoes_linha_e_peq.png"_s);
            button->setSelected(false);
            button->setTappable(!_busy);
            continue;
        }
        // Set again on each pass, because slots 0 and 1 may have been pagers before.
        button->setSprite(spriteFor(s));
        const auto index = pagination.item(s);
        if (index && !isBlankName(_categories[*index].name)) {
            const ClassicSlotCategory &category = _categories[*index];
            button->setLabel(vlOutsideLine(category.name));
            button->setSelected(category.code == _selectedCategory);
            button->setTappable(!_busy);
        } else {
            button->setLabel(QString());
            button->setSelected(false);
            button->setTappable(false);
        }
    }
}

void ClassicCategoryGrid::tapSlot(int slot)
{
    if (_busy)
        return;
    const ClassicPagination pagination(int(_categories.size()), slotCount, _page);
    if (pagination.paging() && slot < 2) {
        _page = slot == 0 ? pagination.previous() : pagination.next();
        // A second pagination is needed because the first was worked out for the old page. The
        // first category of the new page becomes the chosen one, so its index is page times
        // capacity.
        const ClassicPagination moved(int(_categories.size()), slotCount, _page);
        const int first = moved.page() * moved.capacity();
        _selectedCategory = first < _categories.size() ? _categories[first].code : QString();
        rebuild();
        Q_EMIT categoryChosen(_selectedCategory);
        return;
    }
    const auto index = pagination.item(slot);
    if (!index || isBlankName(_categories[*index].name))
        return;
    _selectedCategory = _categories[*index].code;
    rebuild();
    // Emitted last, so a receiver that reads selectedCategory() or sets a new list finds the state
    // and the buttons already up to date.
    Q_EMIT categoryChosen(_selectedCategory);
}

ClassicArticleGrid::ClassicArticleGrid(QWidget *parent) : QWidget(parent)
{
    resize(475, 495);
    // rebuild() indexes all the slots, so they must exist before it is called.
    _slots.resize(slotCount);
    rebuild();
}

QString ClassicArticleGrid::spriteFor(int slot)
{
    return u"pos_botoes_linha_"_s + rowLetter(slot / 5) + u".png"_s;
}

QRect ClassicArticleGrid::slotRect(int slot) const
{
    // (475 - 4 * 5) / 5 gives tiles 91 wide; slot 7 is row 1, column 2, at x 192 and y 100.
    const int w = (475 - 4 * gap) / 5;
    return QRect((slot % 5) * (w + gap), (slot / 5) * (95 + gap), w, 95);
}

void ClassicArticleGrid::setArticles(const QList<ClassicSlotArticle> &articles, const QString &categoryKey)
{
    _articles = articles;
    _categoryKey = categoryKey;
    rebuild();
}

void ClassicArticleGrid::setBusy(bool busy)
{
    // Being busy stops the pagers, while article tiles stay tappable.
    if (_busy == busy)
        return;
    _busy = busy;
    rebuild();
}

void ClassicArticleGrid::setPage(int page)
{
    _page = page;
    rebuild();
}

void ClassicArticleGrid::setImageScope(const QString &scope)
{
    if (_imageScope == scope)
        return;
    // The scope is part of each picture key but not of the slot identity, so a new scope replaces
    // pictures and leaves the tiles in place.
    _imageScope = scope;
    rebuild();
}

void ClassicArticleGrid::rebuild()
{
    const ClassicPagination pagination(int(_articles.size()), slotCount, _page);
    for (int s = 0; s < slotCount; ++s) {
        Slot &slot = _slots[s];
        QString identity;
        int index = -1;
        if (pagination.paging() && s < 2) {
            identity = u"pager-"_s + QString::number(s);
        } else if (const auto item = pagination.item(s)) {
            const ClassicSlotArticle &article = _articles[*item];
            if (article.reference != u"0"_s && !ClassicCategoryGrid::isBlankName(article.name)) {
                index = *item;
                // Page and slot are in the identity, so the same reference twice in a list still
                // gives two distinct tiles and object names.
                identity = u"article-"_s + _categoryKey + u'-' + QString::number(pagination.page()) + u'-' +
                           QString::number(s) + u'-' + article.reference;
            }
        }
        // Slots past the end, articles with reference "0" and articles with a blank name arrive
        // here; the slot stays empty and later articles do not move up.
        if (identity.isEmpty())
            identity = u"empty-"_s + QString::number(s);

        // A pager has the same identity on each page, so its button is not deleted by the rebuild
        // that its own click starts.
        if (slot.identity != identity) {
            delete slot.widget;
            slot = Slot{};
            slot.identity = identity;
            if (identity.startsWith(u"article-"_s)) {
                auto *tile = new ClassicArticleButton(QString(), spriteFor(s), this);
                connect(tile, &ClassicArticleButton::tapped, this, [this, s] {
                    // The index is worked out at the tap, since the list can be replaced while a
                    // tile with the same identity stays.
                    const ClassicPagination now(int(_articles.size()), slotCount, _page);
                    if (const auto i = now.item(s))
                        Q_EMIT articleTapped(*i);
                });
                slot.widget = tile;
            } else {
                auto *button = new ClassicButton(QString(), spriteFor(s), 12, this);
                if (s < 2 && identity.startsWith(u"pager-"_s)) {
                    connect(button, &QAbstractButton::clicked, this, [this, s] {
                        if (_busy)
                            return;
                        const ClassicPagination now(int(_articles.size()), slotCount, _page);
                        _page = s == 0 ? now.previous() : now.next();
                        rebuild();
                    });
                }
                slot.widget = button;
            }
            slot.widget->setObjectName(identity.startsWith(u"article-"_s) ? identity
                                                                          : u"article-slot-"_s + QString::number(s));
            slot.widget->setGeometry(slotRect(s));
            slot.widget->show();
        }

        if (auto *tile = qobject_cast<ClassicArticleButton *>(slot.widget)) {
            const ClassicSlotArticle &article = _articles[index];
            tile->setLabel(vlOutsideLine(article.name));
            tile->setSprite(spriteFor(s));
            tile->setTappable(true); // inserts are queued in tap order, also while busy
            // The factory runs only when this key changes, so a rebuild for a busy change does not
            // make the pictures again. A fresh slot has an empty key, which is why a new tile with
            // a picture asks for one.
            const QString imageKey = article.picture.trimmed().isEmpty() || !_imageFactory
                                         ? QString()
                                         : _imageScope + u'|' + article.picture;
            if (imageKey != slot.imageKey) {
                slot.imageKey = imageKey;
                tile->setImage(imageKey.isEmpty() ? nullptr : _imageFactory(article));
            }
        } else if (auto *button = qobject_cast<ClassicButton *>(slot.widget)) {
            if (identity.startsWith(u"pager-"_s)) {
                button->setLabel(pagination.label(s));
                button->setSprite(u"pos_botoes_linha_e.png"_s);
                button->setTappable(!_busy);
            } else {
                button->setLabel(QString());
                button->setSprite(spriteFor(s));
                button->setTappable(false);
            }
        }
    }
}
