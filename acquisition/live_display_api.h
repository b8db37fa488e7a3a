// The contract of the frame grabber's live-display library (named by key
// MODULE of section ACQDEVICE1 in "PxAcq.ini", "pulsaracq.dll" by default):
// the five exports the library binds for the display code. Each returns
// non-zero on success.
#pragma once

#include <stdint.h>

#include "kelm/platform/vendor_api.h"

// The five exports in the order they are bound, as X(group, export): all
// are required.
#define KELM_LIVE_DISPLAY_EXPORTS(X)                                                                   \
    X(Required, SetLDNFringes) X(Required, SetLDPhaseRes) X(Required, SetLDKelmScale) X(Required, SetLDMinArea) \
    X(Required, RunLDCommand)

KELM_VENDOR_BEGIN

KELM_VENDOR_VISIBLE int32_t SetLDNFringes(double fringes);
KELM_VENDOR_VISIBLE int32_t SetLDPhaseRes(int32_t resolution);
KELM_VENDOR_VISIBLE int32_t SetLDKelmScale(double scale);
KELM_VENDOR_VISIBLE int32_t SetLDMinArea(int32_t pixels);
KELM_VENDOR_VISIBLE int32_t RunLDCommand(int32_t command);

KELM_VENDOR_END
