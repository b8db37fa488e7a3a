// Threads the library starts for the application (onboard processing runs
// on one when the application asks for a handle): the application gets a
// handle, waits for the thread with a time-out and closes the handle.
// Closing joins the thread, so nothing the thread uses is freed under it
// and no thread is left behind unjoined.
//
// A handle is a positive number that is never reused, so a stale handle
// finds nothing instead of another thread. Any thread may wait on a handle;
// one close ends it.
#pragma once

#include <cstdint>
#include <functional>

// A handle of a thread the library started for the application.
using app_thread_t = intptr_t;
// The handle of no thread: what a failed open or a close leaves.
inline constexpr app_thread_t APP_THREAD_INVALID = -1;

// Starts `body` on a new thread: NO_ERROR with its handle in `*handle`, or
// ERR_INVALID_PARAM (and APP_THREAD_INVALID) for a null `handle` or body,
// or when the system cannot start a thread.
int32_t u_thread_open(std::function<void()> body, app_thread_t* handle);

// Waits at most `timeout_ms` on the replaceable clock (0xFFFFFFFF: without
// limit) for the thread to end. NO_ERROR, with `*ended` telling whether it
// did; ERR_INVALID_PARAM for a handle that is not open or a null `ended`.
int32_t u_thread_wait(app_thread_t handle, uint32_t timeout_ms, bool* ended);

// Waits for the thread to end, joins it and closes the handle (sets it to
// APP_THREAD_INVALID). ERR_CLOSE_THREAD_HANDLE for a handle that is not
// open, or when called from that thread itself (it cannot see itself end;
// the handle stays open).
int32_t u_thread_close(app_thread_t* handle);
