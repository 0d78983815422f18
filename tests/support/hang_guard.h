#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

// How many times slower the sanitizer build does the same work: a time bound meant for a user's
// build is multiplied by it.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr int vlSanitizerSlowdown = 5;
#else
inline constexpr int vlSanitizerSlowdown = 1;
#endif

// Ends the test run when a stretch of a test has not finished in `limit`: a test of work that
// could keep the interface thread busy for good fails at once instead of at the run's time-out,
// and names what hung.
class VlHangGuard
{
public:
    VlHangGuard(const char *what, std::chrono::milliseconds limit)
        : _watch([this, what, limit] {
              std::unique_lock lock(_mutex);
              if (!_ended.wait_for(lock, limit, [this] { return _done; })) {
                  std::fprintf(stderr, "FAIL!  : %s did not end within %lld ms\n", what,
                               static_cast<long long>(limit.count()));
                  std::fflush(stderr);
                  std::_Exit(1);
              }
          })
    {}

    ~VlHangGuard()
    {
        {
            std::lock_guard lock(_mutex);
            _done = true;
        }
        _ended.notify_one();
        _watch.join();
    }

    VlHangGuard(const VlHangGuard &) = delete;
    VlHangGuard &operator=(const VlHangGuard &) = delete;

private:
    std::mutex _mutex;
    std::condition_variable _ended;
    bool _done = false;
    std::thread _watch;
};
