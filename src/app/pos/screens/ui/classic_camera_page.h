#pragma once

#include "platform/barcode_scanner.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <optional>

class BarcodeScanSession;
class QLabel;
class QToolButton;

// The full-window camera page of the point of sale: a title bar with back, torch and camera
// switch, the preview under an aiming frame and a help line. What a capture means is the
// reader's (_onDetect); the page closes answering the code taken, or nothing when the user
// leaves with the back button.
class ClassicCameraPage : public QWidget
{
    Q_OBJECT
public:
    // frame: the size of the aiming guide.
    ClassicCameraPage(const QString &title, const QString &hint, BarcodeScanner::Formats formats, QSize frame,
                      QWidget *parent = nullptr);
    ~ClassicCameraPage() override;

    // One capture of the camera: its raw values in the order they were reported.
    virtual void _onDetect(const QStringList &codes) = 0;

    QString hintText() const;
    // The text shown when no camera can be used, empty while one runs.
    QString unavailableText() const;
    bool hasCamera() const;

Q_SIGNALS:
    // Emitted once: the code taken, or nothing.
    void finished(std::optional<QString> code);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

protected:
    // Shows a page made over host's window, covering it, and answers the code it takes, or nothing.
    [[nodiscard]] static QCoro::Task<std::optional<QString>> answer(ClassicCameraPage *page, QWidget *host);
    // Whether a code was already taken or the page has ended: later captures are ignored.
    bool done() const { return _taken || _finished; }
    // Takes a code: the page closes answering it.
    void take(const QString &code);
    void setHint(const QString &text);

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
    QPointer<BarcodeScanSession> _session;
    bool _windowScanner = false;
    BarcodeScanner::Formats _formats;

    QToolButton *_back = nullptr;
    QToolButton *_torch = nullptr;
    QToolButton *_switchCamera = nullptr;
    QWidget *_stage = nullptr;
    QWidget *_frame = nullptr;
    QLabel *_unavailable = nullptr;
    QLabel *_hint = nullptr;
};
