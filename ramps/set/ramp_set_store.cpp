// The set while it is built, and handing it over to the instrument.
#include <cstring>

#include "errors/err_codes.h"
#include "ramps/set/ramp_loader.h"
#include "util/memhooks.h"

namespace {

void free_points(rr_ramp_t& ramp) {
    if (ramp.points != nullptr) gl_mem_free(ramp.points);
    ramp.points = nullptr;
}

}  // namespace

// Frees the point arrays of every ramp the draft still holds, so a load that stops before
// rr_store_ramp_set leaves none behind.
RampDraft::~RampDraft() {
    for (rr_ramp_t& ramp : ramps) free_points(ramp);
}

rr_ramp_t& RampDraft::add() {
    rr_ramp_t& ramp = ramps.emplace_back();
    // Zeroing gives a null points pointer, so free_points is harmless if the ramp is dropped. 0xFF
    // marks a ramp that holds no instrument slot.
    std::memset(&ramp, 0, sizeof ramp);
    ramp.instrSlot = 0xFF;
    return ramp;
}

void RampDraft::drop_last() {
    if (ramps.empty()) return;
    free_points(ramps.back());
    ramps.pop_back();
}

void rr_release_ramp_set(RampState& ramps) {
    // The set is tested before each element. count and pmiCount are zeroed, so later loops over
    // the set run zero times.
    for (int32_t i = 0; ramps.set != nullptr && i < ramps.count; ++i) free_points(ramps.set[i]);
    if (ramps.set != nullptr) gl_mem_free(ramps.set);
    ramps.set = nullptr;
    ramps.count = 0;
    ramps.pmiCount = 0;
}

int32_t rr_store_ramp_set(RampState& ramps, RampDraft& draft) {
    rr_release_ramp_set(ramps);
    auto* set = static_cast<rr_ramp_t*>(gl_mem_calloc(draft.ramps.size(), sizeof(rr_ramp_t)));
    if (set == nullptr) return ERR_NO_MEM;
    // A flat byte copy: the point pointers now sit in both the set and the draft. The draft must
    // give up ownership afterwards, or its destructor would free the set's points.
    std::memcpy(set, draft.ramps.data(), draft.ramps.size() * sizeof(rr_ramp_t));
    ramps.set = set;
    ramps.count = draft.size();
    ramps.pmiCount = draft.counts.pmi;
    ramps.releaseSet = rr_release_ramp_set;
    draft.release_ownership();
    return NO_ERROR;
}
