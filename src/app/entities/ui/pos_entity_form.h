#pragma once

#include "entities/pos_entity_search_model.h"
#include "foundation/service/velmora_row.h"
#include "foundation/ui/vl_leave_question.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QWidget>

class PosEntityFormModel;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class VlTableFit;
class QToolButton;

// The point of sale's entity form, shown by the customer search in place of its list: a card
// with the title, the tab bar (Ficha and the sub-record tabs), the current tab's panel and the
// Back and Save buttons. It renders PosEntityFormModel and forwards the user's input to it.
class PosEntityForm : public QWidget, public VlLeaveGuard
{
    Q_OBJECT
public:
    PosEntityForm(VelmoraRow row, bool isNew, PosEntityFormCallbacks callbacks, QWidget *parent = nullptr);
    ~PosEntityForm() override;

    PosEntityFormModel *model() const { return _model; }
    // Opens the row editor of a tab for a row (a new row when empty); completes when it closes.
    QCoro::Task<> _openTabDialog(int tab, VelmoraRow row = {});
    // The window closing asks as Back does.
    bool hasUnsavedChanges() const override;
    bool saving() const override;
    [[nodiscard]] QCoro::Task<bool> askLeave() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct LookupField
    {
        QComboBox *box = nullptr;
        QToolButton *refresh = nullptr;
    };
    QWidget *buildFicha();
    QWidget *buildTabPanel();
    QWidget *field(const QString &key, const QString &label, bool required = false, bool readOnly = false);
    QWidget *lookupField(const QString &key, const QString &label);
    QWidget *pair(QWidget *left, QWidget *right);
    void render();
    void renderTable();

    PosEntityFormModel *_model;
    bool _rendering = false;
    QLabel *_title;
    QList<QPushButton *> _tabButtons;
    QStackedWidget *_pages;
    QHash<QString, QLineEdit *> _edits;
    QHash<QString, QLabel *> _errors;
    QHash<QString, QWidget *> _fieldBoxes;
    QPlainTextEdit *_notes = nullptr;
    QHash<QString, LookupField> _lookups;
    QComboBox *_typeBox = nullptr;
    QLineEdit *_typeFixed = nullptr;
    QComboBox *_colour = nullptr;
    QCheckBox *_activeBox = nullptr;
    QCheckBox *_privateBox = nullptr;
    QProgressBar *_taxIdSpinner = nullptr;
    QLabel *_taxIdHelp = nullptr;
    QPushButton *_tabNew = nullptr;
    QProgressBar *_tabSpinner = nullptr;
    QLabel *_tabError = nullptr;
    QLabel *_tabEmpty = nullptr;
    QTableWidget *_table = nullptr;
    VlTableFit *_fit = nullptr;
    int _tableTab = -1;
    VelmoraRows _tableRows;
    QPushButton *_back;
    QPushButton *_save;
};
