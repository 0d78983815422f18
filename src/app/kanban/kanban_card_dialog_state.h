#pragma once

#include "foundation/service/velmora_row.h"
#include "kanban/kanban_service.h"
#include "platform/file_dialogs.h"

#include <QCoroTask>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QUrl>
#include <optional>

// The card dialog's state and flows, without widgets: the card's fields and the texts of
// their editors, the rows of the other tabs, the writes and the save. Replies that arrive
// after close() change nothing.
class _KanbanCardDialogState : public QObject
{
    Q_OBJECT
public:
    enum Tab { Data = 0, Users, Notes, Files, History, Maps, Links, TabCount };

    _KanbanCardDialogState(KanbanService api, KanbanCard card, VelmoraRows lookup, QObject *parent = nullptr);

    const KanbanService &api() const { return _api; }
    const KanbanCard &card() const { return _card; }
    const VelmoraRows &lookup() const { return _lookup; }
    // The lookup rows of Kind "User" as options (Code, Label).
    QList<KanbanOption> users() const;

    QList<KanbanField> fields;
    QMap<QString, QString> editors;     // field id -> the editor's text (non-object fields)
    QMap<QString, QString> fieldErrors; // field id -> message under its editor
    QMap<int, VelmoraRows> tabRows;
    QMap<int, QString> tabErrors;
    QSet<int> reading;
    // The seven fixed editors of the other tabs.
    QString noteText, fileDescription, linkAddress, linkRemark, mapAddress, latitude, longitude;
    QString userToAdd;
    bool coOwner = false;
    QString noteRecipient;
    QString mapAddressShown;
    // The file that "Adicionar" of the Files tab sends; kept until that write is confirmed.
    std::optional<PickedFile> chosenFile;
    // The largest file a card takes (4 MiB): a larger choice is refused before it is read.
    static constexpr qint64 maxFileBytes = 4 * 1024 * 1024;
    bool busy = false;
    bool changedFlag = false;
    bool waiting = false;
    int currentTab = Data;
    std::optional<QString> error;
    // After a save that wrote two sections (Data and Maps), the one that failed: its tab's
    // name, ": " and its text in the interface language. Shown as it stands.
    QStringList sectionErrors;

    bool canceled() const;
    bool isClosed() const { return _closed; }
    // Locked fields take no edits: read-only, or the card waits or is canceled.
    bool locked(const KanbanField &field) const;
    bool anyEditable() const;
    // Whether the Data tab shows its form (neither reading nor failed).
    bool formShown() const { return !reading.contains(Data) && !tabErrors.contains(Data); }
    // GRAVAR of the header (the Data tab must be current) and of the Data tab.
    bool headerSaveEnabled() const { return currentTab == Data && !reading.contains(Data) && saveEnabled(); }
    bool saveEnabled() const { return anyEditable() && !waiting && !canceled() && !busy; }
    // The Data tab shows the Wait row: fields present and none of type "progress".
    bool showsWaitRow() const;
    // Fields that get a row (all but object fields).
    QList<KanbanField> shownFields() const;
    // The header bar's colour: the first colour field's text, else the card's colour, else pale yellow.
    QColor headerColor() const;

    // Reads a tab (tab rows or, for the Data tab, the fields).
    QCoro::Task<> load(int tab, bool force = false);
    // One confirmed write, then the tab is read again; answers whether it was confirmed.
    QCoro::Task<bool> perform(QString action, VelmoraFields fields, int tab);
    // The writes of the Users and Notes tabs. A row without the column that its write needs
    // sends nothing.
    QCoro::Task<> addUser();
    QCoro::Task<> deleteUser(VelmoraRow row);
    // A blank note sends nothing; the editor is emptied only once the server confirmed.
    QCoro::Task<> addNote();
    QCoro::Task<> reactNote(VelmoraRow row, bool like);
    // The Links tab: both editors are emptied once the server confirmed the link.
    QCoro::Task<> addLink();
    QCoro::Task<> deleteLink(VelmoraRow row);
    // The Files tab: the platform's file dialog for any one file; an empty or too large file is
    // refused and the earlier choice stays. A confirmed File.Add drops the file and description.
    QCoro::Task<> chooseFile();
    QCoro::Task<> addFile();
    QCoro::Task<> deleteFile(VelmoraRow row);
    // The Maps tab: "Guardar" sends the three editors as they stand; "Ver no mapa" shows the
    // address editor's text unchanged.
    QCoro::Task<> saveMap();
    void showMap();
    // Opens a link or file address in the browser: a bare address becomes https; only http or
    // https with a host is opened, else the banner says why.
    QCoro::Task<> openUrl(QString text);
    // The address openUrl would open, or none when it is refused.
    static std::optional<QUrl> checkedUrl(const QString &text);
    // The Tipo sent with a file: by the text after the name's last dot (the whole name without
    // one), lower-cased.
    static QString contentType(const QString &fileName);
    // Whether a Users row is a single user (not "All"): it may be removed and has a matrix.
    static bool singleUser(const VelmoraRow &row);
    // GRAVAR: checks, rewrites numbers, sends the changed fields; then, in turn, the Maps
    // editors when they hold changes (and "Guardar" of Maps sends the changed fields after
    // the map), so that a save leaves nothing typed behind.
    QCoro::Task<> save();
    // Fields of the Data tab whose editor differs from the value read, and whether the Maps
    // editors differ from what was read; either means leaving would lose something.
    QStringList pendingDataEdits() const;
    bool mapPending() const;
    bool hasUnsavedChanges() const;
    // The Wait check: sends Kanban.Wait and takes the new state once confirmed.
    QCoro::Task<> setWait(bool on);
    void selectTab(int tab);
    void setEditor(const QString &fieldId, const QString &text);
    void close();

    // The check of one text editor at save: a message, or none.
    std::optional<QString> check(const KanbanField &field) const;
    // Options of a drop-down: grouped by code, first place kept, last label shown.
    static QList<KanbanOption> groupOptions(const QList<KanbanOption> &options);
    // The options and shown value of a "lov" or "color" field for its editor's text.
    static QList<KanbanOption> lovOptions(const KanbanField &field, const QString &text);
    static QList<KanbanOption> colorOptions(const QString &text);
    static QString colorShownValue(const QString &text);
    // What a colour choice writes into the editor: the palette's hex text, or the code itself.
    static QString colorChoiceText(const QString &code);
    // The date a picker starts at: the editor's date, else today.
    static QDate pickerStart(const QString &text);
    static bool isNumber(const QString &text);

Q_SIGNALS:
    void changed();

private:
    KanbanService _api;
    KanbanCard _card;
    VelmoraRows _lookup;
    bool _closed = false;
    // The Maps editors as last read.
    QString _readMapAddress, _readLatitude, _readLongitude;
    bool _mapRead = false;
    // Set while a Data save's own read-back runs: the server's values replace the editors.
    bool _takeSavedData = false;
    // The confirmed write of the changed Data fields: true when saved or nothing to send.
    QCoro::Task<bool> saveData();
    QCoro::Task<bool> saveMapOnly();
};
