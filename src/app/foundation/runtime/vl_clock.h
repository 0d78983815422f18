#pragma once

#include <QDate>
#include <QDateTime>

// Source of "now" and "today". Production uses the system clock; tests install a fixed one.
class VlClock
{
public:
    virtual ~VlClock() = default;
    virtual QDateTime now() const = 0;
    QDate today() const { return now().date(); }

    static const VlClock &current();
    // Installs a clock for tests (nullptr restores the system clock). Not owned.
    static void install(const VlClock *clock);
};

class VlFixedClock : public VlClock
{
public:
    explicit VlFixedClock(QDateTime now) : _now(std::move(now)) {}
    QDateTime now() const override { return _now; }
    void set(QDateTime now) { _now = std::move(now); }

private:
    QDateTime _now;
};
