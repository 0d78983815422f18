#pragma once

#include "foundation/settings/pos_terminal.h"
#include "pos/core/global_data.h"
#include "pos/screens/classic_table_selection.h"

#include <QCoroTask>
#include <QMap>
#include <QPointer>
#include <QWidget>
#include <optional>

class QBoxLayout;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QProgressBar;

// One table of the selector: its number padded to two digits over its open amount or "free".
class ClassicTableButton : public QWidget
{
    Q_OBJECT
public:
    ClassicTableButton(const QString &table, std::optional<ClassicTableStatus> status, QWidget *parent = nullptr);

    QString table() const { return _table; }
    QString numberText() const;
    // "12,50 €" for an open amount above 0, else the free text.
    QString amountText() const;
    bool isOpen() const { return _status.has_value(); }
    void click();

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString _table;
    std::optional<ClassicTableStatus> _status;
};

// The page on which the cashier picks the table to work on: the company's tables with their
// open amounts, and a keypad to type a table number. On command-card terminals it takes a
// card number of 1 to 6 digits instead.
class ClassicTerminalSelectorScreen : public QWidget
{
    Q_OBJECT
public:
    ClassicTerminalSelectorScreen(GlobalData sessionData, PosTerminal terminal, const QString &currentTable,
                                  QString documentType, int numberOfTables, QWidget *parent = nullptr);
    ~ClassicTerminalSelectorScreen() override;

    // Shows the page over the whole window of host and answers the chosen table, or nothing
    // when the user leaves it with the back button (or the window goes away).
    [[nodiscard]] static QCoro::Task<std::optional<QString>> choose(QWidget *host, GlobalData data,
                                                                   PosTerminal terminal, QString currentTable,
                                                                   QString documentType, int numberOfTables);

    bool isLoading() const { return _loading; }
    // Command-card registration (balcao terminals).
    bool isRegistrationShown() const { return _registrationShown; }
    bool isRegistered() const { return _registered; }
    QString name() const;
    QString phone() const;
    QStringList tables() const { return _tables; }
    QString number() const;
    // The message as shown (translated), empty when none.
    QString messageText() const;
    QString title() const;
    ClassicTableButton *tableButton(const QString &table) const;

    void _press(const QString &key);
    void _select(std::optional<QString> text = std::nullopt);
    // Reads the tables and the open tickets; does nothing while a read runs.
    QCoro::Task<> _loadTables();

    // Command-card mode: the card's name and phone registration and the camera.
    void _toggleRegistration();
    QCoro::Task<> _readRegistration();
    // True when the server confirmed the registration.
    QCoro::Task<bool> _registerCommand();
    QCoro::Task<> _scan();

    static QString _terminalName(PosTerminal terminal);

Q_SIGNALS:
    // Emitted once: the chosen table (or card number), or nothing.
    void finished(std::optional<QString> answer);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void finish(std::optional<QString> answer);
    void setLoading(bool loading);
    void setMessage(std::optional<QString> message);
    void _numberChanged();
    QCoro::Task<> selectAfterRegistration(QString code);
    QWidget *_registrationFields();
    void updateRegistration();
    void rebuildTables();
    void updateLayoutDirection();
    QPushButton *_button(const QString &label, bool confirm = false);

    GlobalData _data;
    PosTerminal _terminal;
    QString _documentType;
    int _numberOfTables;
    bool _isCard;
    bool _started = false;
    bool _finished = false;
    bool _loading = false;
    bool _registrationShown = false;
    bool _registered = false;
    bool _scanning = false;
    QString _lastNumber;
    std::optional<QString> _message;
    QStringList _tables;
    QMap<QString, ClassicTableStatus> _openStatuses;
    QStringList _shownTables;
    QMap<QString, ClassicTableStatus> _shownStatuses;

    QLabel *_titleLabel = nullptr;
    QToolButton *_back = nullptr;
    QToolButton *_refresh = nullptr;
    QBoxLayout *_body = nullptr;
    QWidget *_column = nullptr;
    QLineEdit *_number = nullptr;
    QList<QPushButton *> _keys;
    QPushButton *_open = nullptr;
    QPushButton *_scanButton = nullptr;
    QPushButton *_registrationToggle = nullptr;
    QBoxLayout *_cardBox = nullptr;
    QWidget *_registration = nullptr;
    QLineEdit *_name = nullptr;
    QLineEdit *_phone = nullptr;
    QPushButton *_registerButton = nullptr;
    QPushButton *_readButton = nullptr;
    QLabel *_registeredLabel = nullptr;
    QLabel *_messageLabel = nullptr;
    QWidget *_side = nullptr;
    QProgressBar *_progress = nullptr;
    QScrollArea *_tableScroll = nullptr;
    QWidget *_tableGrid = nullptr;
    QLabel *_noTables = nullptr;
};
