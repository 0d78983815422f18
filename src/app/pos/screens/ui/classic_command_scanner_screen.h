#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <optional>

class BarcodeScanner;
class BarcodeScanSession;
class QLabel;
class QToolButton;

// The camera page that reads a command card's code: it takes the first code of 1 to 6 digits,
// tells the user when a code of another form was read, and closes answering the code (or
// nothing when the user leaves with the back button).
class ClassicCommandScannerScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ClassicCommandScannerScreen(QWidget *parent = nullptr);
    ~ClassicCommandScannerScreen() override;

    // Shows the page over the whole window of host and answers the code read, or nothing.
    [[nodiscard]] static QCoro::Task<std::optional<QString>> scan(QWidget *host);

    // One capture of the camera: its raw values in the order they were reported.
    void _onDetect(const QStringList &codes);

    QString hintText() const;
    // The value of the last code refused, empty when none.
    QString rejected() const { return _rejected; }
    // The text shown when no camera can be used, empty while one runs.
    QString unavailableText() const;
    bool hasCamera() const;

Q_SIGNALS:
    // Emitted once: the code taken, or nothing.
    void finished(std::optional<QString> code);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void startCamera();
    void showUnavailable();
    void placeOverlay();
    void releaseCamera();
    void finish(std::optional<QString> code);
    // A scanner without a preview of its own: its window is asked for one code after another.
    QCoro::Task<> scanThroughWindow(QPointer<BarcodeScanner> scanner);

    bool _started = false;
    bool _taken = false;
    bool _finished = false;
    QString _rejected;
    QPointer<BarcodeScanSession> _session;
    bool _windowScanner = false;

    QToolButton *_back = nullptr;
    QToolButton *_torch = nullptr;
    QToolButton *_switchCamera = nullptr;
    QWidget *_stage = nullptr;
    QWidget *_frame = nullptr;
    QLabel *_unavailable = nullptr;
    QLabel *_hint = nullptr;
};
