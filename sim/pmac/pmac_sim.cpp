// Simulator of "PComm32.dll": up to three open PMAC devices (numbers 0..15), each a store of
// numbered variables (P, Q, I, M; long or double) and a queue of
// unsolicited output, with the board's control program reduced to its
// action handshake. Everything changes per call, never by the clock.
//
// Presets (kelm_sim_preset); "d" is a device number:
//   "long" "d,P953,5"      a long variable ("d,M1008,3", ...)
//   "double" "d,P167,1.5"  a double variable ("nan", "inf" allowed)
//   "undefine" "d,P167"    the variable answers the caller's default again
//   "version" "d,2.4"      P1 and P2
//   "output" "d,3,65,5"    unsolicited characters queued (decimal codes);
//                          the interrupt signal is called when registered
//   "output_repeat" "d,c,n"  n characters of code c queued
//   "reply" "d,65,3"       the reply of the next commands (decimal codes)
//   "open_fails" "d"       OpenPmacDevice fails for the device
//   "close_fails" "d"      ClosePmacDevice fails for the device
//   "toggle_reads" n       reads of P953 after an action is sent before
//                          the program takes it (0: the first read sees it)
//   "toggle" mode          how P953 answers a taken action: "change" (by
//                          default), "stuck" (never changes), "zero" (0)
//   "busy_reads" n         reads of P31 that report busy after an action is
//                          taken (-1: busy for ever)
//   "result" n             P27 after an action is taken
// The control program's actions, taken with the handshake:
//   9   joystick: P(100m+51) = 2 (P71 has m) or 0 for each motor m of P72
//   14  homing: P30 = 11; after "home_reads" reads of P22 the motors of P21
//       have ended (P22) and found home (P23, M(100m+45)); P30 = 0
//   5, 6  stop: P30 = 0
//   24  clamp: M(100m+97) = 0 (P73 has m) or 2 for each motor m of P74
//   "home_reads" n         reads of P22 until a homing ends (-1: never)
//   "refuses" m            motor m keeps its joystick and park state
//   "unhomed" m            motor m never finds home
//   "homed_late" "m,n"     motor m is missing from the first n reads of P23
//   "kill_switch" 1        P27 = 21 while a homing runs
// Moves: P(100m+63) = 1 starts motor m towards P(100m+50) (absolute when
// P(100m+52) is 1, else a distance); P(100m+59) reads 1 (moving) for
// "move_reads" n reads, then 2 (stopped) with P(100m+67) at the target.
// A device starts with P1.P2 = 3.2 and P953 = 1; a variable never set
// answers the default the caller passes.
// Faults (kelm_sim_inject_fault): an export returning a value returns the
// fault code; one returning nothing does nothing.

#include <charconv>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <string>
#include <utility>

#include "motion/pmac_api.h"
#include "sim/pmac/pmac_sim_control.h"
#include "sim/shlib/sim_core.h"
#include "sim/shlib/sim_countdown.h"
#include "sim/shlib/sim_delivery.h"

namespace {

constexpr int32_t kMaxDevices = 3;   // open at once
constexpr uint32_t kDeviceNumbers = 16;

struct Value {
    bool isDouble = false;
    int32_t l = 0;
    double d = 0;
};

using Key = std::pair<char, uint32_t>;

struct Device {
    std::map<Key, Value> vars;
    std::deque<char> output;
    std::string reply;
    bool open = false;
    bool openFails = false;
    bool closeFails = false;
    PmacSignalFn signal = nullptr;
    void* context = nullptr;
    int32_t toggleReads = -1;  // reads until a sent action is taken; -1 none pending
    int32_t busyLeft = 0;
    bool busyForever = false;
    int32_t homeLeft = -1;      // reads of P22 until the homing ends; -1 none running
    int32_t lateLeft = 0;       // reads of P23 still lacking the late motor
    std::map<int32_t, std::pair<int32_t, double>> moves;  // motor: reads left, target

