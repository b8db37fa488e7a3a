// The contract of "SEIDrv32.DLL", the encoder-interface library of the
// US Digital readout (kind 7): its nine exports with fixed-width types. The
// library binds them at run time (drivers/pi_usded2.cpp); the simulator in
// sim/posinstr implements them.
//
// Every export but IsInitialized returns 0 for success and a non-zero code
// of the interface otherwise; IsInitialized returns non-zero when the
// interface is initialised. Positions are millimetres.
#pragma once

#include <stdint.h>

#include "platform/vendor_api.h"

// The Windows name of the library; the platform maps it to a shared library.
inline constexpr const char* kSeiDrvName = "SEIDrv32.DLL";

// The exports in the order they are bound, as X(group, export): all of them
// are required.
#define KELM_SEIDRV_EXPORTS(X)                                                                                  \
    X(Required, InitializeSEI) X(Required, IsInitialized) X(Required, CloseSEI) X(Required, ResetSEI)          \
        X(Required, ED2SetOrigin) X(Required, ED2GetPosition1) X(Required, ED2GetPosition2)                    \
            X(Required, ED2SetPosition1) X(Required, ED2SetPosition2)

KELM_VENDOR_BEGIN

// Initialises the interface of device `device` in `mode`.
KELM_VENDOR_VISIBLE int32_t InitializeSEI(int32_t device, int32_t mode);
// Non-zero when the interface is initialised.
KELM_VENDOR_VISIBLE int32_t IsInitialized(void);
// Closes the interface.
KELM_VENDOR_VISIBLE int32_t CloseSEI(void);
// Resets the interface (it is then no longer initialised).
KELM_VENDOR_VISIBLE int32_t ResetSEI(void);
// Makes the current position of `device` its origin.
KELM_VENDOR_VISIBLE int32_t ED2SetOrigin(int32_t device);
// The position of `device`'s first or second channel, relative to the origin.
KELM_VENDOR_VISIBLE int32_t ED2GetPosition1(int32_t device, double* position);
KELM_VENDOR_VISIBLE int32_t ED2GetPosition2(int32_t device, double* position);
// Sets the position of `device`'s first or second channel.
KELM_VENDOR_VISIBLE int32_t ED2SetPosition1(int32_t device, double position);
KELM_VENDOR_VISIBLE int32_t ED2SetPosition2(int32_t device, double position);

KELM_VENDOR_END
