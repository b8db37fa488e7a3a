// The contract of "KelmDemo.dll", a made-up vendor library that shows how a
// vendor library and its simulator fit together. A real contract header sits
// in the subsystem that binds the library and looks like this one.
#pragma once

#include <stdint.h>

#include "platform/vendor_api.h"

// The exports in the order they are bound, as X(group, export): the
// binding's table, the simulator's fault list and the tests are made from
// this one list.
#define KELM_DEMO_EXPORTS(X) X(Required, KDEMO_Open) X(Required, KDEMO_Read) X(Required, KDEMO_Close)

KELM_VENDOR_BEGIN

// Status values of every export.
enum { KDEMO_OK = 0, KDEMO_ERR_UNIT = 1, KDEMO_ERR_HANDLE = 2, KDEMO_ERR_DEVICE = 3 };

// Opens unit 0 to 3; the handle is unit + 1.
KELM_VENDOR_VISIBLE int32_t KDEMO_Open(int32_t unit, int32_t* handle);
// Reads the unit's counter, which grows by one per read.
KELM_VENDOR_VISIBLE int32_t KDEMO_Read(int32_t handle, int32_t* value);
KELM_VENDOR_VISIBLE int32_t KDEMO_Close(int32_t handle);

KELM_VENDOR_END
