// Simulator of "MotionWrapperInterface.dll": six axes X, Y, Z, R, P, T
// behind one connection. Everything changes per call, never by the clock:
// a move or a homing advances one step per status read of its axis.
//
// Presets (kelm_sim_preset):
//   "open_status" n      the status OpenComm_MWI returns (0 by default)
//   "open_block" 1       OpenComm_MWI waits until "open_release" 1 arrives
//   "error_string" text  what GetErrorString_MWI returns ("" by default)
//   "config_file" text   what GetConfigurationFile_MWI returns
//   "node_id" "a,n"      the node ID of axis a (-1: no node)
//   "position" "a,c"     the position of axis a in counts (a double: "nan",
//                        "inf", 1.7976931348623157e308 for no value)
//   "label" "a,c"        the label of axis a; "a," makes GetLabel_MWI fail
//   "pitch" "a,v", "home_type" "a,n", "travel" "a,zero,min,max",
//   "accel" "a,v", "velocity" "a,v"
//                        what the axis reports (doubles may be "nan", "inf",
//                        negative or huge)
//   "joystick_stuck" "a,s"  axis a reports its joystick as s (0 off, 1 on)
//                        whatever it is told; "a,-1" makes it follow again
//   "homing" "a,h"       how a homing of axis a ends: "normal", "endless"
//                        (moves for ever) or "unhomed" (stops, not homed)
//   "amp_fault" "a,f"    the closed-loop amplifier fault of axis a
//   "closed_loop" "a,f"  whether axis a supports the external closed loop
//                        (by default only the Z axis)
//   "axis_error" "a,n"   the error GetAxisError_MWI reports for axis a
//   "controller_error" n the error GetError_MWI reports
//   "end_status" "a,s"   the status axis a reports once a move has run its
//                        steps (2, stopped, by default; 3 with an
//                        "axis_error" for a move that ended on a fault)
//   "controller_status" n the status GetStatus_MWI reports (0)
//   "move_steps" n       status reads a move or homing takes (3)
//   "event" "code[,key]" queues an event for GetEvent_MWI
// The two-channel interferometer board behind the DMI exports (channels 1
// and 2, as CAN node 48 of the bridge simulator):
//   "dmi_status" n       its status word (0x106 by default: ready, reference
//                        and both measurement signals present)
//   "dmi_count" "k,c"    the count of channel k (a preset sets it too)
//   "dmi_capture" "c,.." the capture buffer's counts ("" empties it)
//   "dmi_reset_sticky" 1 a reset leaves status bit 0 set: never ready
//   "dmi_extra_delivered" n  GetDmiCaptureBuffer_MWI says it delivered n
//                        more values than asked (it writes no more)
// kelm_sim_mwi_pass_through (mwi_sim_control.h) calls the registered CAN
// pass-through handlers, outside the simulator's lock.
// Faults (kelm_sim_inject_fault): the code is the status the export returns.

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "motion/mwi_api.h"
#include "sim/motion/mwi_sim_control.h"
#include "sim/shlib/sim_core.h"
#include "sim/shlib/sim_gate.h"

