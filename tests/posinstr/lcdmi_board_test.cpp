// The LCDMI driver end to end on the simulated register board (board 0):
// open and close with their refusals, the initialisation's register writes,
// single and averaged reads, failing statuses and requests, the diagnostics,
// the release hook with a read in flight, and the control's kind 4.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "calibration/sb_release.h"
#include "calibration/sb_reset.h"
#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "posinstr/drivers/lcdmi_format.h"
#include "posinstr/drivers/pi_lcdmi.h"
#include "posinstr/pi_dmi_ctrl.h"
#include "sim/posinstr/lcdmi_model.h"
#include "support/test_support.h"

namespace {

using kelm::sim::RegAccess;
using kelm::sim::RegisterAccess;

// Builds an expected 32-bit write record with its last field 0; a failing access is logged with a
// nonzero error, as the failure tests below check, so these helpers stand for accesses that
// succeeded.
RegisterAccess w32(uint32_t offset, uint32_t value) { return {RegAccess::write, offset, 4, value, 0}; }
RegisterAccess w16(uint32_t offset, uint32_t value) { return {RegAccess::write, offset, 2, value, 0}; }
RegisterAccess r32(uint32_t offset, uint32_t value) { return {RegAccess::read, offset, 4, value, 0}; }
RegisterAccess r16(uint32_t offset, uint32_t value) { return {RegAccess::read, offset, 2, value, 0}; }
RegisterAccess r8(uint32_t offset, uint32_t value) { return {RegAccess::read, offset, 1, value, 0}; }

// The wavelength used for the expected values of LCDMI readings; every expected millimetre figure
// in this file is built from it through mm().
constexpr double kWavelength = 6.32992e-07;
// Converts a raw count to the expected millimetres: wavelength over air index per count, divided
// by 64 counts per wavelength, times the channel's scale factor, times 1000 for metres to
// millimetres; for example, 6400 counts at scale 1 and index 1 give 6.32992e-07 × 100 × 1000 =
// 0.0632992 mm.
double mm(double count, double scale = 1.0, double index = 1.0) {
    return kWavelength / index * count / 64.0 * scale * 1000.0;
}

// Splits captured message text into lines and drops a trailing carriage return, so CRLF-ended
// output compares as plain strings; empty text gives no lines, and a final newline adds no empty
// line.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Each test gets a fresh SystemInfo reset by sb_resetCal, set to the LCDMI kind and pointed at
// board 0 by the name "LCDMI0". The destructor body runs sb_release before any member is
// destroyed, so whatever a test left open is closed while the simulated board is still installed.
class LcdmiBoard : public ::testing::Test {
protected:
    LcdmiBoard() {
        sb_resetCal(info_.get());
        info_->posInstrType = PI_KIND_LCDMI;
        info_->posInstrArg[0].set("LCDMI0");
    }
    ~LcdmiBoard() override { sb_release(info_.get()); }

    // Opens board 0 with `config` as its file (none when empty).
    int32_t open(const std::string& config) {
        // An empty string leaves the second argument unset, so the driver opens with no
        // configuration file.
        if (!config.empty()) {
            const std::string path = dir_.file("lcdmi.cfg");
            testing_support::write_file(path, config);
            info_->posInstrArg[1].set(path);
        }
        return pi_lcdmi_open(info_.get());
    }
    // Clears the register log and the messages after a successful open and init, so a test sees
    // only the accesses and lines of its own reads.
    void open_and_init(const std::string& config) {
        ASSERT_EQ(open(config), NO_ERROR) << messages_.text();
        ASSERT_EQ(pi_lcdmi_init(info_.get()), NO_ERROR) << messages_.text();
        model_.board()->clear_log();
        messages_.clear();
    }
    int32_t read(int32_t channel, double* value, double index = 1.0) {
        return pi_lcdmi_read_pos(info_.get(), channel, index, value);
    }
    std::vector<RegisterAccess> log() const { return model_.board()->log(); }
    // Returns the captured lines and clears them, so consecutive calls each see only the lines
    // written since the last call.
    std::vector<std::string> lines() {
        std::vector<std::string> l = split_lines(messages_.text());
        messages_.clear();
        return l;
    }
    // Valid only while an open has succeeded; after a failed open, a close or a release the record
    // pointer is null, as the tests below check.
    LcdmiConfig& config() { return *info_->posInstr.lcdmiConfig; }

