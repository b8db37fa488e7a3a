// Backend selection. (Calls into later layers go through util/upcalls.h.)
//
// The three backends (serial "nova", PMAC, and the motion wrapper library)
// are listed once, in mc_builtin_backends; mc_select_backend copies the
// chosen backend's operations into gl_mc_ops, every slot the backend leaves
// empty filled with its reset entry (ERR_MC_NOT_AVAIL). A backend without
// operations in this build cannot be selected: ERR_MC_NOT_AVAIL and a
// message, and the reset entries stay. Tests substitute a backend with
// mc_register_backend.
#pragma once

#include <cstdint>

#include "kelm/motion/mc_ops.h"

struct McInfo;
struct SystemInfo;

// The wrapper library's device word (any case).
inline constexpr const char* MC_DEVICE_PXX = "PHASORIXX";

// The wrapper library's pending-event test for the device-control table:
// non-zero when an event waits.
using mc_has_event_fn = int32_t (*)(McInfo* info);

// Reads the axis table from the controller itself (the wrapper library, in
// place of a configuration file).
using mc_read_axes_fn = int32_t (*)(McInfo* info);

// One backend: its kind (MC_KIND_...), its name for messages, its
// operations (null while it is not part of this build; empty slots answer
// ERR_MC_NOT_AVAIL), and for the wrapper library its device-table test and
// axis-table reader.
struct McBackend {
    int32_t kind;
    const char* name;
    const McOps* ops;
    mc_has_event_fn has_event;
    mc_read_axes_fn read_axes;
};

// The built-in backends, one per kind, in kind order.
const McBackend* mc_builtin_backend(int32_t kind);

// For tests: substitutes `ops` (and for the wrapper library `has_event` and
// `read_axes`) for backend `kind`; null ops puts the built-in one back.
void mc_register_backend(int32_t kind, const McOps* ops, mc_has_event_fn has_event = nullptr,
                         mc_read_axes_fn read_axes = nullptr);

// Runs the selected backend's axis-table reader; ERR_MC_NOT_AVAIL without.
int32_t mc_read_axis_table(McInfo* info);

// The kind a device word selects: "PhasorixX" in any case the wrapper
// library, a word beginning "PMAC" (any case) the PMAC, anything else the
// serial controller.
int32_t mc_backend_kind_of(const char* device);

// Fills gl_mc_ops with the backend the device word selects and sets
// info->kind. Slot 13 is never filled.
int32_t mc_select_backend(SystemInfo* sys, McInfo* info, const char* device);

// Installs the device-control table's test for the motion controller: by
// info->kind, the serial port's input (1), the record's data event (2), or
// the wrapper library's test (3).
void mc_install_device_test();

// The application's function-key label table, sent to the controller after
// initialisation (fkey_label); null (the default) sends nothing.
void mc_set_fkey_labels(const char* labels);
const char* mc_fkey_labels();
