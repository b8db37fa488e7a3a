// mapconv end to end: the real program, its exit codes, its exact messages
// on standard error, nothing on standard output, and the files it leaves.
#include <gtest/gtest.h>

// GCC 12 reports a false overlap in std::string concatenation (its bug
// 105329); the messages below are built by concatenating.
#if !defined(__clang__)  // clang has no such warning
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <spawn.h>
#include <string>
#include <poll.h>
#include <sys/inotify.h>
#include <utility>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "datafile/ascii.h"
#include "datafile/binary.h"
#include "errors/err_codes.h"
#include "platform/file.h"
#include "sample_set.h"
#include "support/test_support.h"

namespace {

using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

const std::string kUsage =
    "\nUsage:  mapconv [options] input output\n"
    "\tinput  = existing Kelm ascii data file\n"
    "\toutput = Kelm binary data file to create\n"
    "\n\tOptions:\n"
    "\t\t-f\twrites output even if file already exists\n";

struct RunResult {
    int exit_code;
    std::string out;
    std::string err;
};

class Mapconv : public ::testing::Test {
protected:
    void SetUp() override {
        input = dir.file("in.asc");
        output = dir.file("out.dat");
        const SampleSet set(SampleShape{2, 5, 3, true, true, 7});
        ASSERT_EQ(write_sample_ascii(input.c_str(), 2, set), NO_ERROR);
    }

    // Runs mapconv with `args`; `before` and `after` are shell text around
    // the command (a reader started beside it, a pipe after it).
    RunResult run(const std::vector<std::string>& args, const std::string& before = {},
                  const std::string& after = {}) {
        std::string command = before + "{ '" MAPCONV_PATH "'";
        for (const std::string& a : args) command += " '" + a + "'";
        command += " 2>'" + dir.file("stderr") + "'" + (after.empty() ? " >'" + dir.file("stdout") + "'" : "");
        command += "; echo $? >'" + dir.file("rc") + "'; }" + after + "; wait";
        std::system(command.c_str());
        const std::string rc = read_file(dir.file("rc"));
        return {rc.empty() ? -1 : std::stoi(rc), read_file(dir.file("stdout")),
                read_file(dir.file("stderr"))};
    }

    // The binary file the library writes for the input, for comparing.
    std::string expected_binary() {
        datafile_ident ident{};
        datafile_record record{};
        intens_matrix intens{};
        phase_matrix phase{};
        EXPECT_EQ(datafile_read_ascii(input.c_str(), &ident, &record, &intens, &phase), NO_ERROR);
        const std::string path = dir.file("expected.dat");
        EXPECT_EQ(datafile_write_binary(path.c_str(), &ident, &record, &intens, &phase), NO_ERROR);
        intens_matrix_free(&intens);
        phase_matrix_free(&phase);
        return read_file(path);
    }

    // Starts `mapconv -f input output` with standard error into `err_path`
    // and returns at once: the process id, or -1.
    pid_t start_forced(const std::string& err_path) {
        const char* argv[] = {MAPCONV_PATH, "-f", input.c_str(), output.c_str(), nullptr};
        pid_t pid = -1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawn(&pid, MAPCONV_PATH, &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    // Waits for the run `pid` to end and returns its wait status; the first
    // time `ready()` holds while it runs, `act()` is called once. It looks
    // again whenever something changes in the test's folder or the run
    // ends, and sleeps in between, so it takes no processor from the run or
    // from the tests running beside it.
    int wait_acting(pid_t pid, const std::function<bool()>& ready, const std::function<void()>& act) {
        const int changes = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        const int ended = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        EXPECT_GE(changes, 0);
        EXPECT_GE(ended, 0);
        EXPECT_GE(::inotify_add_watch(changes, dir.path().c_str(), IN_CREATE | IN_MODIFY | IN_MOVED_TO), 0);
        int status = 0;
        bool done = false;
        while (!done) {
            if (ready()) {
                act();
                break;
            }
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                done = true;
                break;
            }
            pollfd p[2] = {{changes, POLLIN, 0}, {ended, POLLIN, 0}};
            ::poll(p, 2, -1);
            char events[4096];
            while (::read(changes, events, sizeof events) > 0) {
            }
        }
        ::close(changes);
        ::close(ended);
        if (!done) {
            EXPECT_EQ(::waitpid(pid, &status, 0), pid);
        }
        return status;
    }

    std::string unable() const { return "Unable to convert \"" + input + "\" to \"" + output + "\" because...\n"; }

    // Entries in the folder tree besides the test's own files: no
    // temporary file may be left behind.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
            const std::string name = entry.path().lexically_relative(dir.path()).string();
            if (known.count(name) == 0) names.push_back(name);
        }
        return names;
    }

