// The frame grabber's entry points for the rest of the system (the
// automatic light control among them). These hand over to the acquisition
// manager's operations of the same meaning, with the same arguments and
// results.
#pragma once

#include <cstdint>

#include "kelm/acquisition/manager/acq_manager.h"

/// Starts or stops live viewing (pl_set_live).
int32_t fg_set_live(SystemInfo* slot, bool on);
/// Starts a grab of `count` frames with its second `argument` (pl_grab_frames).
int32_t fg_grab(SystemInfo* slot, int32_t count, int32_t argument);
/// Copies the grabbed frames into `store`, one copy at a time (pl_copy_fb).
int32_t fg_copy_fb(SystemInfo* slot, frame_buffer* store);
/// Copies frame `frame` (-1: all) into `store`, waiting up to `seconds` (pl_copy_frame).
int32_t fg_copy_frame(SystemInfo* slot, frame_buffer* store, int32_t frame, int32_t seconds);
/// Starts onboard processing of `window`, on a new thread when `thread` is given (pl_onboard_start).
int32_t fg_onboard_start(int32_t argument, const matrix_window* window, app_thread_t* thread);