    testing_support::TempDir dir_;
    kelm::sim::LcdmiModel model_;
    // Installs the model's board as board 0 for the fixture's lifetime; it must be declared after
    // model_, since members are constructed in declaration order and it takes model_.board().
    kelm::sim::ScopedRegisterBoard installed_{0, model_.board()};
    std::unique_ptr<SystemInfo> info_ = std::make_unique<SystemInfo>();
    testing_support::CaptureMessages messages_;
};

// In each Channel line the fields run id, disabled, output type, polarity, resolution, filter,
// data rate, scale factor and label, the order of the configuration dump; here channels 1 and 2
// are enabled with scale factors 1 and 2.
const std::string kTwoChannels = "Version 2\nChannel 1 0 0 0 0 0 0 1 A\nChannel 2 0 0 0 0 0 0 2 B\n";

// ---- initialisation ----

struct InitCase {
    const char* what;
    std::string channels;
    // The three 16-bit control words expected at offsets 4, 8 and 12, one per channel 1 to 3.
    uint16_t words[3];
};

class LcdmiInit : public LcdmiBoard, public ::testing::WithParamInterface<InitCase> {};

TEST_P(LcdmiInit, WritesTheRegistersInOrder) {
    const InitCase& c = GetParam();
    ASSERT_EQ(open("Version 3\n" + c.channels), NO_ERROR) << messages_.text();
    ASSERT_EQ(pi_lcdmi_init(info_.get()), NO_ERROR) << messages_.text();
    // Initialisation writes 8 to offset 0, zero to offsets 16, 20 and 24, and 448 to offset 28 as
    // 32-bit writes, then the three 16-bit control words; any change to this order or width breaks
    // the comparison.
    EXPECT_EQ(log(), (std::vector<RegisterAccess>{w32(0, 8), w32(16, 0), w32(20, 0), w32(24, 0), w32(28, 448),
                                                  w16(4, c.words[0]), w16(8, c.words[1]), w16(12, c.words[2])}));
    for (int i = 0; i < 3; ++i) {
        // The same words are expected both in the driver's record and in what the model received.
        EXPECT_EQ(config().control[i], c.words[i]);
        EXPECT_EQ(model_.control_words()[static_cast<size_t>(i)], c.words[i]);
    }
    EXPECT_EQ(model_.last_command(), 8u);
    EXPECT_EQ(model_.written32(28), 448);
    EXPECT_EQ(messages_.text(), "");
}

// With every other field 0, filters 1, 2 and 3 give words 4, 8 and 12, while filter 0 and filter 4
// both give 0; a channel without a Channel line gets word 0.
INSTANTIATE_TEST_SUITE_P(
    Lcdmi, LcdmiInit,
    ::testing::Values(
        // resolution 1 (32), filter 4 → 0, rate 1; all flags with resolution 3, filter 7, rate 3; ch 3 undeclared
        InitCase{"filter 4 as 0, all flags, undeclared", "Channel 1 0 0 0 1 4 1 1 A\nChannel 2 1 1 1 3 7 3 1 B\n",
                 {33, 1023, 0}},
        InitCase{"polarity, output type, disabled", "Channel 1 0 0 1 2 0 2 1 A\nChannel 3 0 1 0 0 5 0 1 C\n"
                                                    "Channel 2 1 0 0 0 6 0 1 B\n",
                 {322, 536, 148}},
        InitCase{"filters 1 to 3", "Channel 1 0 0 0 0 1 0 1 A\nChannel 2 0 0 0 0 2 0 1 B\nChannel 3 0 0 0 0 3 0 1 C\n",
                 {4, 8, 12}},
        InitCase{"filter 0 and 4 alike", "Channel 1 0 0 0 0 0 0 1 A\nChannel 2 0 0 0 0 4 0 1 B\n", {0, 0, 0}}),
    testing_support::named_by([](const InitCase& c) { return c.what; }));

// Each pair is an offset and width from the initialisation sequence; every round opens again,
// since an open closes the board first, and makes the write at that offset fail.
TEST_F(LcdmiBoard, AFailingInitialisationWriteIsToldAtEachStep) {
    const std::pair<uint32_t, int> steps[] = {{0, 4}, {16, 4}, {20, 4}, {24, 4}, {28, 4}, {4, 2}, {8, 2}, {12, 2}};
    for (const auto& [offset, width] : steps) {
        ASSERT_EQ(open(kTwoChannels), NO_ERROR);
        model_.board()->clear_log();
        messages_.clear();
        model_.fail_access(RegAccess::write, offset, 1, EIO);
        EXPECT_EQ(pi_lcdmi_init(info_.get()), ERR_RTIO) << offset;
        EXPECT_EQ(lines(), (std::vector<std::string>{"rtio_in_out failed: win_err = 5",
                                                     "Error initializing LCDMI: ERR_RTIO"}));
        // The failing write is the last one logged, so no later register is written once a step
        // fails.
        EXPECT_EQ(log().back().offset, offset);
        EXPECT_EQ(log().back().width, width);
        EXPECT_NE(log().back().error, 0) << "the failing write ends the initialisation";
    }
}

// ---- reads ----

TEST_F(LcdmiBoard, ReadsOneChannel) {
    // Channel 1 is disabled, so the primary channel is 2 with scale 2; channel 3 has scale -1.
    open_and_init("Version 2\nChannel 1 1 0 0 0 0 0 1 A\nChannel 2 0 0 0 0 0 0 2 B\nChannel 3 0 0 0 0 0 0 -1 C\n");
    model_.set_count(2, 6400);
    model_.set_count(3, -3200);
    double v = 0.0;
    ASSERT_EQ(read(0, &v), NO_ERROR) << "channel 0: the primary channel, 2";
    EXPECT_DOUBLE_EQ(v, mm(6400, 2.0));
    // A channel n read is a 32-bit count at offset 4·n and then its 8-bit status at offset n; here
    // channel 2 gives offsets 8 and 2.
    EXPECT_EQ(log(), (std::vector<RegisterAccess>{r32(8, 6400), r8(2, 0)}));
    ASSERT_EQ(read(3, &v, 1.0002714), NO_ERROR);
    // The scale -1 flips the sign, and the index 1.0002714 divides the wavelength.
    EXPECT_DOUBLE_EQ(v, mm(-3200, -1.0, 1.0002714));
    // The raw count of a read is kept per channel at index channel minus 1; channel 1 was never
    // read, so its slot still holds LCDMI_NO_POSITION.
    EXPECT_EQ(config().positions[2], -3200);
    EXPECT_EQ(config().positions[0], LCDMI_NO_POSITION);
    ASSERT_EQ(read(7, &v), NO_ERROR) << "outside 1 to 3: the primary channel";
    EXPECT_DOUBLE_EQ(v, mm(6400, 2.0));

    // A refused read leaves the value as it was, hence the marker 5.0.
    v = 5.0;
    EXPECT_EQ(read(1, &v), ERR_INVALID_PARAM) << "disabled";
    EXPECT_EQ(v, 5.0);
    EXPECT_EQ(messages_.text(), "") << "no diagnostics without option 1";
}

// A channel without a Channel line is enabled with scale factor 0.
TEST_F(LcdmiBoard, AnUndeclaredChannelReadsZero) {
    open_and_init("Version 2\nChannel 1 0 0 0 0 0 0 1 A\n");
    model_.set_count(3, 6400);
    double v = 1.0;
    ASSERT_EQ(read(3, &v), NO_ERROR);
    EXPECT_EQ(v, 0.0);
}

// Without a configuration file no channel is primary.
TEST_F(LcdmiBoard, WithoutAFileChannelZeroIsInvalid) {
    // No file means no primary channel, so channel 0 is out of range before any register is read;
    // the diagnostics option is set on the record directly, as there is no file to set it.
    ASSERT_EQ(open(""), NO_ERROR);
    info_->posInstr.lcdmiConfig->diagOpts = LCDMI_DIAG_READ_FAILURES;
    double v = 0.0;
    EXPECT_EQ(read(0, &v), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(lines(), (std::vector<std::string>{"Error reading LCDMI channel 0: ERR_PARAM_OUT_OF_RANGE",
                                                 "Invalid channel ID 0"}));
    EXPECT_TRUE(log().empty()) << "no register read";
}

TEST_F(LcdmiBoard, AveragesTheMarkedChannels) {
    // The later Channel lines replace the earlier ones: with channel 2 still at scale 2 the
    // average would be (6400 + 13200) / 2 = 9800, but the test expects (6400 + 6600) / 2 = 6500 at
    // scale 1.
    open_and_init(kTwoChannels + "Channel 1 0 0 0 0 0 0 1 A\nChannel 2 0 0 0 0 0 0 1 B\nAvgChannels 1 2\n");
    model_.set_count(1, 6400);
    model_.set_count(2, 6600);
    model_.set_count(3, 999999);
    double v = 0.0;
    ASSERT_EQ(read(3, &v), NO_ERROR) << "the channel argument is ignored";
    // A tolerance is used because the average is computed in floating point; the value is about
    // 0.0643 mm.
    EXPECT_NEAR(v, kWavelength * 6500 / 64 * 1000, 1e-15);
    // Only the channels listed after AvgChannels are read, in order; channel 3 and its count
    // 999999 are never touched.
    EXPECT_EQ(log(), (std::vector<RegisterAccess>{r32(4, 6400), r8(1, 0), r32(8, 6600), r8(2, 0)}));
}

TEST_F(LcdmiBoard, AveragingRefusals) {
    // A disabled averaged channel, after the channels before it were read.
    open_and_init("Version 2\nChannel 1 0 0 0 0 0 0 1 A\nChannel 2 1 0 0 0 0 0 0 1 B\nDiagOpts 1\n"
                  "AvgChannels 1 2\n");
    double v = 0.0;
    // The refusal comes after channel 1's count and status were read, hence two logged accesses
    // and the line naming channel 2.
    EXPECT_EQ(read(0, &v), ERR_INVALID_PARAM);
    EXPECT_EQ(lines(), (std::vector<std::string>{"Error reading LCDMI channel 2: ERR_INVALID_PARAM",
                                                 "Channel is not enabled"}));
    EXPECT_EQ(log().size(), 2u);

    // A failing status of an averaged channel.
    open_and_init("Version 2\nAvgChannels 3\n");
    model_.set_channel_status(3, 0x08);
    EXPECT_EQ(read(0, &v), ERR_DMI_CANNOT_AVERAGE_READINGS);

    // No channel averaged.
    open_and_init("Version 2\nAvgChannels\nDiagOpts 1\n");
    EXPECT_EQ(read(2, &v), ERR_INVALID_PARAM);
    EXPECT_EQ(lines(), (std::vector<std::string>{"Error reading LCDMI channel 2: ERR_INVALID_PARAM",
                                                 "No channel is averaged"}));
    EXPECT_TRUE(log().empty());
}

// Each status bit 7 to 1 fails the read, which then reads the signal
// strength and the general status; bit 0 is no failure.
TEST_F(LcdmiBoard, EachChannelStatusBitFailsTheRead) {
    open_and_init(kTwoChannels);
    model_.set_count(2, 100);
    model_.set_signal_strength(2, 0x1234);
    model_.set_general_status(0xBE);
    double v = 0.0;
    for (int b = 1; b <= 7; ++b) {
        const uint8_t status = static_cast<uint8_t>(1u << b);
        model_.set_channel_status(2, status);
        model_.board()->clear_log();
        EXPECT_EQ(read(2, &v), ERR_POS_INSTR_READ) << b;
        // A failing status adds two reads: the 16-bit signal strength at offset 20 for channel 2
        // and the general status byte at offset 0.
        EXPECT_EQ(log(), (std::vector<RegisterAccess>{r32(8, 100), r8(2, status), r16(20, 0x1234), r8(0, 0xBE)}));
        // The record keeps the status, the signal strength and the general status, indexed by
        // channel minus 1.
        EXPECT_EQ(config().channelStatus[1], status);
        EXPECT_EQ(config().generalStatus, 0xBE);
        EXPECT_EQ(config().status[1].sigStrength, 0x1234);
    }
    // Bit 0 alone is no failure, and without option 1 nothing is printed.
    model_.set_channel_status(2, 0x01);
    EXPECT_EQ(read(2, &v), NO_ERROR);
    EXPECT_EQ(messages_.text(), "");
}

// Channel 1's status is set to 0x80 so every read takes the failing path and reaches all four
// accesses: count at 4, status at 1, signal strength at 18 and general status at 0. Each pair
// gives the offset made to fail and how many accesses are logged once that read stops.
TEST_F(LcdmiBoard, AFailingRequestAtEachReadStep) {
    open_and_init(kTwoChannels);
    model_.set_channel_status(1, 0x80);
    const std::pair<uint32_t, size_t> steps[] = {{4, 1}, {1, 2}, {18, 3}, {0, 4}};
    for (const auto& [offset, at] : steps) {
        model_.board()->clear_log();
        model_.fail_access(RegAccess::read, offset, 1, EIO);
        double v = 0.0;
        EXPECT_EQ(read(1, &v), ERR_RTIO) << offset;
        ASSERT_EQ(log().size(), at);
        EXPECT_NE(log().back().error, 0);
    }
}

// ---- diagnostics ----

TEST_F(LcdmiBoard, ReadDiagnosticsWithOptionOneOnly) {
    // Option 1 prints the failure and the status byte; the status dumps go to the printer's
    // stream, and the capturing printer has none.
    open_and_init(kTwoChannels + "DiagOpts 1\n");
    model_.set_channel_status(1, 0x84);
    double v = 0.0;
    EXPECT_EQ(read(1, &v), ERR_POS_INSTR_READ);
    // The capturing printer writes to no stream: no status dumps.
    EXPECT_EQ(lines(), (std::vector<std::string>{"Error reading LCDMI channel 1: ERR_POS_INSTR_READ",
                                                 "Channel status 0x84"}));
}

// The dump of one channel of kTwoChannels (all settings 0 but these).
std::string channel_dump(int id, const char* scale, const char* label) {
    std::string text = "  Chan ID       = " + std::to_string(id) + "\r\n";
    for (const char* name : {"Disabled", "Output Type", "Polarity", "Resolution", "Filt Cut Freq", "Nom Data Rate"})
        text += "  " + (std::string(name) + "             ").substr(0, 13) + " = 0\r\n";
    return text + "  Scale Factor  = " + scale + "\r\n  Label         = \"" + label + "\"\r\n";
}

TEST_F(LcdmiBoard, DumpsGoToTheStreamOfThePrinter) {
    // DiagOpts 1 2 dumps as Diag Opts = 3; the failing read writes the channel and general status
    // dumps, and the initialisation writes the configuration dump.
    open_and_init(kTwoChannels + "DiagOpts 1 2\n");
    model_.set_channel_status(1, 0x84);
    model_.set_signal_strength(1, 77);
    model_.set_general_status(0x3C);
    // Points the global printer at stderr so the dumps have a stream; it is restored right after
    // the capture, before the assertions, so later output goes to the usual printer.
    const msg_printer_fn saved = gl_msg_print;
    gl_msg_print = msg_to_stderr;
    ::testing::internal::CaptureStderr();
    double v = 0.0;
    const int32_t read_result = read(1, &v);
    const int32_t init_result = pi_lcdmi_init(info_.get());
    const std::string text = ::testing::internal::GetCapturedStderr();
    gl_msg_print = saved;
    EXPECT_EQ(read_result, ERR_POS_INSTR_READ);
    EXPECT_EQ(init_result, NO_ERROR);
    EXPECT_EQ(text,
              "Error reading LCDMI channel 1: ERR_POS_INSTR_READ\r\n"
              "Channel status 0x84\r\n"
              "LCDMI channel 1 status:\r\n"
              "  Chan ID         = 1\r\n"
              "  Disabled        = 0\r\n"
              "  PLL Error       = 1\r\n"
              "  Velocity Error  = 0\r\n"
              "  Filter Overflow = 0\r\n"
              "  Glitch Detected = 0\r\n"
              "  Meas Sig Lost   = 0\r\n"
              "  Ref Sig Lost    = 1\r\n"
              "  Phase Overflow  = 0\r\n"
              "  Sig Strength    = 77\r\n"
              "LCDMI general status:\r\n"
              "  Int Pending     = 0\r\n"
              "  DLL0 Locked     = 1\r\n"
              "  DLL1 Locked     = 1\r\n"
              "  PLL Locked      = 1\r\n"
              "  Ref Present     = 1\r\n"
              "  PLL Error       = 0\r\n"
              "  Meas Error      = 0\r\n"
              "LCDMI configuration:\r\n"
              "  Diag Opts     = 3\r\n"
              "  Prim Chan ID  = 1\r\n"
              "  Channel 1:\r\n" +
                  channel_dump(1, "1", "A") + "  Channel 2:\r\n" + channel_dump(2, "2", "B") + "  Channel 3:\r\n" +
                  channel_dump(0, "0", ""));
}

// Option 2 without a stream dumps nothing.
TEST_F(LcdmiBoard, NoConfigurationDumpWithoutAStream) {
    ASSERT_EQ(open(kTwoChannels + "DiagOpts 2\n"), NO_ERROR);
    EXPECT_EQ(pi_lcdmi_init(info_.get()), NO_ERROR);
    EXPECT_EQ(messages_.text(), "");
}

// Each formatter is given buffers of 1, 2, 10, 23 and 100 bytes, one byte more is allocated as a
// guard, and all sizes are assumed smaller than the full text. The byte past the given size must
// stay '@', the count returned must be size minus 1, and the text must be the full text cut to
// that length and ended with a NUL.
TEST_F(LcdmiBoard, TheFormattersStopAtAFullBuffer) {
    ASSERT_EQ(open(kTwoChannels), NO_ERROR);
    const LcdmiChannelStatus channel = lcdmi_decode_channel_status(2, 0, 0xFE, 500);
    const LcdmiGeneralStatus general = lcdmi_decode_general_status(0xFF);
    const auto whole = [&](int which) {
        // 4096 bytes are taken to hold each whole text, the reference each cut text is compared
        // against.
        std::vector<char> b(4096);
        if (which == 0) lcdmi_format_config(&config(), b.data(), b.size());
        if (which == 1) lcdmi_format_channel_status(&channel, b.data(), b.size());
        if (which == 2) lcdmi_format_general_status(&general, b.data(), b.size());
        return std::string(b.data());
    };
    for (int which = 0; which < 3; ++which) {
        const std::string full = whole(which);
        for (const size_t size : {size_t{1}, size_t{2}, size_t{10}, size_t{23}, size_t{100}}) {
            std::vector<char> b(size + 1, '@');
            size_t n = 0;
            if (which == 0) n = lcdmi_format_config(&config(), b.data(), size);
            if (which == 1) n = lcdmi_format_channel_status(&channel, b.data(), size);
            if (which == 2) n = lcdmi_format_general_status(&general, b.data(), size);
            EXPECT_EQ(b[size], '@') << which << " " << size;
            EXPECT_EQ(n, size - 1);
            EXPECT_EQ(std::string(b.data()), full.substr(0, size - 1));
        }
        // A null buffer of size 0 writes nothing and returns 0.
        EXPECT_EQ(lcdmi_format_general_status(&general, nullptr, 0), 0u);
    }
}

// ---- open and close ----

TEST_F(LcdmiBoard, OpenRefusals) {
    // Refusals come before any board access: no record, a kind other than LCDMI, an empty name,
    // and a name without a trailing digit, which alone prints a line.
    EXPECT_EQ(pi_lcdmi_open(nullptr), ERR_SYS_INFO_NOT_AVAIL);
    info_->posInstrType = PI_KIND_VEX;
    EXPECT_EQ(pi_lcdmi_open(info_.get()), ERR_INVALID_PARAM);
    info_->posInstrType = PI_KIND_LCDMI;
    info_->posInstrArg[0].set("");
    EXPECT_EQ(pi_lcdmi_open(info_.get()), ERR_INVALID_PARAM);
    info_->posInstrArg[0].set("LCDMI");
    EXPECT_EQ(pi_lcdmi_open(info_.get()), ERR_INVALID_PARAM);
    EXPECT_EQ(lines(), std::vector<std::string>{"\"LCDMI\" does not end with a digit"});

    info_->posInstrArg[0].set("LCDMI0");
    // A board refusing the open with EBUSY gives ERR_CANT_OPEN_FILE and reports the system error
    // as win_err.
    model_.board()->refuse_open(EBUSY);
    EXPECT_EQ(open(""), ERR_CANT_OPEN_FILE);
    EXPECT_EQ(lines(), (std::vector<std::string>{"rtio_open failed: win_err = 16",
                                                 "Error opening LCDMI: ERR_CANT_OPEN_FILE"}));

    // The board opens, but the missing file fails the open, and the board is closed again.
    info_->posInstrArg[1].set(dir_.file("missing.cfg"));
    EXPECT_EQ(pi_lcdmi_open(info_.get()), ERR_CANT_READ_FILE);
    EXPECT_EQ(lines(), std::vector<std::string>{"Error opening LCDMI: ERR_CANT_READ_FILE"});
    EXPECT_FALSE(model_.board()->is_open()) << "closed again";

    // A version other than 2 or 3 gives five lines, of which four are checked, and leaves no
    // record and the closed handle.
    EXPECT_EQ(open("Version 7\n"), ERR_LCDMI_CONFIG);
    const std::vector<std::string> l = lines();
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(l[1], "This program requires a version 2 or 3 configuration file.");
    EXPECT_EQ(l[2], "Error in line 1:");
    EXPECT_EQ(l[4], "Error opening LCDMI: ERR_LCDMI_CONFIG");
    EXPECT_FALSE(model_.board()->is_open());
    EXPECT_EQ(info_->posInstr.lcdmiConfig, nullptr);
    EXPECT_EQ(info_->posInstr.piHandle, kSysInfoClosedHandle);

    double v = 0.0;
    // With no record, init and read report that no instrument is open; a null record and a wrong
    // kind are refused as in open.
    EXPECT_EQ(pi_lcdmi_init(info_.get()), ERR_NO_POSITION_INSTR);
    EXPECT_EQ(read(1, &v), ERR_NO_POSITION_INSTR);
    EXPECT_EQ(pi_lcdmi_init(nullptr), ERR_SYS_INFO_NOT_AVAIL);
    EXPECT_EQ(pi_lcdmi_read_pos(nullptr, 1, 1.0, &v), ERR_SYS_INFO_NOT_AVAIL);
    info_->posInstrType = PI_KIND_VEX;
    EXPECT_EQ(pi_lcdmi_init(info_.get()), ERR_INVALID_PARAM);
}

TEST_F(LcdmiBoard, CloseRefusalsAndAFailingClose) {
    EXPECT_EQ(pi_lcdmi_close(nullptr), ERR_SYS_INFO_NOT_AVAIL);
    // Closing a board that is not open succeeds.
    EXPECT_EQ(pi_lcdmi_close(info_.get()), NO_ERROR) << "a closed board";
    ASSERT_EQ(open(kTwoChannels), NO_ERROR);
    info_->posInstrType = PI_KIND_VEX;
    EXPECT_EQ(pi_lcdmi_close(info_.get()), ERR_INVALID_PARAM);
    info_->posInstrType = PI_KIND_LCDMI;
    // The close fails, but the record and the handle are still cleared, and the board can be
    // opened again.
    model_.board()->fail_close(EIO);
    EXPECT_EQ(pi_lcdmi_close(info_.get()), ERR_CANT_CLOSE_DEVICE);
    EXPECT_EQ(lines(), (std::vector<std::string>{"rtio_close failed: win_err = 5",
                                                 "Error closing LCDMI: ERR_CANT_CLOSE_DEVICE"}));
    EXPECT_EQ(info_->posInstr.lcdmiConfig, nullptr) << "the record is freed all the same";
    EXPECT_EQ(info_->posInstr.piHandle, kSysInfoClosedHandle);
    ASSERT_EQ(open(kTwoChannels), NO_ERROR) << "the board opens again";
    EXPECT_EQ(pi_lcdmi_close(info_.get()), NO_ERROR);
    EXPECT_FALSE(model_.board()->is_open());
}

// An open board is closed before it is opened again (else the exclusive
// board would refuse the second open).
TEST_F(LcdmiBoard, OpeningTwiceClosesFirst) {
    ASSERT_EQ(open(kTwoChannels), NO_ERROR);
    const LcdmiConfig* first = info_->posInstr.lcdmiConfig;
    ASSERT_NE(first, nullptr);
    // The second open succeeds because the first board is closed first; its record reflects the
    // new file, whose only channel makes 3 primary.
    ASSERT_EQ(open("Version 2\nChannel 3 0 0 0 0 0 0 1 C\n"), NO_ERROR) << messages_.text();
    EXPECT_TRUE(model_.board()->is_open());
    EXPECT_EQ(config().primChanId, 3);
    EXPECT_EQ(messages_.text(), "");
}

// ---- release ----

TEST_F(LcdmiBoard, ReleasingTheSlotClosesTheBoard) {
    ASSERT_EQ(open(kTwoChannels), NO_ERROR);
    sb_release(info_.get());
    EXPECT_FALSE(model_.board()->is_open());
    EXPECT_EQ(info_->posInstr.lcdmiConfig, nullptr);
    EXPECT_EQ(info_->posInstr.piHandle, kSysInfoClosedHandle);
    // Sets the slot up again as the fixture's constructor does before opening it once more.
    sb_resetCal(info_.get());
    info_->posInstrType = PI_KIND_LCDMI;
    info_->posInstrArg[0].set("LCDMI0");
    EXPECT_EQ(open(kTwoChannels), NO_ERROR) << "the board opens again";
}

// A read in flight on another thread finishes before the release closes
// the board and frees the record.
TEST_F(LcdmiBoard, ReleaseWaitsForAReadInFlight) {
    open_and_init(kTwoChannels);
    model_.set_count(1, 640);
    // The model holds every read until release_reads. Waiting for the held read ensures the reader
    // is inside the driver before the releaser thread starts, so the release meets a read in
    // flight.
    model_.hold_reads();
    int32_t result = -1;
    double v = 0.0;
    std::thread reader([&] { result = read(1, &v); });
    model_.wait_for_held_read();
    std::thread releaser([&] { sb_release(info_.get()); });
    model_.release_reads();
    reader.join();
    releaser.join();
    // The held read still finishes with its value, and only then are the record freed and the
    // board closed.
    EXPECT_EQ(result, NO_ERROR);
    EXPECT_DOUBLE_EQ(v, mm(640));
    EXPECT_EQ(info_->posInstr.lcdmiConfig, nullptr);
    EXPECT_FALSE(model_.board()->is_open());
}

// ---- the control's kind 4 ----

TEST_F(LcdmiBoard, TheControlReadsKindFourWithItsSign) {
    // The file is written once and pointed at again after each release, since each round starts
    // from a reset slot.
    const std::string path = dir_.file("lcdmi.cfg");
    testing_support::write_file(path, kTwoChannels);
    info_->posInstrArg[1].set(path);
    model_.set_count(1, 6400);
    for (const uint8_t wave : {uint8_t{24}, uint8_t{25}}) {
        info_->posInstr.piWaveCode = wave;
        info_->posInstr.piIndex = 1.0;
        double v = 0.0;
        // The first readPos on an uninitialised kind 4 opens and initialises the instrument; the
        // second returns channel 1's count, since channel 0 goes to the primary channel, which
        // here is 1.
        ASSERT_EQ(pi_dmiCtrl_readPos(info_.get(), 19, &v), NO_ERROR) << messages_.text();  // initialises
        ASSERT_EQ(pi_dmiCtrl_readPos(info_.get(), 19, &v), NO_ERROR) << messages_.text();
        // Unit 19 returns millimetres unchanged, and wave code 24 negates the reading.
        EXPECT_DOUBLE_EQ(v, (wave == 24 ? -1.0 : 1.0) * mm(6400)) << int{wave};
        EXPECT_TRUE(model_.board()->is_open());
        // Releasing and resetting the slot makes the next wave code start uninitialised again.
        sb_release(info_.get());
        sb_resetCal(info_.get());
        info_->posInstrType = PI_KIND_LCDMI;
        info_->posInstrArg[0].set("LCDMI0");
        info_->posInstrArg[1].set(path);
    }
}

}  // namespace
