/*
 * Keeps the PIFOC state shared by all instruments in one heap object that is never freed, and
 * serves every read and write of it through locked(), which holds that object's mutex for the
 * length of one lambda. pifoc_note_setup records the set-up times that the log lines and the gain
 * limits read back. The leakage update stores a pending log line, and the gain measurement takes
 * it; each stored line can be taken once. The cook, deglitch and log-limit switches are set
 * through the qv_set_* functions. The file also holds the clock, board-refusal and file-path
 * helpers the PIFOC files share.
 */
#include "ramps/set/pifoc_state.h"

#include <mutex>
#include <utility>

#include "calibration/cal_names.h"
#include "errors/err_codes.h"
#include "ramps/set/pifoc.h"
#include "platform/clock.h"
#include "util/dirs.h"

namespace kelm {
namespace {

constexpr int32_t kDefaultLogLimit = 1000000;

struct PifocGlobals {
    std::mutex lock;  // guards everything below
    double firstSetup = 0;
    double latestSetup = 0;
    bool setUp = false;
    std::optional<PifocPendingLine> pending;
    bool cook = true;
    bool deglitch = true;
    int32_t logLimit = kDefaultLogLimit;
};

// Never destroyed: a thread may still ask while the process ends.
PifocGlobals& globals() {
    // A function-local static is initialised once, even when several threads call at the same
    // time; it binds to an object made with new so that no destructor runs at exit.
    static PifocGlobals& g = *new PifocGlobals;
    return g;
}

template <typename F>
auto locked(F f) {
    PifocGlobals& g = globals();
    std::lock_guard guard(g.lock);
    // Returns whatever the lambda returns, computed while the lock is held, so a read never sees a
    // half-done update.
    return f(g);
}

}  // namespace

void pifoc_note_setup(double now) {
    locked([&](PifocGlobals& g) {
        // firstSetup is written only by the first call after process start or after
        // reset_pifoc_globals_for_test; latestSetup is written by every call.
        if (!g.setUp) g.firstSetup = now;
        g.setUp = true;
        g.latestSetup = now;
    });
}
double pifoc_first_setup() { return locked([](PifocGlobals& g) { return g.firstSetup; }); }
double pifoc_latest_setup() { return locked([](PifocGlobals& g) { return g.latestSetup; }); }

void pifoc_set_pending(PifocPendingLine line) { locked([&](PifocGlobals& g) { g.pending = std::move(line); }); }
std::optional<PifocPendingLine> pifoc_take_pending() {
    // std::exchange leaves the slot empty, so a second take with no set in between returns
    // nullopt.
    return locked([](PifocGlobals& g) { return std::exchange(g.pending, std::nullopt); });
}

bool pifoc_cook_enabled() { return locked([](PifocGlobals& g) { return g.cook; }); }
bool pifoc_deglitch_enabled() { return locked([](PifocGlobals& g) { return g.deglitch; }); }
int32_t pifoc_log_limit() { return locked([](PifocGlobals& g) { return g.logLimit; }); }

void reset_pifoc_globals_for_test() {
    locked([](PifocGlobals& g) {
        g.firstSetup = g.latestSetup = 0;
        g.setUp = false;
        g.pending.reset();
        g.cook = g.deglitch = true;
        g.logLimit = kDefaultLogLimit;
    });
}

// Monotonic microseconds are divided into seconds and used only for intervals (levelTime, set-up
// times); pifoc_now gives wall-clock seconds for the info file and log dates.
double pifoc_clock_seconds() { return static_cast<double>(plat::clock().monotonic_us()) / 1e6; }
int64_t pifoc_now() { return static_cast<int64_t>(plat::clock().wall_time()); }

bool pifoc_on_can(const SystemInfo* si) { return si->instrBdType == CAL_BOARD_CAN; }

int32_t pifoc_board_refusal(const SystemInfo* si) {
    if (si == nullptr) return ERR_INVALID_PARAM;
    if (pifoc_on_can(si)) return ERR_WRONG_INSTR_BOARD;
    // The checks run in this order: null instrument, then CAN board, then missing pifocInfo.
    // Callers may dereference pifocInfo once this returns NO_ERROR.
    return si->pifocInfo == nullptr ? ERR_INVALID_PARAM : NO_ERROR;
}

std::string pifoc_file_path(const char* name, int32_t id) {
    const char* config = u_config_dir();
    // For example, name "pifoclog" and id 3 give "<config>/ramps/pifoclog.3". Without a
    // configuration directory the result is "./pifoclog.3", with no ramps subdirectory.
    std::string path = config != nullptr ? std::string(config) + "/ramps/" : std::string("./");
    return path + name + "." + std::to_string(id);
}

}  // namespace kelm

void qv_set_pifoc_cook_enabled(bool enabled) {
    kelm::locked([&](kelm::PifocGlobals& g) { g.cook = enabled; });
}
void qv_set_pifoc_deglitch_enabled(bool enabled) {
    kelm::locked([&](kelm::PifocGlobals& g) { g.deglitch = enabled; });
}
void qv_set_pifoc_log_limit(int32_t limit) {
    kelm::locked([&](kelm::PifocGlobals& g) { g.logLimit = limit; });
}
