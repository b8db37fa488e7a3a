// Simulator of "PxAcq.dll": the exports of acquisition/pxacq_api.h over the
// model of pxacq_sim_model.h. Control interface: presets "scenario" (a
// scenario file), "scenario_text" (a scenario), "last_error" (the number
// GetLastAcqError reports), "read_hold" (1: ReadDevice logs "ReadDevice
// held" and waits, as for frames, until "read_release"), "start_hold" (1:
// an onboard start, AcquireStart with command 4, logs "AcquireStart held"
// and waits until "start_release"), "grab_ready_after" (reads before a
// grab's frames are ready, -1 never), "fail_read" ("<n> <number>": the n-th
// read from now fails with that number, a lost frame for 17, 21, 25); a
// fault injected into an export makes its next calls fail with that number
// as the last error; "frame_rate" (frames per second, 0: off) paces
// continuous acquisition by the camera for benchmarks, and AcquireStop logs
// the frames read and lost meanwhile. A "GRAPHICS COMMAND" is taken as its
// 80-byte block and logged as its 20 integers. Every call is logged.
//
// In a virtual instrument's simulated world (KELM_VIRTUAL_WORLD names its
// world file) the frames are the world's fringes (sim/world/fringe_frame.h):
// the world and its state are read at each grab command and each start of
// continuous acquisition, and a grab's frame k (continuous: frame k since
// the start) is shifted by k phase steps once the board has started a ramp.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/pxacq_api.h"
#include "sim/acquisition/pxacq_sim_api.h"
#include "sim/acquisition/pxacq_sim_model.h"
#include "sim/shlib/sim_core.h"
#include "sim/shlib/sim_gate.h"
#include "sim/world/fringe_frame.h"