    Device() {
        vars[{'P', 1}] = Value{false, 3, 0};
        vars[{'P', 2}] = Value{false, 2, 0};
        vars[{'P', 953}] = Value{false, 1, 0};
    }
};

enum class Toggle { change, stuck, zero };

struct State {
    std::map<uint32_t, Device> devices;
    int32_t toggleReads = 0;
    Toggle toggle = Toggle::change;
    int32_t busyReads = 0;
    int32_t result = 0;
    int32_t homeReads = 0;
    int32_t refuses = 0;
    int32_t unhomed = 0;
    int32_t lateMotor = 0;
    int32_t lateReads = 0;
    bool killSwitch = false;
    int32_t moveReads = 0;
};

State g_state;

// The device of a number (0..15), null for another.
Device* device_of(uint32_t number) { return number < kDeviceNumbers ? &g_state.devices[number] : nullptr; }

int32_t open_devices() {
    int32_t n = 0;
    for (const auto& [number, d] : g_state.devices) n += d.open ? 1 : 0;
    return n;
}

// Calls the device's signal, outside the simulator's lock.
kelm_sim::SimDelivery<uint32_t>& signals() {
    static auto& d = *new kelm_sim::SimDelivery<uint32_t>([](const uint32_t& number) -> std::function<void()> {
        auto it = g_state.devices.find(number);
        if (it == g_state.devices.end() || it->second.signal == nullptr) return {};
        PmacSignalFn signal = it->second.signal;
        void* context = it->second.context;
        return [signal, context] { signal(context); };
    });
    return d;
}

bool parse_int(std::string_view text, int64_t* out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
    return ec == std::errc() && end == text.data() + text.size();
}

bool parse_double(std::string_view text, double* out) {
    if (text == "nan") *out = std::nan("");
    else if (text == "inf") *out = HUGE_VAL;
    else if (text == "-inf") *out = -HUGE_VAL;
    else {
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
        return ec == std::errc() && end == text.data() + text.size();
    }
    return true;
}

// Splits "a,b,..." at its first comma.
std::string_view take_field(std::string_view* text) {
    const size_t comma = text->find(',');
    const std::string_view field = text->substr(0, comma);
    *text = comma == std::string_view::npos ? std::string_view() : text->substr(comma + 1);
    return field;
}

// "P953" into its key.
bool parse_key(std::string_view text, Key* key) {
    int64_t number = 0;
    if (text.size() < 2 || !parse_int(text.substr(1), &number) || number < 0) return false;
    *key = {text[0], static_cast<uint32_t>(number)};
    return true;
}

// Decimal character codes into bytes.
bool parse_bytes(std::string_view text, std::string* out) {
    while (!text.empty()) {
        int64_t c = 0;
        if (!parse_int(take_field(&text), &c) || c < 0 || c > 255) return false;
        out->push_back(static_cast<char>(c));
    }
    return true;
}

// Queues output for a device and its signal.
void queue_output(uint32_t number, Device& d, const std::string& bytes) {
    d.output.insert(d.output.end(), bytes.begin(), bytes.end());
    if (d.signal != nullptr && !bytes.empty()) signals().queue(number);
}

int32_t preset_device(std::string_view key, std::string_view value) {
    int64_t number = 0;
    if (!parse_int(take_field(&value), &number) || number < 0) return -1;
    Device* d = device_of(static_cast<uint32_t>(number));
    if (d == nullptr) return -1;
    Key var;
    if (key == "long" || key == "double") {
        if (!parse_key(take_field(&value), &var)) return -1;
        Value v;
        int64_t l = 0;
        if (key == "long" && parse_int(value, &l)) v.l = static_cast<int32_t>(l);
        else if (key == "double" && parse_double(value, &v.d)) v.isDouble = true;
        else return -1;
        d->vars[var] = v;
    } else if (key == "undefine") {
        if (!parse_key(value, &var)) return -1;
        d->vars.erase(var);
    } else if (key == "version") {
        const size_t dot = value.find('.');
        int64_t major = 0;
        int64_t minor = 0;
        if (dot == std::string_view::npos || !parse_int(value.substr(0, dot), &major) ||
            !parse_int(value.substr(dot + 1), &minor)) {
            return -1;
        }
        d->vars[{'P', 1}] = Value{false, static_cast<int32_t>(major), 0};
        d->vars[{'P', 2}] = Value{false, static_cast<int32_t>(minor), 0};
    } else if (key == "output" || key == "reply") {
        std::string bytes;
        if (!parse_bytes(value, &bytes)) return -1;
        if (key == "reply") d->reply = bytes;
        else queue_output(static_cast<uint32_t>(number), *d, bytes);
    } else if (key == "output_repeat") {
        int64_t c = 0;
        int64_t n = 0;
        if (!parse_int(take_field(&value), &c) || !parse_int(value, &n) || n < 0 || n > 1000000) return -1;
        queue_output(static_cast<uint32_t>(number), *d, std::string(static_cast<size_t>(n), static_cast<char>(c)));
    } else if (key == "open_fails") {
        d->openFails = true;
    } else if (key == "close_fails") {
        d->closeFails = true;
    } else {
        return -1;
    }
    return 0;
}

// "P953" for the call log.
struct KeyText {
    char text[16];
};
KeyText key_text(char letter, uint32_t number) {
    KeyText k{};
    std::snprintf(k.text, sizeof k.text, "%c%u", letter, number);
    return k;
}

int32_t var_long(Device& d, char letter, uint32_t number) {
    auto it = d.vars.find({letter, number});
    return it == d.vars.end() ? 0 : it->second.l;
}
void set_long(Device& d, char letter, uint32_t number, int32_t value) {
    d.vars[{letter, number}] = Value{false, value, 0};
}

// Sets motor variable `offset` of each motor of `motors` (but the refusing
// one) to `on` when `chosen` has it, else to `off`.
void per_motor(Device& d, int32_t motors, int32_t chosen, char letter, uint32_t offset, int32_t on, int32_t off) {
    for (int32_t m = 1; m <= 8; ++m) {
        const auto bit = static_cast<int32_t>(1u << (m - 1));
        if ((motors & bit) == 0 || m == g_state.refuses) continue;
        set_long(d, letter, static_cast<uint32_t>(100 * m) + offset, (chosen & bit) != 0 ? on : off);
    }
}

// The homing's end: every requested motor has ended, those not unhomed found home.
void end_homing(Device& d) {
    const int32_t request = var_long(d, 'P', 21);
    int32_t homed = 0;
    for (int32_t m = 1; m <= 8; ++m) {
        const auto bit = static_cast<int32_t>(1u << (m - 1));
        if ((request & bit) == 0 || m == g_state.unhomed) continue;
        homed |= bit;
        set_long(d, 'M', static_cast<uint32_t>(100 * m) + 45, 1);
    }
    set_long(d, 'P', 22, request);
    set_long(d, 'P', 23, homed);
    set_long(d, 'P', 30, 0);
    d.homeLeft = -1;
    d.lateLeft = g_state.lateReads;
}

// The control program runs action P950.
void run_program(Device& d) {
    switch (var_long(d, 'P', 950)) {
    case 9:
        per_motor(d, var_long(d, 'P', 72), var_long(d, 'P', 71), 'P', 51, 2, 0);
        break;
    case 14:
        set_long(d, 'P', 22, 0);
        set_long(d, 'P', 23, 0);
        set_long(d, 'P', 30, 11);
        if (g_state.killSwitch) d.vars[{'P', 27}] = Value{false, 21, 0};
        d.homeLeft = g_state.homeReads;
        if (d.homeLeft == 0) end_homing(d);
        break;
    case 5:
    case 6:
        set_long(d, 'P', 30, 0);
        d.homeLeft = -1;
        break;
    case 24:
        per_motor(d, var_long(d, 'P', 74), var_long(d, 'P', 73), 'M', 97, 0, 2);
        break;
    default:
        break;
    }
}

// The control program takes the action that was sent: the toggle flag, the
// busy word and the result change.
void take_action(Device& d) {
    Value& toggle = d.vars[{'P', 953}];
    if (g_state.toggle == Toggle::change) toggle.l = toggle.l == 1 ? 2 : 1;
    else if (g_state.toggle == Toggle::zero) toggle.l = 0;
    d.busyForever = g_state.busyReads < 0;
    d.busyLeft = g_state.busyReads < 0 ? 0 : g_state.busyReads;
    d.vars[{'P', 27}] = Value{false, g_state.result, 0};
    d.vars[{'P', 31}] = Value{};  // not busy once the busy reads are used up
    run_program(d);
}

double var_double(Device& d, char letter, uint32_t number) {
    auto it = d.vars.find({letter, number});
    if (it == d.vars.end()) return 0;
    return it->second.isDouble ? it->second.d : it->second.l;
}

// The move of motor `m` has ended: stopped at its target.
void end_move(Device& d, int32_t m) {
    const auto base = static_cast<uint32_t>(100 * m);
    d.vars[{'P', base + 67}] = Value{true, 0, d.moves[m].second};
    set_long(d, 'P', base + 59, 2);
    d.moves.erase(m);
}

// P(100m+63) = 1: motor m starts its move.
void start_move(Device& d, int32_t m) {
    const auto base = static_cast<uint32_t>(100 * m);
    const double request = var_double(d, 'P', base + 50);
    const double target = var_long(d, 'P', base + 52) == 1 ? request : var_double(d, 'P', base + 67) + request;
    d.moves[m] = {g_state.moveReads, target};
    set_long(d, 'P', base + 59, 1);
    if (g_state.moveReads == 0) end_move(d, m);
}

int32_t preset_late(std::string_view value) {
    int64_t m = 0;
    int64_t n = 0;
    if (!parse_int(take_field(&value), &m) || !parse_int(value, &n)) return -1;
    g_state.lateMotor = static_cast<int32_t>(m);
    g_state.lateReads = static_cast<int32_t>(n);
    return 0;
}

int32_t read_long(Device& d, Key key, int32_t fallback) {
    if (key == Key{'P', 953} && d.toggleReads >= 0 && kelm_sim::count_down(d.toggleReads) == 0) {
        d.toggleReads = -1;
        take_action(d);
    }
    if (key == Key{'P', 31} && (d.busyForever || kelm_sim::count_down(d.busyLeft) > 0)) return 1;
    if (key.first == 'P' && key.second % 100 == 59 && d.moves.count(static_cast<int32_t>(key.second / 100)) != 0) {
        auto& move = d.moves[static_cast<int32_t>(key.second / 100)];
        if (move.first-- <= 0) end_move(d, static_cast<int32_t>(key.second / 100));
    }
    if (key == Key{'P', 22} && d.homeLeft > 0 && --d.homeLeft == 0) end_homing(d);
    if (key == Key{'P', 23} && g_state.lateMotor > 0 && kelm_sim::count_down(d.lateLeft) > 0) {
        return var_long(d, 'P', 23) & ~static_cast<int32_t>(1u << (g_state.lateMotor - 1));
    }
    auto it = d.vars.find(key);
    if (it == d.vars.end()) return fallback;
    return it->second.isDouble ? static_cast<int32_t>(it->second.d) : it->second.l;
}

#define PMAC_ENTER(name, ...)                \
    auto lock = kelm_sim::core().lock();     \
    kelm_sim::core().log(name __VA_ARGS__);  \
    [[maybe_unused]] auto fault = kelm_sim::core().take_fault(name)

}  // namespace