    std::set<std::string> known{"in.asc", "out.dat", "stdout", "stderr", "rc", "expected.dat"};
    TempDir dir;
    std::string input;
    std::string output;
};

TEST_F(Mapconv, ConvertsAndSaysSoInTwoLines) {
    const RunResult r = run({input, output});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Converting \"" + input + "\" to \"" + output + "\"\nConversion from \"" + input + "\" to \"" +
                         output + "\" successful\n");
    EXPECT_EQ(read_file(output), expected_binary());
    EXPECT_TRUE(leftovers().empty()) << testing::PrintToString(leftovers());
}

TEST_F(Mapconv, BadCommandLinesPrintTheUsage) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {input},
        {input, output, dir.file("third")},
        {"-x", input, output},
        {"-", input, output},
        // Any option but -f is a bad command line, --help and --version too:
        // the usage on standard error and nothing on standard output.
        {"--help"},
        {input, output, "--version"},
        {"-f", input},
        {input, "-f"},
    };
    for (const auto& args : cases) {
        const RunResult r = run(args);
        EXPECT_EQ(r.exit_code, 1) << args.size();
        EXPECT_EQ(r.err, kUsage);
        EXPECT_EQ(r.out, "");
    }
    EXPECT_FALSE(plat::file_status(output.c_str()));
}

TEST_F(Mapconv, ForceAnywhereAllowsReplacing) {
    const std::string expected = expected_binary();
    for (const auto& args : std::vector<std::vector<std::string>>{
             {input, "-f", output}, {input, output, "-f"}, {"-force", input, output}, {"-f", "-f", input, output}}) {
        write_file(output, "earlier");
        const RunResult r = run(args);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(read_file(output), expected);
    }
}

TEST_F(Mapconv, MissingInputIsReportedBeforeAnExistingOutput) {
    write_file(output, "earlier");
    input = dir.file("absent.asc");
    const RunResult r = run({input, output});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, unable() + "\t\"" + input + "\" does not exist\n");
    // A folder is not an input file either.
    input = dir.path();
    EXPECT_EQ(run({input, output}).exit_code, 2);
}

TEST_F(Mapconv, ExistingOutputIsKeptWithoutForce) {
    write_file(output, "earlier");
    const RunResult r = run({input, output});
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.err, unable() + "\t\"" + output + "\" already exists\n");
    EXPECT_EQ(read_file(output), "earlier");
}

TEST_F(Mapconv, ReadFailuresLeaveTheOutputAsItWas) {
    std::string text = read_file(input);
    text.replace(text.find("\r\n") + 2, 1, "x");  // line 2 starts with a non-number
    write_file(input, text);
    const std::string reading = "\tthere was an error reading the file \"" + input + "\"\n";

    RunResult r = run({input, output});
    EXPECT_EQ(r.exit_code, 4);
    EXPECT_EQ(r.err, "Converting \"" + input + "\" to \"" + output + "\"\n-***- Error in Line 2 -***-\n" + unable() +
                         reading + "\tERR_CORRUPT_DATA_FILE\n");
    EXPECT_FALSE(plat::file_status(output.c_str()));

    write_file(output, "earlier");
    r = run({"-f", input, output});
    EXPECT_EQ(r.exit_code, 4);
    EXPECT_EQ(read_file(output), "earlier");

    write_file(input, "Kelm ASCII Data File - Format 2\r\n");
    r = run({"-f", input, output});
    EXPECT_EQ(r.exit_code, 4);
    EXPECT_NE(r.err.find("-***- Error in Line 2 -***-\n"), std::string::npos);
    EXPECT_NE(r.err.find("\tERR_PREMATURE_EOF\n"), std::string::npos);
    EXPECT_EQ(read_file(output), "earlier");
}

