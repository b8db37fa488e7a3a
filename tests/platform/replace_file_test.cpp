// Replacing a file through a temporary file beside it: what the path holds
// after a commit, after a discard and after a failure at each step, through
// links, onto devices and FIFOs.
#include "platform/replace_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using plat::FileReplacement;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::write_file;

// Every name in `folder` (nothing else may be left there).
std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    // Entries are listed by file name only and then sorted, so they can be compared with a fixed
    // vector; a leftover temporary file shows up as an extra name.
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Opens a replacement for path, writes text through its stream and commits. It returns the first
// nonzero error, from open or from commit, so callers can compare it with errno values such as
// ELOOP or EISDIR.
int write_and_commit(const std::string& path, const std::string& text,
                     FileReplacement::Mode mode = FileReplacement::Mode::Binary) {
    FileReplacement out;
    if (const int err = out.open(path.c_str(), mode)) return err;
    std::fputs(text.c_str(), out.stream());
    return out.commit();
}

mode_t permissions(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    // Keeps only the permission bits, set-id and sticky included, and drops the file type from
    // st_mode.
    return st.st_mode & 07777;
}

TEST(FileReplacement, CreatesANewFileWithTheUsualPermissions) {
    TempDir dir;
    // With umask 027, a new file created with 0666 ends up 0640 (0666 & ~027), which is what the
    // check below expects of a fresh replacement.
    const mode_t mask = ::umask(027);
    EXPECT_EQ(write_and_commit(dir.file("new"), "one\n"), 0);
    ::umask(mask);
    EXPECT_EQ(read_file(dir.file("new")), "one\n");
    EXPECT_EQ(permissions(dir.file("new")), 0640u);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"new"});
}

TEST(FileReplacement, ReplacesAFileKeepingItsModeWhileHardLinksKeepTheOldContents) {
    TempDir dir;
    write_file(dir.file("target"), "old contents");
    ::chmod(dir.file("target").c_str(), 0604);
    // A second hard link to the same file. After the commit it still reads the old contents, which
    // shows the target name was given a new file rather than rewritten in place.
    ASSERT_EQ(::link(dir.file("target").c_str(), dir.file("other-name").c_str()), 0);
    EXPECT_EQ(write_and_commit(dir.file("target"), "new\n", FileReplacement::Mode::Text), 0);
    // Text mode writes each \n as \r\n.
    EXPECT_EQ(read_file(dir.file("target")), "new\r\n");
    EXPECT_EQ(permissions(dir.file("target")), 0604u);
    EXPECT_EQ(read_file(dir.file("other-name")), "old contents");
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"other-name", "target"}));
}

TEST(FileReplacement, KeepsOwnerAndGroupWherePermitted) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file away";
    TempDir dir;
    write_file(dir.file("target"), "old");
    // Only root may hand a file to an arbitrary uid and gid; the replacement must carry both over
    // to the new file.
    ASSERT_EQ(::chown(dir.file("target").c_str(), 4321, 8765), 0);
    ::chmod(dir.file("target").c_str(), 02640);  // set-group-id survives the change of owner
    EXPECT_EQ(write_and_commit(dir.file("target"), "new"), 0);
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("target").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 8765u);
    EXPECT_EQ(st.st_mode & 07777, 02640u);
}

TEST(FileReplacement, DiscardingLeavesTheTargetAsItWas) {
    TempDir dir;
    write_file(dir.file("target"), "old");
    {
        FileReplacement out;
        ASSERT_EQ(out.open(dir.file("target").c_str(), FileReplacement::Mode::Binary), 0);
        // The temporary file is created in the target's own folder, beside the file it will
        // replace.
        EXPECT_EQ(fs::path(out.temp_path()).parent_path(), fs::path(dir.path()));
        std::fputs("half", out.stream());
        std::fflush(out.stream());
        // While the replacement is open, the folder holds the flushed temporary file and the
        // target.
        EXPECT_EQ(names_in(dir.path()).size(), 2u);
    }  // never committed
    // The replacement left scope without a commit, so the target is untouched and its temporary
    // file is gone.
    EXPECT_EQ(read_file(dir.file("target")), "old");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"target"});

    FileReplacement out;
    ASSERT_EQ(out.open(dir.file("absent").c_str(), FileReplacement::Mode::Binary), 0);
    out.discard();
    EXPECT_FALSE(out.is_open());
    // After discard, commit has nothing open and reports EBADF instead of creating the absent
    // file.
    EXPECT_EQ(out.commit(), EBADF);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"target"});
}

