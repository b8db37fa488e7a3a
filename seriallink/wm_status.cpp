// Reading the wave monitor's status and calibration, and printing them.
#include "seriallink/wm_status.h"

#include <algorithm>
#include <ctime>

#include "errors/err_codes.h"
#include "errors/msg.h"
#include "platform/clock.h"
#include "seriallink/wm_comm.h"
#include "seriallink/wm_status_answer.h"

namespace {

constexpr double kMonitorUnit = 1e6;  // the monitor reports ranges and rates in millions

int32_t read_status(sio_handle_t port, WmStatusAnswer& status) {
    vec_u8 answer{};
    // "MS?" is read as kind 3: kWmStatusBytes data bytes followed by the acknowledgement.
    int32_t err = wm_comm_write_rd(&port, "MS?", &answer, kWmStatusBytes, 0, WM_RESP_READ_ACK, 0);
    if (err == NO_ERROR && !wm_decode_status({answer.data, answer.count}, status)) err = ERR_WM_READ;
    vec_u8_free(&answer);
    return err;
}

int32_t read_calibration(sio_handle_t port, int32_t size, WmCalAnswer& cal) {
    vec_u8 answer{};
    // A size other than kWmCalFullBytes asks for 4 bytes, and wm_decode_cal then refuses any size
    // that is neither.
    int32_t err = wm_cc_read(&port, &answer, size == kWmCalFullBytes);
    if (err == NO_ERROR && !wm_decode_cal({answer.data, answer.count}, size, cal)) err = ERR_WM_READ;
    vec_u8_free(&answer);
    return err;
}

void store_status(WaveMonitorState& wm, const WmStatusAnswer& status) {
    // Only the top four bits of the flag word are kept as the calibration kind.
    wm.wmCalKind = static_cast<int32_t>(status.flags & kWmFlagKindMask);
    wm.wmCalibrated = (status.flags & kWmFlagCalibrated) != 0 ? 1 : 0;
    wm.wmMonRange[0] = 0.0;
    // Example: a reported maxRange of 150.0 becomes 1.5e8; the lower range bound is always 0.
    wm.wmMonRange[1] = double{status.maxRange} * kMonitorUnit;
    wm.wmMonRate[0] = double{status.minRate} * kMonitorUnit;
    wm.wmMonRate[1] = double{status.maxRate} * kMonitorUnit;
}

void store_calibration(SystemInfo& si, const WmCalAnswer& cal) {
    WaveMonitorState& wm = si.wm;
    si.wmSysGain = cal.sysGain;
    std::copy(std::begin(cal.adcGain), std::end(cal.adcGain), wm.wmAdcGain);
    std::copy(std::begin(cal.adcOffset), std::end(cal.adcOffset), wm.wmAdcOffset);
    for (size_t i = 0; i < 3; ++i) wm.wmPhaseOffset[i] = cal.phaseOffset[i];
}

}  // namespace

int32_t wm_read_status(SystemInfo* si) {
    if (si == nullptr) return ERR_INVALID_PARAM;
    // The clock is read before the first exchange, so wmCalTime is measured from the start of the
    // read.
    const auto now = static_cast<int64_t>(plat::clock().wall_time());
    // The link functions get the address of this local copy, so anything they write to the handle
    // does not reach si->link.wmPort.
    const auto port = static_cast<sio_handle_t>(si->link.wmPort);
    WmStatusAnswer status{};
    if (const int32_t err = read_status(port, status); err != NO_ERROR) return err;
    // Status is stored before the calibration is read, so a later failure leaves the new status
    // beside the earlier calibration values.
    store_status(si->wm, status);
    if (si->wm.wmCalibrated == 0) {
        si->wm.wmCalTime = 0;
        return NO_ERROR;
    }
    // Example: now 1 000 000 and calAge 3600 give a calibration time of 996 400.
    si->wm.wmCalTime = now - int64_t{status.calAge};
    int32_t size = wm_cal_size(status.flags);
    if (size == 0) {
        // Only the second answer's flag word counts; the fields stay the first's.
        WmStatusAnswer again{};
        if (const int32_t err = read_status(port, again); err != NO_ERROR) return err;
        size = wm_cal_size_on_recheck(again.flags);
    }
    WmCalAnswer cal{};
    if (const int32_t err = read_calibration(port, size, cal); err != NO_ERROR) return err;
    // Nothing is stored until both exchanges and the decode have succeeded.
    store_calibration(*si, cal);
    return NO_ERROR;
}

int32_t wm_print_calibration(const SystemInfo* si) {
    if (si == nullptr) return ERR_INVALID_PARAM;
    const WaveMonitorState& wm = si->wm;
    if (wm.wmCalibrated == 0) {
        gl_msg_print("Wave monitor not calibrated\n");
        return NO_ERROR;
    }
    const std::tm local = plat::local_time(static_cast<std::time_t>(wm.wmCalTime));
    char when[64] = "";
    // If strftime cannot fill the buffer, the time is left blank in the message.
    if (std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local) == 0) when[0] = '\0';
    gl_msg_print("Wave monitor calibrated %s\n", when);
    // The ADC and phase lines are printed only for kind bit 30, the kind whose "CC?" answer
    // carries them.
    if ((static_cast<uint32_t>(wm.wmCalKind) & kWmKindFull) != 0) {
        for (size_t i = 0; i < 4; ++i) {
            gl_msg_print("ADC Gain %c : %f\n", 'A' + static_cast<int>(i), double{wm.wmAdcGain[i]});
        }
        for (size_t i = 0; i < 4; ++i) {
            gl_msg_print("ADC Offs %c : %u\n", 'A' + static_cast<int>(i), unsigned{wm.wmAdcOffset[i]});
        }
        const char* const pairs[] = {"01", "12", "23"};
        for (size_t i = 0; i < 3; ++i) gl_msg_print("Phs Offs %s: %f\n", pairs[i], wm.wmPhaseOffset[i]);
    }
    gl_msg_print("System Gain: %f\n", double{si->wmSysGain});
    return NO_ERROR;
}
