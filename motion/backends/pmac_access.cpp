// The board's variables by map and identifier, commands, and the drain of
// the board's unsolicited output that comes before each.
#include <algorithm>
#include <cstring>

#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "motion/backends/pmac_common.h"
#include "motion/mc_model.h"
#include "motion/mc_pmac.h"
#include "motion/pmac_output.h"
#include "util/vendor_binding.h"

namespace kelm {
namespace {

// The library's unsolicited output, one character per read.
class LibraryReader : public PmacOutputReader {
public:
    // Holds a reference to the function table, so the reader must not outlive f.
    LibraryReader(const PmacFunctions& f, uint32_t device) : f_(f), device_(device) {}
    bool ready() override { return vendor_blocking_call(f_.PmacReadReady, device_) != 0; }
    bool read_one(char* c) override {
        char buffer[2] = {};
        // Asks for at most two bytes into a zeroed buffer and keeps only the first. A result of
        // zero or less ends the read.
        if (vendor_blocking_call(f_.PmacGetLineA, device_, buffer, uint32_t{2}) <= 0) return false;
        *c = buffer[0];
        return true;
    }

private:
    const PmacFunctions& f_;
    const uint32_t device_;
};

// The checks every variable access makes before the library is called;
// on success the output is drained.
int32_t prepare(McInfo* info, PmacMap map, int32_t id, int32_t motor, PmacType type, PmacVariable* v,
                const PmacFunctions** f) {
    if (info == nullptr || info->handle == MC_HANDLE_CLOSED) return ERR_MC_NOT_AVAIL;
    if (info->kind != MC_KIND_PMAC) return ERR_MC_WRONG_MC;
    // *f is assigned before the null test, so a caller gets ERR_PMAC_NO_DLL with *f null.
    if ((*f = pmac()) == nullptr) return ERR_PMAC_NO_DLL;
    // The board version kept in info is passed to the mapping along with map, id and motor.
    if (const int32_t err = pmac_map_variable(map, id, motor, pmac_version(info), v); err != NO_ERROR) return err;
    // A variable of another type, such as a text variable requested as long, is refused before any
    // library call.
    if (v->type != type) return ERR_PMAC_WRONG_VAR_TYPE;
    // The drain runs after every check passes, so a refused access leaves pending output in place.
    pmac_drain_output(info, **f);
    return NO_ERROR;
}

int32_t get_long(const char* name, McInfo* info, PmacMap map, int32_t id, int32_t motor, int32_t* value) {
    PmacVariable v;
    const PmacFunctions* f = nullptr;
    int32_t err = value != nullptr ? prepare(info, map, id, motor, PmacType::long_value, &v, &f) : ERR_INVALID_PARAM;
    if (err == NO_ERROR) {
        *value = vendor_blocking_call(f->PmacGetVariableLong, static_cast<uint32_t>(pmac_device(info)), v.letter,
                                      v.number, *value);
    }
    return pmac_failed(name, err);
}

int32_t put_long(const char* name, McInfo* info, PmacMap map, int32_t id, int32_t motor, int32_t value) {
    PmacVariable v;
    const PmacFunctions* f = nullptr;
    const int32_t err = prepare(info, map, id, motor, PmacType::long_value, &v, &f);
    if (err == NO_ERROR) {
        // The library's result is not examined; only the checks in prepare can produce an error.
        vendor_blocking_call(f->PmacSetVariableLong, static_cast<uint32_t>(pmac_device(info)), v.letter, v.number,
                             value);
    }
    return pmac_failed(name, err);
}

}  // namespace

// The handle holds the device number XORed with MC_PMAC_HANDLE_KEY, and pmac_handle applies the
// same XOR. Each therefore undoes the other: pmac_device on the handle from pmac_handle(3) gives
// 3.
int32_t pmac_device(const McInfo* info) { return static_cast<int32_t>(info->handle ^ MC_PMAC_HANDLE_KEY); }
intptr_t pmac_handle(int32_t device) { return intptr_t{device} ^ MC_PMAC_HANDLE_KEY; }
PmacVersion pmac_version(const McInfo* info) { return {info->boardMajor, info->boardMinor}; }

// Reads through LibraryReader until pmac_drain stops, then stores the state it computed back into
// info->state.
PmacDrainResult pmac_drain_output(McInfo* info, const PmacFunctions& f) {
    const int32_t device = pmac_device(info);
    LibraryReader reader(f, static_cast<uint32_t>(device));
    // When pmac_drain calls it, this reads the device's version and writes 0 to the interrupt
    // map's event-ack variable. If the version read or the mapping fails, the write is skipped
    // without any error.
    const auto acknowledge = [&] {
        PmacVersion version;
        PmacVariable ack;
        if (!pmac_device_version(device, &version)) return;
        if (pmac_map_variable(PmacMap::interrupt, pmac_id::kEventAck, 1, version, &ack) != NO_ERROR) return;
        vendor_blocking_call(f.PmacSetVariableLong, static_cast<uint32_t>(device), ack.letter, ack.number, 0);
    };
    const PmacDrainResult result = pmac_drain(reader, info->state, acknowledge);
    info->state = result.state;
    return result;
}

// Logs only on failure and always returns err unchanged, so callers can end with it.
int32_t pmac_failed(const char* name, int32_t err) {
    if (err != NO_ERROR) gl_msg_print("%s() failed - %s\n", name, err_name(err));
    return err;
}

bool pmac_has_motor(const McInfo* info, int32_t axis) {
    const McAxis& a = info->axes[axis];
    // An axis has a motor only if it is active and its motorNum is positive.
    return a.active != 0 && a.motorNum > 0;
}

uint32_t pmac_motor_bit(const McInfo* info, int32_t axis) {
    const int32_t m = info->axes[axis].motorNum;
    // Motor m maps to bit m-1, so motor 3 gives 0x4. A motor number above MC_MAX_AXES, or an axis
    // without a motor, gives 0.
    return pmac_has_motor(info, axis) && m <= MC_MAX_AXES ? 1u << (m - 1) : 0u;
}

int32_t pmac_motor_bits(const McInfo* info, int32_t axis) {
    // MC_ALL_AXES maps to kPmacAllMotors; any other axis gives its single bit, which may be 0.
    return axis == MC_ALL_AXES ? kPmacAllMotors : static_cast<int32_t>(pmac_motor_bit(info, axis));
}

// all_ok lets MC_ALL_AXES through. Otherwise the axis must lie within 0..MC_MAX_AXES-1 and have a
// motor.
int32_t pmac_axis_check(McInfo* info, int32_t axis, bool all_ok) {
    if (const int32_t err = mc_check_ready(info); err != NO_ERROR) return err;
    if (all_ok && axis == MC_ALL_AXES) return NO_ERROR;
    if (axis < 0 || axis >= MC_MAX_AXES) return ERR_MC_INVALID_AXIS;
    return pmac_has_motor(info, axis) ? NO_ERROR : ERR_MC_AXIS_INACTIVE;
}

}  // namespace kelm

