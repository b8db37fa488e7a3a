// The acquisition manager's pure choices: the grabber's figures as fields,
// the default modes, the board-6 exposure code and the frame-rate codes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "acquisition/manager/camera_choices.h"
#include "acquisition/manager/mode_figures.h"
#include "errors/err_codes.h"

namespace {

using namespace kelm::acquisition;

using Figures = std::map<std::string, double>;

// Makes the query mode_fields reads through. A name in the map yields its value, and any other
// name yields an empty Figure, which models a figure the grabber did not deliver. The lambda holds
// the map by reference, so the map must outlive every call of the query.
FigureQuery query_of(const Figures& figures) {
    return [&figures](const char* name) -> Figure {
        const auto it = figures.find(name);
        return it == figures.end() ? std::nullopt : Figure(it->second);
    };
}

TEST(ModeFigures, FiguresBecomeFieldsWithGuardedDivisions) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        Figures figures;
        int32_t result;
        ModeFields fields;
    };
    // Worked from the rows: 1280 over X scale 2 gives 640, 1024 over Y scale 4 gives 256, and 1001
    // over 3 truncates to 333. A delivered integration period wins and truncates, 12.9 to 12; with
    // a rate alone the integration is 1000/30, truncated to 33. 12 bits take 2 bytes and 17 take
    // 3, while a resolution of 0, or none, counts as 8 bits in 1 byte.
    const Case cases[] = {
        {"all delivered", {{"DATA RATE", 25}, {"MAX USER WIDTH", 1280}, {"MAX USER HEIGHT", 1024},
                           {"X DATA SCALE", 2}, {"Y DATA SCALE", 4}, {"DATA RESOLUTION", 12},
                           {"MEAS INTEGRATION PERIOD", 12.9}},
         NO_ERROR, {25, 640, 256, 12, 2, 12}},
        {"nothing delivered", {}, NO_ERROR, {0, 0, 0, 0, 1, 8}},
        {"exposure from the rate", {{"DATA RATE", 30}}, NO_ERROR, {30, 0, 0, 33, 1, 8}},
        {"scales of 0 and below count as 1", {{"MAX USER WIDTH", 800}, {"MAX USER HEIGHT", 600},
                                              {"X DATA SCALE", 0}, {"Y DATA SCALE", -2}},
         NO_ERROR, {0, 800, 600, 0, 1, 8}},
        {"resolution 0 counts as 8", {{"DATA RESOLUTION", 0}}, NO_ERROR, {0, 0, 0, 0, 1, 8}},
        {"17 bits take 3 bytes", {{"DATA RESOLUTION", 17}}, NO_ERROR, {0, 0, 0, 0, 3, 17}},
        {"truncated sizes", {{"MAX USER WIDTH", 1001}, {"X DATA SCALE", 3}}, NO_ERROR, {0, 333, 0, 0, 1, 8}},
        {"largest width", {{"MAX USER WIDTH", 32767}}, NO_ERROR, {0, 32767, 0, 0, 1, 8}},
        {"width beyond 16 bits", {{"MAX USER WIDTH", 32768}}, ERR_ACQ_INVALID_MODE, {}},
        {"height beyond 16 bits", {{"MAX USER HEIGHT", 1e9}}, ERR_ACQ_INVALID_MODE, {}},
        {"width not a number", {{"MAX USER WIDTH", nan}}, ERR_ACQ_INVALID_MODE, {}},
        {"rate infinite", {{"DATA RATE", inf}}, ERR_ACQ_INVALID_MODE, {}},
        {"tiny rate", {{"DATA RATE", 1e-9}}, ERR_ACQ_INVALID_MODE, {}},
        {"exposure beyond 32 bits", {{"MEAS INTEGRATION PERIOD", 3e9}}, ERR_ACQ_INVALID_MODE, {}},
        {"resolution beyond 32 bits", {{"DATA RESOLUTION", 1e10}}, ERR_ACQ_INVALID_MODE, {}},
        {"resolution not a number", {{"DATA RESOLUTION", nan}}, ERR_ACQ_INVALID_MODE, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModeFields f;
        // Primed with 99 so the failing branch can show that an error leaves the output width as
        // it was.
        f.width = 99;  // unchanged on failure
        // ASSERT_EQ returns from the whole test on a wrong result, so the cases after it are not
        // run.
        ASSERT_EQ(mode_fields(query_of(c.figures), &f), c.result);
        if (c.result != NO_ERROR) {
            EXPECT_EQ(f.width, 99);
            continue;
        }
        EXPECT_EQ(f.rate, c.fields.rate);
        EXPECT_EQ(f.width, c.fields.width);
        EXPECT_EQ(f.height, c.fields.height);
        EXPECT_EQ(f.integration, c.fields.integration);
        EXPECT_EQ(f.bytes, c.fields.bytes);
        EXPECT_EQ(f.bits, c.fields.bits);
    }
}

