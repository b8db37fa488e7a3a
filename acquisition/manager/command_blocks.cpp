/*
 * Builds the parameter blocks handed to the grabber library. Grab and read blocks are built from
 * one process-wide remembered copy held under a mutex. Each builder overwrites only some of the
 * fields, so the fields it leaves alone keep the previous call's values. It then returns a copy,
 * so callers never share storage. Display blocks are fresh 80-byte arrays of little-endian 32-bit
 * words, sent through "GRAPHICS COMMAND" only while the library is loaded.
 */
#include "acquisition/manager/command_blocks.h"

#include <mutex>

#include "acquisition/acq_dll.h"
#include "acquisition/frame_buffer.h"

namespace kelm::acquisition {

namespace {

// The fields the last calls left; process-lifetime, as copies run on
// threads the library does not join.
struct Remembered {
    std::mutex lock;
    PxAcqGrabBlock grab{};
    PxAcqReadBlock read{};
};

Remembered& remembered() {
    // Never deleted, so no destructor runs at exit. C++ function-local static initialisation is
    // thread-safe, so the first concurrent callers still get a single instance.
    static Remembered& r = *new Remembered;
    return r;
}

// Applies `fill` to the remembered grab block and returns the result.
template <class Fill>
PxAcqGrabBlock next_grab(Fill fill) {
    Remembered& r = remembered();
    std::lock_guard held(r.lock);
    // `fill` runs under the lock, so modifying and copying the block happen as one step with
    // respect to other builders.
    fill(r.grab);
    return r.grab;
}

void put_le32(DisplayBlock& block, size_t offset, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    // Writes byte i from bits 8i to 8i+7: 258 becomes 02 01 00 00. Negative values go through the
    // uint32_t conversion, so -1 becomes FF FF FF FF.
    for (size_t i = 0; i < 4; ++i) block[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

PxAcqGrabBlock continuous_grab_block() {
    // Only the command changes; count, argument and the window keep whatever the last frames or
    // onboard block set.
    return next_grab([](PxAcqGrabBlock& g) { g.command = PXACQ_GRAB_CONTINUOUS; });
}

PxAcqGrabBlock frames_grab_block(int32_t count, int32_t argument) {
    return next_grab([&](PxAcqGrabBlock& g) {
        g.command = PXACQ_GRAB_FRAMES;
        g.zero = 0;
        g.count = count;
        g.argument = argument;
    });
}

PxAcqGrabBlock onboard_grab_block(int32_t argument, const matrix_window& window) {
    return next_grab([&](PxAcqGrabBlock& g) {
        g.command = PXACQ_GRAB_ONBOARD;
        g.zero = 0;
        g.count = argument;
        g.argument = 0;
        g.x = window.x;
        g.y = window.y;
        g.width = window.width;
        g.height = window.height;
    });
}

PxAcqReadBlock store_read_block(int32_t mode, int32_t frame, int32_t timeout_ms, const frame_buffer& store) {
    Remembered& r = remembered();
    std::lock_guard held(r.lock);
    PxAcqReadBlock& b = r.read;
    b.mode = mode;
    b.zero = 0;
    // In any other mode the frame number stays at the last read's value.
    if (mode == PXACQ_READ_FRAME) b.frame = frame;
    b.timeout_ms = timeout_ms;
    b.x = store.stored.x;
    b.y = store.stored.y;
    b.width = store.stored.width;
    b.height = store.stored.height;
    for (uint8_t& byte : b.reserved) byte = 0;
    b.one = 1;
    b.zero2 = 0;
    b.destination = reinterpret_cast<uintptr_t>(store.matrix);
    return b;
}

DisplayBlock display_window_block(const matrix_window& window) {
    // Zero-initialised, so every offset not written below (20 to 31 and 48 to 79) stays zero.
    DisplayBlock block{};
    put_le32(block, 0, 9);
    put_le32(block, 4, window.x);
    put_le32(block, 8, window.y);
    put_le32(block, 12, window.width);
    put_le32(block, 16, window.height);
    put_le32(block, 32, 1);
    put_le32(block, 36, 2);
    put_le32(block, 40, 0);
    put_le32(block, 44, 1);
    return block;
}

DisplayBlock display_command_block(int32_t argument) {
    DisplayBlock block{};
    put_le32(block, 0, 10);
    // Only the command word and offset 48 are non-zero.
    put_le32(block, 48, argument);
    return block;
}

void send_display_block(const DisplayBlock& block) {
    const AcqDllUse dll;
    // The library's answer is discarded, and nothing is sent when the library is not loaded.
    if (dll) dll->AcqDeviceSet("GRAPHICS COMMAND", block.data());
}

}  // namespace kelm::acquisition