namespace {

using pxacq_sim::Model;
using pxacq_sim::Params;

// Library error numbers the simulator reports.
enum : int32_t {
    kDeviceOpen = 1,
    kDeviceClosed = 6,
    kNotReady = 7,
    kTimedOut = 16,
    kFrameOverflow = 17,
    kInvalidMode = 10,
    kInvalidDevice = 11,
    kInvalidParameter = 12,
    kMissingParameter = 13,
};

bool read_text_file(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

// The model after loading: the scenario named by KELM_PXACQ_SCENARIO when
// it is set and readable, else the default set-up.
Model initial_model() {
    Model m = pxacq_sim::default_model();
    std::string text;
    if (const char* path = std::getenv("KELM_PXACQ_SCENARIO"); path != nullptr && read_text_file(path, text))
        pxacq_sim::load_scenario(text, m);
    return m;
}

Model g_model = initial_model();
// A test's brightness source (kelm_sim_pxacq_set_brightness); guarded by
// the simulator's lock like the model.
kelm_sim_pxacq_brightness_fn g_brightness = nullptr;
void* g_brightness_context = nullptr;
// The simulated world as read at the last grab command or start; none
// without KELM_VIRTUAL_WORLD.
struct World {
    kelm::sim::WorldSetup setup;
    kelm::sim::WorldState state;
};
std::optional<World> g_world;
kelm_sim::SimGate g_read_gate;
kelm_sim::SimGate g_start_gate;

constexpr size_t kGraphicsInts = 20;  // a display command block: 80 bytes

// One export call: holds the simulator's lock, logs the call and consumes
// an injected fault (whose number becomes the last error).
struct Call {
    std::unique_lock<std::mutex> lock;
    bool faulted = false;
};

Call enter(const char* name, const std::string& args = {}) {
    Call call{kelm_sim::core().lock()};
    kelm_sim::core().log("%s(%s)", name, args.c_str());
    if (const auto fault = kelm_sim::core().take_fault(name)) {
        g_model.last_error = *fault;
        call.faulted = true;
    }
    return call;
}

// Records a failure; the value the failing export returns.
int32_t fail(int32_t number) {
    g_model.last_error = number;
    return 0;
}

bool number(std::string_view text, int32_t& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

std::string text_arg(const char* s) { return s == nullptr ? "null" : std::string(s); }

int32_t query(const Params* params, const char* name, double* value) {
    if (params == nullptr) return fail(kNotReady);
    if (name == nullptr || value == nullptr) return fail(kInvalidParameter);
    const auto it = params->find(name);
    if (it == params->end()) return fail(kMissingParameter);
    *value = it->second;
    return 1;
}

int32_t set(Params* params, const char* name, const void* value) {
    if (params == nullptr) return fail(kNotReady);
    if (name == nullptr || value == nullptr) return fail(kInvalidParameter);
    (*params)[name] = *static_cast<const double*>(value);
    return 1;
}

std::string set_args(const char* name, const void* value) {
    if (name == nullptr || value == nullptr) return text_arg(name);
    return std::string(name) + ", " + std::to_string(*static_cast<const double*>(value));
}

// Enumeration over a list of named items: the first, then the next each
// call; null at the end.
// A nameless item gives none, and the enumeration goes on after it.
template <class Item>
PxAcqName name_of(const Item& item) {
    return item.name.empty() ? nullptr : item.name.c_str();
}
template <class List>
PxAcqName first_name(const List* list, size_t& cursor) {
    cursor = 0;
    if (list == nullptr || list->empty()) return nullptr;
    cursor = 1;
    return name_of((*list)[0]);
}
template <class List>
PxAcqName next_name(const List* list, size_t& cursor) {
    if (list == nullptr || cursor >= list->size()) return nullptr;
    return name_of((*list)[cursor++]);
}
template <class List>
int32_t id_of(const List* list, PxAcqName name) {
    if (list != nullptr && name != nullptr && *name != '\0')
        for (const auto& item : *list)
            if (item.name == name) return item.id;
    return fail(kInvalidDevice);
}
template <class List>
int32_t index_of_id(const List* list, int32_t id) {
    if (list != nullptr)
        for (size_t i = 0; i < list->size(); ++i)
            if ((*list)[i].id == id) return static_cast<int32_t>(i);
    return -1;
}

const std::vector<pxacq_sim::Device>* devices() { return g_model.initialised ? &g_model.devices : nullptr; }
const std::vector<pxacq_sim::Camera>* cameras() {
    const auto* d = g_model.current_device();
    return d != nullptr ? &d->cameras : nullptr;
}
const std::vector<pxacq_sim::Mode>* modes() {
    const auto* c = g_model.current_camera();
    return c != nullptr ? &c->modes : nullptr;
}

int32_t mode_bits() {
    const pxacq_sim::Mode* m = g_model.current_mode();
    const auto it = m->params.find("DATA RESOLUTION");
    const int32_t bits = it == m->params.end() ? 8 : static_cast<int32_t>(it->second);
    return bits < 1 ? 8 : (bits > 16 ? 16 : bits);
}

// The world named by KELM_VIRTUAL_WORLD, and the state its board last
// wrote (none yet: the defaults); none without the variable or with a world
// file that cannot be read, which is logged.
std::optional<World> read_world() {
    const char* path = std::getenv("KELM_VIRTUAL_WORLD");
    if (path == nullptr) return std::nullopt;
    std::string text;
    if (!read_text_file(path, text)) {
        kelm_sim::core().log("world file %s not readable", path);
        return std::nullopt;
    }
    World w{kelm::sim::parse_world(text), {}};
    if (!w.setup.statePath.empty() && read_text_file(w.setup.statePath, text))
        w.state = kelm::sim::parse_world_state(text);
    return w;
}

double mode_param(const char* name) {
    const pxacq_sim::Mode* m = g_model.current_mode();
    const auto it = m->params.find(name);
    return it == m->params.end() ? 0.0 : it->second;
}

// Frame `frame` of the world in the read block's window, `bits` per pixel.
uint8_t* write_world_frame(const PxAcqReadBlock& b, int32_t frame, int32_t bits, uint8_t* out) {
    const auto width = static_cast<int32_t>(mode_param("MAX USER WIDTH"));
    const auto height = static_cast<int32_t>(mode_param("MAX USER HEIGHT"));
    const kelm::sim::FringeFrame f = kelm::sim::world_frame(g_world->setup, g_world->state, width, height, bits, frame);
    for (int32_t r = 0; r < b.height; ++r) {
        for (int32_t c = 0; c < b.width; ++c) {
            const uint32_t v = kelm::sim::fringe_value(f, b.x + c, b.y + r);
            if (bits <= 8) {
                *out++ = static_cast<uint8_t>(v);
            } else {
                const auto pixel = static_cast<uint16_t>(v);
                std::memcpy(out, &pixel, 2);
                out += 2;
            }
        }
    }
    return out;
}

// Writes frame `frame` of the read block's window at `out`.
uint8_t* write_frame(const PxAcqReadBlock& b, int32_t frame, uint8_t* out) {
    const int32_t bits = mode_bits();
    const uint32_t mask = bits <= 8 ? 0xFFu : (1u << bits) - 1u;
    const uint32_t step = pxacq_sim::pixel_column_step(bits);
    std::vector<uint16_t> row(static_cast<size_t>(b.width));
    if (g_brightness != nullptr) {
        const uint16_t v = static_cast<uint16_t>(std::min(g_brightness(g_brightness_context), mask));
        const size_t pixels = static_cast<size_t>(b.width) * static_cast<size_t>(std::max(b.height, 0));
        if (bits <= 8) return std::fill_n(out, pixels, static_cast<uint8_t>(v));
        std::fill(row.begin(), row.end(), v);
        for (int32_t r = 0; r < b.height; ++r, out += row.size() * 2) std::memcpy(out, row.data(), row.size() * 2);
        return out;
    }
    if (g_world) return write_world_frame(b, frame, bits, out);
    for (int32_t r = 0; r < b.height; ++r) {
        // Along a row the pattern only adds a constant: one value per pixel, no call.
        uint32_t v = pxacq_sim::pixel_value(frame, b.x, b.y + r, bits);
        if (bits <= 8) {
            for (int32_t c = 0; c < b.width; ++c, v = (v + step) & mask) *out++ = static_cast<uint8_t>(v);
            continue;
        }
        for (uint16_t& pixel : row) {
            pixel = static_cast<uint16_t>(v);
            v = (v + step) & mask;
        }
        std::memcpy(out, row.data(), row.size() * 2);
        out += row.size() * 2;
    }
    return out;
}

}  // namespace

namespace kelm_sim {

SimCore& core() {
    static SimCore& c = make_leaked_core({KELM_PXACQ_EXPORTS(KELM_SIM_EXPORT_NAME)});
    return c;
}

void reset_state() {
    g_model = initial_model();
    g_brightness = nullptr;
    g_brightness_context = nullptr;
    g_world.reset();
    g_read_gate.release();
    g_start_gate.release();
}

int32_t preset(std::string_view key, std::string_view value) {
    std::string text(value);
    if (key == "scenario") return read_text_file(text, text) && pxacq_sim::load_scenario(text, g_model) ? 0 : -1;
    if (key == "scenario_text") return pxacq_sim::load_scenario(text, g_model) ? 0 : -1;
    if (key == "read_hold" && value == "1") return g_read_gate.hold(), 0;
    if (key == "read_release") return g_read_gate.release(), 0;
    if (key == "start_hold" && value == "1") return g_start_gate.hold(), 0;
    if (key == "start_release") return g_start_gate.release(), 0;
    if (key == "grab_ready_after") return number(value, g_model.ready_after) ? 0 : -1;
    if (key == "frame_rate") return number(value, g_model.frame_rate) && g_model.frame_rate >= 0 ? 0 : -1;
    if (key == "fail_read") {
        const size_t blank = value.find(' ');
        int32_t n = 0;
        int32_t error = 0;
        if (blank == std::string_view::npos || !number(value.substr(0, blank), n) ||
            !number(value.substr(blank + 1), error) || n < 1)
            return -1;
        g_model.failing_reads[g_model.reads + n] = error;
        return 0;
    }
    if (key == "last_error") return number(value, g_model.last_error) ? 0 : -1;
    return -1;
}

}  // namespace kelm_sim

int32_t InitDeviceMgr(const char* ini_name) {
    const Call call = enter("InitDeviceMgr", text_arg(ini_name));
    if (call.faulted) return 0;
    g_model.initialised = true;
    return 1;
}

void FreeDeviceResources(void* record) {
    const Call call = enter("FreeDeviceResources", record == nullptr ? "null" : "record");
    g_model.initialised = g_model.open = g_model.continuous = g_model.onboard_started = false;
    g_model.device = g_model.camera = g_model.mode = -1;
}

int32_t GetNumAcqDevices(void) {
    const Call call = enter("GetNumAcqDevices");
    if (call.faulted) return 0;
    return devices() == nullptr ? fail(kNotReady) : static_cast<int32_t>(devices()->size());
}

PxAcqName GetFirstAcqDeviceName(void) {
    const Call call = enter("GetFirstAcqDeviceName");
    return call.faulted ? nullptr : first_name(devices(), g_model.device_cursor);
}

PxAcqName GetNextAcqDeviceName(void) {
    const Call call = enter("GetNextAcqDeviceName");
    return call.faulted ? nullptr : next_name(devices(), g_model.device_cursor);
}

int32_t GetAcqDeviceId(PxAcqName name) {
    const Call call = enter("GetAcqDeviceId", text_arg(name));
    return call.faulted ? 0 : id_of(devices(), name);
}

int32_t SetCurrentAcqDevice(int32_t id) {
    const Call call = enter("SetCurrentAcqDevice", std::to_string(id));
    if (call.faulted) return 0;
    const int32_t index = index_of_id(devices(), id);
    if (index < 0) return fail(kInvalidDevice);
    g_model.device = index;
    g_model.camera = g_model.mode = -1;
    return 1;
}

int32_t OpenDevice(void) {
    const Call call = enter("OpenDevice");
    if (call.faulted) return 1;
    if (g_model.open) return fail(kDeviceOpen), 1;
    if (g_model.current_mode() == nullptr) return fail(kInvalidMode), 1;
    g_model.open = true;
    return 0;
}

int32_t CloseDevice(void) {
    const Call call = enter("CloseDevice");
    if (call.faulted) return 1;
    if (!g_model.open) return fail(kDeviceClosed), 1;
    g_model.open = g_model.continuous = false;
    return 0;
}

namespace {

// An onboard result: width x height bytes of the documented pattern.
int32_t read_onboard(const PxAcqReadBlock& b) {
    if (!g_model.onboard_started) return fail(kNotReady);
    if (b.width <= 0 || b.height <= 0 || b.destination == 0) return fail(kInvalidParameter);
    auto* out = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(b.destination));
    for (int32_t r = 0; r < b.height; ++r)
        for (int32_t c = 0; c < b.width; ++c) *out++ = pxacq_sim::onboard_value(b.mode, b.timeout_ms, c, r);
    return 1;
}

// Frames of a grab (command 1), once they are ready.
int32_t read_grabbed(const PxAcqReadBlock& b, uint8_t* out) {
    if (g_model.grabbed_frames <= 0) return fail(kNotReady);
    if (g_model.reads_until_ready != 0) {
        if (g_model.reads_until_ready > 0) --g_model.reads_until_ready;
        kelm_sim::core().log("ReadDevice timed out after %d ms", b.timeout_ms);
        return fail(kTimedOut);
    }
    if (b.mode == PXACQ_READ_FRAME) {
        if (b.frame < 0 || b.frame >= g_model.grabbed_frames) return fail(kInvalidParameter);
        write_frame(b, b.frame, out);
        return 1;
    }
    for (int32_t f = 0; f < g_model.grabbed_frames; ++f) out = write_frame(b, f, out);
    return 1;
}

// Frames of continuous acquisition: the next one for each whole-buffer read.
int32_t read_continuous(const PxAcqReadBlock& b, uint8_t* out) {
    if (b.mode == PXACQ_READ_FRAME) {
        if (b.frame < 0) return fail(kInvalidParameter);
        write_frame(b, b.frame, out);
        return 1;
    }
    write_frame(b, g_model.next_frame++, out);
    return 1;
}

// Continuous acquisition paced by the camera (preset "frame_rate"): frame n
// is in the grabber's buffers from n + 1 frame periods after the start; a
// whole-buffer read takes the oldest unread one, waiting for it up to the
// block's time-out (outside the lock), and fails with 17 when more frames
// came than the grabber has buffers since the last read.
int32_t read_paced(Call& call, const PxAcqReadBlock& b, uint8_t* out) {
    if (b.mode == PXACQ_READ_FRAME) return read_continuous(b, out);
    using Steady = std::chrono::steady_clock;
    const auto period = std::chrono::duration<double>(1.0 / g_model.frame_rate);
    const auto give_up = Steady::now() + std::chrono::milliseconds(b.timeout_ms);
    for (;;) {
        const auto produced = static_cast<int64_t>((Steady::now() - g_model.stream_start) / period);
        if (produced - g_model.next_frame > g_model.buffers()) {
            g_model.lost_frames += produced - g_model.buffers() - g_model.next_frame;
            g_model.next_frame = static_cast<int32_t>(produced - g_model.buffers());
            return fail(kFrameOverflow);
        }
        if (produced > g_model.next_frame) return read_continuous(b, out);
        const auto due = g_model.stream_start +
                         std::chrono::duration_cast<Steady::duration>(period * (g_model.next_frame + 1));
        if (due > give_up) {
            kelm_sim::core().log("ReadDevice timed out after %d ms", b.timeout_ms);
            return fail(kTimedOut);
        }
        call.lock.unlock();
        std::this_thread::sleep_until(due);  // the camera's frame time
        call.lock.lock();
    }
}

}  // namespace

int32_t ReadDevice(PxAcqReadBlock* block) {
    if (g_read_gate.held()) {
        {
            auto lock = kelm_sim::core().lock();
            kelm_sim::core().log("ReadDevice held");
        }
        g_read_gate.pass();
    }
    if (block == nullptr) {
        const Call call = enter("ReadDevice", "null");
        return fail(kInvalidParameter);
    }
    Call call = enter("ReadDevice", "mode " + std::to_string(block->mode) + ", frame " +
                                              std::to_string(block->frame) + ", window " + std::to_string(block->x) +
                                              " " + std::to_string(block->y) + " " + std::to_string(block->width) +
                                              " " + std::to_string(block->height));
    if (const auto chosen = g_model.failing_reads.find(++g_model.reads); chosen != g_model.failing_reads.end()) {
        const int32_t number = chosen->second;
        g_model.failing_reads.erase(chosen);
        return fail(number);
    }
    if (call.faulted) return 0;
    if (block->mode >= 5 && block->mode <= 7) return read_onboard(*block);
    if (!g_model.open) return fail(kDeviceClosed);
    if (block->mode != PXACQ_READ_BUFFER && block->mode != PXACQ_READ_FRAME) return fail(kInvalidParameter);
    if (block->width <= 0 || block->height <= 0 || block->destination == 0) return fail(kInvalidParameter);
    auto* out = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(block->destination));
    if (!g_model.continuous) return read_grabbed(*block, out);
    return g_model.frame_rate > 0 ? read_paced(call, *block, out) : read_continuous(*block, out);
}

