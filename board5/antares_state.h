// The register layer's process-wide state and the one lock that guards it
// and every register sequence. The lock is a clock-aware, re-entrant
// platform mutex that lives as long as the process: a thread waiting for
// it counts as waiting on the shared virtual clock, so another thread's
// zoom-drive pauses under the lock still pass.
#pragma once

#include <cstdint>

#include "platform/mutex.h"

inline constexpr int32_t ANTARES_ZOOM_UNKNOWN = -1;  // after initialisation and shutdown

struct AntaresSlot {
    uint32_t start;
    uint32_t end;
    uint16_t rate;
    bool loaded;
};

struct AntaresState {
    int32_t handle = -1;
    bool initialised = false;
    uint8_t motorShadow = 0;  // control register 0
    uint8_t rampShadow = 0;   // control register 1 without its pulse bits
    // Unknown, 0 or 1 (drive started or at position 1), 3 stopped, 4 time-out, 5 over-current.
    int32_t zoomState = ANTARES_ZOOM_UNKNOWN;
    uint16_t rampFlags = 0;
    int16_t pztDac = -8192;  // the last 16-bit value written
    bool pztDacValid = true;
    uint16_t rampPage = 4095;
    uint16_t light = 0;
    AntaresSlot slots[4] = {};
    bool boardMarkedOpen = false;  // the switch-on's mark, kept with the layer
};

// The state; use it only while holding an AntaresLock.
AntaresState& antares_state();

// Holds the layer's lock for a scope (re-entrant on one thread).
class AntaresLock {
public:
    AntaresLock();
    ~AntaresLock();
    AntaresLock(const AntaresLock&) = delete;
    AntaresLock& operator=(const AntaresLock&) = delete;
};

// Opens an operation that needs the initialised layer: takes the lock for
// the rest of the scope and answers ANTARES_NOT_INIT while not initialised.
#define ANTARES_REQUIRE_INIT()   \
    AntaresLock antares_lock_;   \
    if (!antares_state().initialised) return ANTARES_NOT_INIT

// A copy of the state, taken under the lock (tests).
AntaresState antares_state_snapshot();
// Gives the state its start-up values, closing an open board (tests).
void antares_state_reset();