namespace {

constexpr int32_t kAxes = 8;
constexpr int32_t kLiveAxes = 6;
constexpr MWI_Handle kHandle = 0x4D5749;  // "MWI"
constexpr int32_t kStatusBadHandle = 256;
constexpr int32_t kStatusBadAxis = 267;
constexpr int32_t kStatusIdle = 2;
constexpr int32_t kStatusMoving = 1;

struct Axis {
    char label = 0;
    int16_t nodeId = -1;
    double position = 0;
    double target = 0;
    int32_t stepsLeft = 0;  // of a move or homing
    bool homing = false;
    bool homed = false;
    bool joystick = false;
    bool report = false;
    int32_t mode = 0;
    double accel = 100000;
    double velocity = 20000;
    bool closedLoop = false;
    double pitch = 1000.0;
    int16_t homeType = 1;
    double travelZero = 0.0;
    double travelMin = -50.0;
    double travelMax = 50.0;
    int32_t joystickStuck = -1;  // -1 follows; else the state reported
    enum class Homing { normal, endless, unhomed } homingEnd = Homing::normal;
    bool endless = false;        // a move that never ends
    uint8_t ampFault = 0;
    uint8_t supportsClosedLoop = 0;
    int32_t axisError = 0;
    int32_t endStatus = kStatusIdle;  // reported once a move has ended
};

struct DmiBoard {
    uint32_t status = 0x106;
    int32_t counts[2] = {};
    int32_t presets[2] = {};
    std::vector<int32_t> capture;
    bool resetSticky = false;
    int32_t extraDelivered = 0;
};

struct State {
    bool open = false;
    bool initialised = false;
    int32_t openStatus = 0;
    std::string errorString;
    std::string configFile = "sim_motion.xml";
    int32_t moveSteps = 3;
    Axis axes[kAxes];
    std::deque<MWI_Event> events;
    MWI_PdoHandler pdo = nullptr;
    MWI_EmcyHandler emcy = nullptr;
    DmiBoard dmi;
    bool reports = false;
    int32_t controllerError = 0;
    int32_t controllerStatus = 0;