namespace kelm_sim {

SimCore& core() {
    static SimCore& c = make_leaked_core({KELM_PMAC_EXPORTS(KELM_SIM_EXPORT_NAME)});
    return c;
}

void reset_state() {
    signals().clear();
    g_state = State{};
}

int32_t preset(std::string_view key, std::string_view value) {
    int64_t n = 0;
    if (key == "toggle_reads" && parse_int(value, &n) && n >= 0) g_state.toggleReads = static_cast<int32_t>(n);
    else if (key == "busy_reads" && parse_int(value, &n)) g_state.busyReads = static_cast<int32_t>(n);
    else if (key == "result" && parse_int(value, &n)) g_state.result = static_cast<int32_t>(n);
    else if (key == "home_reads" && parse_int(value, &n)) g_state.homeReads = static_cast<int32_t>(n);
    else if (key == "refuses" && parse_int(value, &n)) g_state.refuses = static_cast<int32_t>(n);
    else if (key == "unhomed" && parse_int(value, &n)) g_state.unhomed = static_cast<int32_t>(n);
    else if (key == "move_reads" && parse_int(value, &n) && n >= 0) g_state.moveReads = static_cast<int32_t>(n);
    else if (key == "kill_switch" && parse_int(value, &n)) g_state.killSwitch = n != 0;
    else if (key == "homed_late") return preset_late(value);
    else if (key == "toggle" && value == "change") g_state.toggle = Toggle::change;
    else if (key == "toggle" && value == "stuck") g_state.toggle = Toggle::stuck;
    else if (key == "toggle" && value == "zero") g_state.toggle = Toggle::zero;
    else return preset_device(key, value);
    return 0;
}

}  // namespace kelm_sim

