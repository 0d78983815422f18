#pragma once

#include <QFrame>
#include <QPushButton>

class VlListLoader;
class VlSearchBlock;

// The frame of a filter panel: white, rounded, thin light-blue border.
class VlPaper : public QFrame
{
    Q_OBJECT
public:
    explicit VlPaper(QWidget *child, QWidget *parent = nullptr);
};

// The button of the filter panels: translated label, 36 high, outlined when secondary,
// disabled without an action.
QPushButton *vlButton(const QString &label, bool hasAction, bool secondary = false, QWidget *parent = nullptr);

// The placeholder card of a module that is not implemented.
class VlModulePending : public QFrame
{
    Q_OBJECT
public:
    explicit VlModulePending(int moduleIndex, QWidget *parent = nullptr);
};

// The filter panel above a plain list: for "Clientes" the search block and "Pesquisar"
// (which reloads the cached customer list); for other modules the search block alone.
// The document, catalogue, category and account modules have panels of their own.
class VlPlainFilterPanel : public QWidget
{
    Q_OBJECT
public:
    explicit VlPlainFilterPanel(VlListLoader *loader, QWidget *parent = nullptr);
    VlSearchBlock *searchBlock() const { return _search; }
    QPushButton *searchButton() const { return _button; }
    void refresh();

private:
    VlListLoader *_loader;
    VlSearchBlock *_search = nullptr;
    QPushButton *_button = nullptr;
};
