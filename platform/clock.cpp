#include "platform/clock.h"

#include <cerrno>
#include <chrono>
#include <time.h>

namespace plat {

namespace {

// Lives as long as the process: a background thread (the device poll) may
// still wait on it while the program's static objects are destroyed.
SystemClock& system_clock() {
    static SystemClock* const system = new SystemClock;
    return *system;
}

std::atomic<Clock*> g_clock{nullptr};  // null: the system clock

}  // namespace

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

Clock& clock() {
    Clock* const c = g_clock.load();
    return c != nullptr ? *c : system_clock();
}

void set_clock(Clock* c) { g_clock.store(c); }

std::tm local_time(std::time_t t) {
    std::tm out{};
    ::localtime_r(&t, &out);
    return out;
}

}  // namespace plat