TEST(FileReplacement, AFailureAtEachStepLeavesTheTargetAndNoTemporaryFile) {
    TempDir dir;
    write_file(dir.file("target"), "old");
    // Creating: the folder does not exist.
    FileReplacement missing;
    EXPECT_EQ(missing.open(dir.file("no/such/file").c_str(), FileReplacement::Mode::Binary), ENOENT);
    EXPECT_FALSE(missing.is_open());

    // Writing: the descriptor is gone when the data is flushed.
    {
        FileReplacement out;
        ASSERT_EQ(out.open(dir.file("target").c_str(), FileReplacement::Mode::Binary), 0);
        std::fputs("new", out.stream());
        ::close(out.descriptor());
        EXPECT_NE(out.commit(), 0);
    }
    EXPECT_EQ(read_file(dir.file("target")), "old");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"target"});

    // Renaming: a folder took the target's place meanwhile.
    {
        FileReplacement out;
        ASSERT_EQ(out.open(dir.file("target").c_str(), FileReplacement::Mode::Binary), 0);
        std::fputs("new", out.stream());
        // Putting a folder in the target's place makes the final rename fail. The folder stays and
        // no temporary file is left.
        fs::remove(dir.file("target"));
        fs::create_directory(dir.file("target"));
        EXPECT_NE(out.commit(), 0);
    }
    EXPECT_TRUE(fs::is_directory(dir.file("target")));
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"target"});
}

TEST(FileReplacement, FollowsLinksAndReplacesTheFileInItsOwnFolder) {
    TempDir dir;
    fs::create_directory(dir.file("data"));
    fs::create_directory(dir.file("links"));
    write_file(dir.file("data/real"), "old");
    fs::create_symlink("../data/real", dir.file("links/hop2"));
    fs::create_symlink("hop2", dir.file("links/hop1"));
    {
        FileReplacement out;
        ASSERT_EQ(out.open(dir.file("links/hop1").c_str(), FileReplacement::Mode::Binary), 0);
        // Both links are followed, from hop1 to hop2 to ../data/real. The temporary file is
        // therefore made in data, not in links, and both links survive the commit.
        EXPECT_EQ(fs::path(out.temp_path()).parent_path(), fs::path(dir.file("links/../data")));
        std::fputs("new", out.stream());
        EXPECT_EQ(out.commit(), 0);
    }
    EXPECT_EQ(read_file(dir.file("data/real")), "new");
    EXPECT_TRUE(fs::is_symlink(dir.file("links/hop1")));
    EXPECT_TRUE(fs::is_symlink(dir.file("links/hop2")));
    EXPECT_EQ(names_in(dir.file("data")), std::vector<std::string>{"real"});

    // A dangling link creates the file it names.
    fs::create_symlink(dir.file("data/later"), dir.file("links/dangling"));
    EXPECT_EQ(write_and_commit(dir.file("links/dangling"), "made"), 0);
    EXPECT_EQ(read_file(dir.file("data/later")), "made");
    EXPECT_TRUE(fs::is_symlink(dir.file("links/dangling")));

    // A loop of links is refused.
    fs::create_symlink("loop-b", dir.file("links/loop-a"));
    fs::create_symlink("loop-a", dir.file("links/loop-b"));
    EXPECT_EQ(write_and_commit(dir.file("links/loop-a"), "x"), ELOOP);
}

TEST(FileReplacement, WritesDevicesAndFifosInPlaceAndRefusesFolders) {
    TempDir dir;
    // A folder, whether named directly or through a link, is refused with EISDIR.
    EXPECT_EQ(write_and_commit(dir.path(), "x"), EISDIR);
    fs::create_symlink(dir.path(), dir.file("to-folder"));
    EXPECT_EQ(write_and_commit(dir.file("to-folder"), "x"), EISDIR);

    {
        FileReplacement out;
        ASSERT_EQ(out.open("/dev/null", FileReplacement::Mode::Binary), 0);
        // A device is written directly rather than through a temporary file. Afterwards /dev/null
        // is still a device, not a regular file.
        EXPECT_TRUE(out.writes_in_place());
        std::fputs("gone", out.stream());
        EXPECT_EQ(out.commit(), 0);
    }
    EXPECT_EQ(plat::file_status("/dev/null")->kind, plat::FileKind::Other);

    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    // Held open for reading and writing so that neither open blocks.
    const int reader = ::open(dir.file("fifo").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(write_and_commit(dir.file("fifo"), "through"), 0);
    char buffer[16] = {};
    // The seven bytes of "through" arrived in the FIFO itself, and no temporary file was left
    // beside it.
    EXPECT_EQ(::read(reader, buffer, sizeof buffer), 7);
    EXPECT_STREQ(buffer, "through");
    ::close(reader);
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"fifo", "to-folder"}));
}

}  // namespace