void kelm_sim_pmac_wait_signals(void) { signals().wait_idle(); }

int32_t OpenPmacDevice(uint32_t device) {
    PMAC_ENTER("OpenPmacDevice", "(%u)", device);
    if (fault) return *fault;
    Device* d = device_of(device);
    if (d == nullptr || d->openFails || (!d->open && open_devices() >= kMaxDevices)) return 0;
    d->open = true;
    return 1;
}

int32_t ClosePmacDevice(uint32_t device) {
    PMAC_ENTER("ClosePmacDevice", "(%u)", device);
    if (fault) return *fault;
    Device* d = device_of(device);
    if (d == nullptr || !d->open || d->closeFails) return 0;
    d->open = false;
    return 1;
}

int32_t PmacGetVariableLong(uint32_t device, char letter, uint32_t number, int32_t fallback) {
    PMAC_ENTER("PmacGetVariableLong", "(%u, %s, %d)", device, key_text(letter, number).text, fallback);
    if (fault) return *fault;
    Device* d = device_of(device);
    return d != nullptr ? read_long(*d, {letter, number}, fallback) : fallback;
}

double PmacGetVariableDouble(uint32_t device, char letter, uint32_t number, double fallback) {
    PMAC_ENTER("PmacGetVariableDouble", "(%u, %s, %.17g)", device, key_text(letter, number).text, fallback);
    if (fault) return *fault;
    Device* d = device_of(device);
    if (d == nullptr) return fallback;
    auto it = d->vars.find({letter, number});
    if (it == d->vars.end()) return fallback;
    return it->second.isDouble ? it->second.d : it->second.l;
}

