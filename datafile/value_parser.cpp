#include "datafile/value_parser.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <type_traits>

#include "platform/env.h"
#include "util/byteorder.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KELM_X86_PARSERS 1
#endif

namespace kelm::datafile {

namespace {

// scanf's whitespace: blank, tab, LF, VT, FF, CR.
constexpr bool is_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

struct SpaceTable {
    bool at[256] = {};
    constexpr SpaceTable() {
        for (int c = 0; c < 256; ++c) at[c] = is_space(static_cast<unsigned char>(c));
    }
};
constexpr SpaceTable kSpace;

inline const char* skip_space(const char* p) {
    while (kSpace.at[static_cast<unsigned char>(*p)]) ++p;
    return p;
}

// Values out of their type's range are refused rather than wrapped. "-0"
// is zero; no other negative value is an unsigned 16-bit value.
template <typename T>
inline bool in_range(bool negative, uint64_t magnitude) {
    if constexpr (std::is_same_v<T, uint16_t>)
        return magnitude <= 65535 && (!negative || magnitude == 0);
    else
        return magnitude <= (negative ? uint64_t{1} << 31 : uint64_t{INT32_MAX});
}

template <typename T>
inline T make_value(bool negative, uint64_t magnitude) {
    const int64_t value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    return static_cast<T>(value);
}

template <ValueOrder O, typename T>
inline void store(T* out, T value) {
    if constexpr (O == ValueOrder::BigEndian)
        *out = kelm::to_big_endian(value);
    else
        *out = value;
}

// One value at `p` (a sign or a digit), the way a value is defined: the
// magnitude saturates just past the type's limit, so any run of digits is
// read whole. Returns the position after the whitespace that follows.
template <typename T>
inline const char* parse_one(const char* p, T& value) {
    constexpr uint64_t kLimit = std::is_same_v<T, uint16_t> ? 65535 : uint64_t{1} << 31;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    const char* digits = p;
    uint64_t magnitude = 0;
    for (unsigned d; (d = static_cast<unsigned char>(*p) - '0') < 10; ++p) {
        magnitude = magnitude * 10 + d;
        if (magnitude > kLimit) magnitude = kLimit + 1;
    }
    if (p == digits || !in_range<T>(negative, magnitude)) return nullptr;
    value = make_value<T>(negative, magnitude);
    return skip_space(p);
}

// The value of 1 to 8 decimal digits at `p` (8 bytes readable), without a
// branch per digit: the digits are moved to the top of a 64-bit word, the
// bytes below read as leading zeros, and pairs, quads and octets are
// combined by multiplication.
inline uint64_t short_digit_run(const char* p, int digits) {
    constexpr uint64_t kOnes = 0x0101010101010101;
    uint64_t lanes;
    std::memcpy(&lanes, p, 8);
    lanes = (lanes ^ (0x30 * kOnes)) << (64 - 8 * digits);
    lanes = lanes * 10 + (lanes >> 8);
    return (((lanes & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
            (((lanes >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
           32;
}

// Bit i of each mask describes byte i of a 64-byte block.
struct Masks {
    uint64_t digit;
    uint64_t space;
    uint64_t minus;
};

// What the bytes before the first block of a run read as.
struct BlankBlock {
    alignas(64) char at[64];
    constexpr BlankBlock() : at{} {
        for (char& c : at) c = ' ';
    }
};
constexpr BlankBlock kBlankBlock;

// The first `n` set bits of `mask`.
inline uint64_t lowest_bits(uint64_t mask, size_t n) {
    uint64_t kept = 0;
    for (; n > 0 && mask != 0; --n) {
        kept |= mask & (0 - mask);
        mask &= mask - 1;
    }
    return kept;
}

// The position of set bit `n` (from 0) of `mask`, which has more than n.
inline int nth_bit(uint64_t mask, size_t n) {
    for (; n > 0; --n) mask &= mask - 1;
    return std::countr_zero(mask);
}

// Where a run of blocks stopped: how many values it stored and where the
// next value is to be read the careful way (once all were read: the
// position after the whitespace that follows the last).
struct BlockRun {
    size_t converted;
    const char* next;
};

// Instruction sets without a group conversion convert one number per step.
constexpr bool kConvertsGroups = false;
template <typename T, ValueOrder O>
uint64_t convert_groups(const char*, const char*, uint64_t, size_t, T*) {
    return 0;
}

namespace portable {

struct ClassTable {
    uint8_t at[256] = {};  // 1 digit, 2 whitespace, 4 minus
    constexpr ClassTable() {
        for (int c = '0'; c <= '9'; ++c) at[c] = 1;
        for (int c = 0; c < 256; ++c)
            if (is_space(static_cast<unsigned char>(c))) at[c] = 2;
        at[static_cast<unsigned char>('-')] = 4;
    }
};
constexpr ClassTable kClass;

inline Masks classify(const char* p) {
    Masks m{0, 0, 0};
    for (int i = 0; i < 64; ++i) {
        const uint64_t c = kClass.at[static_cast<unsigned char>(p[i])];
        m.digit |= (c & 1) << i;
        m.space |= ((c >> 1) & 1) << i;
        m.minus |= ((c >> 2) & 1) << i;
    }
    return m;
}

#include "datafile/value_parser_loop.inc"

}  // namespace portable

#if KELM_X86_PARSERS

// clang has no GCC target pragma; its attribute pragma does the same.
#ifdef __clang__
#pragma clang attribute push(__attribute__((target("avx2,bmi,bmi2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,bmi,bmi2")
#endif
namespace avx2 {

inline uint32_t half_mask(__m256i bytes) { return static_cast<uint32_t>(_mm256_movemask_epi8(bytes)); }

constexpr bool kConvertsGroups = true;

// Per 64-bit lane: the bytes as values 0-9 (others above 9) in `digits`,
// and returned, the bytes at or below a non-digit further up the lane (all
// but the number's digits at the top), as 0xFF.
inline __m256i below_digits(__m256i bytes, __m256i& digits) {
    digits = _mm256_sub_epi8(bytes, _mm256_set1_epi8('0'));
    const __m256i is_digit = _mm256_cmpeq_epi8(_mm256_min_epu8(digits, _mm256_set1_epi8(9)), digits);
    __m256i below = _mm256_andnot_si256(is_digit, _mm256_set1_epi8(-1));
    below = _mm256_or_si256(below, _mm256_srli_epi64(below, 8));
    below = _mm256_or_si256(below, _mm256_srli_epi64(below, 16));
    return _mm256_or_si256(below, _mm256_srli_epi64(below, 32));
}

// The value of the digits of each lane (up to eight, the others cleared),
// combined pairwise by multiply-adds.
inline __m256i lane_values(__m256i digits) {
    const __m256i pairs = _mm256_maddubs_epi16(digits, _mm256_set1_epi16(0x010A));
    const __m256i quads = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00010064));
    return _mm256_add_epi64(_mm256_mul_epu32(quads, _mm256_set1_epi64x(10000)), _mm256_srli_epi64(quads, 32));
}

inline long long load_lane(const char* p) {
    long long lane;
    std::memcpy(&lane, p, 8);
    return lane;
}

// The first `take` numbers that end in `ends` in the block at `p`, converted
// four at a time: the eight bytes up to each number's last digit go into one
// 64-bit lane (from `before`, the 64 bytes before the block, where the lane
// reaches back past the block); the digits above the lane's last non-digit
// are kept and combined pairwise by multiply-adds. For a phase value the
// eight bytes before those go into a second lane, so up to sixteen digits
// are read. Returns the ends whose numbers are to be read again one by one
// (longer digit runs, eight-digit intensities, values out of range); their
// stored values are wrong.
template <typename T, ValueOrder O>
uint64_t convert_groups(const char* before, const char* p, uint64_t ends, size_t take, T* out) {
    alignas(32) char window[128];
    std::memcpy(window, before, 64);
    std::memcpy(window + 64, p, 64);
    // Where each lane starts in `window`, in order; the unused ones of the
    // last group read the start of the block.
    alignas(16) int32_t lane_start[64 + 4];
    size_t n = 0;
    for (uint64_t e = ends; e != 0; e &= e - 1) lane_start[n++] = std::countr_zero(e) + 57;
    for (size_t i = n; i < n + 4; ++i) lane_start[i] = 57;
    uint64_t redo = 0;
    for (size_t done = 0; done < take; done += 4) {
        const __m256i bytes = _mm256_set_epi64x(load_lane(window + lane_start[done + 3]),
                                                load_lane(window + lane_start[done + 2]),
                                                load_lane(window + lane_start[done + 1]),
                                                load_lane(window + lane_start[done]));
        __m256i digits;
        const __m256i below = below_digits(bytes, digits);
        __m256i values = lane_values(_mm256_andnot_si256(below, digits));
        // Lanes that are all digits: the number may go on below them.
        const __m256i full = _mm256_cmpeq_epi64(below, _mm256_setzero_si256());
        __m256i again;
        if constexpr (std::is_same_v<T, uint16_t>) {
            again = _mm256_or_si256(full, _mm256_cmpgt_epi64(values, _mm256_set1_epi64x(65535)));
        } else {
            __m256i sign_lane = bytes;
            __m256i sign_below = below;
            __m256i too_long = _mm256_setzero_si256();
            if (_mm256_movemask_pd(_mm256_castsi256_pd(full)) != 0) {
                // For the lanes that are all digits, the eight bytes before.
                const __m256i upper_bytes = _mm256_set_epi64x(load_lane(window + lane_start[done + 3] - 8),
                                                              load_lane(window + lane_start[done + 2] - 8),
                                                              load_lane(window + lane_start[done + 1] - 8),
                                                              load_lane(window + lane_start[done] - 8));
                __m256i upper_digits;
                const __m256i upper_below = below_digits(upper_bytes, upper_digits);
                const __m256i upper =
                    _mm256_and_si256(full, lane_values(_mm256_andnot_si256(upper_below, upper_digits)));
                values = _mm256_add_epi64(values, _mm256_mul_epu32(upper, _mm256_set1_epi64x(100000000)));
                sign_lane = _mm256_blendv_epi8(bytes, upper_bytes, full);
                sign_below = _mm256_blendv_epi8(below, upper_below, full);
                // Sixteen digits may go on further.
                too_long = _mm256_and_si256(full, _mm256_cmpeq_epi64(upper_below, _mm256_setzero_si256()));
            }
            // The byte just below the digits may be a minus.
            const __m256i minus = _mm256_and_si256(_mm256_cmpeq_epi8(sign_lane, _mm256_set1_epi8('-')),
                                                   _mm256_andnot_si256(_mm256_srli_epi64(sign_below, 8), sign_below));
            const __m256i negative =
                _mm256_andnot_si256(_mm256_cmpeq_epi64(minus, _mm256_setzero_si256()), _mm256_set1_epi8(-1));
            // Beyond 2^31 (a negative value may reach it) is out of range.
            const __m256i limit = _mm256_sub_epi64(_mm256_set1_epi64x(INT32_MAX), negative);
            again = _mm256_or_si256(too_long, _mm256_cmpgt_epi64(values, limit));
            values = _mm256_blendv_epi8(values, _mm256_sub_epi64(_mm256_setzero_si256(), values), negative);
        }
        // The low 16 or 32 bits of each lane, in the order asked for.
        const __m256i order =
            std::is_same_v<T, uint16_t>
                ? (O == ValueOrder::BigEndian ? _mm256_setr_epi8(1, 0, 9, 8, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                                 -1, 1, 0, 9, 8, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                                 -1, -1)
                                              : _mm256_setr_epi8(0, 1, 8, 9, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                                 -1, 0, 1, 8, 9, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                                 -1, -1))
                : (O == ValueOrder::BigEndian ? _mm256_setr_epi8(3, 2, 1, 0, 11, 10, 9, 8, -1, -1, -1, -1, -1, -1, -1,
                                                                 -1, 3, 2, 1, 0, 11, 10, 9, 8, -1, -1, -1, -1, -1, -1,
                                                                 -1, -1)
                                              : _mm256_setr_epi8(0, 1, 2, 3, 8, 9, 10, 11, -1, -1, -1, -1, -1, -1, -1,
                                                                 -1, 0, 1, 2, 3, 8, 9, 10, 11, -1, -1, -1, -1, -1, -1,
                                                                 -1, -1));
        const __m256i picked = _mm256_shuffle_epi8(values, order);
        const __m128i low_half = _mm256_castsi256_si128(picked);
        const __m128i high_half = _mm256_extracti128_si256(picked, 1);
        const __m128i words = std::is_same_v<T, uint16_t> ? _mm_unpacklo_epi32(low_half, high_half)
                                                          : _mm_unpacklo_epi64(low_half, high_half);
        const size_t lanes = std::min<size_t>(4, take - done);
        std::memcpy(out + done, &words, lanes * sizeof(T));
        const auto again_lanes = static_cast<uint64_t>(_mm256_movemask_pd(_mm256_castsi256_pd(again))) &
                                 ((uint64_t{1} << lanes) - 1);
        if (again_lanes != 0) redo |= _pdep_u64(again_lanes << done, ends);
    }
    return redo;
}

inline Masks classify(const char* p) {
    Masks m{0, 0, 0};
    for (int half = 0; half < 2; ++half) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * half));
        const __m256i d = _mm256_sub_epi8(x, _mm256_set1_epi8('0'));
        const __m256i digit = _mm256_cmpeq_epi8(_mm256_min_epu8(d, _mm256_set1_epi8(9)), d);
        const __m256i t = _mm256_sub_epi8(x, _mm256_set1_epi8('\t'));
        const __m256i control = _mm256_cmpeq_epi8(_mm256_min_epu8(t, _mm256_set1_epi8(4)), t);
        const __m256i space = _mm256_or_si256(control, _mm256_cmpeq_epi8(x, _mm256_set1_epi8(' ')));
        const __m256i minus = _mm256_cmpeq_epi8(x, _mm256_set1_epi8('-'));
        m.digit |= uint64_t{half_mask(digit)} << (32 * half);
        m.space |= uint64_t{half_mask(space)} << (32 * half);
        m.minus |= uint64_t{half_mask(minus)} << (32 * half);
    }
    return m;
}

#include "datafile/value_parser_loop.inc"

}  // namespace avx2
#ifdef __clang__
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

// clang has no GCC target pragma; its attribute pragma does the same.
#ifdef __clang__
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,avx512cd,bmi,bmi2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,avx512cd,bmi,bmi2")
#endif
// GCC 12 warns about the undefined vectors inside its own AVX-512
// intrinsics (its bug 105593).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
namespace avx512 {

constexpr bool kConvertsGroups = true;

// Lane arithmetic of the group conversion: each 64-bit lane holds the
// eight characters up to a number's last digit (or the eight before those).

// Eight times the number of digits at the top of each lane, and the digits
// themselves as values 0-9 with everything below them cleared.
inline __m512i top_digit_bits(__m512i bytes, __m512i& digits) {
    digits = _mm512_sub_epi8(bytes, _mm512_set1_epi8('0'));
    const __m512i non_digit = _mm512_movm_epi8(_mm512_cmpgt_epu8_mask(digits, _mm512_set1_epi8(9)));
    const __m512i bits = _mm512_lzcnt_epi64(non_digit);
    // A shift by 64 clears the lane: no digits.
    digits = _mm512_and_si512(digits, _mm512_sllv_epi64(_mm512_set1_epi64(-1), _mm512_sub_epi64(_mm512_set1_epi64(64), bits)));
    return bits;
}

// The value of up to eight digits per lane, combined pairwise by
// multiply-adds.
inline __m512i lane_values(__m512i digits) {
    const __m512i pairs = _mm512_maddubs_epi16(digits, _mm512_set1_epi16(0x010A));
    const __m512i quads = _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00010064));
    return _mm512_add_epi64(_mm512_mul_epu32(quads, _mm512_set1_epi64(10000)), _mm512_srli_epi64(quads, 32));
}

// The first `take` numbers that end in `ends` in the block at `p`, converted
// eight at a time and stored: the eight bytes up to each number's last digit
// go into one 64-bit lane (taken from `before`, the 64 bytes before the
// block, where the lane reaches back past the block); for a phase value the
// eight bytes before those go into a second lane, so up to sixteen digits
// are read. Returns the ends whose numbers are to be read again one by one
// (longer digit runs, values out of range); their stored values are wrong.
template <typename T, ValueOrder O>
uint64_t convert_groups(const char* before, const char* p, uint64_t ends, size_t take, T* out) {
    const __m512i low = _mm512_loadu_si512(before);
    const __m512i high = _mm512_loadu_si512(p);
    // The offsets of the number ends, in order, one per byte.
    const __m512i offsets = _mm512_maskz_compress_epi8(
        ends, _mm512_set_epi64(0x3F3E3D3C3B3A3938, 0x3736353433323130, 0x2F2E2D2C2B2A2928, 0x2726252423222120,
                               0x1F1E1D1C1B1A1918, 0x1716151413121110, 0x0F0E0D0C0B0A0908, 0x0706050403020100));
    // Byte k of lane j picks byte end_j - 7 + k of the block: index
    // end_j + 57 + k of `before` and the block taken together.
    const __m512i lane_offsets = _mm512_set1_epi64(0x403F3E3D3C3B3A39);
    __m512i lane_of_byte = _mm512_set_epi64(0x0707070707070707, 0x0606060606060606, 0x0505050505050505,
                                            0x0404040404040404, 0x0303030303030303, 0x0202020202020202,
                                            0x0101010101010101, 0);
    uint64_t redo = 0;
    for (size_t done = 0; done < take; done += 8) {
        const __mmask8 lanes = take - done >= 8 ? __mmask8{0xFF} : static_cast<__mmask8>((1u << (take - done)) - 1);
        const __m512i index = _mm512_add_epi8(_mm512_permutexvar_epi8(lane_of_byte, offsets), lane_offsets);
        const __m512i bytes = _mm512_permutex2var_epi8(low, index, high);
        __m512i digits;
        const __m512i digit_bits = top_digit_bits(bytes, digits);
        const __m512i values = lane_values(digits);
        // Lanes that are all digits: the number may go on below them.
        const __mmask8 full = _mm512_cmpeq_epi64_mask(digit_bits, _mm512_set1_epi64(64));
        __mmask8 again;
        if constexpr (std::is_same_v<T, uint16_t>) {
            again = static_cast<__mmask8>(full | _mm512_cmpgt_epu64_mask(values, _mm512_set1_epi64(65535))) & lanes;
            __m128i words = _mm512_cvtepi64_epi16(values);
            if constexpr (O == ValueOrder::BigEndian)
                words = _mm_shuffle_epi8(words, _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14));
            _mm_mask_storeu_epi16(out + done, lanes, words);
        } else {
            // The eight bytes before, for the lanes that are all digits.
            const __m512i upper_bytes =
                _mm512_permutex2var_epi8(low, _mm512_sub_epi8(index, _mm512_set1_epi8(8)), high);
            __m512i upper_digits;
            const __m512i upper_bits =
                _mm512_maskz_mov_epi64(full, top_digit_bits(upper_bytes, upper_digits));
            const __m512i upper = _mm512_maskz_mov_epi64(full, lane_values(upper_digits));
            const __m512i magnitude = _mm512_add_epi64(_mm512_mul_epu32(upper, _mm512_set1_epi64(100000000)), values);
            // The byte below the digits, when it is in a lane, may be a minus.
            const __m512i sign_lane = _mm512_mask_blend_epi64(full, bytes, upper_bytes);
            const __m512i sign_bits = _mm512_mask_blend_epi64(full, digit_bits, upper_bits);
            const __m512i below = _mm512_srlv_epi64(sign_lane, _mm512_sub_epi64(_mm512_set1_epi64(56), sign_bits));
            const __mmask8 negative = _mm512_cmpeq_epi64_mask(_mm512_and_si512(below, _mm512_set1_epi64(0xFF)),
                                                              _mm512_set1_epi64('-'));
            // Sixteen digits may go on further; beyond 2^31 (a negative
            // value may reach it) is out of range.
            const __mmask8 too_long = _mm512_cmpeq_epi64_mask(upper_bits, _mm512_set1_epi64(64));
            const __m512i limit = _mm512_mask_add_epi64(_mm512_set1_epi64(INT32_MAX), negative,
                                                        _mm512_set1_epi64(INT32_MAX), _mm512_set1_epi64(1));
            again = static_cast<__mmask8>(too_long | _mm512_cmpgt_epu64_mask(magnitude, limit)) & lanes;
            const __m512i signed_values = _mm512_mask_sub_epi64(magnitude, negative, _mm512_setzero_si512(), magnitude);
            __m256i words = _mm512_cvtepi64_epi32(signed_values);
            if constexpr (O == ValueOrder::BigEndian)
                words = _mm256_shuffle_epi8(words, _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13,
                                                                    12, 3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14,
                                                                    13, 12));
            _mm256_mask_storeu_epi32(out + done, lanes, words);
        }
        if (again != 0) redo |= _pdep_u64(uint64_t{again} << done, ends);
        lane_of_byte = _mm512_add_epi8(lane_of_byte, _mm512_set1_epi8(8));
    }
    return redo;
}

