// Live viewing, grabbing and frame copies against the grabber simulator:
// a camera whose live mode (12 bits) differs from its grab mode (8 bits),
// and the simulator's frame pattern to compare the copies with.
#pragma once

#include <cstring>
#include <string>

#include "acquisition/frame_buffer.h"
#include "acquisition/manager/frame_grabber.h"
#include "platform/event.h"
#include "tests/acquisition/manager_fixture.h"

namespace acq_test {

// Camera P62505 lives in its second mode and grabs in its first.
constexpr const char* kGrabber =
    "device G 11\nGRAB DATA BUFFERS = 4\nONBOARD PROC = 1\n"
    "camera A 21\nPIXEL SIZE = 7.4\n"
    "mode m8 31\nMAX USER WIDTH = 64\nMAX USER HEIGHT = 48\nDATA RESOLUTION = 8\nDATA RATE = 30\nDATA INTERLACE = 0\n"
    "MEAS INTEGRATION PERIOD = 10\nPIXEL CLOCK = 25000000\nREADOUT CLOCKS = 800\n"
    "mode m12 32\nMAX USER WIDTH = 64\nMAX USER HEIGHT = 48\nDATA RESOLUTION = 12\nDATA RATE = 15\nDATA INTERLACE = 0\n"
    "PIXEL CLOCK = 25000000\nREADOUT CLOCKS = 800\n"
    "camera B 22\nmode s8 33\nMAX USER WIDTH = 32\nMAX USER HEIGHT = 24\nDATA RATE = 60\n";
constexpr int32_t kGrabModeId = 31;
constexpr int32_t kLiveModeId = 32;

// The simulator's pixel (c, r) of frame f, camera coordinates.
inline uint32_t sim_pixel(int32_t f, int32_t c, int32_t r, int32_t bits) {
    if (bits <= 8) return static_cast<uint32_t>(f * 16 + c + 2 * r) & 0xFFu;
    return static_cast<uint32_t>(f * 1000 + 3 * c + 5 * r) & ((1u << bits) - 1u);
}

// The value at (c, r) of block `block` as the grabber packed it: the
// stored window's rows of `bytes` bytes per pixel.
inline uint32_t stored_pixel(const frame_buffer& fb, int32_t block, int32_t c, int32_t r, int32_t bytes) {
    const uint8_t* at = fb.blocks[block] + bytes * ((r - fb.stored.y) * fb.stored.width + (c - fb.stored.x));
    if (bytes == 1) return *at;
    uint16_t v = 0;
    std::memcpy(&v, at, 2);
    return v;
}

// Whether block `block` holds frame `f` of a `bits`-bit mode over the whole stored window.
inline bool holds_frame(const frame_buffer& fb, int32_t block, int32_t f, int32_t bits) {
    const int32_t bytes = bits <= 8 ? 1 : 2;
    for (int32_t r = fb.stored.y; r < fb.stored.y + fb.stored.height; ++r)
        for (int32_t c = fb.stored.x; c < fb.stored.x + fb.stored.width; ++c)
            if (stored_pixel(fb, block, c, r, bytes) != sim_pixel(f, c, r, bits)) return false;
    return true;
}

// A frame store that frees itself.
struct Store {
    Store(matrix_window window, int32_t blocks, int32_t elem_size, int32_t bits) {
        fb_init(&fb);
        result = fb_alloc(&fb, &window, blocks, elem_size, bits);
    }
    ~Store() { fb_free(&fb); }
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;
    frame_buffer fb;
    int32_t result;
};

// Slot 0 started on the grabber above (camera P62505: live mode 1, grab mode 0).
class GrabFixture : public ManagerFixture {
protected:
    void SetUp() override {
        ManagerFixture::SetUp();
        write_calibration("P62505");
        start_with(kGrabber);
        mark();
    }
    void set(auto change) {
        std::lock_guard held(sb_slot_lock(*si));
        change(si->acq);
    }
    bool copy_turn_free() const { return acq_copy_event() != nullptr && acq_copy_event()->is_set(); }
};

// A display command block as the simulator logs it: 20 integers.
inline std::string display_log(int32_t command, std::initializer_list<std::pair<int, int32_t>> fields) {
    int32_t v[20] = {};
    v[0] = command;
    for (const auto& [offset, value] : fields) v[offset / 4] = value;
    std::string text = "AcqDeviceSet(GRAPHICS COMMAND,";
    for (int32_t x : v) {
        text += ' ';
        text += std::to_string(x);
    }
    return text + ")\n";
}

}  // namespace acq_test
