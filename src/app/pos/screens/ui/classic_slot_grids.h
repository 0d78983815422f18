#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class ClassicButton;
class ClassicArticleButton;

// What a category slot shows.
struct ClassicSlotCategory
{
    QString code;
    QString name;
};

// What an article slot shows; picture is the picture address (empty: none).
struct ClassicSlotArticle
{
    QString reference;
    QString name;
    QString picture;
};

// The sales screen's 10 category slots (2 columns, 5 rows). When the categories do not fit,
// the first two slots page backwards and forwards, wrapping round.
class ClassicCategoryGrid : public QWidget
{
    Q_OBJECT
public:
    static constexpr int slotCount = 10;

    explicit ClassicCategoryGrid(QWidget *parent = nullptr);

    void setCategories(const QList<ClassicSlotCategory> &categories);
    void setBusy(bool busy);
    QString selectedCategory() const { return _selectedCategory; }
    int page() const { return _page; }
    ClassicButton *slotButton(int slot) const { return _slots.value(slot); }

    static QString spriteFor(int slot);
    // A category or article name that leaves its slot empty.
    static bool isBlankName(const QString &name);

Q_SIGNALS:
    // A category was chosen by a tap or by paging; its articles should be shown.
    void categoryChosen(const QString &code);

private:
    void rebuild();
    void tapSlot(int slot);

    QList<ClassicSlotCategory> _categories;
    QList<ClassicButton *> _slots;
    QString _selectedCategory;
    int _page = 0;
    bool _busy = false;
};

// The sales screen's 25 article slots (5 columns, 5 rows), paged like the categories. Each
// article is an article tile; a slot that shows another article gets a fresh tile.
class ClassicArticleGrid : public QWidget
{
    Q_OBJECT
public:
    static constexpr int slotCount = 25;
    // Makes the picture shown on a tile; nullptr or an empty function means names only.
    using ImageFactory = std::function<QWidget *(const ClassicSlotArticle &article)>;

    explicit ClassicArticleGrid(QWidget *parent = nullptr);

    // categoryKey is part of each tile's identity, so that the same article under another
    // category starts afresh.
    void setArticles(const QList<ClassicSlotArticle> &articles, const QString &categoryKey);
    void setBusy(bool busy);
    void setPage(int page);
    int page() const { return _page; }
    void setImageFactory(ImageFactory factory) { _imageFactory = std::move(factory); }
    // Identity of the pictures (changes of it make new pictures); empty: none.
    void setImageScope(const QString &scope);

    QWidget *slotWidget(int slot) const { return _slots.value(slot).widget; }
    static QString spriteFor(int slot);

Q_SIGNALS:
    // A tap on the tile of the article at this index of the list given.
    void articleTapped(int index);

private:
    struct Slot
    {
        QWidget *widget = nullptr;
        QString identity;
        QString imageKey;
    };
    void rebuild();
    QRect slotRect(int slot) const;

    QList<ClassicSlotArticle> _articles;
    QString _categoryKey;
    QString _imageScope;
    QList<Slot> _slots;
    ImageFactory _imageFactory;
    int _page = 0;
    bool _busy = false;
};