// The first figure truncates, 64.9 to 64, while the second comes out doubled, 16667.5 × 2 = 33335;
// absent figures give 0. A second figure of 2e9 doubles past 32 signed bits and fails, and a first
// of -3e9 fails as it stands.
TEST(ModeFigures, PeriodsAndCounts) {
    int32_t h = -1;
    int32_t v = -1;
    EXPECT_EQ(mode_periods(64.9, 16667.5, &h, &v), NO_ERROR);
    EXPECT_EQ(h, 64);
    EXPECT_EQ(v, 33335);
    EXPECT_EQ(mode_periods(std::nullopt, std::nullopt, &h, &v), NO_ERROR);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(mode_periods(1, 2e9, &h, &v), ERR_ACQ_INVALID_MODE);
    EXPECT_EQ(mode_periods(-3e9, 1, &h, &v), ERR_ACQ_INVALID_MODE);
    // count_field truncates a figure that fits the signed bit width and otherwise gives 0, not an
    // error: 1e12 is past 32 bits, and 40000 is past the 16-bit limit of 32767.
    EXPECT_EQ(count_field(4.0, 32), 4);
    EXPECT_EQ(count_field(std::nullopt, 32), 0);
    EXPECT_EQ(count_field(1e12, 32), 0);
    EXPECT_EQ(count_field(40000, 16), 0);
    EXPECT_EQ(count_field(std::numeric_limits<double>::quiet_NaN(), 16), 0);
    // Positive scales pass through, fractions included; absent or non-positive ones become 1.
    EXPECT_EQ(data_scale(std::nullopt), 1);
    EXPECT_EQ(data_scale(-1), 1);
    EXPECT_EQ(data_scale(2.5), 2.5);
}

