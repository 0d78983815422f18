#pragma once

#include "foundation/formats/vl_field_labels.h"

#include "foundation/service/vl_row.h"
#include "foundation/ui/vl_leave_question.h"
#include "workspace/vl_record_forms.h"

#include <functional>
#include <optional>

#include <QHash>
#include <QList>
#include <QWidget>

class EntityGoogleMap;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QProgressBar;
class QStackedWidget;
class QTableWidget;
class QToolButton;
class QVBoxLayout;
class VlBusyRing;
class VlOutsideLabel;
class VlValueList;
class _EntityFormDialogState;

// `_EntityFormDialog`: the workspace's inline customer and supplier form: the heading, the tab
// bar (Ficha, Contactos, Moradas, Variáveis, Preços, Maps), the current tab's panel, the save
// error box and "Voltar" / "Criar cliente" or "Alterar cliente". The widgets are built once
// and follow the state at each change, and the language at once when it changes, so typing
// keeps its focus.
class _EntityFormDialog : public QWidget, public VlLeaveGuard
{
    Q_OBJECT
public:
    explicit _EntityFormDialog(VlEntityFormArgs args, QWidget *parent = nullptr);
    ~_EntityFormDialog() override;

    // The workspace asks before it drops the form: the question of "Voltar".
    bool hasUnsavedChanges() const override;
    bool saving() const override;
    [[nodiscard]] QCoro::Task<bool> askLeave() override;

    _EntityFormDialogState *state() const { return _state; }
    // The list field of a key (its "entityKey" property), or nullptr.
    VlValueList *listField(const QString &key) const { return _lists.value(key); }
    EntityGoogleMap *map() const { return _map; }
    // The table of the current tab's rows and the contact methods' table (tests).
    QTableWidget *tabTable() const { return _table; }
    QTableWidget *methodsTable() const { return _methodsTable; }
    // A tap on a cell of a tab's table (tab 10: the contact methods): what the row opens.
    void tapRow(int tab, int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Field builders of the Ficha (each answers the field's widget).
    QWidget *_input(const QString &key, int maxLength = 0, int maxLines = 1, bool readOnly = false);
    QWidget *_boolBox(const QString &label, const QString &name);
    QWidget *_lookupInput(const QString &key, const QString &icon);
    QWidget *_valueList(const QString &key, const QString &label);
    QWidget *_line(QList<QWidget *> parts);
    QWidget *_vlPanel(const QList<QPair<QWidget *, int>> &fields);
    QWidget *_vlRow(const QList<QWidget *> &groups);
    QWidget *_fichaPanel();
    QWidget *_tabsPanel();
    QWidget *_entityMapPanel();
    QWidget *_contactMethodsSection(QWidget *parent);
    QWidget *_entityFileHeader(QWidget *parent);
    QTableWidget *_vlTable(const VlRows &rows, int tab);
    // Runs a table's action after the tap's own handler has returned (the table may be rebuilt).
    void later(std::function<void()> action);
    void renderTabPanel(int tab);
    QWidget *_tabs();
    int fit(int width) const;
    void render();
    void renderTabs();
    // The heading and the save key name the record by its type: a customer, a supplier, else a
    // business partner. Drawn again when the type or the language changes.
    void nameByParty();

    _EntityFormDialogState *_state = nullptr;
    QLabel *_mode = nullptr;
    std::optional<VlParty> _namedParty;
    bool _rendering = false;

    QList<QPushButton *> _tabButtons;
    // The tabs' own font, before a label is fitted in it.
    QFont _tabFont;
    QStackedWidget *_pages = nullptr;
    QWidget *_ficha = nullptr;
    QWidget *_tabsPage = nullptr;
    QWidget *_mapPage = nullptr;
    QPushButton *_newRow = nullptr;
    QLabel *_tabEmpty = nullptr;
    QLabel *_tabErrorLabel = nullptr;
    VlBusyRing *_tabBusy = nullptr;
    QVBoxLayout *_tableHolder = nullptr;
    QTableWidget *_table = nullptr;
    std::optional<VlRows> _tableRows; // what the table was last built from
    int _tableTab = -1;
    bool _tableDeleting = false;
    QString _tableLanguage; // the catalogue language the table was drawn in
    QWidget *_methodsSection = nullptr;
    VlOutsideLabel *_methodsHeading = nullptr;
    QPushButton *_newMethod = nullptr;
    QProgressBar *_methodsProgress = nullptr;
    QVBoxLayout *_methodsHolder = nullptr;
    QTableWidget *_methodsTable = nullptr;
    std::optional<VlRows> _methodsRows;
    QString _methodsLanguage;
    QWidget *_fileHeader = nullptr;
    QLineEdit *_fileDescription = nullptr;
    QPushButton *_chooseFile = nullptr;
    QLabel *_fileName = nullptr;
    QPushButton *_upload = nullptr;
    QLabel *_mapAddress = nullptr;
    EntityGoogleMap *_map = nullptr;

    QHash<QString, QLineEdit *> _edits;
    QPlainTextEdit *_notes = nullptr;
    QHash<QString, QLabel *> _errors;
    QHash<QString, QWidget *> _boxes;
    QHash<QString, VlValueList *> _lists;
    QList<QToolButton *> _refreshButtons;
    QCheckBox *_active = nullptr;
    QCheckBox *_private = nullptr;

    QLabel *_saveError = nullptr;
    QPushButton *_back = nullptr;
    QPushButton *_save = nullptr;
    VlBusyRing *_saveRing = nullptr;
};