TEST_F(Mapconv, WriteFailuresLeaveNoFileAndNoTemporaryFile) {
    // An input that carries neither block cannot be written.
    datafile_ident ident{};
    datafile_record record{};
    intens_matrix intens{};
    ASSERT_EQ(datafile_write_ascii(input.c_str(), &ident, &record, &intens, nullptr), NO_ERROR);
    const std::string writing = "\tthere was an error writing to the file \"" + output + "\"\n";
    RunResult r = run({input, output});
    EXPECT_EQ(r.exit_code, 5);
    EXPECT_EQ(r.err, "Converting \"" + input + "\" to \"" + output + "\"\n" + unable() + writing +
                         "\tERR_INVALID_PARAM\n");
    EXPECT_FALSE(plat::file_status(output.c_str()));

    write_file(output, "earlier");
    EXPECT_EQ(run({"-f", input, output}).exit_code, 5);
    EXPECT_EQ(read_file(output), "earlier");
    EXPECT_TRUE(leftovers().empty()) << testing::PrintToString(leftovers());
}

TEST_F(Mapconv, OutputsThatCannotBeCreated) {
    // The prescribed lines, then the system's reason.
    const std::pair<std::string, int> cases[] = {{dir.path(), EISDIR}, {dir.file("no/such/folder/out.dat"), ENOENT}};
    for (const auto& [target, reason] : cases) {
        output = target;
        const RunResult r = run({input, output});
        EXPECT_EQ(r.exit_code, 5) << target;
        EXPECT_EQ(r.err, "Converting \"" + input + "\" to \"" + output + "\"\n" + unable() +
                             "\tthere was an error writing to the file \"" + output + "\"\n\tERR_CANT_CREATE_FILE\n\t" +
                             std::strerror(reason) + "\n");
    }
    EXPECT_TRUE(leftovers().empty()) << testing::PrintToString(leftovers());
}

// A write that fails while the values are converted (not at the final
// commit) gives the system's reason after the error name too: on a full
// device (a stream written as the values are parsed), and on a file over
// the process's file-size limit (written at offsets, by one thread or two).
TEST_F(Mapconv, WriteFailuresDuringTheConversionGiveTheSystemsReason) {
    if (!plat::file_status("/dev/full")) GTEST_SKIP() << "no /dev/full";
    struct Case {
        const char* what;
        SampleShape shape;
        std::string output;
        std::string before;  // shell text before the run
        int reason;
    };
    // The file-size limit is 64 blocks (32 or 64 KiB): the header fits, the
    // values do not. An ignored SIGXFSZ makes the write fail with EFBIG.
    const std::string limited = "ulimit -f 64; trap '' XFSZ; ";
    const Case cases[] = {
        {"full device", SampleShape{4, 128, 128, true, true, 3}, "/dev/full", {}, ENOSPC},
        {"file-size limit, one thread", SampleShape{4, 128, 128, true, true, 3}, dir.file("out.dat"), limited, EFBIG},
        {"file-size limit, two threads", SampleShape{16, 256, 256, true, true, 3}, dir.file("out.dat"), limited, EFBIG},
    };
    for (const Case& c : cases) {
        const SampleSet set(c.shape);
        ASSERT_EQ(write_sample_ascii(input.c_str(), 2, set), NO_ERROR) << c.what;
        output = c.output;
        const RunResult r = run({"-f", input, output}, c.before);
        EXPECT_EQ(r.exit_code, 5) << c.what;
        EXPECT_EQ(r.err, "Converting \"" + input + "\" to \"" + output + "\"\n" + unable() +
                             "\tthere was an error writing to the file \"" + output + "\"\n\tERR_CANT_WRITE_FILE\n\t" +
                             std::strerror(c.reason) + "\n")
            << c.what;
        EXPECT_FALSE(output != "/dev/full" && plat::file_status(output.c_str())) << c.what;
        EXPECT_TRUE(leftovers().empty()) << c.what << testing::PrintToString(leftovers());
    }
}

