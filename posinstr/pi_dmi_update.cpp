// pi_dmiCtrl_update: one reading of the device into the position.
#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "posinstr/pi_counter.h"
#include "posinstr/pi_dmi_ctrl.h"
#include "posinstr/pi_kind_table.h"

namespace {

// Wave code 24 inverts the sign of the counting and interferometer kinds.
constexpr uint8_t kInvertingWaveCode = 24;

// Wave code 24 negates the counting kinds' deltas and the signed-value kinds' readings; any other
// code keeps the sign.
double sign_of(const PosInstrState& pi) { return pi.piWaveCode == kInvertingWaveCode ? -1.0 : 1.0; }

int32_t take_corvel(PosInstrState& pi, const PiReading& r) {
    // Status 1 clears piValid but does not stop the reading, which is still counted.
    if (r.status == 1) pi.piValid = 0;
    const PiCorvelStep step = pi_corvel_step(pi.piLastCount, r.count, r.status, pi.piCheckJump != 0);
    // The flag is stored even when the reading is refused, so after one large jump status 2 is
    // accepted until the next initialisation resets the flag.
    pi.piCheckJump = step.checkJump ? 1 : 0;
    if (step.refused) {
        gl_msg_print("pi_dmiCtrl::readPosCorvel - Error reading the position instrument\n");
        return ERR_POS_INSTR_READ;
    }
    // An unchanged count keeps piLastCount and adds nothing to the position.
    if (!step.moved) return NO_ERROR;
    pi.piLastCount = r.count;
    pi.piPosition += sign_of(pi) * step.delta;
    return NO_ERROR;
}

int32_t take_vex(PosInstrState& pi, const PiKindTraits& k, const PiReading& r) {
    double delta = 0.0;
    // Any status other than OK or overflow is refused, and both the last count and the position
    // stay as they were.
    if (!pi_vex_delta(pi.piLastCount, r.count, r.status, &delta)) {
        gl_msg_print(k.readStatusFailed, r.status);
        return ERR_POS_INSTR_READ;
    }
    // Every accepted count becomes the new last count, even an unchanged one with delta 0.
    pi.piLastCount = r.count;
    pi.piPosition += sign_of(pi) * delta;
    return NO_ERROR;
}

int32_t take(PosInstrState& pi, const PiKindTraits& k, const PiReading& r) {
    switch (k.form) {
        case PiReadForm::corvel: return take_corvel(pi, r);
        case PiReadForm::vex: return take_vex(pi, k, r);
        case PiReadForm::checkedValue:
            if (r.status != 0) {
                gl_msg_print(k.readStatusFailed, r.status);
                return ERR_POS_INSTR_READ;
            }
            pi.piPosition = r.value;
            return NO_ERROR;
        case PiReadForm::signedValue: pi.piPosition = sign_of(pi) * r.value; return NO_ERROR;
        case PiReadForm::value: pi.piPosition = r.value; return NO_ERROR;
    }
    // Reached only for a form outside the enumeration.
    return ERR_NO_ACTIVE_DMI_FOR_INSTR;
}

int32_t update(SystemInfo* info) {
    const PiKind kind = pi_kind_of(info);
    if (kind.ops == nullptr) return ERR_NO_ACTIVE_DMI_FOR_INSTR;
    PosInstrState& pi = info->posInstr;
    PiReading reading;
    int32_t err = kind.ops->read(info, pi.piIndex, &reading);
    if (err != NO_ERROR) {
        if (kind.traits->readFailed != nullptr) gl_msg_print(kind.traits->readFailed, err_name(err));
        return err;
    }
    err = take(pi, *kind.traits, reading);
    if (err != NO_ERROR) return err;
    // Value forms overwrite the position first, so it becomes reading minus offset: an offset of
    // 5.0 and a reading of 5.25 give 0.25. The counting kinds are not zeroed at start, so they
    // accumulate with offset 0.
    pi.piPosition -= pi.piZeroOffset;
    return NO_ERROR;
}

}  // namespace

int32_t pi_dmiCtrl_update(SystemInfo* info) {
    const int32_t err = update(info);
    // Every failure is reported once more under the readPos name, after any kind-specific line.
    if (err != NO_ERROR) gl_msg_print("pi_dmiCtrl_readPos: %s\n", err_name(err));
    return err;
}
