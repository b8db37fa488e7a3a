// A mapped input that another process truncates while it is read: with the
// guard a program installs, the pages past the new end read as zeros and the
// mapping says it lost them, instead of SIGBUS ending the process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/mapped_file.h"
#include "platform/mapping_guard.h"
#include "support/test_support.h"

namespace {

using testing_support::TempDir;
using testing_support::write_file;

// The bytes and their zero padding, whether read or mapped.
void expect_padded_text(const std::string& path, const std::string& text, bool mapped) {
    plat::MappedFile file;
    ASSERT_EQ(file.open(path.c_str()), 0);
    EXPECT_EQ(file.mapped(), mapped);
    EXPECT_EQ(std::string(file.data(), file.size()), text);
    for (size_t i = 0; i < plat::kMappedPadding; ++i) ASSERT_EQ(file.data()[file.size() + i], '\0') << i;
    EXPECT_FALSE(file.lost());
}

TEST(MappedFile, WithoutTheGuardTheBytesAreReadNotMapped) {
    TempDir dir;
    const std::string path = dir.file("text");
    const std::string text = "12 34\n" + std::string(100000, '5');
    write_file(path, text);
    // In a process of its own, so that no other test installed the guard: a
    // library in a host program must not map what another process may
    // truncate.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            expect_padded_text(path, text, false);
            std::exit(::testing::Test::HasFailure() || plat::mapped_inputs_guarded() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(MappedFile, WithTheGuardTheBytesAreMappedAndPadded) {
    plat::guard_mapped_inputs();
    TempDir dir;
    const std::string path = dir.file("text");
    write_file(path, "12 34\n");
    expect_padded_text(path, "12 34\n", true);
}

TEST(MappedFile, ATruncatedFileReadsAsZerosPastItsNewEnd) {
    plat::guard_mapped_inputs();
    TempDir dir;
    const std::string path = dir.file("text");
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    write_file(path, std::string(5 * page + 17, '7'));
    plat::MappedFile file;
    ASSERT_EQ(file.open(path.c_str()), 0);
    ASSERT_TRUE(file.mapped());
    EXPECT_EQ(file.data()[0], '7');
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(page)), 0);
    // The first page is still the file's; the rest faults and reads zeros.
    EXPECT_EQ(file.data()[page - 1], '7');
    EXPECT_FALSE(file.lost());
    EXPECT_EQ(file.data()[3 * page + 5], '\0');
    EXPECT_TRUE(file.lost());
    EXPECT_EQ(file.data()[5 * page + 16], '\0');
    EXPECT_EQ(file.data()[2 * page], '\0');
    // A new mapping of the same file starts without the mark.
    plat::MappedFile again;
    ASSERT_EQ(again.open(path.c_str()), 0);
    EXPECT_EQ(again.size(), page);
    EXPECT_FALSE(again.lost());
}

}  // namespace
