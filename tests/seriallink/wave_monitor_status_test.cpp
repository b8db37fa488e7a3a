// The wave monitor's status and calibration read end to end from the wave
// monitor simulator over a pseudo-terminal, on the line clock, and printed.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "calibration/sb_release.h"
#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "platform/clock.h"
#include "platform/line_clock.h"
#include "seriallink/wm_comm.h"
#include "seriallink/wm_status.h"
#include "sim/serial/model_simulator.h"
#include "sim/wavemon/wave_monitor_model.h"
#include "support/test_support.h"

namespace {

using kelm::sim::ReplyFault;
using kelm::sim::WmCalBlock;
using kelm::sim::WmStatusWords;
using SimState = kelm::sim::WaveMonitorState;
using testing_support::CaptureMessages;

constexpr std::time_t kNow = 1'300'000'000;  // 2011-03-13 07:06:40 UTC
// The calibration age in seconds carried by the first status. A calibrated record is expected to
// hold kNow - kCalAge as its time.
constexpr uint32_t kCalAge = 3600;

// What the monitor reports first, and what a second status reports instead.
constexpr WmStatusWords kFirst{1500.0f, 0.25f, 2000.0f, kCalAge, 0};
// Values that must never reach the record. Only the flags of a second status affect the result.
constexpr WmStatusWords kSecond{9.0f, 8.0f, 7.0f, 6, 0};

// The calibration block the simulator serves, encoded in open(). A 40-byte answer stores gains,
// offsets, phases and the system gain. A 4-byte answer stores only the system gain.
const WmCalBlock kBlock{{1.5f, 2.5f, -0.75f, 0.125f}, 2.5f, {1, 0xFFFF, 0x1234, 0x8000}, {0.5f, -1.25f, 3.0f}};

// The fields wm_read_status may write, to compare as a whole.
struct Fields {
    uint8_t calibrated;
    int64_t calTime;
    uint32_t kind;
    std::array<float, 4> adcGain;
    std::array<uint16_t, 4> adcOffset;
    std::array<double, 3> phase;
    std::array<double, 2> monRange;
    std::array<double, 2> monRate;
    float sysGain;
    // Member-wise equality, so one EXPECT_EQ compares every field the read may write.
    bool operator==(const Fields&) const = default;
};

// gtest finds this through argument-dependent lookup and uses it to print Fields on a mismatch.
// The kind is printed in hex because the flag bits are the top bits.
void PrintTo(const Fields& f, std::ostream* os) {
    *os << "calibrated " << int{f.calibrated} << ", time " << f.calTime << ", kind " << std::hex << f.kind << std::dec
        << ", ADC gains " << f.adcGain[0] << " " << f.adcGain[1] << " " << f.adcGain[2] << " " << f.adcGain[3]
        << ", ADC offsets " << f.adcOffset[0] << " " << f.adcOffset[1] << " " << f.adcOffset[2] << " "
        << f.adcOffset[3] << ", phases " << f.phase[0] << " " << f.phase[1] << " " << f.phase[2] << ", range "
        << f.monRange[0] << " " << f.monRange[1] << ", rate " << f.monRate[0] << " " << f.monRate[1]
        << ", system gain " << f.sysGain;
}

// Copies the record's fields out. The kind is cast to uint32_t so it compares with the masked
// flags.
Fields fields_of(const SystemInfo& si) {
    const WaveMonitorState& wm = si.wm;
    return {wm.wmCalibrated,
            wm.wmCalTime,
            static_cast<uint32_t>(wm.wmCalKind),
            {wm.wmAdcGain[0], wm.wmAdcGain[1], wm.wmAdcGain[2], wm.wmAdcGain[3]},
            {wm.wmAdcOffset[0], wm.wmAdcOffset[1], wm.wmAdcOffset[2], wm.wmAdcOffset[3]},
            {wm.wmPhaseOffset[0], wm.wmPhaseOffset[1], wm.wmPhaseOffset[2]},
            {wm.wmMonRange[0], wm.wmMonRange[1]},
            {wm.wmMonRate[0], wm.wmMonRate[1]},
            si.wmSysGain};
}

// The inverse of fields_of. It seeds kBefore into the slot so that any field a read leaves alone
// can be detected.
void put_fields(SystemInfo& si, const Fields& f) {
    WaveMonitorState& wm = si.wm;
    wm.wmCalibrated = f.calibrated;
    wm.wmCalTime = f.calTime;
    wm.wmCalKind = static_cast<int32_t>(f.kind);
    for (size_t i = 0; i < 4; ++i) wm.wmAdcGain[i] = f.adcGain[i];
    for (size_t i = 0; i < 4; ++i) wm.wmAdcOffset[i] = f.adcOffset[i];
    for (size_t i = 0; i < 3; ++i) wm.wmPhaseOffset[i] = f.phase[i];
    for (size_t i = 0; i < 2; ++i) wm.wmMonRange[i] = f.monRange[i];
    for (size_t i = 0; i < 2; ++i) wm.wmMonRate[i] = f.monRate[i];
    si.wmSysGain = f.sysGain;
}

// What the slot holds before each read: values no answer gives.
const Fields kBefore{7, 12345, 0x30000000u, {9, 9, 9, 9}, {99, 99, 99, 99}, {9.5, 9.5, 9.5}, {1, 2}, {3, 4}, 7.0f};

// The fields after the first status with `flags`, the rest as before.
Fields after_status(uint32_t flags) {
    // Example with flags 0x40000001: calibrated 1, time kNow - 3600, kind 0x40000000. The range is
    // {0, 1.5e9} and the rate is {2.5e5, 2e9}, both taken from kFirst scaled by 1e6. Gains,
    // offsets, phases and system gain keep their kBefore values.
    Fields f = kBefore;
    f.calibrated = (flags & 1u) != 0 ? 1 : 0;
    f.calTime = f.calibrated != 0 ? kNow - kCalAge : 0;
    // Only the top four bits become the kind. The bits 29 and 0 in the table do not.
    f.kind = flags & 0xF0000000u;
    f.monRange = {0.0, 1500.0 * 1e6};
    f.monRate = {0.25 * 1e6, 2000.0 * 1e6};
    return f;
}

// ... and after a calibration answer of `bytes` bytes.
Fields after_calibration(uint32_t flags, uint32_t bytes) {
    // For 40 bytes the whole block is copied. For any other size the gains, offsets and phases are
    // zeroed. Example: flags 0x80000001 with 4 bytes gives zero arrays and system gain 2.5.
    Fields f = after_status(flags);
    f.sysGain = kBlock.sysGain;
    f.adcGain = bytes == 40 ? kBlock.adcGain : std::array<float, 4>{};
    f.adcOffset = bytes == 40 ? kBlock.adcOffset : std::array<uint16_t, 4>{};
    f.phase = {};
    if (bytes == 40) {
        for (size_t i = 0; i < 3; ++i) f.phase[i] = kBlock.phaseOffset[i];
    }
    return f;
}

// A wave-monitor instrument in slot 0 whose monitor port is open on the
// simulator; the wall clock stands at kNow.
class WaveMonitorStatusBase {
protected:
    // The wall clock stands at kNow so the stored calibration time can be checked exactly. `wall`
    // is declared before `use_wall`, so it exists when `use_wall` installs it.
    WaveMonitorStatusBase() : wall(kNow), use_wall(wall) {}

