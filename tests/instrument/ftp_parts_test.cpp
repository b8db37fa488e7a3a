// The FTP switch-on's pure parts: the image windows from the camera's size
// and split settings, the log path and the line appended to the log.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "calibration/cal_subrecords_alloc.h"
#include "calibration/sb_release.h"
#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "instrument/ftp_log.h"
#include "instrument/ftp_windows.h"
#include "support/test_support.h"
#include "util/dirs.h"

namespace {

using testing_support::CaptureMessages;

// Only the column span of a window; the rows are checked against the image height instead.
struct Win {
    int32_t x, width;
};

// One row of the table: the source settings, the expected result and message, and on success the
// window count and the left and right column spans.
struct WindowCase {
    const char* what;
    // Split type, split column, split argument, image width and image height, in the order the
    // cases list them.
    FtpWindowSource src;
    int32_t result;
    const char* message;  // printed on refusal
    int32_t count;
    Win left, right;  // the columns of the windows
};

// Camera mode 0 of 640 x 480 unless a case says otherwise.
const WindowCase kWindowCases[] = {
    {"whole image", {0, 0, 0, 640, 480}, NO_ERROR, "", 1, {0, 640}, {}},
    {"whole image, split settings ignored", {0, 17, 0x8000, 640, 480}, NO_ERROR, "", 1, {0, 640}, {}},
    {"split without gap (bit 15)", {1, 320, 0x8000 | 40, 640, 480}, NO_ERROR, "", 2, {0, 320}, {320, 320}},
    {"split, argument 0: half gap 0", {1, 320, 0, 640, 480}, NO_ERROR, "", 2, {0, 320}, {320, 320}},
    {"split, argument 1: half gap 1", {1, 320, 1, 640, 480}, NO_ERROR, "", 2, {0, 319}, {321, 319}},
    {"split, argument 20: half gap 10", {1, 320, 20, 640, 480}, NO_ERROR, "", 2, {0, 310}, {330, 310}},
    {"split, argument 21: half gap 11", {1, 320, 21, 640, 480}, NO_ERROR, "", 2, {0, 309}, {331, 309}},
    {"split, only the low 16 bits count", {1, 320, 0x10014, 640, 480}, NO_ERROR, "", 2, {0, 310}, {330, 310}},
    {"odd width: split at half, right window wider", {1, 320, 0, 641, 480}, NO_ERROR, "", 2, {0, 320}, {320, 321}},
    {"largest gap that leaves a column", {1, 320, 637, 640, 480}, NO_ERROR, "", 2, {0, 1}, {639, 1}},
    {"split at a wrong location", {1, 300, 0, 640, 480}, ERR_INVALID_PARAM,
     "Camera split loc must be 320 instead of 300\n", 0, {}, {}},
    {"gap as wide as a half", {1, 320, 639, 640, 480}, ERR_PARAM_OUT_OF_RANGE,
     "Camera split gap 320 leaves no columns beside split column 320 of 640\n", 0, {}, {}},
    {"gap wider than a half", {1, 320, 0x7FFF, 640, 480}, ERR_PARAM_OUT_OF_RANGE,
     "Camera split gap 16384 leaves no columns beside split column 320 of 640\n", 0, {}, {}},
    {"split type 2", {2, 320, 0, 640, 480}, ERR_PARAM_OUT_OF_RANGE, "Invalid camera split type = 2\n", 0, {}, {}},
    {"split type -1", {-1, 320, 0, 640, 480}, ERR_PARAM_OUT_OF_RANGE, "Invalid camera split type = -1\n", 0, {}, {}},
    {"no camera mode size", {0, 0, 0, 0, 0}, ERR_PARAM_OUT_OF_RANGE,
     "Camera image of 0 x 0 pixels is too small for FTP windows\n", 0, {}, {}},
    {"a single row", {1, 320, 0, 640, 1}, ERR_PARAM_OUT_OF_RANGE,
     "Camera image of 640 x 1 pixels is too small for FTP windows\n", 0, {}, {}},
};

// Runs the same test once for each row of kWindowCases.
class FtpWindows : public ::testing::TestWithParam<WindowCase> {};

// The half gap is the argument rounded up to half. Argument 21 gives 11, so the left window is
// 320-11 = 309 wide and the right one starts at 320+11 = 331 with width 640-331 = 309. Bit 15 set
// means no gap, and only the low 16 bits count, so 0x10014 acts as 20. A half gap of 320 (argument
// 639) is refused, while 319 (argument 637) leaves one column on each side.
TEST_P(FtpWindows, FromModeZeroAndTheSplitSettings) {
    const WindowCase& c = GetParam();
    auto si = std::make_unique<SystemInfo>();
    FtpRunState& ftp = si->ftp;
    // A refusal leaves what an earlier switch-on prepared.
    ftp.windowCount = 7;
    // Marker values: a refusal must leave them as they are, and a success must overwrite them.
    ftp.fullWindow[0] = {1, 2, 3, 4};
    CaptureMessages messages;
    // ASSERT, because the window checks below rely on the expected result.
    ASSERT_EQ(ftp_make_windows(c.src, &ftp), c.result);
    EXPECT_EQ(messages.text(), c.message);
    if (c.result != NO_ERROR) {
        EXPECT_EQ(ftp.windowCount, 7);
        EXPECT_EQ(ftp.fullWindow[0].x, 1);
        return;
    }
    ASSERT_EQ(ftp.windowCount, c.count);
    const Win cols[2] = {c.left, c.right};
    // Every slot up to kFtpMaxWindows is checked, so slots past the count must have zero width in
    // both arrays rather than hold leftovers.
    for (int32_t i = 0; i < kFtpMaxWindows; ++i) {
        SCOPED_TRACE(i);
        const FtpImageWindow& full = ftp.fullWindow[i];
        const FtpImageWindow& moved = ftp.window[i];
        if (i >= c.count) {
            EXPECT_EQ(full.width, 0);
            EXPECT_EQ(moved.width, 0);
            continue;
        }
        EXPECT_EQ(full.x, cols[i].x);
        EXPECT_EQ(full.width, cols[i].width);
        EXPECT_EQ(full.y, 0);
        EXPECT_EQ(full.height, c.src.height);
        // The moved window keeps the columns but starts at row 1 and is one row shorter, so it
        // still ends on the image's last row.
        EXPECT_EQ(moved.x, cols[i].x);
        EXPECT_EQ(moved.width, cols[i].width);
        EXPECT_EQ(moved.y, 1) << "moved down one row";
        EXPECT_EQ(moved.height, c.src.height - 1);
    }
}

// Each generated test takes its name from the case's `what` text.
INSTANTIATE_TEST_SUITE_P(Cases, FtpWindows, ::testing::ValuesIn(kWindowCases),
                         testing_support::named_by([](const WindowCase& c) { return c.what; }));

// An instrument with an FTP record and a configuration folder of its own.
class FtpLog : public ::testing::Test {
protected:
    // Members are set up before this body runs, so the folder reset here picks up the
    // TQ_CONFIG_DIR set by config_. sb_need_ftp_info gives the instrument its FTP record.
    FtpLog() {
        kelm::reset_dirs_for_test();
        sb_need_ftp_info(*si_);
    }
    // Frees the FTP record and resets the folders again, so the next test does not see this test's
    // configuration folder.
    ~FtpLog() override {
        sb_release(si_.get());
        kelm::reset_dirs_for_test();
    }
    FtpInfo& ftp() { return *si_->ftpInfo; }

