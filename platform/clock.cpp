#include "platform/clock.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <time.h>

#include "platform/sync.h"

namespace plat {

namespace {

// Lives as long as the process: a background thread (the device poll) may
// still wait on it while the program's static objects are destroyed.
SystemClock& system_clock();

std::atomic<Clock*> g_clock{nullptr};  // null: the system clock

}  // namespace

// The users of each clock. A clock() call reads the installed clock and
// counts itself a user in one step under this lock, so set_clock cannot
// swap between the two and miss the user.
struct ClockPins {
    static std::mutex& lock() {
        static std::mutex& m = *new std::mutex;
        return m;
    }
    // Signalled when a clock that is no longer installed loses its last user.
    static std::condition_variable& unused() {
        static auto& cv = *new std::condition_variable;
        return cv;
    }
    // The system clock is never destroyed: its users are not counted.
    static bool counted(const Clock& c) { return &c != &system_clock(); }
    static void add(Clock& c) {
        if (!counted(c)) return;
        std::lock_guard held(lock());
        ++c.users_;
    }
    static void remove(Clock& c) {
        if (!counted(c)) return;
        std::lock_guard held(lock());
        if (--c.users_ == 0 && !c.installed_) unused().notify_all();
    }
    static void mark_installed(Clock& c, bool installed) { c.installed_ = installed; }
    static void add_locked(Clock& c) { ++c.users_; }
};

namespace {

SystemClock& system_clock() {
    static SystemClock* const system = [] {
        auto* s = new SystemClock;
        ClockPins::mark_installed(*s, true);
        return s;
    }();
    return *system;
}

}  // namespace

Clock::~Clock() {
    std::lock_guard held(ClockPins::lock());
    if (!installed_ && users_ == 0) return;
    std::fprintf(stderr, "plat::Clock destroyed while %s\n", installed_ ? "installed" : "in use");
    std::abort();
}

ClockHandle::ClockHandle(Clock& c) : clock_(&c) { ClockPins::add(c); }

ClockHandle::~ClockHandle() { ClockPins::remove(*clock_); }

ClockHandle& ClockHandle::operator=(const ClockHandle& other) {
    if (this != &other) {
        ClockPins::add(*other.clock_);
        ClockPins::remove(*clock_);
        clock_ = other.clock_;
    }
    return *this;
}

void SystemClock::sleep_us(uint64_t microseconds) {
    timespec ts{static_cast<time_t>(microseconds / 1'000'000), static_cast<long>((microseconds % 1'000'000) * 1000)};
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

uint64_t SystemClock::monotonic_us() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1'000'000 + static_cast<uint64_t>(ts.tv_nsec) / 1000;
}

std::time_t SystemClock::wall_time() { return ::time(nullptr); }

bool Clock::wait_until(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint64_t deadline_us,
                       const std::function<bool()>& ready) {
    if (deadline_us == NO_DEADLINE) {
        cv.wait(lock, ready);
        return true;
    }
    while (!ready()) {
        const uint64_t now = monotonic_us();
        if (now >= deadline_us) return false;
        cv.wait_for(lock, std::chrono::microseconds(deadline_us - now));
    }
    return true;
}

int64_t SystemClock::wall_time_ms() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

ClockHandle clock() {
    if (g_clock.load() == nullptr) return ClockHandle(system_clock(), ClockHandle::Adopt{});
    std::lock_guard held(ClockPins::lock());
    Clock* const c = g_clock.load();
    if (c == nullptr) return ClockHandle(system_clock(), ClockHandle::Adopt{});
    ClockPins::add_locked(*c);
    return ClockHandle(*c, ClockHandle::Adopt{});
}

void set_clock(Clock* c) {
    Clock& next = c != nullptr ? *c : system_clock();
    Clock* old = nullptr;
    {
        // Under the synchronisation lock, so that every wait sees the change
        // when it next looks at its condition.
        std::lock_guard sync(sync_detail::sync_mutex());
        {
            std::lock_guard pins(ClockPins::lock());
            old = g_clock.exchange(c);
            if (old == c) return;
            ClockPins::mark_installed(old != nullptr ? *old : system_clock(), false);
            ClockPins::mark_installed(next, true);
        }
        sync_detail::wake_every_wait();
    }
    if (old == nullptr) return;
    std::unique_lock pins(ClockPins::lock());
    ClockPins::unused().wait(pins, [old] { return old->users_ == 0; });
}

std::tm local_time(std::time_t t) {
    std::tm out{};
    ::localtime_r(&t, &out);
    return out;
}

}  // namespace plat
