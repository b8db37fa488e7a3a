// The counter arithmetic of the counting position instruments (kinds 1 and
// 2) over any sequence of counts and status bytes, through the pure
// functions and through the control with a scripted row. The input: byte 0
// picks the kind (bit 0), the wave code (bit 1) and whether the jump check
// starts set (bit 2); then readings of 6 bytes: the count (little-endian)
// and two status bytes (kind 1: the board's status bytes; kind 2: the
// status word is the first byte modulo 8, so 0 and 6 come often).
#include <cmath>
#include <span>

#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "fuzz_support.h"
#include "posinstr/pi_counter.h"
#include "posinstr/pi_dmi_ctrl.h"
#include "posinstr/pi_driver_stand_in.h"

namespace {

constexpr size_t kReadingSize = 6;

std::span<const uint8_t> g_readings;  // what the scripted row hands out

int32_t le32(std::span<const uint8_t> b) {
    return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
}

int32_t status_of(int32_t kind, std::span<const uint8_t> r) {
    return kind == PI_KIND_CORVEL ? pi_corvel_status(r[4], r[5]) : r[4] % 8;
}

int32_t scripted_read(SystemInfo* si, double, PiReading* out) {
    if (g_readings.size() < kReadingSize) return ERR_POS_INSTR_READ;
    const auto r = g_readings.first(kReadingSize);
    g_readings = g_readings.subspan(kReadingSize);
    out->count = le32(r);
    out->status = status_of(si->posInstrType, r);
    return NO_ERROR;
}

int32_t no_open(SystemInfo*, uint8_t) { return NO_ERROR; }
int32_t good_init(SystemInfo*, uint8_t, int32_t* status) {
    *status = 0;
    return NO_ERROR;
}

const PiDriverOps kScriptedRow = {no_open, good_init, scripted_read, nullptr};

void check_status_mapping(uint8_t first, uint8_t second) {
    using kelm::fuzz::expect;
    const int32_t status = pi_corvel_status(first, second);
    expect(status == (first == 0 ? 1 : second == 1 ? 2 : 0), "kind-1 status mapping", status);
}

// One kind-1 step against its promises.
void check_corvel(int32_t last, int32_t now, int32_t status, bool checkJump) {
    using kelm::fuzz::expect;
    const PiCorvelStep step = pi_corvel_step(last, now, status, checkJump);
    expect(step.moved == (now != last), "a step moves only when the count changed");
    expect(!step.checkJump || checkJump, "the jump check is never set again by a reading");
    expect(!step.refused || (status == 2 && step.checkJump), "only status 2 with the check set is refused");
    expect(step.delta >= -(1 << 30) && step.delta <= (1 << 30), "a step lies within 2^30", step.delta);
    const uint32_t wrapped = static_cast<uint32_t>(now) - static_cast<uint32_t>(last);
    if (step.moved && !step.refused) {
        expect(((static_cast<uint32_t>(step.delta) - wrapped) & 0x7FFFFFFFu) == 0, "the step is the difference mod 2^31");
    }
}

void check_vex(int32_t last, int32_t now, int32_t status) {
    using kelm::fuzz::expect;
    double delta = 0.0;
    const bool ok = pi_vex_delta(last, now, status, &delta);
    expect(ok == (status == PI_VEX_STATUS_OK || status == PI_VEX_STATUS_OVERFLOW), "kind-2 statuses taken");
    if (!ok) return;
    expect(std::isfinite(delta) && std::fabs(delta) <= 4294967296.0, "a kind-2 step is finite and bounded");
    if (status == PI_VEX_STATUS_OK) {
        expect(delta == static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(last)),
               "status 0 is the wrapping difference");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelm::fuzz;
    quiet();
    if (size < 1) return 0;
    const std::span<const uint8_t> bytes(data, size);
    const int32_t kind = (bytes[0] & 1) != 0 ? PI_KIND_VEX : PI_KIND_CORVEL;
    const auto readings = bytes.subspan(1);

    // The pure functions, reading after reading.
    int32_t last = 0;
    bool checkJump = (bytes[0] & 4) != 0;
    for (size_t at = 0; at + kReadingSize <= readings.size(); at += kReadingSize) {
        const auto r = readings.subspan(at, kReadingSize);
        const int32_t now = le32(r);
        check_status_mapping(r[4], r[5]);
        const int32_t status = status_of(kind, r);
        if (kind == PI_KIND_CORVEL) {
            check_corvel(last, now, status, checkJump);
            checkJump = pi_corvel_step(last, now, status, checkJump).checkJump;
        } else {
            check_vex(last, now, status);
        }
        last = now;
    }

    // The same readings through the control.
    static SystemInfo si;
    si.posInstrType = kind;
    si.posInstr.piWaveCode = (bytes[0] & 2) != 0 ? 24 : 25;
    si.posInstr.piIndex = 1.0002714;
    ScopedPiDriverRow row(kind, &kScriptedRow);
    g_readings = readings;
    expect(pi_dmiCtrl_initDmi(&si, 0) == NO_ERROR, "the scripted row initialises");
    while (g_readings.size() >= kReadingSize) {
        const PosInstrState before = si.posInstr;
        const int32_t err = pi_dmiCtrl_update(&si);
        expect(known_result(err), "a known result", err);
        expect(std::isfinite(si.posInstr.piPosition), "the position stays finite");
        if (err != NO_ERROR) {
            expect(si.posInstr.piPosition == before.piPosition && si.posInstr.piLastCount == before.piLastCount,
                   "a refused reading keeps the position", err);
        }
        const double nm = pi_dmiCtrl_toUnit(&si, PI_UNIT_NANOMETRE);
        expect(std::isfinite(nm), "a counting kind converts into nanometres");
    }
    return 0;
}
