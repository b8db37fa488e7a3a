// Feeds the binary reader thousands of damaged files: every result must be
// one of its error codes or a consistent success, never a crash, an overrun
// or an allocation beyond what the file holds (run under the sanitizers to
// see the overruns).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>

#include "datafile/binary.h"
#include "errors/err_codes.h"
#include "platform/file.h"
#include "sample_set.h"
#include "support/test_support.h"
#include "util/byteorder.h"
#include "util/memhooks.h"

namespace {

size_t g_largest_request = 0;
void* counting_alloc(size_t bytes) {
    g_largest_request = std::max(g_largest_request, bytes);
    return std::malloc(bytes);
}

// Damage aimed where the reader decides: the fixed part of the header
// (magic, format, sizes, dimensions, counts) more often than elsewhere.
std::string mutate(std::string bytes, std::mt19937& random) {
    const int edits = 1 + static_cast<int>(random() % 3);
    for (int e = 0; e < edits; ++e) {
        const size_t at = bytes.empty() ? 0 : random() % bytes.size();
        const size_t in_fixed_part = (random() % 38) * 2;
        switch (random() % 8) {
        case 0: if (!bytes.empty()) bytes[at] = static_cast<char>(random()); break;
        case 1: bytes.resize(at); break;
        case 2: bytes.append(1 + random() % 64, static_cast<char>(random())); break;
        case 3:  // a 16-bit field of the fixed part
            if (bytes.size() >= 76) kelm::store_be(bytes.data() + in_fixed_part, static_cast<int16_t>(random()));
            break;
        case 4:  // a small dimension
            if (bytes.size() >= 76) kelm::store_be(bytes.data() + 48 + in_fixed_part % 24, static_cast<int16_t>(random() % 9));
            break;
        case 5:  // a byte count
            if (bytes.size() >= 76) kelm::store_be(bytes.data() + (random() % 2 ? 60 : 72), static_cast<int32_t>(random() % 200));
            break;
        case 6:  // another header format
            if (bytes.size() >= 10) {
                const int format = 1 + static_cast<int>(random() % 3);
                kelm::store_be(bytes.data(), static_cast<uint32_t>(0x881B036E + format));
                kelm::store_be(bytes.data() + 4, static_cast<int16_t>(format));
                kelm::store_be(bytes.data() + 6, static_cast<int32_t>(format == 3 ? 4096 : 834));
            }
            break;
        default:  // a text filled to its end
            if (bytes.size() >= 834) std::memset(bytes.data() + 80 + random() % 400, 'x', 1 + random() % 90);
            break;
        }
    }
    return bytes;
}

TEST(BinaryReaderFuzz, DamagedFilesNeverCrash) {
    const bool in_memory = plat::is_directory("/dev/shm");
    testing_support::ScopedEnv tmpdir("TMPDIR", in_memory ? "/dev/shm" : std::getenv("TMPDIR"));
    testing_support::TempDir dir;
    testing_support::CaptureMessages messages;
    SampleSet set({2, 5, 3, true, true, 21});
    const std::string path = dir.file("fuzz.dat");
    ASSERT_EQ(datafile_write_binary(path.c_str(), &set.ident, &set.record, &set.intens, &set.phase), NO_ERROR);
    const std::string valid = testing_support::read_file(path);
    auto* const saved_alloc = gl_mem_alloc;
    gl_mem_alloc = counting_alloc;
    std::mt19937 random(4242);
    const int32_t allowed[] = {NO_ERROR, ERR_PREMATURE_EOF, ERR_NOT_A_DATA_FILE, ERR_CORRUPT_DATA_FILE};
    int successes = 0;
    for (int i = 0; i < 4000; ++i) {
        const std::string bytes = mutate(valid, random);
        testing_support::write_file(path, bytes);
        datafile_ident ident{};
        datafile_record record{};
        intens_matrix intens{};
        phase_matrix phase{};
        g_largest_request = 0;
        const int32_t result = datafile_read_binary(path.c_str(), &ident, &record, &intens, &phase);
        ASSERT_NE(std::find(std::begin(allowed), std::end(allowed), result), std::end(allowed)) << result;
        ASSERT_LE(g_largest_request, bytes.size());
        if (result == NO_ERROR) {
            ++successes;
            ASSERT_LT(std::strlen(record.l5_1), sizeof record.l5_1);
            ASSERT_LT(std::strlen(ident.l2_5), sizeof ident.l2_5);
            ASSERT_TRUE(intens.matrix == nullptr || int64_t{intens.size} == intens_element_count(intens));
            ASSERT_TRUE(phase.matrix == nullptr || int64_t{phase.size} == phase_element_count(phase));
        } else {
            ASSERT_EQ(intens.matrix, nullptr);
            ASSERT_EQ(phase.matrix, nullptr);
        }
        intens_matrix_free(&intens);
        phase_matrix_free(&phase);
    }
    gl_mem_alloc = saved_alloc;
    EXPECT_GT(successes, 0);
}

}  // namespace