    void open() {
        // Slot 0 of the global table is released before it is configured, and again in close(), so
        // one test does not see another's state.
        si = &gl_sys_info[0];
        sb_release(si);
        si->systemType = 30;
        sio_handle_t port = SIO_INVALID_HANDLE;
        // A failure returns from open(). Because the failure is fatal inside SetUp, gtest then
        // skips the test body.
        ASSERT_EQ(wm_comm_open_fd(&port, sim.device_path().c_str()), NO_ERROR);
        si->link.wmPort = port;
        put_fields(*si, kBefore);
        // The encoded calibration bytes served in answer to "CC?".
        sim.with_state([](SimState& s) { s.cc = kelm::sim::wm_cal_bytes(kBlock); });
    }

    void close() {
        // The record stores the port, so it is cast back to a handle before closing.
        sio_handle_t port = static_cast<sio_handle_t>(si->link.wmPort);
        wm_comm_close(&port);
        sb_release(si);
    }

    // The first status has `flags`; a second one, when asked, `second`.
    void monitor_reports(uint32_t flags, std::optional<uint32_t> second, uint32_t ccBytes) {
        // Queues one status answer, or two when `second` is given. `ccBytes` sets the length of
        // the calibration answer.
        sim.with_state([&](SimState& s) {
            WmStatusWords first = kFirst;
            first.flags = flags;
            s.msAnswers = {first};
            if (second) {
                WmStatusWords again = kSecond;
                again.flags = *second;
                s.msAnswers.push_back(again);
            }
            s.ccBytes = ccBytes;
        });
    }

    // Counts exact matches among the command lines the simulator recorded.
    int count_of(const std::string& command) {
        int n = 0;
        sim.with_state([&](SimState& s) {
            for (const auto& c : s.commands) n += c == command ? 1 : 0;
        });
        return n;
    }

