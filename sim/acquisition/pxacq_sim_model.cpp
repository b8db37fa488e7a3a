/*
 * Holds the grabber model's logic: finding the current device, camera and mode by index, reading
 * the buffer count, building the default set-up, parsing scenario text and computing pixel and
 * onboard byte values. The current-item accessors form a chain, so a mode is found only when a
 * camera is, and a camera only when a device is. The scenario parser builds into local variables
 * and writes to the model only once every line has been read, so a bad line leaves the model as it
 * was.
 */
#include "sim/acquisition/pxacq_sim_model.h"

#include <charconv>
#include <cstdlib>
#include <utility>

namespace pxacq_sim {

namespace {

// Strips blanks, tabs and carriage returns from both ends, so lines with CRLF endings parse too; a
// line of blanks only becomes empty. For example, "  a b\r" gives "a b".
std::string_view trim(std::string_view s) {
    const size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// "<name> <id>": false when the last word is not a positive number.
bool name_and_id(std::string_view rest, std::string& name, int32_t& id) {
    rest = trim(rest);
    // The split is at the last blank, so the name may hold blanks. "PX-SIM 2 12" gives the name
    // "PX-SIM 2" and the id 12, while a single word has no blank and fails.
    const size_t blank = rest.find_last_of(" \t");
    if (blank == std::string_view::npos) return false;
    const std::string_view number = rest.substr(blank + 1);
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), id);
    // from_chars must consume the whole last word, so "12a" fails; "0" and "-3" fail on the
    // positivity check.
    if (ec != std::errc() || end != number.data() + number.size() || id <= 0) return false;
    name = std::string(trim(rest.substr(0, blank)));
    return !name.empty();
}

}  // namespace

// The indexes must be -1 or within range of their vectors; only -1 is tested here.
const Device* Model::current_device() const { return device >= 0 ? &devices[size_t(device)] : nullptr; }
const Camera* Model::current_camera() const {
    const Device* d = current_device();
    return d != nullptr && camera >= 0 ? &d->cameras[size_t(camera)] : nullptr;
}
const Mode* Model::current_mode() const {
    const Camera* c = current_camera();
    return c != nullptr && mode >= 0 ? &c->modes[size_t(mode)] : nullptr;
}
// The non-const overloads reuse the const lookups; the const_cast is sound because *this is
// non-const here.
Device* Model::current_device() { return const_cast<Device*>(std::as_const(*this).current_device()); }
Camera* Model::current_camera() { return const_cast<Camera*>(std::as_const(*this).current_camera()); }
Mode* Model::current_mode() { return const_cast<Mode*>(std::as_const(*this).current_mode()); }

// Gives 1 when there is no current device, when the parameter is missing or when it is below 1;
// otherwise the value is truncated, so 2.7 gives 2.
int64_t Model::buffers() const {
    const Device* d = current_device();
    if (d == nullptr) return 1;
    const auto it = d->params.find("GRAB DATA BUFFERS");
    return it != d->params.end() && it->second >= 1 ? static_cast<int64_t>(it->second) : 1;
}

Model default_model() {
    Model m;
    // Parameters every mode shares; the lambda below adds the ones that depend on size, depth and
    // rate.
    const Params mode_common = {{"X DATA SCALE", 1}, {"Y DATA SCALE", 1}, {"DATA INTERLACE", 0},
                                {"MEAS INTEGRATION PERIOD", 10}, {"MAN SHUTTER", 0}};
    auto mode = [&](const char* name, int32_t id, double w, double h, double bits, double rate) {
        Mode md{name, id, mode_common};
        md.params.insert({{"MAX USER WIDTH", w}, {"MAX USER HEIGHT", h}, {"DATA RESOLUTION", bits},
                          {"DATA RATE", rate}, {"PIXEL CLOCK", 25e6}, {"READOUT CLOCKS", 800},
                          {"HORZ. PERIOD", 64}, {"VERT. PERIOD", 20000}});
        return md;
    };
    Device d{"PX-SIM 1", 11, {{"GRAB DATA BUFFERS", 4}, {"DISPLAY TYPE", 0}, {"ONBOARD PROC", 0}}, {}};
    d.cameras.push_back({"Sim Camera A", 21, {{"INVERTXY", 0}, {"PIXEL SIZE", 7.4}},
                         {mode("640x480 8 bit", 31, 640, 480, 8, 30), mode("1024x768 12 bit", 32, 1024, 768, 12, 15)}});
    d.cameras.push_back({"Sim Camera B", 22, {{"INVERTXY", 1}, {"PIXEL SIZE", 9.9}},
                         {mode("320x240 8 bit", 33, 320, 240, 8, 60)}});
    m.devices.push_back(std::move(d));
    return m;
}