void PmacSetVariableLong(uint32_t device, char letter, uint32_t number, int32_t value) {
    PMAC_ENTER("PmacSetVariableLong", "(%u, %s, %d)", device, key_text(letter, number).text, value);
    Device* d = device_of(device);
    if (fault || d == nullptr) return;
    d->vars[{letter, number}] = Value{false, value, 0};
    // The action number is the last of the handshake's writes.
    if (letter == 'P' && number == 950) d->toggleReads = g_state.toggleReads;
    if (letter == 'P' && number % 100 == 63 && number / 100 >= 1 && number / 100 <= 8 && value == 1) {
        start_move(*d, static_cast<int32_t>(number / 100));
    }
}

void PmacSetVariableDouble(uint32_t device, char letter, uint32_t number, double value) {
    PMAC_ENTER("PmacSetVariableDouble", "(%u, %s, %.17g)", device, key_text(letter, number).text, value);
    Device* d = device_of(device);
    if (fault || d == nullptr) return;
    d->vars[{letter, number}] = Value{true, 0, value};
}

int32_t PmacGetResponseA(uint32_t device, char* reply, uint32_t size, const char* command) {
    PMAC_ENTER("PmacGetResponseA", "(%u, %u, \"%s\")", device, size, command != nullptr ? command : "(null)");
    if (reply != nullptr && size > 0) reply[0] = '\0';
    if (fault) return *fault;
    Device* d = device_of(device);
    if (d == nullptr || reply == nullptr || size == 0) return 0;
    const size_t n = std::min<size_t>(d->reply.size(), size - 1);
    d->reply.copy(reply, n);
    reply[n] = '\0';
    return static_cast<int32_t>(n);
}

