#pragma once

#include "documents/document_form_state.h"

#include <QPointer>
#include <QWidget>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// `_DocumentFormDialog`: the commercial-document form shown in the workspace's Documento pane.
// It draws its state (VlDocumentFormState) again after every change, on the event loop's next
// turn, so no control rebuilds its own parent while it runs; typed text goes to the state as
// typed and draws nothing.
class VlDocumentFormDialog : public QWidget
{
    Q_OBJECT
public:
    explicit VlDocumentFormDialog(VlDocumentFormArgs args, QWidget *parent = nullptr);

    VlDocumentFormState *state() const { return _state; }
    // Draws the form now (tests).
    void renderNow();

    // ---- builders, bound to one field value
    struct LookupOptions
    {
        std::function<void()> onChangedExtra;
        bool readOnly = false;
    };
    QWidget *_lookup(const QString &key, const QString &label, const QList<VlLookupValue> &choices, double width,
                     LookupOptions options);
    QWidget *_addressLookup(const QString &key, const QString &label, double width, bool readOnly,
                            std::optional<QList<VlLookupValue>> values = std::nullopt);
    struct InputOptions
    {
        Qt::InputMethodHints keyboard = Qt::ImhNone;
        int maxLines = 1;
        bool readOnly = false;
    };
    QWidget *_input(const QString &key, const QString &label, double width, InputOptions options);
    QWidget *_dateInput(const QString &key, const QString &label, double width, bool required, bool readOnly);
    QWidget *_timeInput(const QString &key, const QString &label);
    [[nodiscard]] QCoro::Task<> _pickDate(QString key);
    [[nodiscard]] QCoro::Task<> _pickTime(QString key);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void scheduleRender();
    QWidget *_documentForm();
    QWidget *_documentActions();
    QWidget *_tabs();
    QPushButton *_vlTopTab(const QString &label, int key);
    QWidget *_createDocumentBody();
    QWidget *_documentMainTab();
    QWidget *_documentHeader();
    QWidget *letterhead(int emptyHeight);
    QWidget *contextLines();
    QWidget *linesSummary();
    QWidget *totalsSummary();
    QWidget *fieldError(const QString &key);
    // A date or time text with its picker button.
    QWidget *pickerField(const QString &key, const QString &label, double width, bool date, bool readOnly);
    double fit(double width) const;

    VlDocumentFormState *_state = nullptr;
    QScrollArea *_scroll = nullptr;
    QPointer<QWidget> _content;
    bool _renderQueued = false;
    int _lastWidth = 0;
};
