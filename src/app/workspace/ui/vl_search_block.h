#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class VlListLoader;

// The search field of a list module: edits the loader's search text, reloads after the
// debounce, and its clear button reloads at once. Also serves as the plain search of the
// filter panels (`_plainSearch`) when given a fixed label.
class VlSearchBlock : public QWidget
{
    Q_OBJECT
public:
    // label: none = "Pesquisar {p0}" of the current module (`_searchBlock`); else that label.
    explicit VlSearchBlock(VlListLoader *loader, std::optional<QString> label = std::nullopt,
                           QWidget *parent = nullptr);

    QLineEdit *field() const { return _field; }
    QLabel *hint() const { return _hint; }
    // Rebuilds the label and hint from the loader's module and state.
    void refresh();

private:
    VlListLoader *_loader;
    std::optional<QString> _fixedLabel;
    QLabel *_label = nullptr;
    QLineEdit *_field = nullptr;
    QLabel *_hint = nullptr;
};
