/*
 * Checks the path helpers of the platform layer. A narrow path passes through native_path
 * unchanged, while a path that begins with FF FE (little-endian) or FE FF (big-endian) is decoded
 * from UTF-16 to UTF-8. Decoding stops at a zero unit or at the given size, whichever comes first.
 * The other tests cover the separator and absolute-path helpers.
 */
#include "platform/path.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

TEST(WidePath, NarrowPathIsUsedAsItIs) {
    EXPECT_FALSE(plat::is_wide_path("/tmp/x"));
    EXPECT_FALSE(plat::is_wide_path(""));
    EXPECT_FALSE(plat::is_wide_path(nullptr));
    // A narrow path comes back byte for byte, even when it holds a byte such as 0xFF that is not
    // valid UTF-8.
    EXPECT_EQ(plat::native_path("/tmp/\xff"), "/tmp/\xff");
}

TEST(WidePath, LittleAndBigEndianDecodeToUtf8) {
    const std::string name = "/tmp/caf\xC3\xA9_\xF0\x9F\x93\x88.asc";  // BMP and astral characters
    for (bool big : {false, true}) {
        // Each pass encodes the same name in one byte order, then decodes it. The round trip must
        // give back the exact UTF-8 bytes, including the four-byte character that needs a
        // surrogate pair.
        const std::string wide = plat::make_wide_path(name, big);
        ASSERT_TRUE(plat::is_wide_path(wide.c_str()));
        EXPECT_EQ(plat::native_path(wide.c_str()), name);
    }
}

TEST(WidePath, HandBuiltLittleEndianBytes) {
    // FF FE is followed by each ASCII character and a zero byte, and two zero bytes end it as a
    // zero unit.
    const char bytes[] = {'\xFF', '\xFE', '/', 0, 'a', 0, 'b', 0, 0, 0};
    EXPECT_EQ(plat::native_path(bytes), "/ab");
}

TEST(WidePath, UnpairedSurrogateBecomesReplacementCharacter) {
    // 0xD800 is a high surrogate with no low one after it, so it becomes EF BF BD (U+FFFD). The a
    // and b on either side of it survive.
    const std::u16string units = {u'a', static_cast<char16_t>(0xD800), u'b'};
    EXPECT_EQ(plat::utf16_to_utf8(units), "a\xEF\xBF\xBD" "b");
}

TEST(WidePath, BackslashesBecomeSlashes) {
    EXPECT_EQ(plat::to_posix_separators("..\\cfg\\ramps"), "../cfg/ramps");
}

TEST(AbsolutePath, StartsWithEitherSeparator) {
    const struct {
        const char* path;
        bool absolute;
    } cases[] = {{"/var/log/ftp.log", true}, {"\\logs\\ftp.log", true}, {"ftp.log", false},
                 {"logs/ftp.log", false},     {"./ftp.log", false},          {"", false}};
    for (const auto& c : cases) EXPECT_EQ(plat::is_absolute_path(c.path), c.absolute) << c.path;
}

// Given its size, a wide path is never decoded past it, with or without a
// zero unit (AddressSanitizer watches the exact-size buffers).
TEST(NativePath, SizedWidePathStaysInItsBuffer) {
    const struct {
        std::string bytes;
        std::string expected;
    } cases[] = {
        {std::string("\xFE\xFF\0" "a\0" "b", 6), "ab"},
        {std::string("\xFE\xFF\0" "a\0", 5), "a"},
        {std::string("\xFF\xFE" "a\0" "b\0\0\0" "zz", 10), "ab"},
        {std::string("\xFE\xFF", 2), ""},
        {std::string("plain\0tail", 10), "plain"},
    };
    for (const auto& c : cases) {
        const std::unique_ptr<char[]> exact(new char[c.bytes.size()]);
        std::memcpy(exact.get(), c.bytes.data(), c.bytes.size());
        // The buffer is exactly the case's size. The third case stops at its zero unit before zz,
        // and the last stops at the narrow path's zero byte.
        EXPECT_EQ(plat::native_path(std::string_view(exact.get(), c.bytes.size())), c.expected);
    }
}

}  // namespace