TEST(CameraChoices, DefaultModesByCameraType) {
    struct Case {
        int32_t camera;
        int32_t system;
        int32_t modes;
        DefaultModes expected;
    };
    // Types 1, 6, 8, 9, 13, 19, 20, 23 and 29 get all three; 2 and 3 get live only; 11 and 12 get
    // live and grab, but type 12 on systems 24 and 25 gets nothing. Types 25, 28, 30 and 31 get
    // only the flag, and 4, 18 and 33 get nothing, as do 6 and 1 with fewer than 2 modes.
    const Case cases[] = {
        {1, 5, 2, {1, 1, 1}},   {6, 5, 2, {1, 1, 1}},   {8, 5, 3, {1, 1, 1}},   {9, 5, 2, {1, 1, 1}},
        {13, 5, 2, {1, 1, 1}},  {19, 5, 2, {1, 1, 1}},  {20, 5, 2, {1, 1, 1}},  {23, 5, 2, {1, 1, 1}},
        {29, 5, 2, {1, 1, 1}},  {2, 5, 2, {1, 0, 0}},   {3, 5, 2, {1, 0, 0}},   {11, 5, 2, {1, 1, 0}},
        {12, 5, 2, {1, 1, 0}},  {12, 24, 2, {0, 0, 0}}, {12, 25, 2, {0, 0, 0}}, {12, 23, 2, {1, 1, 0}},
        {25, 5, 2, {0, 0, 1}},  {28, 5, 2, {0, 0, 1}},  {30, 5, 2, {0, 0, 1}},  {31, 5, 2, {0, 0, 1}},
        {4, 5, 2, {0, 0, 0}},   {18, 5, 7, {0, 0, 0}},  {33, 5, 2, {0, 0, 0}},  {6, 5, 1, {0, 0, 0}},
        {1, 5, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("camera " + std::to_string(c.camera) + " system " + std::to_string(c.system) + " modes " +
                     std::to_string(c.modes));
        const DefaultModes d = default_modes(c.camera, c.system, c.modes);
        EXPECT_EQ(d.liveMode, c.expected.liveMode);
        EXPECT_EQ(d.grabMode, c.expected.grabMode);
        EXPECT_EQ(d.cameraFlag, c.expected.cameraFlag);
    }
}

// The code is e × 32 + m rounded, with e and m as the row comments give them: 0.01 gives 128 + 28
// = 156, 7e-4 gives 32 + 2 = 34, and 1e-3 gives 32 + 16 = 48. It is clamped to 0..255, so 0.085,
// reaching 256, stays at 255, and zero, negative or NaN seconds give 0.
TEST(CameraChoices, ExposureCodeInOneByte) {
    struct Case {
        double seconds;
        int32_t code;
    };
    const Case cases[] = {
        {0.01, 156},     // e = 4, m = 27.9
        {3.3376e-4, 0},  // e = 0, m = 0
        {7e-4, 34},      // e = 1, m = 1.56
        {1e-3, 48},      // e = 1, m = 15.94
        {0.08, 252},
        {0.085, 255},    // e = 7, m = 31.7: 256 kept at 255
        {1.0, 255},
        {1e300, 255},
        {3e-4, 0},       // m below 0 kept at 0
        {1e-6, 0},
        {0, 0},
        {-1, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(exposure_code(c.seconds), c.code);
    }
}

TEST(CameraChoices, RateCodes) {
    struct Case {
        const char* what;
        bool can;  // else the serial board
        int32_t board;
        int32_t camera;
        double rate;
        RateKind kind;
        int32_t value;
    };
    // The CAN paths build codes from R/4, here 9, and the serial paths from R itself. With a
    // negative base the shift gives -5 >> 2 = -2, where division would give -1.
    const int32_t R = 37;  // R/4 = 9
    // For camera 6 the rates 130, 221.6, 120 and 60 add 0, 4, 8 and 12 to R/4 on CAN, but 0, 2, 1
    // and 3 to R on the serial board. 121 on CAN and 119 on serial still count as 120, while 125
    // matches no rate.
    const Case cases[] = {
        {"6 at 221.6", true, 8, 6, 221.6, RateKind::code, 9 + 4},
        {"6 at 130", true, 8, 6, 130, RateKind::code, 9},
        {"6 at 120", true, 8, 6, 120, RateKind::code, 9 + 8},
        {"6 at 121.0 is 120", true, 8, 6, 121.0, RateKind::code, 9 + 8},
        {"6 at 60", true, 8, 6, 60.4, RateKind::code, 9 + 12},
        {"6 at 125.0 matches none", true, 8, 6, 125.0, RateKind::no_match, 0},
        {"8 at 59.82", true, 8, 8, 59.82, RateKind::code, 9 + 12},
        {"8 at 29.97", true, 8, 8, 30, RateKind::code, 9 + 4},
        {"13 sets the shutter", true, 8, 13, 77, RateKind::shutter, R},
        {"other cameras program nothing", true, 8, 1, 30, RateKind::none, 0},
        {"uz 6 at 221.6", false, 1, 6, 221.6, RateKind::code, R + 2},
        {"uz 6 at 130", false, 6, 6, 130, RateKind::code, R},
        {"uz 6 at 120", false, 7, 6, 119, RateKind::code, R + 1},
        {"uz 6 at 60", false, 3, 6, 60, RateKind::code, R + 3},
        {"uz 6 at 125", false, 3, 6, 125, RateKind::no_match, 0},
        {"uz 8 at 59.82 board 1", false, 1, 8, 59.82, RateKind::code, R + 3},
        {"uz 8 at 29.97 board 6", false, 6, 8, 29.97, RateKind::code, R + 2},
        {"uz 8 on board 3 above 29.97", false, 3, 8, 59.82, RateKind::two_way, 0},
        {"uz 8 on board 3 at 29.97", false, 3, 8, 29.97, RateKind::two_way, 1},
        {"uz 1 above 25", false, 1, 1, 30, RateKind::two_way, 0},
        {"uz 1 at 25", false, 7, 1, 25, RateKind::two_way, 1},
        {"uz 13", false, 3, 13, 1, RateKind::shutter, R},
        {"uz other", false, 3, 18, 1, RateKind::none, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // In these rows the serial board number changes the outcome only for camera 8: board 3
        // gives a two-way value, 0 above 29.97 and 1 at it, while boards 1 and 6 give codes.
        const RateProgram p = c.can ? can_rate_program(c.camera, R, c.rate) : uz_rate_program(c.board, c.camera, R, c.rate);
        EXPECT_EQ(p.kind, c.kind);
        EXPECT_EQ(p.value, c.value);
    }
    // R/4 is a shift: a negative base rounds down.
    EXPECT_EQ(can_rate_program(6, -5, 130).value, -2);
}

}  // namespace