    plat::ScopedLineClock line_time;
    kelm::sim::ModelSimulator<kelm::sim::WaveMonitorModel> sim;
    plat::VirtualClock wall;
    plat::ScopedClock use_wall;
    SystemInfo* si = nullptr;
};

// The fixture of plain (Base ::testing::Test) or parameterised tests.
template <typename Base>
class OnMonitor : public Base, public WaveMonitorStatusBase {
protected:
    // Every test on this fixture starts from an open port with kBefore in the slot, and every test
    // releases the slot afterwards.
    void SetUp() override { open(); }
    void TearDown() override { close(); }
};

using WaveMonitorStatus = OnMonitor<::testing::Test>;

struct FlagCase {
    const char* what;
    uint32_t flags;
    std::optional<uint32_t> second;  // flags of the second status, when one is asked
    uint32_t ccBytes;                // 0: no "CC?" sent
};

void PrintTo(const FlagCase& c, std::ostream* os) { *os << c.what; }

using StatusByFlags = OnMonitor<::testing::TestWithParam<FlagCase>>;

// Bit 0 decides whether "CC?" is sent. With bit 0 set, bit 30 selects 40 bytes and bit 31 selects
// 4, and bit 30 wins when both are set. With neither bit, a second status is asked: its bit 30
// gives 40 bytes, otherwise 4. Bit 29 changes nothing.
const FlagCase kFlagCases[] = {
    {"bits 30 and 0: the full block at once", 0x40000001, std::nullopt, 40},
    {"bits 31 and 0: the gain alone at once", 0x80000001, std::nullopt, 4},
    {"bits 31, 30 and 0: bit 30 wins", 0xC0000001, std::nullopt, 40},
    {"bit 0 alone, the second status has bit 30", 0x00000001, 0x40000001, 40},
    {"bit 0 alone, the second status has bit 31", 0x00000001, 0x80000001, 4},
    {"bit 0 alone, the second status has neither", 0x00000001, 0x00000000, 4},
    {"bits 29 and 0: a second status decides", 0x20000001, 0x40000000, 40},
    {"bit 0 clear with bit 30: no CC", 0x40000000, std::nullopt, 0},
    {"bit 0 clear with bit 31: no CC", 0x80000000, std::nullopt, 0},
    {"no bit at all: no CC", 0x00000000, std::nullopt, 0},
};

TEST_P(StatusByFlags, ChoosesTheCalibrationSizeAndStoresTheFields) {
    const FlagCase& c = GetParam();
    // Cases that expect no "CC?" still serve 40 bytes, so a calibration request sent by mistake
    // would be answered and caught by the count below.
    monitor_reports(c.flags, c.second, c.ccBytes == 0 ? 40 : c.ccBytes);
    ASSERT_EQ(wm_read_status(si), NO_ERROR);
    EXPECT_EQ(count_of("MS?"), c.second ? 2 : 1);
    EXPECT_EQ(count_of("CC?"), c.ccBytes == 0 ? 0 : 1);
    // A second status decides the size only: the first's fields stay.
    const Fields expected = c.ccBytes == 0 ? after_status(c.flags) : after_calibration(c.flags, c.ccBytes);
    EXPECT_EQ(fields_of(*si), expected);
    EXPECT_EQ(si->wm.wmCalTime, c.ccBytes == 0 ? 0 : kNow - kCalAge);
    // The range is 1500 x 1e6 from the first status, even when a second status with other values
    // arrived.
    EXPECT_EQ(si->wm.wmMonRange[1], 1.5e9);
    // Without a calibration answer, kBefore's configured 7.0 stays.
    EXPECT_EQ(si->wmSysGain, c.ccBytes == 0 ? 7.0f : 2.5f) << "the monitor's gain replaces the configured one";
}

// Each instance is named after its case's description.
INSTANTIATE_TEST_SUITE_P(WaveMonitor, StatusByFlags, ::testing::ValuesIn(kFlagCases),
                         testing_support::named_by([](const FlagCase& c) { return c.what; }));

// Which fields a failed read leaves as they were.
enum class Stored { nothing, status };

struct FailCase {
    const char* what;
    uint32_t flags;
    uint32_t reply;  // the reply that fails: 1 the first "MS?", 2 what follows it
    ReplyFault fault;
    int32_t error;
    Stored stored;
    int ccSent;
};

void PrintTo(const FailCase& c, std::ostream* os) { *os << c.what; }

using StatusLinkFailure = OnMonitor<::testing::TestWithParam<FailCase>>;

// Reply 2 is the second "MS?" when only bit 0 is set. When bit 30 or 31 is set, reply 2 is the
// "CC?" answer.
const FailCase kFailCases[] = {
    {"status silent", 0x40000001, 1, ReplyFault::silence(), ERR_WM_TIMEOUT, Stored::nothing, 0},
    {"status NAK", 0x40000001, 1, kelm::sim::wm_nak_reply(36), ERR_WM_NAK, Stored::nothing, 0},
    {"status cut", 0x40000001, 1, ReplyFault::cut(20), ERR_WM_READ, Stored::nothing, 0},
    {"second status silent", 0x00000001, 2, ReplyFault::silence(), ERR_WM_TIMEOUT, Stored::status, 0},
    {"second status NAK", 0x00000001, 2, kelm::sim::wm_nak_reply(36), ERR_WM_NAK, Stored::status, 0},
    {"calibration silent", 0x40000001, 2, ReplyFault::silence(), ERR_WM_TIMEOUT, Stored::status, 1},
    {"calibration NAK", 0x40000001, 2, kelm::sim::wm_nak_reply(40), ERR_WM_NAK, Stored::status, 1},
    {"calibration cut", 0x40000001, 2, ReplyFault::cut(10), ERR_WM_READ, Stored::status, 1},
    {"short calibration NAK", 0x80000001, 2, kelm::sim::wm_nak_reply(4), ERR_WM_NAK, Stored::status, 1},
};

TEST_P(StatusLinkFailure, LeavesTheFailingStepsFields) {
    const FailCase& c = GetParam();
    // The second status and the 40-byte size are always configured, and are used only when the
    // flags ask for them.
    monitor_reports(c.flags, 0x40000001, 40);
    sim.serial().fault_nth_reply(c.reply, c.fault);
    CaptureMessages messages;
    EXPECT_EQ(wm_read_status(si), c.error);
    EXPECT_EQ(count_of("CC?"), c.ccSent);
    // A failed status leaves every field as in kBefore. A later failure keeps the status fields
    // and stores no calibration fields.
    EXPECT_EQ(fields_of(*si), c.stored == Stored::nothing ? kBefore : after_status(c.flags));
    // The link layer, not only wm_read_status, must have reported the failure.
    EXPECT_NE(messages.text().find("wm_comm_read"), std::string::npos) << "the link reports the failure";
}

INSTANTIATE_TEST_SUITE_P(WaveMonitor, StatusLinkFailure, ::testing::ValuesIn(kFailCases),
                         testing_support::named_by([](const FailCase& c) { return c.what; }));

TEST_F(WaveMonitorStatus, NoRecordIsRefused) {
    EXPECT_EQ(wm_read_status(nullptr), ERR_INVALID_PARAM);
    EXPECT_EQ(wm_print_calibration(nullptr), ERR_INVALID_PARAM);
}

// Local time in a zone five hours behind UTC, without summer time.
class FixedZone {
public:
    // Setting TZ and calling tzset makes the printed local calibration time the same on every
    // host. Copying is deleted so the environment is restored only once.
    FixedZone() : tz_("TZ", "EST5") { tzset(); }
    ~FixedZone() { tzset(); }
    FixedZone(const FixedZone&) = delete;
    FixedZone& operator=(const FixedZone&) = delete;

private:
    testing_support::ScopedEnv tz_;
};

TEST_F(WaveMonitorStatus, PrintsEachStateByteForByte) {
    const FixedZone zone;
    struct Case {
        const char* what;
        uint32_t flags;
        std::optional<uint32_t> second;
        uint32_t ccBytes;
        std::string printed;
    };
    const std::string calibrated = "Wave monitor calibrated 2011-03-13 01:06:40\n";
    const Case cases[] = {
        {"not calibrated", 0x40000000, std::nullopt, 40, "Wave monitor not calibrated\n"},
        {"full calibration", 0x40000001, std::nullopt, 40,
         calibrated +
             "ADC Gain A : 1.500000\nADC Gain B : 2.500000\nADC Gain C : -0.750000\nADC Gain D : 0.125000\n"
             "ADC Offs A : 1\nADC Offs B : 65535\nADC Offs C : 4660\nADC Offs D : 32768\n"
             "Phs Offs 01: 0.500000\nPhs Offs 12: -1.250000\nPhs Offs 23: 3.000000\n"
             "System Gain: 2.500000\n"},
        {"gain calibration", 0x80000001, std::nullopt, 4, calibrated + "System Gain: 2.500000\n"},
        {"kind decided by a second status", 0x00000001, 0x40000001, 40, calibrated + "System Gain: 2.500000\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture is reused across cases, so each case queues its own answers before reading.
        monitor_reports(c.flags, c.second, c.ccBytes);
        ASSERT_EQ(wm_read_status(si), NO_ERROR);
        CaptureMessages messages;
        EXPECT_EQ(wm_print_calibration(si), NO_ERROR);
        // Printing follows the stored kind, which comes from the first status. The last case reads
        // 40 bytes, but its first flags have no kind bit, so only the system gain is printed.
        EXPECT_EQ(messages.text(), c.printed);
    }
}

}  // namespace