int32_t AcquireStart(PxAcqGrabBlock* block) {
    if (block == nullptr) {
        const Call call = enter("AcquireStart", "null");
        return fail(kInvalidParameter);
    }
    const bool onboard = block->command == PXACQ_GRAB_ONBOARD;
    if (onboard && g_start_gate.held()) {
        {
            auto lock = kelm_sim::core().lock();
            kelm_sim::core().log("AcquireStart held");
        }
        g_start_gate.pass();
    }
    std::string args = "command " + std::to_string(block->command) + ", count " + std::to_string(block->count) +
                       ", argument " + std::to_string(block->argument);
    if (onboard)
        args += ", window " + std::to_string(block->x) + " " + std::to_string(block->y) + " " +
                std::to_string(block->width) + " " + std::to_string(block->height);
    const Call call = enter("AcquireStart", args);
    if (call.faulted) return 0;
    if (!g_model.open) return fail(kDeviceClosed);
    switch (block->command) {
    case PXACQ_GRAB_FRAMES:
        if (block->count <= 0) return fail(kInvalidParameter);
        g_model.grabbed_frames = block->count;
        g_model.reads_until_ready = g_model.ready_after;
        g_model.continuous = false;
        g_world = read_world();
        return 1;
    case PXACQ_GRAB_CONTINUOUS:
        g_world = read_world();
        g_model.continuous = true;
        g_model.next_frame = 0;
        g_model.stream_start = std::chrono::steady_clock::now();
        return 1;
    case PXACQ_GRAB_ONBOARD:
        if (block->width <= 0 || block->height <= 0) return fail(kInvalidParameter);
        g_model.onboard_started = true;
        return 1;
    default: return fail(kInvalidParameter);
    }
}

