// The system calibration file reader: as a file, and as one "+" setting
// line applied to a slot. The first byte picks the mode.
#include <string>

#include "calibration/cal_subrecords_alloc.h"
#include "calibration/sb_read_cal.h"
#include "calibration/sb_reset.h"
#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "fuzz_support.h"

namespace {

// Back to a fresh slot, the sub-records a reset keeps included.
void reset_slot(SystemInfo* slot) {
    sb_discard_pifoc_info(*slot);
    sb_discard_dyn_wave_gen(*slot);
    sb_resetCal(slot);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelm::fuzz;
    quiet();
    const std::optional<ChosenInput> in = split_choice(data, size);
    if (!in) return 0;
    SystemInfo* slot = sb_slot(0);
    expect(slot != nullptr, "slot 0 exists");
    reset_slot(slot);
    int32_t result;
    if (in->choice & 1) {
        result = sb_readCal(0, input_file(in->bytes.data(), in->bytes.size()));
    } else {
        std::string line(1, '+');
        line += input_text(in->bytes.data(), in->bytes.size());
        result = sb_readCal(0, line.c_str());
    }
    expect(known_result(result), "calibration reader result is a library code", result);
    reset_slot(slot);
    return 0;
}