TEST_F(Mapconv, DeviceNodesAreWrittenInPlaceNeverReplaced) {
    const std::string node = dir.file("null");
    if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "making device nodes needs root";
    known.insert("null");
    output = node;
    const RunResult r = run({input, output});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    struct stat st {};
    ASSERT_EQ(::stat(node.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(st.st_rdev, makedev(1, 3));
    EXPECT_TRUE(leftovers().empty()) << testing::PrintToString(leftovers());
}

TEST_F(Mapconv, WritesIntoAPipeThroughStandardOutputAndIntoAFifo) {
    const std::string expected = expected_binary();
    known.insert("piped");
    output = "/dev/stdout";
    RunResult r = run({input, output}, {}, " | cat >'" + dir.file("piped") + "'");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(read_file(dir.file("piped")), expected);

    known.insert("fifo");
    output = dir.file("fifo");
    ASSERT_EQ(::mkfifo(output.c_str(), 0600), 0);
    r = run({input, output}, "cat '" + output + "' >'" + dir.file("piped") + "' & ");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(read_file(dir.file("piped")), expected);
    EXPECT_TRUE(std::filesystem::is_fifo(output));
    EXPECT_TRUE(leftovers().empty()) << testing::PrintToString(leftovers());
}

TEST_F(Mapconv, FoldersAndLinksToFoldersAreRefused) {
    std::filesystem::create_symlink(dir.path(), dir.file("folder-link"));
    known.insert("folder-link");
    for (const std::string& target : {dir.path(), dir.file("folder-link")}) {
        output = target;
        const RunResult r = run({"-f", input, output});
        EXPECT_EQ(r.exit_code, 5) << target;
        EXPECT_NE(r.err.find("\tERR_CANT_CREATE_FILE\n"), std::string::npos) << r.err;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("folder-link")));
    EXPECT_TRUE(leftovers().empty()) << testing::PrintToString(leftovers());
}

TEST_F(Mapconv, LinksAreFollowedAndStayLinks) {
    const std::string expected = expected_binary();
    std::filesystem::create_directory(dir.file("data"));
    write_file(dir.file("data/real.dat"), "earlier");
    std::filesystem::create_symlink("data/real.dat", dir.file("link.dat"));
    std::filesystem::create_symlink("data/later.dat", dir.file("dangling.dat"));
    known.insert({"data", "data/real.dat", "data/later.dat", "link.dat", "dangling.dat"});

    // The exists check looks at what the link points to.
    output = dir.file("link.dat");
    RunResult r = run({input, output});
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.err, unable() + "\t\"" + output + "\" already exists\n");
    EXPECT_EQ(read_file(dir.file("data/real.dat")), "earlier");

    // With -f the file it points to is replaced; the link stays.
    r = run({"-f", input, output});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(read_file(dir.file("data/real.dat")), expected);
    EXPECT_TRUE(std::filesystem::is_symlink(output));

    // A dangling link creates the file it names.
    output = dir.file("dangling.dat");
    r = run({input, output});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(read_file(dir.file("data/later.dat")), expected);
    EXPECT_TRUE(std::filesystem::is_symlink(output));
    EXPECT_TRUE(leftovers().empty()) << testing::PrintToString(leftovers());
}

TEST_F(Mapconv, AnOutputThatIsTheInputIsRefusedEvenWithForce) {
    const std::string original = read_file(input);
    std::filesystem::create_symlink("in.asc", dir.file("link.asc"));
    ASSERT_EQ(::link(input.c_str(), dir.file("hard.asc").c_str()), 0);
    known.insert({"link.asc", "hard.asc"});
    for (const std::string& same : {input, dir.file("link.asc"), dir.file("hard.asc")}) {
        for (const bool force : {false, true}) {
            output = same;
            const RunResult r = force ? run({"-f", input, output}) : run({input, output});
            EXPECT_EQ(r.exit_code, 3) << same;
            EXPECT_EQ(r.err, unable() + "\t\"" + output + "\" already exists\n") << same;
        }
    }
    EXPECT_EQ(read_file(input), original);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.asc")));
}

TEST_F(Mapconv, AReplacedOutputKeepsModeOwnerAndGroup) {
    write_file(output, "earlier");
    ::chmod(output.c_str(), 0640);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(output.c_str(), 4321, 8765), 0);
    }
    EXPECT_EQ(run({"-f", input, output}).exit_code, 0);
    struct stat st {};
    ASSERT_EQ(::stat(output.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 4321u);
        EXPECT_EQ(st.st_gid, 8765u);
    }
}