int32_t AcquireStop(void) {
    const Call call = enter("AcquireStop");
    if (call.faulted) return 0;
    if (g_model.frame_rate > 0 && g_model.continuous)
        kelm_sim::core().log("frames %d, lost %lld", g_model.next_frame, static_cast<long long>(g_model.lost_frames));
    g_model.continuous = false;
    return 1;
}

int32_t AcqDeviceQuery(const char* parameter, double* value) {
    const Call call = enter("AcqDeviceQuery", text_arg(parameter));
    if (call.faulted) return 0;
    const pxacq_sim::Device* d = g_model.current_device();
    return query(d != nullptr ? &d->params : nullptr, parameter, value);
}

// The 80-byte display command block as its 20 integers.
static std::string graphics_args(const void* value) {
    std::string text = "GRAPHICS COMMAND,";
    for (size_t i = 0; i < kGraphicsInts; ++i) {
        int32_t v = 0;
        std::memcpy(&v, static_cast<const uint8_t*>(value) + 4 * i, 4);
        text += ' ';
        text += std::to_string(v);
    }
    return text;
}

int32_t AcqDeviceSet(const char* parameter, const void* value) {
    const bool is_text = parameter != nullptr && std::strcmp(parameter, "CFG FILE PATH") == 0;
    const bool is_block = parameter != nullptr && value != nullptr && std::strcmp(parameter, "GRAPHICS COMMAND") == 0;
    const Call call = enter("AcqDeviceSet", is_block ? graphics_args(value)
                                            : is_text && value != nullptr
                                                ? std::string(parameter) + ", " + static_cast<const char*>(value)
                                                : set_args(parameter, value));
    if (call.faulted) return 0;
    pxacq_sim::Device* d = g_model.current_device();
    if (is_block) return d != nullptr ? 1 : fail(kNotReady);
    if (is_text) {
        if (d == nullptr || value == nullptr) return fail(d == nullptr ? kNotReady : kInvalidParameter);
        g_model.cfg_file_path = static_cast<const char*>(value);
        return 1;
    }
    const int32_t result = set(d != nullptr ? &d->params : nullptr, parameter, value);
    // The camera applies the manual shutter to the running mode, where it is read back.
    if (result != 0 && std::strcmp(parameter, "MAN SHUTTER") == 0) {
        if (pxacq_sim::Mode* m = g_model.current_mode()) m->params["MAN SHUTTER"] = *static_cast<const double*>(value);
    }
    return result;
}

