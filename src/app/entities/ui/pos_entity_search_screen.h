#pragma once

#include "entities/pos_entity_search_result.h"
#include "foundation/service/velmora_row.h"
#include "pos/core/global_data.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class PosEntityForm;
class PosEntitySearchModel;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;
class QVBoxLayout;
class QWidget;

// The point of sale's customer picker, shown as a full page over the sales screen: search by
// name, VAT number or code, pick a customer, or open one (or a new one) in the POS entity form.
// Answers through finished: the chosen customer, or nothing when left by the back control.
class PosEntitySearchScreen : public QWidget
{
    Q_OBJECT
public:
    explicit PosEntitySearchScreen(GlobalData sessionData, QWidget *parent = nullptr);
    ~PosEntitySearchScreen() override;

    PosEntitySearchModel *model() const { return _model; }
    PosEntityForm *form() const;
    // The text of the message bar (tests), empty when hidden.
    QString messageText() const;

Q_SIGNALS:
    void finished(std::optional<PosEntitySearchResult> result);

private:
    void finish(std::optional<PosEntitySearchResult> result);
    void render();
    void renderRows();
    void syncForm();
    void showMessage(const QString &text);

    PosEntitySearchModel *_model;
    bool _finished = false;
    QLabel *_title;
    QProgressBar *_topProgress;
    QLabel *_topError;
    QWidget *_searchSection;
    QLineEdit *_field;
    QToolButton *_clear;
    QPushButton *_searchButton;
    QPushButton *_newButton;
    QProgressBar *_progress;
    QLabel *_error;
    QLabel *_hint;
    QLabel *_noResults;
    QWidget *_rowsHost;
    QVBoxLayout *_rowsLayout;
    VelmoraRows _shownRows;
    bool _rowsShown = false;
    QVBoxLayout *_formHost;
    QPointer<PosEntityForm> _form;
    QString _formKey;
    QLabel *_messageBar;
    QTimer *_messageTimer;
};
