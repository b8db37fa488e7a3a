/*
 * Implements the two-channel VEX board's driver once for both board kinds, reaching the board only
 * through a Vex501Transport's function pointers. The device parameter's first two characters pick
 * the channel read (chan_id) and the channels checked and preset (chan_select); vex501_check_param
 * validates them before any board step. Every step that needs the board ready goes through
 * vex501_status_check, which reads the status word and, when asked, prints the general and
 * per-channel errors decoded from its bits. Init, read and capture refuse a slot whose piHandle is
 * the closed marker; close sets that marker and releases the slot's LCDMI record.
 */
#include "posinstr/drivers/vex501_board.h"

#include <cstddef>
#include <limits>
#include <span>
#include <string_view>

#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "posinstr/drivers/vex501_values.h"
#include "util/memhooks.h"

namespace {

constexpr uint32_t kError = 1u << 0;         // clear: ready
constexpr uint32_t kReference = 1u << 1;     // reference signal present
constexpr int kChannel1Shift = 8;            // flags in bits 8 to 12
constexpr int kChannel2Shift = 2;            // flags in bits 2 to 6
constexpr uint32_t kMeasurementPresent = 1u << 0;  // of a channel's flags

// The channel error lines in flag order, after "measurement signal present".
constexpr const char* kChannelErrors[] = {
    "\t\tQuadrature velocity error\n",
    "\t\tDigital filter overflow error\n",
    "\t\tInterpolation overflow error\n",
    "\t\tPosition overflow error\n",
};

// Past the word's end this gives '\0', so a one-character word has chan_select '\0' - '0' = -48,
// which the range check refuses.
char param_char(const SystemInfo& info, std::size_t at) {
    const std::string_view word = info.posInstrArg[0].view();
    return at < word.size() ? word[at] : '\0';
}

// Digits map to their values: the word "23" gives chan_id 2 and chan_select 3.
int32_t chan_id(const SystemInfo& info) { return param_char(info, 0) - '0'; }
int32_t chan_select(const SystemInfo& info) { return param_char(info, 1) - '0'; }

// Bit 0 of the five flags is reported when clear; bits 1 to 4 are reported when set, as
// kChannelErrors[i] for bit i + 1. Flags 0x05 (measurement present, bit 2 set) print only "Digital
// filter overflow error".
void report_channel(const Vex501Transport& t, const char* stamp, int32_t channel, uint32_t flags) {
    gl_msg_print("%s %s channel %d errors:\n", stamp, t.word, channel);
    if ((flags & kMeasurementPresent) == 0) gl_msg_print("\t\tNo measurement signal present\n");
    for (std::size_t i = 0; i < std::size(kChannelErrors); ++i)
        if ((flags & (2u << i)) != 0) gl_msg_print("%s", kChannelErrors[i]);
}

void report(const Vex501Transport& t, uint32_t word, int32_t select) {
    char stamp[64];
    u_time_stamp(stamp);
    gl_msg_print("%s %s general errors:\n", stamp, t.word);
    if ((word & kReference) == 0) gl_msg_print("\t\tNo reference signal present\n");
    // Each channel's five flags are shifted down and masked with 0x1F; chan_select 3 reports both
    // channels.
    if ((select & 1) != 0) report_channel(t, stamp, 1, (word >> kChannel1Shift) & 0x1F);
    if ((select & 2) != 0) report_channel(t, stamp, 2, (word >> kChannel2Shift) & 0x1F);
}

// The checks of every operation on an open board.
int32_t check_open(const Vex501Transport& t, SystemInfo* info) {
    if (info == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    if (info->posInstrType != t.kind) return ERR_INVALID_PARAM;
    // Only the closed marker is refused, so any other piHandle counts as open.
    if (info->posInstr.piHandle == kSysInfoClosedHandle) return ERR_NO_POSITION_INSTR;
    return NO_ERROR;
}

int32_t check_connection(const Vex501Transport& t, SystemInfo& info) {
    return t.check_connection != nullptr ? t.check_connection(info) : NO_ERROR;
}

int32_t init_steps(const Vex501Transport& t, SystemInfo& info, uint8_t flag) {
    // Init does not check chan_id, since it presets by chan_select only.
    if (const int32_t err = vex501_check_param(t, info, false); err != NO_ERROR) return err;
    if (const int32_t err = check_connection(t, info); err != NO_ERROR) return err;
    const int32_t select = chan_select(info);
    // Flag 0 checks quietly and resets only a board that is not ready; flag 1 always resets; any
    // other flag goes straight to the presets.
    if (flag == 0 || flag == 1) {
        bool ready = true;
        if (flag == 0) {
            if (const int32_t err = vex501_status_check(t, info, select, false, &ready); err != NO_ERROR) return err;
        }
        if (flag == 1 || !ready) {
            if (const int32_t err = t.reset(info); err != NO_ERROR) return err;
            // After a reset the status is checked with a report, and a board still not ready fails
            // the init.
            if (const int32_t err = vex501_status_check(t, info, select, true, &ready); err != NO_ERROR) return err;
            if (!ready) return ERR_POS_INSTR_INIT;
            if (t.after_reset != nullptr) {
                if (const int32_t err = t.after_reset(info); err != NO_ERROR) return err;
            }
        }
    }
    if ((select & 1) != 0) {
        if (const int32_t err = t.preset_zero(info, 1); err != NO_ERROR) return err;
    }
    // When both channels are selected, channel 2 is preset only after channel 1's preset
    // succeeded.
    if ((select & 2) != 0) return t.preset_zero(info, 2);
    return NO_ERROR;
}

// Checks, status and length of a capture; then the values through a
// buffer of the hooks' memory.
int32_t capture_steps(const Vex501Transport& t, SystemInfo& info, double index, std::span<double> values) {
    bool ready = false;
    // The board must be ready, checked with a report, before the capture length is read.
    if (const int32_t err = vex501_status_check(t, info, chan_select(info), true, &ready); err != NO_ERROR) return err;
    if (!ready) return ERR_POS_INSTR_READ;
    uint32_t m = 0;
    if (const int32_t err = t.capture_length(info, &m); err != NO_ERROR) return err;
    // The board's count must fit the caller's array: 120 values for a length of 100 give
    // ERR_POS_INSTR_READ, as does an empty capture buffer.
    if (m == 0 || m > values.size()) return ERR_POS_INSTR_READ;
    auto* counts = static_cast<int32_t*>(gl_mem_alloc(sizeof(int32_t) * m));
    if (counts == nullptr) return ERR_NO_MEM;
    uint32_t delivered = 0;
    const int32_t err = t.capture_values(info, counts, m, &delivered);
    // Converted only on success; otherwise `values` keep the +infinity the caller wrote. The
    // counts buffer is freed on both paths.
    if (err == NO_ERROR) vex501_capture_to_mm(std::span<const int32_t>(counts, m), delivered, index, values);
    gl_mem_free(counts);
    return err;
}

}  // namespace

int32_t vex501_check_param(const Vex501Transport& t, const SystemInfo& info, bool check_chan_id) {
    // An empty parameter is refused without printing a line.
    if (info.posInstrArg[0].empty()) return ERR_INVALID_PARAM;
    const int32_t id = chan_id(info);
    if (check_chan_id && id != 1 && id != 2) {
        gl_msg_print("First character of %s device parameter is the chan_id; it must be '1' or '2'\n", t.paramWord);
        return ERR_INVALID_PARAM;
    }
    const int32_t select = chan_select(info);
    if (select < 1 || select > 3) {
        gl_msg_print("Second character of %s device parameter is the chan_select; it must be '1', '2' or '3'\n",
                     t.paramWord);
        return ERR_INVALID_PARAM;
    }
    return NO_ERROR;
}

void vex501_release_record(SystemInfo& info) {
    gl_mem_free(info.posInstr.lcdmiConfig);
    // Cleared after the free so the slot no longer points at freed memory.
    info.posInstr.lcdmiConfig = nullptr;
}

int32_t vex501_status_check(const Vex501Transport& t, SystemInfo& info, int32_t select, bool with_report,
                            bool* ready) {
    *ready = false;
    uint32_t word = 0;
    if (const int32_t err = t.read_status(info, &word); err != NO_ERROR) return err;
    if ((word & kError) == 0) {
        *ready = true;
        return NO_ERROR;
    }
    // A board that is not ready is not an error here; callers decide from *ready.
    if (with_report) report(t, word, select);
    return NO_ERROR;
}

int32_t vex501_init(const Vex501Transport& t, SystemInfo* info, uint8_t flag) {
    int32_t err = check_open(t, info);
    if (err == NO_ERROR) err = init_steps(t, *info, flag);
    // Every failure, check_open's included, prints one line with the kind's init name.
    if (err != NO_ERROR) {
        char stamp[64];
        gl_msg_print("%s %s: Error initializing %s: %s\n", u_time_stamp(stamp), t.initName, t.word, err_name(err));
    }
    return err;
}

int32_t vex501_read_pos(const Vex501Transport& t, SystemInfo* info, double index, double* value) {
    if (value == nullptr) return ERR_INVALID_PARAM;
    *value = 0.0;
    if (const int32_t err = check_open(t, info); err != NO_ERROR) return err;
    if (const int32_t err = vex501_check_param(t, *info, true); err != NO_ERROR) return err;
    if (const int32_t err = check_connection(t, *info); err != NO_ERROR) return err;
    int32_t count = 0;
    // The count is read before the status and is discarded if the board turns out not ready.
    if (const int32_t err = t.read_count(*info, chan_id(*info), &count); err != NO_ERROR) return err;
    bool ready = false;
    if (const int32_t err = vex501_status_check(t, *info, chan_select(*info), true, &ready); err != NO_ERROR)
        return err;
    if (!ready) return ERR_POS_INSTR_READ;
    *value = vex501_count_to_mm(count, index);
    return NO_ERROR;
}

int32_t vex501_read_capture_buffer(const Vex501Transport& t, SystemInfo* info, double index, double* values,
                                   int32_t length) {
    if (const int32_t err = check_open(t, info); err != NO_ERROR) return err;
    // The array is checked only after the slot, and filled with +infinity only after the parameter
    // check, so earlier failures leave it untouched.
    if (values == nullptr || length < 1) return ERR_INVALID_PARAM;
    if (const int32_t err = vex501_check_param(t, *info, false); err != NO_ERROR) return err;
    const std::span<double> out(values, static_cast<std::size_t>(length));
    for (double& v : out) v = std::numeric_limits<double>::infinity();
    if (const int32_t err = check_connection(t, *info); err != NO_ERROR) return err;
    return capture_steps(t, *info, index, out);
}

int32_t vex501_close(const Vex501Transport& t, SystemInfo* info) {
    int32_t err = NO_ERROR;
    if (info == nullptr) err = ERR_SYS_INFO_NOT_AVAIL;
    else if (info->posInstrType != t.kind) err = ERR_INVALID_PARAM;
    // Only a missing SystemInfo or a wrong kind is printed; closing a closed slot returns NO_ERROR
    // without releasing the record again.
    if (err != NO_ERROR) {
        gl_msg_print("Error closing %s: %s\r\n", t.closeWord, err_name(err));
        return err;
    }
    if (info->posInstr.piHandle != kSysInfoClosedHandle) {
        info->posInstr.piHandle = kSysInfoClosedHandle;
        vex501_release_record(*info);
    }
    return NO_ERROR;
}
