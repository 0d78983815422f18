#pragma once

#include "platform/barcode_scanner.h"
#include "platform/preferences_store.h"
#include "platform/secure_storage.h"

#include <QMap>
#include <QPointer>
#include <QWidget>
#include <optional>

// In-memory preferences. failReads/failWrites make every call throw PlatformError.
class FakePreferences : public PreferencesStore
{
    Q_OBJECT
public:
    QMap<QString, QString> values;
    bool failReads = false;
    bool failWrites = false;

    QCoro::Task<std::optional<QString>> getString(QString key) override;
    QCoro::Task<> setString(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
};

// In-memory keychain with the same failure switches; failWriteKeyPrefix fails
// writes of matching keys only.
class FakeSecureStorage : public SecureStorage
{
    Q_OBJECT
public:
    QMap<QString, QString> values;
    bool failReads = false;
    bool failWrites = false;
    QString failWriteKeyPrefix;
    QString failRemoveKeyPrefix; // removals of matching keys fail, writes do not
    // After this many writes the keychain locks: every later write and removal fails (as a
    // desktop keychain locked between two writes of one close). Unset: it never locks.
    std::optional<int> lockAfterWrites;
    int writesTaken = 0;
    int readsTaken = 0;
    // A read answers after this long, as a desktop keychain can.
    std::chrono::milliseconds readDelay{0};

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
};

// Registers fresh in-memory preferences and secure storage; answers them.
struct FakePlatform
{
    FakePreferences *preferences;
    FakeSecureStorage *secureStorage;
    static FakePlatform install();
};

// A camera session driven by the test: `detect` delivers one capture as the camera would.
class FakeScanSession : public BarcodeScanSession
{
    Q_OBJECT
public:
    FakeScanSession(QWidget *parent, bool torch, bool switchable);
    ~FakeScanSession() override;

    QWidget *preview() const override { return _preview; }
    bool hasTorch() const override { return _torch; }
    void setTorch(bool on) override { torchOn = on; }
    bool canSwitchCamera() const override { return _switchable; }
    void switchCamera() override { ++switches; }
    void stop() override { stopped = true; }

    // Emits one capture unless the camera was stopped.
    void detect(const QStringList &codes);

    bool stopped = false;
    bool torchOn = false;
    int switches = 0;

private:
    QPointer<QWidget> _preview;
    bool _torch;
    bool _switchable;
};

// A scanner whose camera runs inside the caller's page; the test drives the running session.
class FakeCameraScanner : public BarcodeScanner
{
    Q_OBJECT
public:
    bool unavailable = false; // start() throws PlatformError Unavailable
    bool torch = true;
    bool switchable = true;
    int starts = 0;
    Formats formats;
    QPointer<FakeScanSession> session; // the last one started; null once deleted

    QCoro::Task<std::optional<QString>> scan(QWidget *parent) override;
    BarcodeScanSession *start(QWidget *parent, Formats wanted) override;
};

namespace FakePlatformScanner {
// Registers a fresh camera scanner (the registry owns it) and answers it.
FakeCameraScanner *install();
} // namespace FakePlatformScanner
