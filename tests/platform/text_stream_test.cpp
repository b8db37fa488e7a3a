/*
 * Checks the text-mode translation of streams opened with plat::open_file. A text write turns each
 * LF into CR LF on disk, and a text read drops only a CR that directly precedes an LF. The tests
 * use several setvbuf sizes to confirm that the read side joins a CR and LF landing in different
 * buffer fills. They also check that ftell and fseek positions round-trip, that binary mode stores
 * bytes unchanged, and how append mode and plat::stream_size behave.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/file.h"
#include "support/test_support.h"

namespace {

using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// Reads a text stream one character at a time until EOF. A nonzero buffer installs a fully
// buffered stream of that size; 0 keeps the stream's default buffering.
std::string read_text(const std::string& path, size_t buffer = 0) {
    FILE* f = plat::open_file(path.c_str(), "r");
    EXPECT_NE(f, nullptr);
    // setvbuf has to come before any read on the stream, so it runs right after the open.
    if (buffer != 0) setvbuf(f, nullptr, _IOFBF, buffer);
    std::string out;
    for (int c; (c = std::fgetc(f)) != EOF;) out.push_back(static_cast<char>(c));
    std::fclose(f);
    return out;
}

TEST(TextStream, WritesCrLf) {
    TempDir dir;
    FILE* f = plat::open_file(dir.file("t.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "a\nbb\n\nlast");
    ASSERT_EQ(std::fclose(f), 0);
    // Each of the three LFs gains a CR on disk, and the final "last" has no newline, so nothing is
    // added after it.
    EXPECT_EQ(read_file(dir.file("t.txt")), "a\r\nbb\r\n\r\nlast");
}

TEST(TextStream, DropsOnlyTheCrBeforeLf) {
    TempDir dir;
    write_file(dir.file("t.txt"), "a\r\nb\rc\r\r\nd\n\r");
    // Only "\r\n" loses its CR: "b\rc" keeps its lone CR, "\r\r\n" keeps the first CR, and the CR
    // at end of file stays.
    EXPECT_EQ(read_text(dir.file("t.txt")), "a\nb\rc\r\nd\n\r");
}

TEST(TextStream, CrLfSplitAcrossReadsStillJoins) {
    TempDir dir;
    // Tiny stream buffers make every CR LF pair straddle two reads.
    std::string raw;
    std::string expected;
    // Each round adds 5 raw bytes and 4 read characters, so the file holds 1000 bytes. A buffer of
    // 5 matches the pattern length, and 4096 holds the whole file in one fill.
    for (int i = 0; i < 200; ++i) {
        raw += "xy\r\n\r";
        expected += "xy\n\r";
    }
    write_file(dir.file("t.txt"), raw);
    for (size_t buffer : {1u, 2u, 3u, 5u, 4096u}) EXPECT_EQ(read_text(dir.file("t.txt"), buffer), expected) << buffer;
}

// A position told can be sought back to, wherever CR LF pairs stand before
// it in the stream's buffer, and whatever the buffer's size.
TEST(TextStream, PositionsRoundTrip) {
    TempDir dir;
    std::string raw;
    // Line endings cycle through CR LF, LF and a lone CR as i % 3 takes the values 0, 1 and 2.
    for (int i = 0; i < 300; ++i) raw += "line " + std::to_string(i) + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r");
    write_file(dir.file("t.txt"), raw);
    for (size_t buffer : {0u, 7u, 64u, 4096u}) {
        SCOPED_TRACE(buffer);
        FILE* f = plat::open_file(dir.file("t.txt").c_str(), "r");
        ASSERT_NE(f, nullptr);
        if (buffer != 0) setvbuf(f, nullptr, _IOFBF, buffer);
        // The skips add up, because each round seeks back to its told position before the next
        // skip. The positions tried are therefore 0, 13, 263 and 1174 characters from the start.
        for (int skip : {0, 13, 250, 911}) {
            for (int i = 0; i < skip; ++i) std::fgetc(f);
            const long told = std::ftell(f);
            ASSERT_GE(told, 0);
            char first[40] = {};
            const size_t got = std::fread(first, 1, sizeof first, f);
            ASSERT_EQ(std::fseek(f, told, SEEK_SET), 0);
            char again[40] = {};
            ASSERT_EQ(std::fread(again, 1, sizeof again, f), got);
            EXPECT_EQ(std::string(first, got), std::string(again, got)) << "at " << told;
            // Returns to told so the next skip starts there rather than 40 characters further on.
            ASSERT_EQ(std::fseek(f, told, SEEK_SET), 0);
        }
        ASSERT_EQ(std::fseek(f, 0, SEEK_END), 0);
        const long end = std::ftell(f);
        std::rewind(f);
        long chars = 0;
        while (std::fgetc(f) != EOF) ++chars;
        // The end offset must equal the number of characters read, so the test requires ftell on a
        // text stream to count translated characters.
        EXPECT_EQ(end, chars);
        std::fclose(f);
    }
}

TEST(TextStream, BinaryModeIsNeverTranslated) {
    TempDir dir;
    FILE* f = plat::open_file(dir.file("b.bin").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("a\nb\r\n", f);
    std::fclose(f);
    // Written with "wb", so "a\n" gets no CR and "b\r\n" keeps its single CR.
    EXPECT_EQ(read_file(dir.file("b.bin")), "a\nb\r\n");
}

TEST(TextStream, AppendAndSizeOfTextStream) {
    TempDir dir;
    write_file(dir.file("log"), "1234\r\n");
    FILE* f = plat::open_file(dir.file("log").c_str(), "a+");
    ASSERT_NE(f, nullptr);
    // stream_size counts the 6 bytes on disk, not the 5 characters a text read returns.
    EXPECT_EQ(plat::stream_size(f), 6u);
    char line[16];
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    // An "a+" stream reads from the start, and the CR of the stored CR LF is dropped.
    EXPECT_STREQ(line, "1234\n");
    std::fputs("5\n", f);
    std::fclose(f);
    // The append goes after the existing bytes, and its LF is written as CR LF.
    EXPECT_EQ(read_file(dir.file("log")), "1234\r\n5\r\n");
}

}  // namespace
