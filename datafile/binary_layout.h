// Offsets of the binary header's fixed part (bytes 0-75), shared by the
// writer and the reader. The record follows from offset 76 (record.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelm::datafile::layout {

inline constexpr size_t kMagic = 0;        // 4 bytes
inline constexpr size_t kFormat = 4;       // 2 bytes: 1, 2 or 3
inline constexpr size_t kHeaderSize = 6;   // 4 bytes: 834 or 4096
inline constexpr size_t kL2_1 = 10;
inline constexpr size_t kL2_5 = 12;        // 30-byte text
inline constexpr size_t kL2_2 = 42;
inline constexpr size_t kL2_3 = 44;
inline constexpr size_t kL2_4 = 46;
inline constexpr size_t kIntensX = 48;
inline constexpr size_t kIntensY = 50;
inline constexpr size_t kIntensWidth = 52;
inline constexpr size_t kIntensHeight = 54;
inline constexpr size_t kIntensBuckets = 56;
inline constexpr size_t kIntensAux = 58;
inline constexpr size_t kIntensBytes = 60;  // 4 bytes
inline constexpr size_t kPhaseX = 64;
inline constexpr size_t kPhaseY = 66;
inline constexpr size_t kPhaseWidth = 68;
inline constexpr size_t kPhaseHeight = 70;
inline constexpr size_t kPhaseBytes = 72;   // 4 bytes

}  // namespace kelm::datafile::layout