using kelm::PmacMap;

// Each wrapper passes its own name for the log, and motor 1 unless it takes a motor argument.
int32_t mc_pmac_get_general_var_long(McInfo* info, int32_t id, int32_t* value) {
    return kelm::get_long("mc_pmac_get_general_var_long", info, PmacMap::general, id, 1, value);
}
int32_t mc_pmac_put_general_var_long(McInfo* info, int32_t id, int32_t value) {
    return kelm::put_long("mc_pmac_put_general_var_long", info, PmacMap::general, id, 1, value);
}
int32_t mc_pmac_get_interrupt_var_long(McInfo* info, int32_t id, int32_t* value) {
    return kelm::get_long("mc_pmac_get_interrupt_var_long", info, PmacMap::interrupt, id, 1, value);
}
int32_t mc_pmac_put_interrupt_var_long(McInfo* info, int32_t id, int32_t value) {
    return kelm::put_long("mc_pmac_put_interrupt_var_long", info, PmacMap::interrupt, id, 1, value);
}
int32_t mc_pmac_put_joy_var_long(McInfo* info, int32_t id, int32_t value) {
    return kelm::put_long("mc_pmac_put_joy_var_long", info, PmacMap::joystick, id, 1, value);
}
int32_t mc_pmac_get_config_var_long(McInfo* info, int32_t id, int32_t* value) {
    return kelm::get_long("mc_pmac_get_config_var_long", info, PmacMap::configuration, id, 1, value);
}
int32_t mc_pmac_get_motor_config_var_long(McInfo* info, int32_t id, int32_t motor, int32_t* value) {
    return kelm::get_long("mc_pmac_get_motor_config_var_long", info, PmacMap::motor_config, id, motor, value);
}
int32_t mc_pmac_get_motor_var_long(McInfo* info, int32_t id, int32_t motor, int32_t* value) {
    return kelm::get_long("mc_pmac_get_motor_var_long", info, PmacMap::motor, id, motor, value);
}
int32_t mc_pmac_put_motor_var_long(McInfo* info, int32_t id, int32_t motor, int32_t value) {
    return kelm::put_long("mc_pmac_put_motor_var_long", info, PmacMap::motor, id, motor, value);
}
int32_t mc_pmac_get_action_var_long(McInfo* info, int32_t id, int32_t* value) {
    return kelm::get_long("mc_pmac_get_action_var_long", info, PmacMap::action, id, 1, value);
}
int32_t mc_pmac_put_action_var_long(McInfo* info, int32_t id, int32_t value) {
    return kelm::put_long("mc_pmac_put_action_var_long", info, PmacMap::action, id, 1, value);
}