    testing_support::TempDir dir_;
    // Declared after dir_ because members are built in declaration order, and this needs the
    // folder's path.
    testing_support::ScopedEnv config_{"TQ_CONFIG_DIR", dir_.path().c_str()};
    std::unique_ptr<SystemInfo> si_ = std::make_unique<SystemInfo>();
};

TEST_F(FtpLog, RelativeNamesAreTakenFromTheConfigurationFolder) {
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"ftp.log", dir_.path() + "/ftp.log"},
        {"logs\\ftp.log", dir_.path() + "/logs/ftp.log"},
        {"/var/log/ftp.log", "/var/log/ftp.log"},
        {"\\logs\\ftp.log", "/logs/ftp.log"},
        {"", ""},
    };
    // Relative names are joined to the folder with backslashes turned into slashes. A leading
    // slash or backslash makes the name absolute, and an empty name gives an empty path.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A stale path is set first, so each case shows that resolving overwrites it, even with an
        // empty result.
        si_->ftp.logPath.set("stale");
        ftp().logFile.set(c.name);
        ASSERT_EQ(ftp_resolve_log_path(si_.get()), NO_ERROR);
        EXPECT_EQ(si_->ftp.logPath.view(), c.path);
        EXPECT_EQ(ftp().logFile.view(), c.name) << "the configured name is kept for the calibration file";
    }
}

