/*
 * Drives the three-channel interferometer board through its registers. Open closes any board
 * already in the slot, opens the board numbered by the first word's last digit, allocates a
 * cleared record and fills it from the optional file, and only then stores the handle and record
 * in SystemInfo. Init writes the command, the cleared registers, the setup value and one control
 * word per channel. A read converts one channel's signed count, or the mean of the averaged
 * channels, to millimetres; a failure fills a ReadFailure that is printed according to diagOpts.
 * Every public call holds driver_lock, and the first open registers release_slot as a release
 * hook.
 */
#include "posinstr/drivers/pi_lcdmi.h"

#include <cctype>
#include <mutex>
#include <string>

#include "boardio/rtio.h"
#include "calibration/sb_release.h"
#include "calibration/system_info.h"
#include "calibration/text_format.h"
#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "posinstr/drivers/lcdmi_config.h"
#include "posinstr/drivers/lcdmi_format.h"
#include "posinstr/pi_dmi_ctrl.h"
#include "util/files.h"
#include "util/memhooks.h"

namespace {

// The board's registers (byte offsets).
constexpr uint32_t kCommand = 0;        // write 32; read 8: general status
// Written as 0 during init, in this order, after the init command.
constexpr uint32_t kCleared[] = {16, 20, 24};
constexpr uint32_t kSetup = 28;
constexpr uint32_t kInitCommand = 8;
constexpr uint32_t kSetupValue = 448;
// For channels 1 to 3. A read takes the raw count here with a 32-bit read, and init writes the
// control word at the same offset with a 16-bit write.
constexpr uint32_t count_register(int32_t channel) { return 4u * static_cast<uint32_t>(channel); }    // 4, 8, 12
constexpr uint32_t status_register(int32_t channel) { return static_cast<uint32_t>(channel); }        // 1, 2, 3
constexpr uint32_t strength_register(int32_t channel) { return 16u + 2u * static_cast<uint32_t>(channel); }  // 18, 20, 22
// Bit 0 of a channel status never marks a failure.
constexpr uint8_t kChannelFailureBits = 0xFE;  // bits 7 to 1

constexpr double kVacuumWavelength = 6.32992e-07;  // metres
// One count is a 64th of the wavelength, so a count of 6400 at index 1.0 and scale 1.0 gives
// 6.32992e-07 * 6400 / 64 * 1000 = 0.0632992 mm.
constexpr double kCountsPerFringe = 64.0;
// Holds lcdmi_read_config's report; a longer report is cut.
constexpr size_t kReportSize = 4096;
// Rendered dumps longer than this are cut.
constexpr size_t kDumpSize = 2048;

// Held by every operation for its whole run: a release on one thread waits
// for a read on another. Lives as long as the process (release hooks may run late).
std::mutex& driver_lock() {
    // The mutex is allocated and never deleted, so no static destructor runs at exit and a late
    // hook still finds it valid.
    static std::mutex* const lock = new std::mutex;
    return *lock;
}

// Runs the tests in order: null record, wrong kind, then a slot that holds no open handle or no
// record, which gives ERR_NO_POSITION_INSTR.
int32_t check(const SystemInfo* info) {
    if (info == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    if (info->posInstrType != PI_KIND_LCDMI) return ERR_INVALID_PARAM;
    if (!sb_handle_is_open(info->posInstr.piHandle) || info->posInstr.lcdmiConfig == nullptr)
        return ERR_NO_POSITION_INSTR;
    return NO_ERROR;
}

int32_t handle_of(const SystemInfo& info) { return static_cast<int32_t>(info.posInstr.piHandle); }

// Closes the board (when open) and frees the record; the slot is closed
// whatever the close answers.
int32_t close_locked(SystemInfo& info) {
    PosInstrState& pi = info.posInstr;
    int32_t err = NO_ERROR;
    if (sb_handle_is_open(pi.piHandle)) {
        int32_t handle = handle_of(info);
        err = rtio_close(&handle);
    }
    pi.piHandle = kSysInfoClosedHandle;
    gl_mem_free(pi.lcdmiConfig);
    pi.lcdmiConfig = nullptr;
    return err;
}

// Does nothing unless a record is present. The hook returns nothing, so a close error can only be
// printed.
void release_slot(SystemInfo& info) {
    std::lock_guard lock(driver_lock());
    if (info.posInstr.lcdmiConfig == nullptr) return;
    if (const int32_t err = close_locked(info); err != NO_ERROR)
        gl_msg_print("Error closing LCDMI: %s\r\n", err_name(err));
}

int32_t read_config_file(const char* name, LcdmiConfig* config) {
    const char* found = nullptr;
    int32_t err = u_find_narrow_file(name, &found);
    if (err != NO_ERROR) return err;
    const std::string path = found;
    char report[kReportSize];
    // The report is printed only on failure, since it is empty on success.
    err = lcdmi_read_config(path.c_str(), config, report, sizeof report);
    if (err != NO_ERROR) gl_msg_print("%s", report);
    return err;
}

int32_t open_locked(SystemInfo& info) {
    const std::string_view word = info.posInstrArg[0].view();
    // An empty word is rejected before anything is closed, so the current board stays open.
    if (word.empty()) return ERR_INVALID_PARAM;
    // An open board is closed first: the board is exclusive, so opening it
    // again without a close would fail and leak the handle.
    if (const int32_t err = close_locked(info); err != NO_ERROR)
        gl_msg_print("Error closing LCDMI: %s\r\n", err_name(err));
    // This test runs after the close, so a word that does not end in a digit leaves the slot
    // closed. A word ending in 2 opens board 2.
    if (std::isdigit(static_cast<unsigned char>(word.back())) == 0) {
        gl_msg_print("\"%s\" does not end with a digit\r\n", info.posInstrArg[0].c_str());
        return ERR_INVALID_PARAM;
    }
    int32_t handle = -1;
    // Only 0 to 9 are possible, taken from the last character.
    int32_t err = rtio_open(word.back() - '0', &handle);
    auto* config = static_cast<LcdmiConfig*>(gl_mem_calloc(1, sizeof(LcdmiConfig)));
    // An allocation failure is reported only when the open succeeded; otherwise the open error is
    // kept.
    if (err == NO_ERROR && config == nullptr) err = ERR_NO_MEM;
    if (err == NO_ERROR) {
        // The calloc already zeroed the record; clearing it also marks the positions as not read
        // (LCDMI_NO_POSITION).
        lcdmi_clear_config(config);
        // With no second word the record stays cleared: avgChannels 0 and primChanId 0, so a read
        // that names no channel fails with "Invalid channel ID 0".
        if (!info.posInstrArg[1].empty()) err = read_config_file(info.posInstrArg[1].c_str(), config);
    }
    if (err != NO_ERROR) {
        // The handle is closed only if rtio_open changed it from -1.
        if (handle != -1) rtio_close(&handle);
        gl_mem_free(config);
        gl_msg_print("Error opening LCDMI: %s\r\n", err_name(err));
        return err;
    }
    // The slot is filled only after every step succeeds; on any failure it stays closed.
    info.posInstr.piHandle = handle;
    info.posInstr.lcdmiConfig = config;
    return NO_ERROR;
}

// Callers run check first, so the record is present.
int32_t init_locked(SystemInfo& info) {
    LcdmiConfig& config = *info.posInstr.lcdmiConfig;
    const int32_t handle = handle_of(info);
    // The dump needs both option 2 and a message stream.
    if ((config.diagOpts & LCDMI_DIAG_CONFIG_DUMP) != 0 && msg_stream() != nullptr) {
        char dump[kDumpSize];
        lcdmi_format_config(&config, dump, sizeof dump);
        gl_msg_print("%s", dump);
    }
    // Each later write runs only while the earlier ones succeeded, so the first failure skips the
    // rest of the sequence.
    int32_t err = rtio_write32(handle, kCommand, kInitCommand);
    for (const uint32_t reg : kCleared)
        if (err == NO_ERROR) err = rtio_write32(handle, reg, 0);
    if (err == NO_ERROR) err = rtio_write32(handle, kSetup, kSetupValue);
    for (int32_t c = 1; c <= LCDMI_CHANNELS && err == NO_ERROR; ++c) {
        const uint16_t word = lcdmi_control_word(config.channel[c - 1]);
        err = rtio_write16(handle, count_register(c), word);
        // control[] keeps only the words actually written. If channel 2's write fails, control[0]
        // is new and control[1] and control[2] keep their earlier values.
        if (err == NO_ERROR) config.control[c - 1] = word;
    }
    if (err != NO_ERROR) gl_msg_print("Error initializing LCDMI: %s\r\n", err_name(err));
    return err;
}

// What a failing read leaves for the diagnostics.
struct ReadFailure {
    int32_t channel = 0;
    std::string detail;
    bool statusRead = false;
    bool generalRead = false;
};

// Reads one enabled-or-not channel as the Part's step 2; `bad_status` is
// the code of a failing channel status.
int32_t read_channel(int32_t handle, LcdmiConfig& config, int32_t c, double wavelength, int32_t bad_status,
                     double* value, ReadFailure& why) {
    why.channel = c;
    LcdmiChannel& channel = config.channel[c - 1];
    if (channel.disabled != 0) {
        why.detail = "Channel is not enabled";
        return ERR_INVALID_PARAM;
    }
    uint32_t count = 0;
    uint8_t reg = 0;
    int32_t err = rtio_read32(handle, count_register(c), &count);
    if (err == NO_ERROR) {
        // The count is stored before the status is read, so positions keeps it even when the
        // status read or the status itself fails.
        config.positions[c - 1] = static_cast<int32_t>(count);
        err = rtio_read8(handle, status_register(c), &reg);
    }
    if (err != NO_ERROR) {
        why.detail = "Error accessing the board's registers";
        return err;
    }
    LcdmiChannelStatus& status = config.status[c - 1];
    config.channelStatus[c - 1] = reg;
    // The signal strength is carried over from the last status; only the failure path below reads
    // a new one.
    status = lcdmi_decode_channel_status(c, static_cast<uint8_t>(channel.disabled), reg, status.sigStrength);
    why.statusRead = true;
    // A status of 0x01 passes (0x01 & 0xFE is 0). A status of 0x80 fails: the strength and the
    // general status are read, and `bad_status` is returned.
    if ((reg & kChannelFailureBits) != 0) {
        why.detail = text_format("Channel status 0x%02X", reg);
        uint16_t strength = 0;
        err = rtio_read16(handle, strength_register(c), &strength);
        if (err == NO_ERROR) {
            status.sigStrength = strength;
            err = rtio_read8(handle, kCommand, &config.generalStatus);
        }
        // A failing strength or general read returns its own error instead of `bad_status`, and
        // generalRead stays false.
        if (err != NO_ERROR) return err;
        config.general = lcdmi_decode_general_status(config.generalStatus);
        why.generalRead = true;
        return bad_status;
    }
    *value = wavelength * static_cast<int32_t>(count) / kCountsPerFringe * channel.scaleFactor * 1000.0;
    return NO_ERROR;
}

int32_t read_locked(SystemInfo& info, int32_t channel, double index, double* value, ReadFailure& why) {
    LcdmiConfig& config = *info.posInstr.lcdmiConfig;
    const int32_t handle = handle_of(info);
    // The wavelength in air is the vacuum wavelength divided by the refractive index.
    const double wavelength = kVacuumWavelength / index;
    if (config.avgChannels == 0) {
        // A `channel` outside 1 to 3, such as the 0 that the ops row passes, falls back to
        // primChanId.
        const int32_t c = channel >= 1 && channel <= LCDMI_CHANNELS ? channel : config.primChanId;
        if (c < 1 || c > LCDMI_CHANNELS) {
            why.channel = c;
            why.detail = text_format("Invalid channel ID %d", c);
            return ERR_PARAM_OUT_OF_RANGE;
        }
        return read_channel(handle, config, c, wavelength, ERR_POS_INSTR_READ, value, why);
    }
    double sum = 0.0;
    int32_t read = 0;
    // When averaging, the `channel` argument is ignored. Averaged channels are read in order, the
    // first failure aborts, and `why` then describes that channel.
    for (int32_t c = 1; c <= LCDMI_CHANNELS; ++c) {
        if (config.channel[c - 1].averaged == 0) continue;
        double one = 0.0;
        const int32_t err = read_channel(handle, config, c, wavelength, ERR_DMI_CANNOT_AVERAGE_READINGS, &one, why);
        if (err != NO_ERROR) return err;
        sum += one;
        ++read;
    }
    if (read == 0) {
        why.channel = channel;
        why.detail = "No channel is averaged";
        return ERR_INVALID_PARAM;
    }
    *value = sum / read;
    return NO_ERROR;
}

void report_read_failure(const LcdmiConfig& config, int32_t err, const ReadFailure& why) {
    // Nothing is printed unless option 1 is set.
    if ((config.diagOpts & LCDMI_DIAG_READ_FAILURES) == 0) return;
    gl_msg_print("Error reading LCDMI channel %d: %s\r\n", why.channel, err_name(err));
    gl_msg_print("%s\r\n", why.detail.c_str());
    // The two summary lines are printed even without a stream; the dumps need one.
    if (msg_stream() == nullptr) return;
    char dump[kDumpSize];
    if (why.statusRead) {
        // statusRead is set only after read_channel has stored a channel from 1 to 3, so the index
        // is in range.
        lcdmi_format_channel_status(&config.status[why.channel - 1], dump, sizeof dump);
        gl_msg_print("LCDMI channel %d status:\r\n%s", why.channel, dump);
    }
    if (why.generalRead) {
        lcdmi_format_general_status(&config.general, dump, sizeof dump);
        gl_msg_print("LCDMI general status:\r\n%s", dump);
    }
}

// A nonzero setting gives a single bit at `shift`; zero gives none.
uint16_t flag(int32_t setting, int shift) { return static_cast<uint16_t>((setting != 0 ? 1u : 0u) << shift); }

}  // namespace

// Bit layout: 9 disabled, 8 polarity, 7 output type, bits 6 and 5 resolution, bits 4 to 2 filter
// code, bits 1 and 0 data rate. Resolution 2, cutoff 5, data rate 1 and polarity 1 give 256 | 64 |
// 20 | 1 = 0x155.
uint16_t lcdmi_control_word(const LcdmiChannel& c) {
    static constexpr uint16_t kFilterCode[8] = {0, 4, 8, 12, 0, 20, 24, 28};  // cutoff 4 as 0
    // Out-of-range settings are masked into their own bits, so resolution 5 acts as 1.
    const uint16_t resolution = static_cast<uint16_t>((c.resolution & 3) * 32);
    return static_cast<uint16_t>(flag(c.disabled, 9) | flag(c.polarity, 8) | flag(c.outputType, 7) | resolution |
                                 kFilterCode[c.filterCutoff & 7] | (c.dataRate & 3));
}

int32_t pi_lcdmi_open(SystemInfo* info) {
    if (info == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    if (info->posInstrType != PI_KIND_LCDMI) return ERR_INVALID_PARAM;
    // Registered once, by the first call that passes both tests; the initialization of a
    // function-local static is thread-safe.
    static const bool registered = sb_add_release_hook(release_slot);
    (void)registered;
    std::lock_guard lock(driver_lock());
    return open_locked(*info);
}

int32_t pi_lcdmi_init(SystemInfo* info) {
    std::lock_guard lock(driver_lock());
    if (const int32_t err = check(info); err != NO_ERROR) return err;
    return init_locked(*info);
}

int32_t pi_lcdmi_read_pos(SystemInfo* info, int32_t channel, double index, double* value) {
    std::lock_guard lock(driver_lock());
    if (const int32_t err = check(info); err != NO_ERROR) return err;
    // `value` is checked only after the slot itself.
    if (value == nullptr) return ERR_INVALID_PARAM;
    ReadFailure why;
    const int32_t err = read_locked(*info, channel, index, value, why);
    // The report is printed under the lock, while the record is still allocated.
    if (err != NO_ERROR) report_read_failure(*info->posInstr.lcdmiConfig, err, why);
    return err;
}

int32_t pi_lcdmi_close(SystemInfo* info) {
    if (info == nullptr) return ERR_SYS_INFO_NOT_AVAIL;
    if (info->posInstrType != PI_KIND_LCDMI) return ERR_INVALID_PARAM;
    std::lock_guard lock(driver_lock());
    // With no handle open, rtio_close is skipped and NO_ERROR is returned.
    const int32_t err = close_locked(*info);
    if (err != NO_ERROR) gl_msg_print("Error closing LCDMI: %s\r\n", err_name(err));
    return err;
}

namespace {

// The read passes channel 0, so it reads the primary channel or the averaged mean. out->status is
// not written, and init sets status 0 only on success.
const PiDriverOps kLcdmiOps = {
    [](SystemInfo* si, uint8_t) { return pi_lcdmi_open(si); },
    [](SystemInfo* si, uint8_t, int32_t* status) {
        const int32_t err = pi_lcdmi_init(si);
        if (err == NO_ERROR) *status = 0;
        return err;
    },
    [](SystemInfo* si, double index, PiReading* out) { return pi_lcdmi_read_pos(si, 0, index, &out->value); },
    [](SystemInfo* si) { return pi_lcdmi_close(si); },
};

}  // namespace

const PiDriverOps& pi_lcdmi_ops() { return kLcdmiOps; }
