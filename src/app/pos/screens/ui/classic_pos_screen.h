#pragma once

#include <QFontMetrics>

#include "classic_brand_header.h"
#include "classic_slot_grids.h"
#include "pos/screens/classic_keypad.h"
#include "pos/screens/classic_ticket_panel_data.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class ClassicArticleGrid;
class ClassicButton;
class ClassicCanvasView;
class ClassicCategoryGrid;
class ClassicTicketPanel;
class QAbstractButton;
class QLabel;
class VlOutsideLabel;
class QLineEdit;
class QTimer;

// Everything the workspace hands the sales screen on each drawing: values and callbacks.
struct ClassicPosScreenInputs
{
    QList<ClassicSlotArticle> articles;
    QList<ClassicSlotCategory> categories;
    QString imageScope;       // picture base path and company, joined by "|"
    QString activeMesa;       // blank while a command-card terminal has none
    QString user;
    QString entityLabel;      // the customer box
    QString entityNameLabel;  // under the customer box when not blank
    bool busy = false;
    bool mesaZero = false;
    bool entryOnly = false;
    QString positionKind;     // "Comanda", "Mesa" or "Posição"
    std::function<void()> onChoosePosition; // table terminals only
    std::function<void()> onEditVat;        // not on entry-only terminals
    QString mode = QStringLiteral("I");
    QString positionText;     // active table or command padded to two digits
    std::optional<QString> status;
    std::optional<QDateTime> waitingSince;
    std::optional<QDateTime> accessDate;
    ClassicBrand brand = ClassicBrand::nuvexa;
    // An article tile tap: the index into articles.
    std::function<void(int, ClassicKeypad *, QString)> onInsert;
    std::function<void(QString, ClassicKeypad *, QString)> onAction;
    std::function<void(QString)> onCategory;
    std::function<void(QString)> onPositionChanged;
    // The picture of an article tile; empty: names only.
    ClassicArticleGrid::ImageFactory imageFactory;
};

// The sales screen: a fixed 970 x 600 page scaled as a whole to fit the window. It owns no
// ticket data; it keeps only its keypad, the position being typed, the paging, the chosen
// category and ticket line, the clock and the field hint, and hands every action back.
class ClassicPosScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ClassicPosScreen(QWidget *parent = nullptr);
    ~ClassicPosScreen() override;

    // A new drawing by the workspace. A different position text resets the typed values.
    void setInputs(ClassicPosScreenInputs inputs);
    const ClassicPosScreenInputs &inputs() const { return _inputs; }
    void setTicketPanel(const ClassicTicketPanelData &data);

    ClassicKeypad *keypad() const { return _keypad; }
    QString position() const { return _position; }
    std::optional<QString> selectedLine() const { return _selectedLine; }
    std::optional<QString> hint() const { return _hint; }
    QString selectedCategory() const;
    // The fixed page, for tests and screenshots.
    QWidget *canvas() const { return _canvas; }
    double scale() const;

    // The screen's own handling of a named button or key.
    void action(const QString &name);
    // A tap on keypad key i (0..14).
    void pressKey(int index);
    void _selectField(ClassicField field, bool select = true);
    void _setPositionText(const QString &text, bool notify = false);
    bool _typingCommand() const;

    static QString _formatWaitTime(const QString &label, const std::optional<QDateTime> &since, const QDateTime &now);
    static QString _formatClock(const QDateTime &now);
    // What the status line draws of a text in a width: all of it when it fits; else its facts
    // and its last sentence, what the cashier is to do (ClassicStatusFit).
    static QString _statusShown(const QFontMetrics &metrics, const QString &text, int width);
    static QString _formatAccessDate(const std::optional<QDateTime> &date);
    static QString _fieldLabelKey(ClassicField field);
    static QStringList keypadKeys();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildCanvas();
    void render();
    void renderFields();
    void renderPosition();
    void renderClock();
    void _refresh();
    void tapLine(const QString &reference);

    ClassicPosScreenInputs _inputs;
    bool _hasInputs = false;
    ClassicKeypad *_keypad;
    QString _position;
    std::optional<QString> _selectedLine;
    std::optional<QString> _hint;
    QDateTime _now;
    QTimer *_clockTimer;
    QTimer *_hintTimer;

    ClassicCanvasView *_view = nullptr;
    QWidget *_canvas = nullptr;
    VlOutsideLabel *_user = nullptr;
    QList<QAbstractButton *> _fieldLabels;
    QList<QAbstractButton *> _fieldValues; // quantity, value, discount
    QLineEdit *_reference = nullptr;
    QLabel *_hintLabel = nullptr;
    QList<ClassicButton *> _functions;
    QLabel *_clock = nullptr;
    QLabel *_access = nullptr;
    QLabel *_positionLabel = nullptr;
    QAbstractButton *_choosePosition = nullptr;
    QLineEdit *_command = nullptr;
    QAbstractButton *_customer = nullptr;
    VlOutsideLabel *_customerName = nullptr;
    QLabel *_waitTime = nullptr;
    ClassicTicketPanel *_ticketPanel = nullptr;
    QList<ClassicButton *> _keys;
    ClassicCategoryGrid *_categories = nullptr;
    ClassicArticleGrid *_articles = nullptr;
    QLabel *_status = nullptr;
};