TEST_F(FtpLog, WithoutAConfigurationFolderTheCurrentOne) {
    // An empty TQ_CONFIG_DIR counts as none; after the reset the lookup sees this, and the path
    // falls back to "./".
    testing_support::ScopedEnv none("TQ_CONFIG_DIR", "");
    kelm::reset_dirs_for_test();
    ftp().logFile.set("ftp.log");
    ASSERT_EQ(ftp_resolve_log_path(si_.get()), NO_ERROR);
    EXPECT_EQ(si_->ftp.logPath.view(), "./ftp.log");
}

TEST_F(FtpLog, APathTooLongForTheRecordIsRefusedNotCut) {
    // The folder name alone is kCalPathMax characters long, so the joined path cannot fit in the
    // record.
    const std::string deep = dir_.path() + "/" + std::string(kCalPathMax, 'd');
    testing_support::ScopedEnv config("TQ_CONFIG_DIR", deep.c_str());
    kelm::reset_dirs_for_test();
    ftp().logFile.set("ftp.log");
    EXPECT_EQ(ftp_resolve_log_path(si_.get()), ERR_NO_MEM);
    EXPECT_TRUE(si_->ftp.logPath.empty());
    // Once sb_release has freed the FTP record, resolving reports that the record is missing.
    sb_release(si_.get());
    EXPECT_EQ(ftp_resolve_log_path(si_.get()), ERR_FTP_NO_FTP_INFO);
}

TEST_F(FtpLog, LinesAreAppendedAndTheLogKeptWithinItsLimits) {
    ftp().logFile.set("ftp.log");
    ASSERT_EQ(ftp_resolve_log_path(si_.get()), NO_ERROR);
    const std::string path = dir_.path() + "/ftp.log";
    // No limit: every line stays.
    ftp().logParam[0] = 0;
    ftp().logParam[1] = 0;
    // Each appended line gets "# " in front, and its newline is written as "\r\n".
    ASSERT_EQ(ftp_log_append(*si_, "Wed Jan 02 02:03:55 1980\n"), NO_ERROR);
    ASSERT_EQ(ftp_log_append(*si_, "Thu Jan 03 02:03:55 1980\n"), NO_ERROR);
    EXPECT_EQ(testing_support::read_file(path), "# Wed Jan 02 02:03:55 1980\r\n# Thu Jan 03 02:03:55 1980\r\n");
    // Once the log has reached 40 bytes it is cut to about its last 30,
    // from a line start, before the next line.
    ftp().logParam[0] = 40;
    ftp().logParam[1] = 30;
    // Each line is 28 bytes ("# ", 24 characters, "\r\n"), so the log holds 56 bytes, which is at
    // least 40. The cut keeps the last whole line, 28 bytes and within 30, and then the new line
    // is added.
    ASSERT_EQ(ftp_log_append(*si_, "Fri Jan 04 02:03:55 1980\n"), NO_ERROR);
    EXPECT_EQ(testing_support::read_file(path), "# Thu Jan 03 02:03:55 1980\r\n# Fri Jan 04 02:03:55 1980\r\n");
    // Without a log file nothing is written.
    si_->ftp.logPath.clear();
    // With logPath empty, appending returns NO_ERROR and the file is not touched.
    EXPECT_EQ(ftp_log_append(*si_, "x\n"), NO_ERROR);
}

}  // namespace