    State() {
        const char labels[] = "XYZRPT";
        for (int32_t i = 0; i < kLiveAxes; ++i) {
            axes[i].label = labels[i];
            axes[i].nodeId = static_cast<int16_t>(10 + i);
            axes[i].supportsClosedLoop = labels[i] == 'Z' ? 1 : 0;
        }
    }
};

State g_state;

// OpenComm_MWI's wait for "open_release", outside the simulator's lock.
kelm_sim::SimGate g_open_gate;

bool parse_int(std::string_view text, int64_t* out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
    return ec == std::errc() && end == text.data() + text.size();
}

bool parse_double(std::string_view text, double* out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
    return ec == std::errc() && end == text.data() + text.size();
}

// "a,rest": an axis index 0..7 and the text after the comma.
bool parse_axis(std::string_view text, int64_t* axis, std::string_view* rest) {
    const size_t comma = text.find(',');
    if (comma == std::string_view::npos) return false;
    *rest = text.substr(comma + 1);
    return parse_int(text.substr(0, comma), axis) && *axis >= 0 && *axis < kAxes;
}

// "a,b" into two integers.
bool parse_pair(std::string_view text, int64_t* a, int64_t* b) {
    const size_t comma = text.find(',');
    if (comma == std::string_view::npos) return false;
    return parse_int(text.substr(0, comma), a) && parse_int(text.substr(comma + 1), b);
}

// Logs the call and returns an injected fault, if any.
#define MWI_ENTER(name, ...)                                 \
    auto lock = kelm_sim::core().lock();                     \
    kelm_sim::core().log(name __VA_ARGS__);                  \
    if (auto fault = kelm_sim::core().take_fault(name)) return *fault

bool bad_handle(MWI_Handle h) { return !g_state.open || h != kHandle; }
Axis* axis_of(MWI_Handle h, int32_t axis) {
    if (bad_handle(h) || axis < 0 || axis >= kAxes) return nullptr;
    return &g_state.axes[axis];
}

// One status read of an axis: its move or homing advances one step.
int32_t advance(Axis& a) {
    if (a.endless) return kStatusMoving;
    if (a.stepsLeft == 0) return a.endStatus;
    if (--a.stepsLeft == 0) {
        a.position = a.target;
        if (a.homing) {
            a.homing = false;
            a.homed = a.homingEnd == Axis::Homing::normal;
        }
        return a.endStatus;
    }
    a.position += (a.target - a.position) / (a.stepsLeft + 1);
    return kStatusMoving;
}

// The per-axis presets: 0 done, -1 a bad value, 1 not an axis preset.
int32_t preset_axis(std::string_view key, std::string_view value) {
    static constexpr std::string_view kKeys[] = {"position", "label", "pitch", "home_type", "travel", "accel",
                                                 "velocity", "joystick_stuck", "homing", "amp_fault",
                                                 "closed_loop", "axis_error", "end_status"};
    bool known = false;
    for (std::string_view k : kKeys) known = known || k == key;
    if (!known) return 1;
    int64_t axis = 0;
    std::string_view rest;
    if (!parse_axis(value, &axis, &rest)) return -1;
    Axis& a = g_state.axes[axis];
    double d = 0;
    int64_t n = 0;
    if (key == "label") {
        if (rest.size() > 1) return -1;
        a.label = rest.empty() ? 0 : rest[0];
    } else if (key == "homing") {
        if (rest == "normal") a.homingEnd = Axis::Homing::normal;
        else if (rest == "endless") a.homingEnd = Axis::Homing::endless;
        else if (rest == "unhomed") a.homingEnd = Axis::Homing::unhomed;
        else return -1;
    } else if (key == "travel") {
        double zero = 0;
        double min = 0;
        const size_t c1 = rest.find(',');
        const size_t c2 = c1 == std::string_view::npos ? c1 : rest.find(',', c1 + 1);
        if (c2 == std::string_view::npos || !parse_double(rest.substr(0, c1), &zero) ||
            !parse_double(rest.substr(c1 + 1, c2 - c1 - 1), &min) || !parse_double(rest.substr(c2 + 1), &d)) {
            return -1;
        }
        a.travelZero = zero;
        a.travelMin = min;
        a.travelMax = d;
    } else if (key == "position" || key == "pitch" || key == "accel" || key == "velocity") {
        if (!parse_double(rest, &d)) return -1;
        if (key == "position") a.position = a.target = d;
        else if (key == "pitch") a.pitch = d;
        else if (key == "accel") a.accel = d;
        else a.velocity = d;
    } else {
        if (!parse_int(rest, &n)) return -1;
        if (key == "home_type") a.homeType = static_cast<int16_t>(n);
        else if (key == "joystick_stuck") a.joystickStuck = static_cast<int32_t>(n);
        else if (key == "amp_fault") a.ampFault = static_cast<uint8_t>(n);
        else if (key == "closed_loop") a.supportsClosedLoop = static_cast<uint8_t>(n);
        else if (key == "end_status") a.endStatus = static_cast<int32_t>(n);
        else a.axisError = static_cast<int32_t>(n);
    }
    return 0;
}

// "c,c,..." into counts; "" is none.
bool parse_counts(std::string_view text, std::vector<int32_t>* out) {
    out->clear();
    while (!text.empty()) {
        const size_t comma = text.find(',');
        int64_t v = 0;
        if (!parse_int(text.substr(0, comma), &v) || v < INT32_MIN || v > INT32_MAX) return false;
        out->push_back(static_cast<int32_t>(v));
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    }
    return true;
}

// The board's presets: 0 done, -1 a bad value, 1 not a board preset.
int32_t preset_dmi(std::string_view key, std::string_view value) {
    DmiBoard& d = g_state.dmi;
    int64_t a = 0;
    int64_t b = 0;
    bool good = false;
    if (key == "dmi_status") {
        good = parse_int(value, &a);
        if (good) d.status = static_cast<uint32_t>(a);
    } else if (key == "dmi_count") {
        good = parse_pair(value, &a, &b) && (a == 1 || a == 2);
        if (good) d.counts[a - 1] = static_cast<int32_t>(b);
    } else if (key == "dmi_capture") {
        good = parse_counts(value, &d.capture);
    } else if (key == "dmi_reset_sticky") {
        good = parse_int(value, &a);
        if (good) d.resetSticky = a != 0;
    } else if (key == "dmi_extra_delivered") {
        good = parse_int(value, &a) && a >= 0 && a <= INT32_MAX;
        if (good) d.extraDelivered = static_cast<int32_t>(a);
    } else {
        return 1;
    }
    if (!good) return -1;
    return 0;
}

}  // namespace

