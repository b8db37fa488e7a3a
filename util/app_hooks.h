// Application hooks: one process-wide table of three functions that the
// library only calls, so a host application keeps its user interface alive
// and can stop long waits. The entries, in table order:
//   1. abortQuery (always given 0): non-zero when the user asked to abort;
//      polled by the motion waits and homings;
//   2. reserved: returns 0; no library operation calls it;
//   3. idle: called after every pause of the CAN and motion waits.
// Initially the abort query answers 0, the reserved entry returns 0 and the
// idle hook does nothing. The application installs its own table with
// u_app_hooks_set; every library wait goes through u_app_abort_requested and
// u_app_idle. Any thread may call or install the hooks.
#pragma once

#include <cstdint>

// The abort query: given 0, answers non-zero when the user asked to abort.
using app_abort_query_fn = int32_t (*)(int32_t);
// The reserved entry: no library operation calls it.
using app_reserved_fn = int32_t (*)();
// The idle hook: lets the application's user interface run during waits.
using app_idle_fn = void (*)();

// The application's table of hooks, in table order.
struct AppHooks {
    app_abort_query_fn abortQuery;  // polled by the motion waits and homings
    app_reserved_fn reserved;       // never called by the library
    app_idle_fn idle;               // called after every pause of the CAN and motion waits
};

// The table in force.
AppHooks u_app_hooks_get();
// Installs the application's table. A null entry installs that entry's
// initial function, so the library never calls through a null pointer.
void u_app_hooks_set(const AppHooks& hooks);
// Puts the initial entries back.
void u_app_hooks_reset();

// Asks the abort query (with 0): true when the user asked to abort.
bool u_app_abort_requested();
// Calls the idle hook.
void u_app_idle();
