#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;

// One choice of a value list: a value (none for an item that chooses nothing) and its text.
struct VlValueItem
{
    std::optional<QString> value;
    QString text;
};

// The list dialog of a value list: the items, filtered as the user types when searchable,
// ignoring case and accents. Accepted with the tapped item's value.
class VlValueListDialog : public QDialog
{
    Q_OBJECT
public:
    VlValueListDialog(const QString &title, QList<VlValueItem> items, bool searchable,
                      std::function<QIcon(const QString &)> leading, QWidget *parent = nullptr);

    // The chosen value once accepted.
    std::optional<QString> chosen() const { return _chosen; }
    // Lower case with the Portuguese accented letters as plain ones.
    static QString searchText(const QString &text);
    // The texts listed now (tests).
    QStringList visibleTexts() const;
    void setFilter(const QString &text);
    // Taps the listed item at row (tests and the list's own clicks).
    void tapRow(int row);

private:
    void refill();

    QList<VlValueItem> _items;
    std::function<QIcon(const QString &)> _leading;
    QLineEdit *_filter = nullptr;
    QStackedWidget *_body;
    QListWidget *_list;
    QLabel *_empty;
    QList<int> _shown;
    std::optional<QString> _chosen;
};

// A form field that shows the chosen item of a list of coded values and opens a list dialog
// to choose another. Without a change callback it is disabled.
class VlValueList : public QWidget
{
    Q_OBJECT
public:
    using OnChanged = std::function<void(const QString &)>;

    VlValueList(const QString &label, std::optional<QString> initialValue, QList<VlValueItem> items,
                OnChanged onChanged, QWidget *parent = nullptr);

    void setSearchable(bool on) { _searchable = on; }
    void setItemLeading(std::function<QIcon(const QString &)> leading) { _leading = std::move(leading); }
    // A small view before the shown text (a colour swatch).
    void setLeadingWidget(QWidget *widget);
    void setHelpText(const QString &text);
    void setErrorText(const QString &text);
    // A new initial value replaces any choice made since; the same one keeps it.
    void setInitialValue(std::optional<QString> value);
    void setItems(QList<VlValueItem> items);
    // None disables the field.
    void setOnChanged(OnChanged onChanged);

    std::optional<QString> value() const { return _value; }
    QString shownText() const;
    const QList<VlValueItem> &items() const { return _items; }
    QString label() const { return _labelText; }

    // Takes a choice as a tap in the dialog would: sets the value and reports it.
    void choose(const QString &value);
    // Opens the list dialog and takes its choice.
    QCoro::Task<> openDialog();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void render();

    QString _labelText;
    std::optional<QString> _initial;
    std::optional<QString> _value;
    QList<VlValueItem> _items;
    OnChanged _onChanged;
    bool _searchable = true;
    std::function<QIcon(const QString &)> _leading;
    QLabel *_label;
    QLabel *_text;
    QLabel *_help;
    QLabel *_error;
    QWidget *_leadingHost;
    bool _dialogOpen = false;
};
