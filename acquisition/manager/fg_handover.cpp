// The front operations that only hand over to the acquisition manager.
#include "acquisition/manager/frame_grabber.h"

// Each of these operations passes its arguments unchanged to the pl_ operation of the same meaning
// and returns that operation's result as it is.
int32_t fg_set_live(SystemInfo* si, bool on) { return pl_set_live(si, on); }

int32_t fg_grab(SystemInfo* si, int32_t count, int32_t argument) { return pl_grab_frames(si, count, argument); }

int32_t fg_copy_fb(SystemInfo* si, frame_buffer* store) { return pl_copy_fb(si, store); }

int32_t fg_copy_frame(SystemInfo* si, frame_buffer* store, int32_t frame, int32_t seconds) {
    return pl_copy_frame(si, store, frame, seconds);
}

int32_t fg_onboard_start(int32_t argument, const matrix_window* window, app_thread_t* thread) {
    return pl_onboard_start(argument, window, thread);
}
