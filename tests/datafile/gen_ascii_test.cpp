// gen_ascii as a program: bad command lines print the usage, end with 1 and
// leave no file behind; the seed is read strictly; good ones write a file the
// reader takes, the same for the same seed.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "datafile/ascii.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "support/test_support.h"

namespace {

using testing_support::read_file;
using testing_support::TempDir;

// Runs gen_ascii in `dir` (arguments quoted as given) and gives its exit code.
int run_gen_ascii(const TempDir& dir, const std::vector<std::string>& args) {
    // GEN_ASCII_PATH is joined to the string at compile time. cd makes a relative output name land
    // in dir, and both streams are captured as files there for the checks.
    std::string command = "cd '" + dir.path() + "' && '" GEN_ASCII_PATH "'";
    for (const std::string& a : args) command += " '" + a + "'";
    command += " >stdout 2>stderr";
    const int status = std::system(command.c_str());
    // A run that does not exit normally, such as one killed by a signal, gives -1, which no test
    // expects.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Names of the files in `dir` other than the captured streams.
std::vector<std::string> files_made(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        // Leaving out the captured streams means an empty list shows that gen_ascii created
        // nothing.
        if (name != "stdout" && name != "stderr") names.push_back(name);
    }
    return names;
}

// A label that names the test case and the arguments passed after the program path.
struct BadArguments {
    const char* what;
    std::vector<std::string> args;
};

class GenAsciiRefuses : public ::testing::TestWithParam<BadArguments> {};

TEST_P(GenAsciiRefuses, WithUsageAndNoFile) {
    TempDir dir;
    EXPECT_EQ(run_gen_ascii(dir, GetParam().args), 1);
    EXPECT_NE(read_file(dir.file("stderr")).find("usage: gen_ascii"), std::string::npos);
    // gtest builds the message after << only when the check fails, so front() is reached only on a
    // non-empty list.
    EXPECT_TRUE(files_made(dir).empty()) << files_made(dir).front();
}

// 4294967296 is one past the largest 32-bit value, and the test below accepts 4294967295. 32768 is
// one past the largest int16 value.
INSTANTIATE_TEST_SUITE_P(
    BadCommandLines, GenAsciiRefuses,
    ::testing::Values(BadArguments{"nothing", {}},
                      BadArguments{"no output", {"1", "2", "2"}},
                      BadArguments{"one argument too many", {"1", "2", "2", "out.asc", "more.asc"}},
                      BadArguments{"unknown option", {"-x", "1", "2", "2", "out.asc"}},
                      BadArguments{"seed missing", {"1", "2", "2", "out.asc", "-s"}},
                      BadArguments{"seed with trailing text", {"-s", "12x", "1", "2", "2", "out.asc"}},
                      BadArguments{"seed negative", {"-s", "-1", "1", "2", "2", "out.asc"}},
                      BadArguments{"seed with plus sign", {"-s", "+5", "1", "2", "2", "out.asc"}},
                      BadArguments{"seed empty", {"-s", "", "1", "2", "2", "out.asc"}},
                      BadArguments{"seed beyond 32 bits", {"-s", "4294967296", "1", "2", "2", "out.asc"}},
                      BadArguments{"seed in hexadecimal", {"-s", "0x10", "1", "2", "2", "out.asc"}},
                      BadArguments{"frames negative", {"-1", "2", "2", "out.asc"}},
                      BadArguments{"width 0", {"1", "0", "2", "out.asc"}},
                      BadArguments{"height beyond 32767", {"1", "2", "32768", "out.asc"}},
                      BadArguments{"width not a number", {"1", "two", "2", "out.asc"}},
                      BadArguments{"empty output name", {"1", "2", "2", ""}}),
    testing_support::named_by([](const BadArguments& c) { return c.what; }));

TEST(GenAscii, WritesAFileTheReaderTakesTheSameForTheSameSeed) {
    TempDir dir;
    // The reader checks below show that the last four arguments give 2 frames of 5 x 3. Both runs
    // use the same seed, so the two files must match byte for byte.
    ASSERT_EQ(run_gen_ascii(dir, {"-1", "-s", "4294967295", "2", "5", "3", "a.asc"}), 0);
    ASSERT_EQ(run_gen_ascii(dir, {"-1", "-s", "4294967295", "2", "5", "3", "b.asc"}), 0);
    const std::string a = read_file(dir.file("a.asc"));
    EXPECT_EQ(a.rfind("Kelm ASCII Data File - Format 1\r\n", 0), 0u);
    EXPECT_EQ(a, read_file(dir.file("b.asc")));

    // Discards the reader's messages so that they do not mix with the test output.
    gl_msg_print = msg_discard;
    datafile_ident ident{};
    datafile_record record{};
    intens_matrix intens{};
    phase_matrix phase{};
    ASSERT_EQ(datafile_read_ascii(dir.file("a.asc").c_str(), &ident, &record, &intens, &phase), NO_ERROR);
    EXPECT_EQ(intens.n_buckets, 2);
    EXPECT_EQ(phase.width, 5);
    EXPECT_EQ(phase.height, 3);
    intens_matrix_free(&intens);
    phase_matrix_free(&phase);
}

TEST(GenAscii, OutputThatCannotBeCreatedIsReportedWithoutAFile) {
    TempDir dir;
    // Exit code 2 sets a failure to create the output apart from the usage error's 1, and the
    // missing directory is not created.
    EXPECT_EQ(run_gen_ascii(dir, {"1", "2", "2", "missing/out.asc"}), 2);
    EXPECT_NE(read_file(dir.file("stderr")).find("ERR_CANT_CREATE_FILE"), std::string::npos);
    EXPECT_TRUE(files_made(dir).empty());
}

}  // namespace
