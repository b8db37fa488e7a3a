/*
 * Turns PIFOC current command bytes into values and back: the decoders read a status byte and
 * big-endian fields at fixed offsets after the echoed code, and the builders pack parameters
 * big-endian into fixed-size arrays.
 */
#include "seriallink/uz_pifoc_answer.h"

#include "util/byteorder.h"

bool uz_decode_pc_adc_read(std::span<const uint8_t> values, uz_pc_adc_reading_t* out) {
    if (out == nullptr || values.size() < UZ_PC_ADC_READ_BYTES) return false;
    out->status = values[0];
    out->reading = kelm::load_be<int32_t>(values.data() + 1);
    return true;
}

bool uz_decode_pc_read(std::span<const uint8_t> values, uz_pc_currents_t* out) {
    if (out == nullptr || values.size() < UZ_PC_READ_BYTES) return false;
    const uint8_t* p = values.data();
    uz_pc_currents_t r;
    // Fields sit back to back: status at 0, the 16-bit words at 1 and 3, then 32-bit values at 5,
    // 9, 13, 17 and 21, ending at byte 25.
    r.status = p[0];
    r.words[0] = kelm::load_be<uint16_t>(p + 1);
    r.words[1] = kelm::load_be<uint16_t>(p + 3);
    r.values[0] = kelm::load_be<int32_t>(p + 5);
    r.values[1] = kelm::load_be<int32_t>(p + 9);
    r.first = kelm::load_be<int32_t>(p + 13);
    r.mid = kelm::load_be<int32_t>(p + 17);
    r.last = kelm::load_be<int32_t>(p + 21);
    *out = r;
    return true;
}

std::array<uint8_t, 5> uz_pc_adc_set_params(uint8_t a, uint8_t b, uint8_t c, uint16_t count) {
    std::array<uint8_t, 5> p{a, b, c, 0, 0};
    kelm::store_be(p.data() + 3, count);
    return p;
}

std::array<uint8_t, 8> uz_ramp_comp_load_params(int32_t compGain, int32_t compFilter) {
    std::array<uint8_t, 8> p{};
    kelm::store_be(p.data(), compGain);
    kelm::store_be(p.data() + 4, compFilter);
    return p;
}