int32_t GetLastAcqError(void) {
    const Call call = enter("GetLastAcqError");
    return g_model.last_error;
}

int32_t GetNumInputDevices(void) {
    const Call call = enter("GetNumInputDevices");
    if (call.faulted) return 0;
    return cameras() == nullptr ? fail(kInvalidDevice) : static_cast<int32_t>(cameras()->size());
}

PxAcqName GetFirstInputDeviceName(void) {
    const Call call = enter("GetFirstInputDeviceName");
    return call.faulted ? nullptr : first_name(cameras(), g_model.camera_cursor);
}

PxAcqName GetNextInputDeviceName(void) {
    const Call call = enter("GetNextInputDeviceName");
    return call.faulted ? nullptr : next_name(cameras(), g_model.camera_cursor);
}

int32_t GetInputDeviceId(PxAcqName name) {
    const Call call = enter("GetInputDeviceId", text_arg(name));
    return call.faulted ? 0 : id_of(cameras(), name);
}

int32_t SetCurrentInputDevice(int32_t id) {
    const Call call = enter("SetCurrentInputDevice", std::to_string(id));
    if (call.faulted) return 0;
    const int32_t index = id == 0 ? -1 : index_of_id(cameras(), id);
    if (index < 0) return fail(kInvalidDevice);
    g_model.camera = index;
    g_model.mode = -1;
    return 1;
}