// A signal in the middle of a conversion: the temporary file goes, the
// output path is as it was, and the process ends as the signal ends it.
TEST_F(Mapconv, ATerminalSignalRemovesTheTemporaryFile) {
    const SampleSet large(SampleShape{4, 1024, 1024, true, true, 3});
    ASSERT_EQ(write_sample_ascii(input.c_str(), 2, large), NO_ERROR);
    write_file(output, "earlier");
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        // The run is caught while its temporary file exists; a run that ends
        // before it is seen (a very fast machine) is tried again.
        bool caught = false;
        for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
            const pid_t pid = start_forced("/dev/null");
            ASSERT_GT(pid, 0);
            const int status = wait_acting(pid, [&] { return !leftovers().empty(); }, [&] { ::kill(pid, sig); });
            caught = WIFSIGNALED(status) && WTERMSIG(status) == sig;
            if (!caught) write_file(output, "earlier");
            EXPECT_TRUE(leftovers().empty()) << sig;
        }
        EXPECT_TRUE(caught) << "signal " << sig;
        EXPECT_EQ(read_file(output), "earlier");
    }
}

// Another process truncates the input while mapconv reads it: a read error
// (exit 4, ERR_CANT_READ_FILE), not SIGBUS, and no temporary file is left.
TEST_F(Mapconv, AnInputTruncatedDuringTheRunIsAReadError) {
    const SampleSet large(SampleShape{4, 1024, 1024, true, true, 5});
    ASSERT_EQ(write_sample_ascii(input.c_str(), 2, large), NO_ERROR);
    const std::string text = read_file(input);
    // The run is caught once it writes values (so it reads the mapping); a
    // run that ends before (a very fast machine) is tried again, and has
    // then replaced the output: each attempt starts from the earlier file.
    bool caught = false;
    for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
        write_file(output, "earlier");
        write_file(input, text);
        const pid_t pid = start_forced(dir.file("stderr"));
        ASSERT_GT(pid, 0);
        bool truncated = false;
        const int status = wait_acting(
            pid,
            [&] {
                const std::vector<std::string> temp = leftovers();
                std::error_code gone;  // the file may go between listing and asking
                return !temp.empty() && std::filesystem::file_size(dir.file(temp.front()), gone) > 0 && !gone;
            },
            [&] { truncated = ::truncate(input.c_str(), 4096) == 0; });
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_TRUE(leftovers().empty());
        caught = truncated && WEXITSTATUS(status) == 4;
        if (caught) {
            EXPECT_EQ(read_file(output), "earlier");
            const std::string err = read_file(dir.file("stderr"));
            EXPECT_NE(err.find("\tthere was an error reading the file \"" + input + "\"\n\tERR_CANT_READ_FILE\n"),
                      std::string::npos)
                << err;
        } else {
            EXPECT_EQ(WEXITSTATUS(status), 0);
        }
    }
    EXPECT_TRUE(caught);
}

// The values are streamed through a bounded buffer: a file of several
// buffers' worth gives the same bytes as reading it whole and writing it.
TEST_F(Mapconv, LargeFilesStreamToTheSameBytes) {
    const SampleSet large(SampleShape{3, 300, 300, true, true, 11});
    ASSERT_EQ(write_sample_ascii(input.c_str(), 1, large), NO_ERROR);
    const RunResult r = run({input, output});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(read_file(output), expected_binary());
}

// A device is written as the values are parsed only once the whole input
// is known to be good: a reader error writes nothing, and a reader error
// after a failed write still counts as the reader's.
TEST_F(Mapconv, DevicesSeeNothingOfABadInputAndReaderErrorsComeFirst) {
    std::string text = read_file(input);
    text.resize(text.rfind("#\r\n"));
    text.resize(text.find_last_not_of(" \r\n") + 1);
    text.replace(text.find_last_of(" \n") + 1, std::string::npos, "x");  // the last phase value is no number
    write_file(input, text);
    known.insert("piped");
    output = "/dev/stdout";
    RunResult r = run({input, output}, {}, " | cat >'" + dir.file("piped") + "'");
    EXPECT_EQ(r.exit_code, 4);
    EXPECT_EQ(read_file(dir.file("piped")), "");
    output = "/dev/full";
    r = run({input, output});
    EXPECT_EQ(r.exit_code, 4);
    EXPECT_NE(r.err.find("\tERR_CANT_READ_FILE\n"), std::string::npos) << r.err;

    const SampleSet set(SampleShape{2, 5, 3, true, true, 7});
    ASSERT_EQ(write_sample_ascii(input.c_str(), 2, set), NO_ERROR);
    r = run({input, output});
    EXPECT_EQ(r.exit_code, 5);
    EXPECT_NE(r.err.find("\tERR_CANT_WRITE_FILE\n"), std::string::npos) << r.err;
}

}  // namespace