int32_t mc_pmac_get_config_var_string(McInfo* info, int32_t id, char text[4]) {
    kelm::PmacVariable v;
    const PmacFunctions* f = nullptr;
    int32_t err = text != nullptr ? kelm::prepare(info, PmacMap::configuration, id, 1, kelm::PmacType::text, &v, &f)
                                  : ERR_INVALID_PARAM;
    if (err == NO_ERROR) {
        // The four characters, lowest byte first, in both directions.
        uint32_t packed = 0;
        // The four bytes are packed with text[0] lowest, so "ABCD" packs as 0x44434241. text must
        // hold four bytes, and the result is unpacked into them the same way, with no terminator
        // added.
        for (int i = 3; i >= 0; --i) packed = (packed << 8) | static_cast<uint8_t>(text[i]);
        const auto value = static_cast<uint32_t>(kelm::vendor_blocking_call(
            f->PmacGetVariableLong, static_cast<uint32_t>(kelm::pmac_device(info)), v.letter, v.number,
            static_cast<int32_t>(packed)));
        for (int i = 0; i < 4; ++i) text[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    return kelm::pmac_failed("mc_pmac_get_config_var_string", err);
}

int32_t mc_pmac_get_motor_var_double(McInfo* info, int32_t id, int32_t motor, double* value) {
    kelm::PmacVariable v;
    const PmacFunctions* f = nullptr;
    int32_t err = value != nullptr
                      ? kelm::prepare(info, PmacMap::motor, id, motor, kelm::PmacType::double_value, &v, &f)
                      : ERR_INVALID_PARAM;
    if (err == NO_ERROR) {
        *value = kelm::vendor_blocking_call(f->PmacGetVariableDouble, static_cast<uint32_t>(kelm::pmac_device(info)),
                                            v.letter, v.number, *value);
    }
    return kelm::pmac_failed("mc_pmac_get_motor_var_double", err);
}

int32_t mc_pmac_put_motor_var_double(McInfo* info, int32_t id, int32_t motor, double value) {
    kelm::PmacVariable v;
    const PmacFunctions* f = nullptr;
    const int32_t err = kelm::prepare(info, PmacMap::motor, id, motor, kelm::PmacType::double_value, &v, &f);
    if (err == NO_ERROR) {
        // The library's result is ignored here too.
        kelm::vendor_blocking_call(f->PmacSetVariableDouble, static_cast<uint32_t>(kelm::pmac_device(info)), v.letter,
                                   v.number, value);
    }
    return kelm::pmac_failed("mc_pmac_put_motor_var_double", err);
}

int32_t mc_pmac_command(McInfo* info, const char* text, char* reply, size_t size) {
    int32_t err = NO_ERROR;
    // These are the same checks as prepare, written out here because a command maps no variable.
    // The drain still runs before the command is sent.
    const PmacFunctions* f = kelm::pmac();
    if (info == nullptr || info->handle == MC_HANDLE_CLOSED) err = ERR_MC_NOT_AVAIL;
    else if (info->kind != MC_KIND_PMAC) err = ERR_MC_WRONG_MC;
    else if (f == nullptr) err = ERR_PMAC_NO_DLL;
    else if (text == nullptr) err = ERR_INVALID_PARAM;
    if (err == NO_ERROR) {
        kelm::pmac_drain_output(info, *f);
        // The reply goes into a zeroed 1024-byte buffer whose last byte is forced to NUL, so
        // strlen stays inside it however much the library wrote.
        char buffer[1024] = {};
        kelm::vendor_blocking_call(f->PmacGetResponseA, static_cast<uint32_t>(kelm::pmac_device(info)), buffer,
                                   static_cast<uint32_t>(sizeof buffer), text);
        buffer[sizeof buffer - 1] = '\0';
        // The reply text updates info->state before it is copied out.
        info->state = kelm::pmac_scan_reply(buffer, info->state);
        if (reply != nullptr && size > 0) {
            // Copies at most size - 1 characters and terminates them; a null reply or size 0 skips
            // the copy. For example, size 4 with reply "1234" yields "123".
            const size_t n = std::min(size - 1, std::strlen(buffer));
            std::memcpy(reply, buffer, n);
            reply[n] = '\0';
        }
    }
    return kelm::pmac_failed("mc_pmac_command", err);
}
