// The wave monitor's answer decoders over bytes as a device could send
// them. The input: the answer kind (byte 0 modulo 5) and the number of
// values to decode (byte 0 / 5 modulo 10), respLen and itemSize (bytes 1-2
// and 3-4, signed little-endian), then the answer's bytes. The answer is
// also read as an "MS?" status and as a "CC?" calibration of the size its
// flag word decides.
#include <array>
#include <span>

#include "errors/err_codes.h"
#include "fuzz_support.h"
#include "seriallink/wm_answer.h"
#include "seriallink/wm_comm.h"
#include "seriallink/wm_status_answer.h"

namespace {

int16_t le16(std::span<const uint8_t> bytes) { return static_cast<int16_t>(bytes[0] | bytes[1] << 8); }

// The acknowledgement ending an answer of `size` bytes, when it came.
void check_ack(std::span<const uint8_t> answer, int64_t size) {
    using namespace kelm::fuzz;
    if (size < 1 || static_cast<uint64_t>(size) > answer.size()) return;
    const uint8_t last = answer[static_cast<size_t>(size) - 1];
    const int32_t result = wm_ack_result(last);
    expect(result_in(result, {ERR_WM_NAK, ERR_WM_READ}), "acknowledgement result", result);
    expect((result == NO_ERROR) == (last == WM_ACK), "only ACK acknowledges", result);
}

// The answer as "MS?" status, then as "CC?" of the size the status decides
// (a second status, when asked for, is the same answer).
void check_status_and_calibration(std::span<const uint8_t> answer) {
    using namespace kelm::fuzz;
    WmStatusAnswer status{};
    const bool decoded = wm_decode_status(answer, status);
    expect(decoded == (answer.size() >= static_cast<size_t>(kWmStatusBytes)), "a status decodes from 36 bytes");
    if (!decoded) return;
    expect(status.flags == static_cast<uint32_t>(wm_le32(answer.subspan(32).first<4>())), "flag word is word 8");
    int32_t size = wm_cal_size(status.flags);
    expect(size == 0 || size == kWmCalGainBytes || size == kWmCalFullBytes, "a calibration size", size);
    expect((size == kWmCalFullBytes) == ((status.flags & kWmKindFull) != 0), "bit 30 asks the full block", size);
    if (size == 0) size = wm_cal_size_on_recheck(status.flags);
    expect(size == kWmCalGainBytes || size == kWmCalFullBytes, "a second status decides", size);
    WmCalAnswer cal{};
    const bool read = wm_decode_cal(answer, size, cal);
    expect(read == (answer.size() >= static_cast<size_t>(size)), "a calibration decodes from its size", size);
    if (read && size == kWmCalGainBytes) {
        expect(cal.adcGain[0] == 0 && cal.adcOffset[3] == 0 && cal.phaseOffset[2] == 0, "the gain alone");
    }
    if (read && size == kWmCalFullBytes) {
        expect(cal.adcOffset[3] == wm_le16(answer.subspan(26).first<2>()), "ADC offset D is bytes 26-27");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelm::fuzz;
    quiet();
    if (size < 6) return 0;
    const std::span<const uint8_t> bytes(data, size);
    const int32_t kind = bytes[0] % 5;
    const int32_t respLen = le16(bytes.subspan(1));
    const int32_t itemSize = le16(bytes.subspan(3));
    const auto answer = bytes.subspan(5);

    if (kind == WM_RESP_ACK) check_ack(answer, 1);
    if (kind == WM_RESP_READ || kind == WM_RESP_READ_ACK) {
        const int64_t block = wm_block_size(kind, respLen);
        expect((block == 0) == (respLen < 1), "only a positive respLen has a size");
        expect(block == 0 || block == respLen + (kind == WM_RESP_READ_ACK ? 1 : 0), "block size");
        if (kind == WM_RESP_READ_ACK) check_ack(answer, block);
    }
    if (kind == WM_RESP_SIZE_READ_ACK && answer.size() >= 4) {
        const int32_t count = wm_le32(answer.first<4>());
        const int64_t total = wm_counted_size(count, respLen, itemSize);
        expect(total <= WM_MAX_ANSWER_BYTES, "no answer beyond the limit is taken");
        if (total != 0) {
            expect(count >= 0 && respLen >= 0 && itemSize >= 0, "a negative size is refused");
            expect(total == int64_t{count} * itemSize + respLen + 5, "counted size");
        }
        check_ack(answer, total);
    }
    check_status_and_calibration(answer);
    // The values of a command's answer, however many it holds.
    std::array<int32_t, 9> values{};
    const size_t wanted = bytes[0] / 5 % (values.size() + 1);
    const bool decoded = wm_decode_values(answer, std::span(values).first(wanted));
    expect(decoded == (answer.size() >= 4 * wanted), "values decode when the answer holds them");
    return 0;
}