// `params` points into `devices` and is re-pointed after every push_back, because a push can move
// the elements it pointed at.
bool load_scenario(std::string_view text, Model& model) {
    std::vector<Device> devices;
    Params* params = nullptr;
    bool any_device = false;
    int32_t ready_after = model.ready_after;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = trim(text.substr(0, end));
        // A last line without a newline is still read, and the loop then ends on the empty view.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty() || line[0] == '#') continue;
        std::string name;
        int32_t id = 0;
        // A bare "camera" or "mode" adds an item with an empty name and id 0, under the same
        // placement rules as the named forms.
        if (line == "camera" || line == "mode") {
            // A nameless item: the enumeration gives no name for it.
            if (devices.empty() || (line == "mode" && devices.back().cameras.empty())) return false;
            auto& cameras = devices.back().cameras;
            if (line == "camera") {
                cameras.push_back({});
                params = &cameras.back().params;
            } else {
                cameras.back().modes.push_back({});
                params = &cameras.back().modes.back().params;
            }
        } else if (line.starts_with("grab_ready_after ")) {
            // 17 is the length of "grab_ready_after "; -1 is accepted and anything lower fails.
            const std::string_view number = trim(line.substr(17));
            const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), ready_after);
            if (ec != std::errc() || end != number.data() + number.size() || ready_after < -1) return false;
        } else if (line.starts_with("device ")) {
            // 7 is the length of "device " (and of "camera " below; 5 is that of "mode ").
            if (!name_and_id(line.substr(7), name, id)) return false;
            any_device = true;
            devices.push_back({name, id, {}, {}});
            params = &devices.back().params;
        } else if (line.starts_with("camera ")) {
            if (devices.empty() || !name_and_id(line.substr(7), name, id)) return false;
            devices.back().cameras.push_back({name, id, {}, {}});
            params = &devices.back().cameras.back().params;
        } else if (line.starts_with("mode ")) {
            if (devices.empty() || devices.back().cameras.empty() || !name_and_id(line.substr(5), name, id)) return false;
            devices.back().cameras.back().modes.push_back({name, id, {}});
            params = &devices.back().cameras.back().modes.back().params;
        } else {
            const size_t eq = line.find('=');
            // A parameter line before any device line fails, and the name ends at the first '='.
            if (params == nullptr || eq == std::string_view::npos) return false;
            const std::string value(trim(line.substr(eq + 1)));
            char* value_end = nullptr;
            // strtod must consume the whole value, so "4x" fails while "1e3" is taken.
            const double v = std::strtod(value.c_str(), &value_end);
            if (value.empty() || *value_end != '\0') return false;
            (*params)[std::string(trim(line.substr(0, eq)))] = v;
        }
    }
    // With no device line, devices stays empty, so any camera, mode or parameter line would
    // already have failed; such a scenario can only change ready_after.
    if (any_device) model.devices = std::move(devices);
    model.ready_after = ready_after;
    return true;
}

// For 8 bits, frame 1 at (2, 3) gives 16 + 2 + 6 = 24. For 12 bits it gives 1000 + 6 + 15 = 1021,
// masked to 4095.
uint32_t pixel_value(int32_t frame, int32_t c, int32_t r, int32_t bits) {
    if (bits <= 8) return static_cast<uint32_t>(frame * 16 + c + 2 * r) & 0xFFu;
    return static_cast<uint32_t>(frame * 1000 + 3 * c + 5 * r) & ((1u << bits) - 1u);
}

// Matches the column coefficient of pixel_value: 1 in the byte formula and 3 in the wide one.
uint32_t pixel_column_step(int32_t bits) { return bits <= 8 ? 1u : 3u; }

// Kind 5 with value 2 at (1, 1) gives 200 + 2 + 1 + 3 = 206.
uint8_t onboard_value(int32_t kind, int32_t value, int32_t c, int32_t r) {
    return static_cast<uint8_t>(static_cast<uint32_t>(kind * 40 + value + c + 3 * r) & 0xFFu);
}

}  // namespace pxacq_sim