int32_t GetCurrentInputDevice(void) {
    const Call call = enter("GetCurrentInputDevice");
    const pxacq_sim::Camera* c = g_model.current_camera();
    return call.faulted || c == nullptr ? 0 : c->id;
}

int32_t AcqInputDeviceQuery(const char* parameter, double* value) {
    const Call call = enter("AcqInputDeviceQuery", text_arg(parameter));
    if (call.faulted) return 0;
    const pxacq_sim::Camera* c = g_model.current_camera();
    return query(c != nullptr ? &c->params : nullptr, parameter, value);
}

int32_t AcqInputDeviceSet(const char* parameter, const void* value) {
    const Call call = enter("AcqInputDeviceSet", set_args(parameter, value));
    if (call.faulted) return 0;
    pxacq_sim::Camera* c = g_model.current_camera();
    return set(c != nullptr ? &c->params : nullptr, parameter, value);
}

int32_t GetNumInputModes(void) {
    const Call call = enter("GetNumInputModes");
    if (call.faulted) return 0;
    return modes() == nullptr ? fail(kInvalidDevice) : static_cast<int32_t>(modes()->size());
}

PxAcqName GetFirstInputModeName(void) {
    const Call call = enter("GetFirstInputModeName");
    return call.faulted ? nullptr : first_name(modes(), g_model.mode_cursor);
}