inline Masks classify(const char* p) {
    const __m512i x = _mm512_loadu_si512(p);
    const __mmask64 digit = _mm512_cmplt_epu8_mask(_mm512_sub_epi8(x, _mm512_set1_epi8('0')), _mm512_set1_epi8(10));
    const __mmask64 control =
        _mm512_cmplt_epu8_mask(_mm512_sub_epi8(x, _mm512_set1_epi8('\t')), _mm512_set1_epi8(5));
    const __mmask64 blank = _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8(' '));
    const __mmask64 minus = _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8('-'));
    return Masks{digit, control | blank, minus};
}

#include "datafile/value_parser_loop.inc"

}  // namespace avx512
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#ifdef __clang__
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif

struct ParserSet {
    const char* (*u16_native)(const char*, size_t, uint16_t*);
    const char* (*u16_be)(const char*, size_t, uint16_t*);
    const char* (*i32_native)(const char*, size_t, int32_t*);
    const char* (*i32_be)(const char*, size_t, int32_t*);
    bool (*count)(const char*, const char*, uint64_t&);
};

constexpr ParserSet kParsers[] = {
    {portable::parse_u16_native, portable::parse_u16_be, portable::parse_i32_native, portable::parse_i32_be,
     portable::count_plain_values},
#if KELM_X86_PARSERS
    {avx2::parse_u16_native, avx2::parse_u16_be, avx2::parse_i32_native, avx2::parse_i32_be,
     avx2::count_plain_values},
    {avx512::parse_u16_native, avx512::parse_u16_be, avx512::parse_i32_native, avx512::parse_i32_be,
     avx512::count_plain_values},
#endif
};