namespace kelm_sim {

SimCore& core() {
    static SimCore& c = make_leaked_core({KELM_MWI_EXPORTS(KELM_SIM_EXPORT_NAME)});
    return c;
}

void reset_state() {
    g_state = State{};
    g_open_gate.release();
}

int32_t preset(std::string_view key, std::string_view value) {
    int64_t a = 0;
    int64_t b = 0;
    if (key == "open_status" && parse_int(value, &a)) {
        g_state.openStatus = static_cast<int32_t>(a);
    } else if (key == "open_block" && parse_int(value, &a)) {
        if (a != 0) g_open_gate.hold();
        else g_open_gate.release();
    } else if (key == "open_release") {
        g_open_gate.release();
    } else if (key == "error_string") {
        g_state.errorString = value;
    } else if (key == "config_file") {
        g_state.configFile = value;
    } else if (key == "move_steps" && parse_int(value, &a) && a > 0) {
        g_state.moveSteps = static_cast<int32_t>(a);
    } else if (key == "node_id" && parse_pair(value, &a, &b) && a >= 0 && a < kAxes) {
        g_state.axes[a].nodeId = static_cast<int16_t>(b);
    } else if (key == "controller_error" && parse_int(value, &a)) {
        g_state.controllerError = static_cast<int32_t>(a);
    } else if (key == "controller_status" && parse_int(value, &a)) {
        g_state.controllerStatus = static_cast<int32_t>(a);
    } else if (const int32_t r = preset_axis(key, value); r != 1) {
        return r;
    } else if (const int32_t r = preset_dmi(key, value); r != 1) {
        return r;
    } else if (key == "event") {
        MWI_Event e{};
        if (parse_pair(value, &a, &b)) {
            e.code = static_cast<int32_t>(a);
            e.key = static_cast<int32_t>(b);
        } else if (parse_int(value, &a)) {
            e.code = static_cast<int32_t>(a);
        } else {
            return -1;
        }
        g_state.events.push_back(e);
    } else {
        return -1;
    }
    return 0;
}

}  // namespace kelm_sim

int32_t kelm_sim_mwi_pass_through(int32_t kind, uint32_t code) {
    MWI_PdoHandler pdo = nullptr;
    MWI_EmcyHandler emcy = nullptr;
    {
        auto lock = kelm_sim::core().lock();
        kelm_sim::core().log("pass-through(%d, 0x%X)", kind, code);
        pdo = g_state.pdo;
        emcy = g_state.emcy;
    }
    // The handlers take the library's locks: never call them under ours.
    if (kind == 1 && pdo != nullptr) {
        const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        pdo(code, 0, data);
        return 0;
    }
    if (kind == 2 && emcy != nullptr) {
        const uint8_t manufacturer[5] = {};
        emcy(0, 0, code, 1, manufacturer, 1);
        return 0;
    }
    return -1;
}

// --- connection ---

void InitMotionWrapperInterface_MWI(void) {
    auto lock = kelm_sim::core().lock();
    kelm_sim::core().log("InitMotionWrapperInterface_MWI()");
    g_state.initialised = true;
}

void CloseMotionWrapperInterface_MWI(void) {
    auto lock = kelm_sim::core().lock();
    kelm_sim::core().log("CloseMotionWrapperInterface_MWI()");
    g_state.initialised = false;
}

int32_t OpenComm_MWI(const char* configFile, const uint8_t* mac, MWI_Handle* handle, uint8_t flag, int32_t one) {
    {
        auto lock = kelm_sim::core().lock();
        if (mac != nullptr) {
            kelm_sim::core().log("OpenComm_MWI(%s, %02X:%02X:%02X:%02X:%02X:%02X, %u, %d)", configFile, mac[0], mac[1],
                                 mac[2], mac[3], mac[4], mac[5], flag, one);
        } else {
            kelm_sim::core().log("OpenComm_MWI(%s, null, %u, %d)", configFile, flag, one);
        }
    }
    g_open_gate.pass();
    auto lock = kelm_sim::core().lock();
    if (auto fault = kelm_sim::core().take_fault("OpenComm_MWI")) return *fault;
    if (!g_state.initialised || handle == nullptr) return 277;  // init not confirmed
    if (g_state.openStatus != 0) return g_state.openStatus;
    g_state.open = true;
    *handle = kHandle;
    return 0;
}

int32_t CloseComm_MWI(MWI_Handle handle) {
    MWI_ENTER("CloseComm_MWI", "(0x%lX)", static_cast<unsigned long>(handle));
    if (bad_handle(handle)) return kStatusBadHandle;
    g_state.open = false;
    g_state.pdo = nullptr;
    g_state.emcy = nullptr;
    return 0;
}

