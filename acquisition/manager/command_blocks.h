// The command blocks handed to the grabber library. The grab and read
// blocks are built per call, so two threads copying at once never share one
// (a shared block could send one caller's frames into the other's store);
// a field a call does not set keeps the value the last call gave it, as the
// library expects, through remembered values kept under a lock.
#pragma once

#include <array>
#include <cstdint>

#include "acquisition/pxacq_api.h"
#include "kelm/datafile/matrix_holder.h"

struct frame_buffer;

namespace kelm::acquisition {

// Grab block of command 2 (continuous acquisition for live viewing): only
// the command is set.
PxAcqGrabBlock continuous_grab_block();
// Grab block of command 1: `count` frames with the grab's second argument.
PxAcqGrabBlock frames_grab_block(int32_t count, int32_t argument);
// Grab block of command 4: onboard processing of `window` with `argument`.
PxAcqGrabBlock onboard_grab_block(int32_t argument, const matrix_window& window);

// Read block into `store`'s stored window and matrix: `mode` PXACQ_READ_BUFFER
// (the frame number kept from the last read) or PXACQ_READ_FRAME with `frame`.
PxAcqReadBlock store_read_block(int32_t mode, int32_t frame, int32_t timeout_ms, const frame_buffer& store);

// A display command block ("GRAPHICS COMMAND"), 80 bytes.
using DisplayBlock = std::array<uint8_t, 80>;
// Command 9: show `window`.
DisplayBlock display_window_block(const matrix_window& window);
// Command 10 with its argument.
DisplayBlock display_command_block(int32_t argument);
// Hands a display block to the grabber while its library is loaded; the
// answer is not used.
void send_display_block(const DisplayBlock& block);

}  // namespace kelm::acquisition
