// The frame grabber as the simulator of "PxAcq.dll" models it: acquisition
// devices, each with cameras (input devices), each with modes, every one
// with a name, a non-zero identifier and named numeric parameters.
//
// Scenario text (preset "scenario_text", or the file named by preset
// "scenario" or by the environment variable KELM_PXACQ_SCENARIO at load and
// reset) replaces the default set-up:
//     # comment
//     device <name> <id>         a new acquisition device
//     camera <name> <id>         a new camera of the last device
//     mode <name> <id>           a new mode of the last camera
//     camera                     a camera without a name (enumerated as none)
//     mode                       a mode without a name (enumerated as none)
//     <PARAMETER NAME> = <value> a parameter of the last device, camera or mode
//     grab_ready_after <n>       as the preset of that name (a grabber whose
//                                grabs time out: -1)
// Names may hold blanks; the identifier is the line's last word. A scenario
// without a device line keeps the devices the model had (a fault added to
// the default set-up).
//
// Frames: pixel (column c, row r) of grabbed frame f is
//     1 byte  (DATA RESOLUTION of the mode <= 8):  (f * 16 + c + 2 * r) mod 256
//     2 bytes (more bits):                         (f * 1000 + 3 * c + 5 * r) mod 2^bits
// in the camera's own coordinates (the read block's x and y are added); in a
// virtual instrument's simulated world (KELM_VIRTUAL_WORLD) the world's
// fringes instead (sim/world/fringe_frame.h).
// Grab command 1 makes `count` frames, ready after the number of reads set
// by preset "grab_ready_after" (-1: never); a read before they are ready
// fails at once with error 16 and logs its time-out. Continuous acquisition
// (command 2) gives each whole-buffer read (mode 2) the next frame, counted
// from 0 at its start; a read of one frame (mode 3) gives that frame.
//
// Onboard results: after a start with command 4, a read of kind k (5, 6 or
// 7) with value v writes width x height bytes, row by row, at its
// destination: byte (c, r) = (k * 40 + v + c + 3 * r) mod 256.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace pxacq_sim {

using Params = std::map<std::string, double>;

struct Mode {
    std::string name;
    int32_t id = 0;
    Params params;
};
struct Camera {
    std::string name;
    int32_t id = 0;
    Params params;
    std::vector<Mode> modes;
};
struct Device {
    std::string name;
    int32_t id = 0;
    Params params;
    std::vector<Camera> cameras;
};

struct Model {
    std::vector<Device> devices;
    bool initialised = false;
    bool open = false;
    int32_t device = -1;  // indexes of the current device, camera and mode; -1 for none
    int32_t camera = -1;
    int32_t mode = -1;
    size_t device_cursor = 0;  // enumeration positions
    size_t camera_cursor = 0;
    size_t mode_cursor = 0;
    int32_t last_error = 0;
    int32_t grabbed_frames = 0;  // of the last grab command
    int32_t ready_after = 0;     // reads before a grab's frames are ready; -1: never
    int32_t reads_until_ready = 0;
    bool continuous = false;
    int32_t next_frame = 0;      // of continuous acquisition
    int64_t reads = 0;           // ReadDevice calls so far
    int32_t frame_rate = 0;      // frames per second pacing continuous acquisition; 0: none
    std::chrono::steady_clock::time_point stream_start;
    int64_t lost_frames = 0;     // overwritten before a read, while paced

    // The grabber's frame buffers ("GRAB DATA BUFFERS" of the device, at least 1).
    int64_t buffers() const;
    std::map<int64_t, int32_t> failing_reads;  // read number -> error number
    bool onboard_started = false;
    std::string cfg_file_path;

    const Device* current_device() const;
    const Camera* current_camera() const;
    const Mode* current_mode() const;
    Device* current_device();
    Camera* current_camera();
    Mode* current_mode();
};

// The set-up after loading: one device "PX-SIM 1" (id 11) with 4 grab
// buffers, cameras "Sim Camera A" (id 21) and "Sim Camera B" (id 22); camera
// A has modes "640x480 8 bit" (id 31, 30 fps) and "1024x768 12 bit" (id 32,
// 15 fps), camera B mode "320x240 8 bit" (id 33).
Model default_model();

// Reads a scenario into `model`'s devices; false (model unchanged) for a
// line it cannot read.
bool load_scenario(std::string_view text, Model& model);

// The value of pixel (c, r) of frame f in a mode of `bits` bits per pixel.
uint32_t pixel_value(int32_t frame, int32_t c, int32_t r, int32_t bits);
// What one column adds to a pixel of a `bits`-bit mode (modulo 2^bits, and
// 256 for 8 bits or fewer): 1 for one byte, 3 for two.
uint32_t pixel_column_step(int32_t bits);

// Byte (c, r) of an onboard result of `kind` read with `value`.
uint8_t onboard_value(int32_t kind, int32_t value, int32_t c, int32_t r);

}  // namespace pxacq_sim