const char* env_name(ValueParser parser) {
    switch (parser) {
    case ValueParser::Portable: return "portable";
    case ValueParser::Avx2: return "avx2";
    case ValueParser::Avx512: return "avx512";
    }
    return "";
}

bool can_run(ValueParser parser) {
    switch (parser) {
    case ValueParser::Portable: return true;
#if KELM_X86_PARSERS
    case ValueParser::Avx2: return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
    case ValueParser::Avx512:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
               __builtin_cpu_supports("avx512vbmi2") &&
               __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("bmi2");
#else
    default: return false;
#endif
    }
    return false;
}

// The best parser this processor runs, unless KELM_VALUE_PARSER names
// another one it runs ("portable", "avx2", "avx512"): the test suite runs
// the reader tests once per parser that way.
ValueParser first_parser() {
    if (const auto name = plat::get_env("KELM_VALUE_PARSER")) {
        for (ValueParser p : {ValueParser::Portable, ValueParser::Avx2, ValueParser::Avx512})
            if (*name == env_name(p) && can_run(p)) return p;
    }
    for (ValueParser p : {ValueParser::Avx512, ValueParser::Avx2})
        if (can_run(p)) return p;
    return ValueParser::Portable;
}

// -1 until first use; then the index of the parser in use.
std::atomic<int> g_active{-1};