const char* GetErrorString_MWI(MWI_Handle) {
    auto lock = kelm_sim::core().lock();
    kelm_sim::core().log("GetErrorString_MWI()");
    // Stable until the next preset: the caller prints it.
    return g_state.errorString.c_str();
}

#ifndef MWI_SIM_WITHOUT_OPTIONAL
const char* GetConfigurationFile_MWI(MWI_Handle) {
    auto lock = kelm_sim::core().lock();
    kelm_sim::core().log("GetConfigurationFile_MWI()");
    return g_state.configFile.c_str();
}
#endif

uint8_t RegisterCanEvents_MWI(MWI_Handle handle, MWI_PdoHandler pdo, MWI_EmcyHandler emcy) {
    auto lock = kelm_sim::core().lock();
    kelm_sim::core().log("RegisterCanEvents_MWI()");
    if (bad_handle(handle) || pdo == nullptr || emcy == nullptr) return 0;
    g_state.pdo = pdo;
    g_state.emcy = emcy;
    return 1;
}

#ifndef MWI_SIM_REGISTER_ONLY
void UnregisterCanEvents_MWI(MWI_Handle) {
    auto lock = kelm_sim::core().lock();
    kelm_sim::core().log("UnregisterCanEvents_MWI()");
    g_state.pdo = nullptr;
    g_state.emcy = nullptr;
}
#endif

// --- events and status ---

int32_t HasEvent_MWI(MWI_Handle handle) {
    auto lock = kelm_sim::core().lock();
    return !bad_handle(handle) && !g_state.events.empty() ? 1 : 0;
}

int32_t GetEvent_MWI(MWI_Handle handle, MWI_Event* event) {
    MWI_ENTER("GetEvent_MWI", "()");
    if (bad_handle(handle) || event == nullptr) return kStatusBadHandle;
    *event = MWI_Event{};
    if (g_state.events.empty()) return 0;
    *event = g_state.events.front();
    g_state.events.pop_front();
    return 0;
}

int32_t CheckForEStopEvent_MWI(MWI_Handle handle, uint8_t* estop) {
    MWI_ENTER("CheckForEStopEvent_MWI", "()");
    if (bad_handle(handle) || estop == nullptr) return kStatusBadHandle;
    *estop = 0;
    for (const MWI_Event& e : g_state.events) *estop = *estop || e.code == 5;
    return 0;
}

int32_t GetStatus_MWI(MWI_Handle handle, int32_t* status) {
    MWI_ENTER("GetStatus_MWI", "()");
    if (bad_handle(handle) || status == nullptr) return kStatusBadHandle;
    *status = g_state.controllerStatus;
    return 0;
}

int32_t GetError_MWI(MWI_Handle handle, int32_t* error) {
    MWI_ENTER("GetError_MWI", "()");
    if (bad_handle(handle) || error == nullptr) return kStatusBadHandle;
    *error = g_state.controllerError;
    return 0;
}

int32_t GetAxisStatus_MWI(MWI_Handle handle, int32_t axis, int32_t* status) {
    MWI_ENTER("GetAxisStatus_MWI", "(%d)", axis);
    Axis* a = axis_of(handle, axis);
    if (a == nullptr || status == nullptr) return kStatusBadAxis;
    *status = advance(*a);
    return 0;
}

int32_t GetAxisError_MWI(MWI_Handle handle, int32_t axis, int32_t* error) {
    MWI_ENTER("GetAxisError_MWI", "(%d)", axis);
    Axis* a = axis_of(handle, axis);
    if (a == nullptr || error == nullptr) return kStatusBadAxis;
    *error = a->axisError;
    return 0;
}

// --- axis configuration ---

int32_t GetLabel_MWI(MWI_Handle handle, int32_t axis, char* label) {
    MWI_ENTER("GetLabel_MWI", "(%d)", axis);
    Axis* a = axis_of(handle, axis);
    if (a == nullptr || label == nullptr || a->label == 0) return kStatusBadAxis;
    *label = a->label;
    return 0;
}

