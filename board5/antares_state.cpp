/*
 * Holds the layer's single state record and its lock as function-local statics that are allocated
 * once and never freed. The snapshot and reset helpers take the lock themselves.
 */
#include "board5/antares_state.h"

#include "boardio/rtio.h"

namespace {

plat::Mutex& layer_mutex() {
    // It is never destroyed, so it stays usable while the process exits.
    static plat::Mutex& m = *new plat::Mutex;
    return m;
}

}  // namespace

AntaresState& antares_state() {
    static AntaresState& s = *new AntaresState;
    return s;
}

AntaresLock::AntaresLock() { layer_mutex().lock(plat::WAIT_FOREVER); }
AntaresLock::~AntaresLock() { layer_mutex().unlock(); }

AntaresState antares_state_snapshot() {
    AntaresLock lock;
    return antares_state();
}

void antares_state_reset() {
    AntaresLock lock;
    AntaresState& s = antares_state();
    // An open board is closed before the record is overwritten, so its handle is not lost.
    if (s.handle != -1) rtio_close(&s.handle);
    s = AntaresState{};
}
