// The pause of a library wait: sleep, then let the application's user
// interface run. Every poll loop of the CAN and motion waits pauses with it.
#pragma once

#include <cstdint>

// Sleeps `n` milliseconds on the replaceable clock (none for 0 or less),
// then calls the application's idle hook.
void u_pause_ms(int32_t n);
