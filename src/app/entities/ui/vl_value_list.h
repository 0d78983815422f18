#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QFrame>
#include <QIcon>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;
class VlValueListModel;

// One choosable item of a value list: a code (or none) and the text shown for it.
struct VlValueListItem
{
    std::optional<QString> value;
    QString label;
};

// The mark drawn before an item in the dialog (a colour swatch, for instance).
using VlValueListLeading = std::function<QIcon(const QString &value)>;

// `_ValueListDialog`: the whole list of a value list in a modal dialog (520 x 380), filtered as
// the user types in "Filtrar lista", ignoring case and the accents of vlSearchFold. A tap on an
// item, or Enter on the highlighted item (or on the only one the filter leaves), answers its
// value; "Fechar", a tap outside or an item without a value answer nothing.
class VlValueListDialog : public QDialog
{
    Q_OBJECT
public:
    VlValueListDialog(const QString &title, QList<VlValueListItem> items, bool searchable,
                      VlValueListLeading leading = {}, QWidget *parent = nullptr);

    // The value of the tapped item, once the dialog has ended with one.
    std::optional<QString> result() const { return _result; }

    QLineEdit *filterField() const { return _filter; }
    QListView *listView() const { return _view; }
    // The labels of the items shown for the filter text, in order.
    QStringList visibleLabels() const;
    // Sets the filter text (not trimmed) and filters at once.
    void setFilterText(const QString &text);
    // Taps the visible item at a row.
    void pick(int visibleRow);
    // What Enter in the filter does: picks the highlighted item, or the only one shown.
    void takeHighlighted();
    // Marks the field's current value as the chosen item (selected and scrolled into view), so that
    // no other item reads as the choice; none is marked when the value is not listed.
    void setChosen(std::optional<QString> value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void markChosen();

    std::optional<QString> _chosen;
    VlValueListModel *_model = nullptr;
    QLineEdit *_filter = nullptr;
    QListView *_view = nullptr;
    QStackedWidget *_body = nullptr;
    QLabel *_empty = nullptr;
    std::optional<QString> _result;
};

// `VlValueList`: the searchable drop-down field of the workspace's forms, filter panels and
// views. Shows the chosen item's label (elided) under its caption; a tap opens the list dialog.
// Without onChanged the field is disabled and ignores taps, its value still shown.
class VlValueList : public QFrame
{
    Q_OBJECT
public:
    using OnChanged = std::function<void(const QString &value)>;
    // The field's check when the enclosing form validates: a message, or none when valid.
    using Validator = std::function<std::optional<QString>(const std::optional<QString> &value)>;

    VlValueList(const QString &label, std::optional<QString> initialValue, QList<VlValueListItem> items,
                OnChanged onChanged, QWidget *parent = nullptr);

    void setSearchable(bool searchable) { _searchable = searchable; }
    void setItemLeading(VlValueListLeading leading) { _leading = std::move(leading); }
    void setValidator(Validator validator) { _validator = std::move(validator); }
    void setOnChanged(OnChanged onChanged);

    // What the holder does when it draws the field again: the items are replaced; an initial
    // value that differs from the previous one replaces the value (a pending choice too), an
    // unchanged one keeps the value the user chose.
    void rebuild(std::optional<QString> initialValue, QList<VlValueListItem> items);

    std::optional<QString> value() const { return _value; }
    // The width that shows every choice whole (and the caption too, when asked), with the
    // field's frame and arrow.
    int choicesWidth(bool withCaption = false) const;
    // The label of the item holding the value; empty when no item has it.
    QString shownText() const;
    // Runs the validator and shows its message under the field; true when valid.
    bool validate();
    QString errorText() const { return _error; }

    // Opens the dialog and applies a choice: the value changes, fieldChanged, then onChanged.
    // Picking the item already shown reports it again.
    [[nodiscard]] QCoro::Task<> choose();
    // The dialog while it is open (tests).
    VlValueListDialog *openDialog() const { return _dialog; }

Q_SIGNALS:
    // One of the enclosing form's fields changed.
    void fieldChanged();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();

    QString _label;
    std::optional<QString> _initialValue;
    std::optional<QString> _value;
    QList<VlValueListItem> _items;
    OnChanged _onChanged;
    bool _searchable = true;
    VlValueListLeading _leading;
    Validator _validator;
    QString _error;
    VlValueListDialog *_dialog = nullptr;

    QLabel *_caption = nullptr;
    QLabel *_text = nullptr;
    QLabel *_arrow = nullptr;
    QLabel *_errorLabel = nullptr;
};