const ParserSet& active_set() {
    int index = g_active.load(std::memory_order_relaxed);
    if (index < 0) {
        index = static_cast<int>(first_parser());
        int expected = -1;
        if (!g_active.compare_exchange_strong(expected, index)) index = expected;
    }
    return kParsers[index];
}

}  // namespace

std::vector<ValueParser> available_value_parsers() {
    std::vector<ValueParser> parsers;
    for (ValueParser p : {ValueParser::Portable, ValueParser::Avx2, ValueParser::Avx512})
        if (can_run(p)) parsers.push_back(p);
    return parsers;
}

ValueParser active_value_parser() {
    active_set();
    return static_cast<ValueParser>(g_active.load());
}

bool use_value_parser(ValueParser parser) {
    if (!can_run(parser)) return false;
    g_active.store(static_cast<int>(parser));
    return true;
}

const char* value_parser_name(ValueParser parser) {
    switch (parser) {
    case ValueParser::Portable: return "portable";
    case ValueParser::Avx2: return "AVX2";
    case ValueParser::Avx512: return "AVX-512";
    }
    return "?";
}

const char* parse_values(const char* text, size_t count, uint16_t* out, ValueOrder order) {
    const ParserSet& set = active_set();
    return order == ValueOrder::BigEndian ? set.u16_be(text, count, out) : set.u16_native(text, count, out);
}

const char* parse_values(const char* text, size_t count, int32_t* out, ValueOrder order) {
    const ParserSet& set = active_set();
    return order == ValueOrder::BigEndian ? set.i32_be(text, count, out) : set.i32_native(text, count, out);
}

const char* skip_value_space(const char* text) { return skip_space(text); }

bool count_plain_values(const char* text, const char* limit, uint64_t& count) {
    return active_set().count(text, limit, count);
}

}  // namespace kelm::datafile
