// The light instrument's operations over its link: initialisation by "F"
// (an older unit answers only "H"), and the level command "S<level>".
#include "board5/kochab_llc.h"

#include <charconv>
#include <string_view>

#include "board5/antares_state.h"
#include "board5/kochab_link.h"
#include "board5/kochab_reply.h"
#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "seriallink/sio.h"
#include "seriallink/sio_exchange.h"

namespace {

// llcInstr 0 means there is no light instrument: initialisation then reports success and level
// settings are ignored.
constexpr int32_t k_no_instrument = 0;
constexpr int32_t k_variant1_read_timeout_s = 20;

// One command and its reply, holding the port for both.
int32_t exchange(SystemInfo& info, int32_t variant, std::string_view command, int32_t* value) {
    // One hold spans both the send and the reply read; llc_link_reply takes another hold on the
    // same port inside it.
    kelm::SioExchange hold(static_cast<sio_handle_t>(info.instr.llcInstrPort));
    if (const int32_t sent = llc_link_send(info, variant, command); sent != NO_ERROR) return sent;
    return llc_link_reply(info, variant, command, value);
}

// The identification exchange, with "H" when "F" is not answered.
int32_t identify(SystemInfo& info, int32_t variant) {
    // Variant 1 sets a 20-s read time-out before identifying; variant 2 first sends a bare CR and
    // drains whatever that provokes.
    if (variant == kLlcVariant1) {
        const auto port = static_cast<sio_handle_t>(info.instr.llcInstrPort);
        if (const int32_t set = sio_set_read_timeout(port, k_variant1_read_timeout_s); set != NO_ERROR) return set;
    } else {
        if (const int32_t sent = llc_link_send(info, variant, "\r"); sent != NO_ERROR) return sent;
        if (const int32_t drained = llc_link_drain(info); drained != NO_ERROR) return drained;
    }
    int32_t result = NO_ERROR;
    {
        kelm::SioExchange hold(static_cast<sio_handle_t>(info.instr.llcInstrPort));
        if (const int32_t sent = llc_link_send(info, variant, "F"); sent != NO_ERROR) return sent;
        result = llc_link_reply(info, variant, "F", nullptr);
    }
    // Any failed F reply, whether refused or garbled, falls back to one H exchange, whose result
    // is final; a failed F send returns at once.
    return result == NO_ERROR ? NO_ERROR : exchange(info, variant, "H", nullptr);
}

// Reads the flag under the layer's lock, which is released on return.
bool layer_initialised() {
    AntaresLock lock;
    return antares_state().initialised;
}

}  // namespace

int32_t kochabInitLLC(SystemInfo* info) {
    if (info == nullptr) return ERR_INVALID_PARAM;
    const int32_t variant = info->llcInstr;
    if (variant == k_no_instrument) {
        gl_msg_print("kochabInitLLC: No LLC hardware.  SW LLC Unavailable.\n");
        return NO_ERROR;
    }
    if (variant != kLlcVariant1 && variant != kLlcVariant2) return ERR_INVALID_LLC_INSTR;
    // Any earlier port is closed first, so a repeated initialisation reopens the port rather than
    // stacking handles.
    kochab_close_llc(info);
    if (const int32_t opened = llc_link_open(*info, variant); opened != NO_ERROR) return opened;
    int32_t result = identify(*info, variant);
    // The first level goes through kochabSetLLC, so initialisation also needs the register layer
    // initialised, else it answers ERR_HW_FAIL and closes the port.
    if (result == NO_ERROR) result = kochabSetLLC(info, info->llcRange[0]);
    // A failed initialisation leaves no port open behind it.
    if (result != NO_ERROR) kochab_close_llc(info);
    return result;
}

int32_t kochabSetLLC(SystemInfo* info, int32_t level) {
    if (info == nullptr) return ERR_INVALID_PARAM;
    // The layer's own "not initialised" (256) would read as another library code.
    if (!layer_initialised()) return ERR_HW_FAIL;
    const int32_t variant = info->llcInstr;
    if (variant == k_no_instrument) return NO_ERROR;
    if (variant != kLlcVariant1 && variant != kLlcVariant2) return ERR_INVALID_LLC_INSTR;
    // Sixteen chars hold 'S' plus any int32 in decimal, which is at most 11 characters with its
    // sign. The view carries its own length, so no terminator is needed. For example, level -5
    // gives "S-5".
    char command[16] = {'S'};
    const auto written = std::to_chars(command + 1, command + sizeof command, level);
    const std::string_view text(command, static_cast<size_t>(written.ptr - command));
    const int32_t result = exchange(*info, variant, text, nullptr);
    if (result != NO_ERROR) return result;
    // The lock is taken only after the serial exchange, so the wait for the reply never holds the
    // layer's lock.
    AntaresLock lock;
    // The level is stored in 16 bits: level -1 is stored as 65535.
    antares_state().light = static_cast<uint16_t>(level);
    return NO_ERROR;
}

void kochab_close_llc(SystemInfo* info) {
    if (info == nullptr || !sb_handle_is_open(info->instr.llcInstrPort)) return;
    // Closing works the same for every variant; variant 1 is passed only to pass the variant
    // check.
    llc_link_close(*info, kLlcVariant1);
}
