// The board's PIFOC current answers: PC_ADC_READ and PC_READ decoded from
// any bytes.
#include <span>

#include "fuzz_support.h"
#include "seriallink/uz_pifoc_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelm::fuzz;
    quiet();
    const std::span<const uint8_t> bytes(data, size);
    // Left uninitialised on purpose; its fields are read only after the decoder reports success.
    uz_pc_adc_reading_t reading;
    const bool adc = uz_decode_pc_adc_read(bytes, &reading);
    // Success depends on length alone: any input of at least UZ_PC_ADC_READ_BYTES bytes decodes,
    // and longer input is not refused.
    expect(adc == (size >= UZ_PC_ADC_READ_BYTES), "a reading needs its five bytes");
    if (adc) expect(reading.status == bytes[0], "the status byte comes first");
    uz_pc_currents_t currents;
    // Both decoders read the same bytes from byte 0, so the status byte comes first in each
    // layout.
    const bool scan = uz_decode_pc_read(bytes, &currents);
    expect(scan == (size >= UZ_PC_READ_BYTES), "currents need their 25 bytes");
    if (scan) expect(currents.status == bytes[0], "the status byte comes first");
    return 0;
}