int32_t PmacGetLineA(uint32_t device, char* buffer, uint32_t size) {
    PMAC_ENTER("PmacGetLineA", "(%u, %u)", device, size);
    if (fault) return *fault;
    Device* d = device_of(device);
    if (d == nullptr || buffer == nullptr || size == 0) return 0;
    uint32_t n = 0;
    while (n + 1 < size && !d->output.empty()) {
        buffer[n++] = d->output.front();
        d->output.pop_front();
    }
    buffer[n] = '\0';
    return static_cast<int32_t>(n);
}

int32_t PmacReadReady(uint32_t device) {
    PMAC_ENTER("PmacReadReady", "(%u)", device);
    if (fault) return *fault;
    Device* d = device_of(device);
    return d != nullptr && !d->output.empty() ? 1 : 0;
}

void PmacFlush(uint32_t device) {
    PMAC_ENTER("PmacFlush", "(%u)", device);
    Device* d = device_of(device);
    if (!fault && d != nullptr) d->output.clear();
}

int32_t PmacINTRFireEventInit(uint32_t device, PmacSignalFn signal, void* context, uint32_t mask) {
    PMAC_ENTER("PmacINTRFireEventInit", "(%u, %u)", device, mask);
    if (fault) return *fault;
    Device* d = device_of(device);
    if (d == nullptr || !d->open || signal == nullptr) return 0;
    d->signal = signal;
    d->context = context;
    if (!d->output.empty()) signals().queue(device);
    return 1;
}

int32_t PmacINTRFuncCallInit(uint32_t device, PmacSignalFn function, void* context, uint32_t mask) {
    return PmacINTRFireEventInit(device, function, context, mask);
}

void PmacINTRTerminate(uint32_t device) {
    {
        PMAC_ENTER("PmacINTRTerminate", "(%u)", device);
        if (fault) return;
        if (Device* d = device_of(device)) {
            d->signal = nullptr;
            d->context = nullptr;
        }
    }
    // No signal runs after this returns.
    signals().wait_idle();
}

int32_t PmacDownloadA(uint32_t device, const char* file, int32_t, int32_t, int32_t, int32_t) {
    PMAC_ENTER("PmacDownloadA", "(%u, %s)", device, file != nullptr ? file : "(null)");
    return fault ? *fault : 0;
}

void PmacAbortDownload(uint32_t device) { PMAC_ENTER("PmacAbortDownload", "(%u)", device); }

void PmacSetMaxDownloadErrors(uint32_t device, uint32_t max) {
    PMAC_ENTER("PmacSetMaxDownloadErrors", "(%u, %u)", device, max);
}

#ifndef PMAC_SIM_WITHOUT_CONFIGURE
int32_t PmacConfigure(uint32_t device) {
    PMAC_ENTER("PmacConfigure", "(%u)", device);
    return fault ? *fault : 1;
}
#endif
