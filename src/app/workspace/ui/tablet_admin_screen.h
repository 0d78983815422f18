#pragma once

#include "foundation/service/velmora_row.h"
#include "foundation/service/velmora_session.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QBoxLayout;
class QFrame;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class TabletAdminController;
class UserConfigForm;
class VelmoraService;
class VlSnackBar;

// The workspace's administration page: the company's document types and their series
// ("Tipos / Séries"), or the signed-in user's own settings ("Utilizador").
class TabletAdminScreen : public QWidget
{
    Q_OBJECT
public:
    TabletAdminScreen(VelmoraService *service, VelmoraSession session, bool typesAndSeries, QWidget *parent = nullptr);
    ~TabletAdminScreen() override;

    // Plugs the screen into the workspace's route for its two modules.
    static void installWorkspaceRoute();

    TabletAdminController *controller() const { return _controller; }
    UserConfigForm *userConfigForm() const;
    // True when the types list stands left of the series (the content is at least 800 wide).
    bool sideBySide() const;

    // Asks to leave; refused while busy.
    bool requestBack();
    // Communicates a series to the AT after the user confirmed it.
    QCoro::Task<> send(VelmoraRow series);
    // Edits a type or a series, or creates a series (short form or the series dialog).
    QCoro::Task<> edit(VelmoraRow row, bool isSeries = false, bool create = false);

Q_SIGNALS:
    void backRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    void renderTypes();
    void renderSeries();
    void renderConfiguration();
    void placeSplit();
    QWidget *seriesCard(const VelmoraRow &series);

    TabletAdminController *_controller;
    QToolButton *_back;
    QLabel *_title;
    QToolButton *_refresh;
    QProgressBar *_progress;
    QLabel *_error;
    QStackedWidget *_content;
    // Types and series.
    QWidget *_typesPage = nullptr;
    QBoxLayout *_split = nullptr;
    QFrame *_divider = nullptr;
    QListWidget *_typesList = nullptr;
    QLabel *_noType = nullptr;
    QWidget *_seriesPart = nullptr;
    QLabel *_seriesHeader = nullptr;
    QPushButton *_newSeries = nullptr;
    QLabel *_noSeries = nullptr;
    QScrollArea *_seriesScroll = nullptr;
    QVBoxLayout *_cards = nullptr;
    QList<QPointer<QWidget>> _cardWidgets;
    // User settings.
    QScrollArea *_formScroll = nullptr;
    QPointer<UserConfigForm> _form;
    QString _formStamp;
    VlSnackBar *_snack;
};