int32_t GetNodeId_MWI(MWI_Handle handle, int32_t axis, int16_t* nodeId) {
    MWI_ENTER("GetNodeId_MWI", "(%d)", axis);
    Axis* a = axis_of(handle, axis);
    if (a == nullptr || nodeId == nullptr) return kStatusBadAxis;
    *nodeId = a->nodeId;
    return 0;
}

// The getters of one double per axis that the simulator keeps fixed or in
// the axis.
#define MWI_AXIS_DOUBLE(name, expr)                                        \
    int32_t name(MWI_Handle handle, int32_t axis, double* value) {         \
        MWI_ENTER(#name, "(%d)", axis);                                    \
        Axis* a = axis_of(handle, axis);                                   \
        if (a == nullptr || value == nullptr) return kStatusBadAxis;       \
        *value = (expr);                                                   \
        return 0;                                                          \
    }

MWI_AXIS_DOUBLE(GetPitch_MWI, a->pitch)
MWI_AXIS_DOUBLE(GetTravelZero_MWI, a->travelZero)
MWI_AXIS_DOUBLE(GetTravelMin_MWI, a->travelMin)
MWI_AXIS_DOUBLE(GetTravelMax_MWI, a->travelMax)
MWI_AXIS_DOUBLE(GetAcceleration_MWI, a->accel)
MWI_AXIS_DOUBLE(GetVelocity_MWI, a->velocity)
#if !defined(MWI_SIM_PAIR_POSITION_FORM)
MWI_AXIS_DOUBLE(GetPosition_MWI, a->position)
#endif
#if defined(MWI_SIM_BOTH_POSITION_FORMS) || defined(MWI_SIM_PAIR_POSITION_FORM)
MWI_AXIS_DOUBLE(GetActualPosition_MWI, a->position)
MWI_AXIS_DOUBLE(GetCommandedPosition_MWI, a->target)
#endif

int32_t GetHomeType_MWI(MWI_Handle handle, int32_t axis, int16_t* homeType) {
    MWI_ENTER("GetHomeType_MWI", "(%d)", axis);
    Axis* a = axis_of(handle, axis);
    if (a == nullptr || homeType == nullptr) return kStatusBadAxis;
    *homeType = a->homeType;
    return 0;
}

// The setters of one value per axis.
#define MWI_AXIS_SET(name, type, format, body)                     \
    int32_t name(MWI_Handle handle, int32_t axis, type value) {    \
        MWI_ENTER(#name, "(%d, " format ")", axis, value);         \
        Axis* a = axis_of(handle, axis);                           \
        if (a == nullptr) return kStatusBadAxis;                   \
        body;                                                      \
        return 0;                                                  \
    }

MWI_AXIS_SET(SetAcceleration_MWI, double, "%.15g", a->accel = value)
MWI_AXIS_SET(SetVelocity_MWI, double, "%.15g", a->velocity = value)
MWI_AXIS_SET(SetMoveMode_MWI, int32_t, "%d", a->mode = value)
MWI_AXIS_SET(SetPositionReport_MWI, uint8_t, "%u", a->report = value != 0)

// --- motion ---

#ifndef MWI_SIM_WITHOUT_MOVE_AND_STOP
MWI_AXIS_SET(Move_MWI, double, "%.15g", {
    if (a->joystick) return 22;
    a->target = a->mode == 1 ? value : a->position + value;
    a->stepsLeft = g_state.moveSteps;
})

int32_t Stop_MWI(MWI_Handle handle) {
    MWI_ENTER("Stop_MWI", "()");
    if (bad_handle(handle)) return kStatusBadHandle;
    for (Axis& a : g_state.axes) {
        a.target = a.position;
        a.stepsLeft = 0;
        a.homing = false;
        a.endless = false;
    }
    return 0;
}
#endif

int32_t StopAxis_MWI(MWI_Handle handle, int32_t axis) {
    MWI_ENTER("StopAxis_MWI", "(%d)", axis);
    Axis* a = axis_of(handle, axis);
    if (a == nullptr) return kStatusBadAxis;
    a->target = a->position;
    a->stepsLeft = 0;
    a->homing = false;
    a->endless = false;
    return 0;
}

int32_t FindHome_MWI(MWI_Handle handle, int32_t axis) {
    MWI_ENTER("FindHome_MWI", "(%d)", axis);
    Axis* a = axis_of(handle, axis);
    if (a == nullptr) return kStatusBadAxis;
    a->homed = false;
    a->homing = true;
    a->target = 0;
    a->stepsLeft = g_state.moveSteps;
    a->endless = a->homingEnd == Axis::Homing::endless;
    return 0;
}

int32_t GetHomeState_MWI(MWI_Handle handle, int32_t axis, uint8_t* homed) {
    MWI_ENTER("GetHomeState_MWI", "(%d)", axis);
    Axis* a = axis_of(handle, axis);
    if (a == nullptr || homed == nullptr) return kStatusBadAxis;
    *homed = a->homed ? 1 : 0;
    return 0;
}

// --- joysticks and position reports ---

// Puts every live axis (all) or one axis under the joystick or takes it off.
int32_t set_joysticks(MWI_Handle handle, int32_t axis, bool all, bool on) {
    if (all) {
        if (bad_handle(handle)) return kStatusBadHandle;
        for (int32_t i = 0; i < kAxes; ++i) g_state.axes[i].joystick = on && i < kLiveAxes;
        return 0;
    }
    Axis* a = axis_of(handle, axis);
    if (a == nullptr) return kStatusBadAxis;
    a->joystick = on;
    return 0;
}

// The joystick state an axis reports: a stuck one does not follow.
bool joystick_reported(const Axis& a) { return a.joystickStuck >= 0 ? a.joystickStuck != 0 : a.joystick; }

int32_t EnableJoystick_MWI(MWI_Handle handle) {
    MWI_ENTER("EnableJoystick_MWI", "()");
    return set_joysticks(handle, 0, true, true);
}

int32_t DisableJoystick_MWI(MWI_Handle handle) {
    MWI_ENTER("DisableJoystick_MWI", "()");
    return set_joysticks(handle, 0, true, false);
}

int32_t EnableAxisJoystick_MWI(MWI_Handle handle, int32_t axis) {
    MWI_ENTER("EnableAxisJoystick_MWI", "(%d)", axis);
    return set_joysticks(handle, axis, false, true);
}

int32_t DisableAxisJoystick_MWI(MWI_Handle handle, int32_t axis) {
    MWI_ENTER("DisableAxisJoystick_MWI", "(%d)", axis);
    return set_joysticks(handle, axis, false, false);
}

int32_t GetIsJoystickEnabled_MWI(MWI_Handle handle, int32_t axis, uint8_t* on) {
    MWI_ENTER("GetIsJoystickEnabled_MWI", "(%d)", axis);
    Axis* a = axis_of(handle, axis);
    if (a == nullptr || on == nullptr) return kStatusBadAxis;
    *on = joystick_reported(*a) ? 1 : 0;
    return 0;
}

int32_t EnablePositionReports_MWI(MWI_Handle handle) {
    MWI_ENTER("EnablePositionReports_MWI", "()");
    if (bad_handle(handle)) return kStatusBadHandle;
    g_state.reports = true;
    return 0;
}

int32_t DisablePositionReports_MWI(MWI_Handle handle) {
    MWI_ENTER("DisablePositionReports_MWI", "()");
    if (bad_handle(handle)) return kStatusBadHandle;
    g_state.reports = false;
    return 0;
}

// --- external closed loop and the DMI ---

#define MWI_DMI_GET(name, type, expr)                        \
    int32_t name(MWI_Handle handle, type* out) {             \
        MWI_ENTER(#name, "()");                              \
        if (bad_handle(handle) || out == nullptr) return kStatusBadHandle; \
        *out = (expr);                                       \
        return 0;                                            \
    }

// Channels 1 and 2 of an open connection.
bool dmi_channel(MWI_Handle h, int32_t channel) { return !bad_handle(h) && (channel == 1 || channel == 2); }

int32_t DmiReset_MWI(MWI_Handle handle) {
    MWI_ENTER("DmiReset_MWI", "()");
    if (bad_handle(handle)) return kStatusBadHandle;
    if (!g_state.dmi.resetSticky) g_state.dmi.status &= ~1u;
    return 0;
}
MWI_DMI_GET(GetDmiCaptureBufferSize_MWI, int32_t, static_cast<int32_t>(g_state.dmi.capture.size()))
MWI_DMI_GET(GetDmiStatus_MWI, int32_t, static_cast<int32_t>(g_state.dmi.status))
MWI_DMI_GET(GetIsDmiBufferReady_MWI, uint8_t, g_state.dmi.capture.empty() ? 0 : 1)

int32_t GetDmiPosition_MWI(MWI_Handle handle, int32_t channel, int32_t* count) {
    MWI_ENTER("GetDmiPosition_MWI", "(%d)", channel);
    if (!dmi_channel(handle, channel) || count == nullptr) return kStatusBadAxis;
    *count = g_state.dmi.counts[channel - 1];
    return 0;
}

#ifndef MWI_SIM_WITHOUT_DMI_PRESET
int32_t GetDmiPreset_MWI(MWI_Handle handle, int32_t channel, int32_t* count) {
    MWI_ENTER("GetDmiPreset_MWI", "(%d)", channel);
    if (!dmi_channel(handle, channel) || count == nullptr) return kStatusBadAxis;
    *count = g_state.dmi.presets[channel - 1];
    return 0;
}
#endif

int32_t GetDmiCaptureBuffer_MWI(MWI_Handle handle, int32_t* values, int32_t length, int32_t* delivered) {
    MWI_ENTER("GetDmiCaptureBuffer_MWI", "(%d)", length);
    if (bad_handle(handle) || (values == nullptr && length > 0) || delivered == nullptr) return kStatusBadHandle;
    const std::vector<int32_t>& capture = g_state.dmi.capture;
    const int32_t n = std::min(length, static_cast<int32_t>(capture.size()));
    for (int32_t i = 0; i < n; ++i) values[i] = capture[static_cast<size_t>(i)];
    *delivered = n + g_state.dmi.extraDelivered;
    return 0;
}

int32_t SetDmiCaptureTrigger_MWI(MWI_Handle handle, int32_t trigger) {
    MWI_ENTER("SetDmiCaptureTrigger_MWI", "(%d)", trigger);
    return bad_handle(handle) ? kStatusBadHandle : 0;
}

// A preset sets the channel's count, as the board does.
int32_t SetDmiPreset_MWI(MWI_Handle handle, int32_t channel, int32_t count) {
    MWI_ENTER("SetDmiPreset_MWI", "(%d, %d)", channel, count);
    if (!dmi_channel(handle, channel)) return kStatusBadAxis;
    g_state.dmi.presets[channel - 1] = count;
    g_state.dmi.counts[channel - 1] = count;
    return 0;
}

#define MWI_AXIS_FLAG(name, expr)                                        \
    int32_t name(MWI_Handle handle, int32_t axis, uint8_t* out) {        \
        MWI_ENTER(#name, "(%d)", axis);                                  \
        Axis* a = axis_of(handle, axis);                                 \
        if (a == nullptr || out == nullptr) return kStatusBadAxis;       \
        *out = (expr);                                                   \
        return 0;                                                        \
    }

MWI_AXIS_FLAG(GetExternalClosedLoopAmplifierFault_MWI, a->ampFault)
MWI_AXIS_FLAG(GetExternalClosedLoopEnabled_MWI, a->closedLoop ? 1 : 0)
MWI_AXIS_FLAG(GetSupportsExternalClosedLoop_MWI, a->supportsClosedLoop)
MWI_AXIS_SET(SetExternalClosedLoopEnabled_MWI, uint8_t, "%u", a->closedLoop = value != 0)

// --- pendant ---

#ifndef MWI_SIM_WITHOUT_OPTIONAL
int32_t SetAlignViewIndicator_MWI(MWI_Handle handle, uint8_t value) {
    MWI_ENTER("SetAlignViewIndicator_MWI", "(%u)", value);
    return bad_handle(handle) ? kStatusBadHandle : 0;
}
#endif
