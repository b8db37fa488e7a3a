// What every slot of the serial controller backend shares: the readiness
// check, the axis numbering of the wire, command texts, and the failure
// line.
#pragma once

#include <cstdint>
#include <string>

#include "errors/msg.h"
#include "motion/backends/nova_protocol.h"
#include "motion/mc_info.h"

namespace kelm {

// Which wire axes beyond 0..5 an operation takes.
enum class NovaAxes { single, or_all, or_all_or_controller };

// The wire axis of library axis `axis`: 8 is 6 (every axis), 9 is 7 (the
// controller), where `allowed` takes them; other axes must be below 6.
// ERR_MC_INVALID_AXIS otherwise.
int32_t nova_wire_axis(int32_t axis, NovaAxes allowed, int32_t* wire);

// A command text from a printf format.
std::string nova_text(const char* format, ...) KELM_PRINTF(1, 2);

// Ends a slot: a failure logs `prefix` followed by the error name and a
// line end ("mc_move_nova() failed - " gives "mc_move_nova() failed -
// ERR_..."). Returns `err`.
int32_t nova_end(const char* prefix, int32_t err);

// The wire axes a command for wire axis `wire` reaches (every active axis
// for 6), as a bit mask of axes 0..5.
uint8_t nova_addressed(const McInfo* info, int32_t wire);

// The longest function-key label text sent.
inline constexpr size_t kNovaLabelMax = 32;

// The joystick mask bits of all six axes.
inline constexpr uint8_t kNovaAllAxesMask = 0x3F;

}  // namespace kelm
