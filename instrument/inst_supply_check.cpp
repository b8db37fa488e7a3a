// The supply check every serial family shares: the board names the faulty
// supply by its error byte, and the supply's ADC reading is shown against
// the range the board type allows.
#include "calibration/system_info.h"
#include "calibration/system_traits.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "instrument/inst_serial_common.h"
#include "seriallink/uz_ops.h"
#include "seriallink/uz_ramp_cmds.h"

namespace {

using S = InstSupply;

// clang-format off
constexpr InstSupplyRange kWezen[] = {
    {S::p12, 4, 5, 197, 210}, {S::p15, 6, 7, 212, 228}, {S::n15, 8, 9, 7, 22},
};
constexpr InstSupplyRange kVega[] = {  // Vega, Rigel and Lyra
    {S::p12, 3, 4, 197, 210}, {S::p15, 5, 6, 215, 231}, {S::n15, 7, 8, 7, 22},
};
constexpr InstSupplyRange kDeneb[] = {
    {S::p12, 1, 2, 197, 210}, {S::p15, 3, 4, 215, 231}, {S::n15, 5, 6, 7, 22},
};
constexpr InstSupplyRange kFtp[] = {
    {S::p12, 2, 3, 197, 210}, {S::p15, 4, 5, 212, 228}, {S::n15, 6, 7, 7, 22},
};
// clang-format on

struct SupplyAdc {
    const char* label;
    int32_t (*read)(SystemInfo*, uint8_t*);
};

SupplyAdc adc_of(InstSupply supply) {
    switch (supply) {
        case S::p12: return {"+12V", uz_adc_p12_read};
        case S::p15: return {"+15V", uz_adc_p15_read};
        case S::n15: break;
    }
    return {"-15V", uz_adc_n15_read};
}

const InstSupplyRange* range_of(std::span<const InstSupplyRange> ranges, uint8_t errorByte) {
    for (const InstSupplyRange& r : ranges) {
        if (errorByte >= r.firstByte && errorByte <= r.lastByte) return &r;
    }
    return nullptr;
}

}  // namespace

std::span<const InstSupplyRange> inst_supply_ranges(int32_t board) {
    switch (board) {
        case CAL_BOARD_WEZEN: return kWezen;
        case CAL_BOARD_VEGA: return kVega;
        case CAL_BOARD_DENEB: return kDeneb;
        case CAL_BOARD_FTP: return kFtp;
        default: return {};
    }
}

int32_t inst_supply_check(SystemInfo* info) {
    uint8_t errorByte = 0;
    const int32_t result = uz_power_chk(info, &errorByte);
    if (errorByte == 0) return result;  // no fault, or the exchange failed
    const InstSupplyRange* range = range_of(inst_supply_ranges(info->instrBdType), errorByte);
    if (range == nullptr) return result;
    const SupplyAdc adc = adc_of(range->supply);
    uint8_t value = 0;
    // A reading that cannot be had shows nothing; the board's fault stands.
    if (adc.read(info, &value) == NO_ERROR) {
        gl_msg_print("%s PS test value %d out of range [%d,%d]\n", adc.label, value, range->low, range->high);
    }
    return result;
}