#ifndef PXACQ_SIM_WITHOUT_NEXT_MODE_NAME
PxAcqName GetNextInputModeName(void) {
    const Call call = enter("GetNextInputModeName");
    return call.faulted ? nullptr : next_name(modes(), g_model.mode_cursor);
}
#endif

int32_t GetInputModeId(PxAcqName name) {
    const Call call = enter("GetInputModeId", text_arg(name));
    if (call.faulted) return 0;
    const int32_t id = id_of(modes(), name);
    if (id == 0) g_model.last_error = kInvalidMode;
    return id;
}

int32_t SetCurrentInputMode(int32_t id) {
    const Call call = enter("SetCurrentInputMode", std::to_string(id));
    if (call.faulted) return 0;
    const int32_t index = id == 0 ? -1 : index_of_id(modes(), id);
    if (index < 0) return fail(kInvalidMode);
    g_model.mode = index;
    return 1;
}

int32_t GetCurrentInputMode(void) {
    const Call call = enter("GetCurrentInputMode");
    const pxacq_sim::Mode* m = g_model.current_mode();
    return call.faulted || m == nullptr ? 0 : m->id;
}

int32_t AcqInputModeQuery(const char* parameter, double* value) {
    const Call call = enter("AcqInputModeQuery", text_arg(parameter));
    if (call.faulted) return 0;
    const pxacq_sim::Mode* m = g_model.current_mode();
    return query(m != nullptr ? &m->params : nullptr, parameter, value);
}

int32_t AcqInputModeSet(const char* parameter, const void* value) {
    const Call call = enter("AcqInputModeSet", set_args(parameter, value));
    if (call.faulted) return 0;
    pxacq_sim::Mode* m = g_model.current_mode();
    return set(m != nullptr ? &m->params : nullptr, parameter, value);
}

void kelm_sim_pxacq_set_brightness(kelm_sim_pxacq_brightness_fn source, void* context) {
    auto lock = kelm_sim::core().lock();
    g_brightness = source;
    g_brightness_context = context;
}

int32_t kelm_sim_pxacq_wait_held_reads(int32_t count) { return g_read_gate.wait_arrivals(count); }
