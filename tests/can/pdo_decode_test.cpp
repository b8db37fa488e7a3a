// PDO decoding, COB-ID plans and the status mapping as pure functions.
#include <gtest/gtest.h>

#include <vector>

#include "can/can_dll.h"
#include "can/can_pdo_cobids.h"
#include "can/can_pdo_decode.h"
#include "errors/err_codes.h"
#include "tests/can/pdo_maker.h"

namespace {

// Copies only the first r.count entries of the result's fixed code array, so unused slots past the
// count never enter a comparison; the expected vectors then match element by element, in emission
// order.
std::vector<int32_t> codes_of(const PdoDecodeResult& r) {
    return std::vector<int32_t>(r.codes.begin(), r.codes.begin() + r.count);
}

// One decode step: the facts (system type and turret setting), the state before, one PDO, the
// codes expected in order, and the three state fields expected afterwards.
struct DecodeCase {
    const char* name;
    int32_t systemType;
    int32_t turret;
    PdoDecodeState before;
    PdoRecord pdo;
    std::vector<int32_t> codes;
    int32_t zoomStateAfter;
    int32_t lastZoomAfter;
    int32_t lastTurretAfter;
};

// Start states that differ only in zoom state, with lastZoom and lastTurret zero; the brace order
// is zoomState, lastZoom, lastTurret, as the checks in EveryFamilyAndCode read them.
constexpr PdoDecodeState kIdle{CAN_ZOOM_IDLE, 0, 0};
constexpr PdoDecodeState kMoving{CAN_ZOOM_MOVING, 0, 0};
constexpr PdoDecodeState kSettling{CAN_ZOOM_SETTLING, 0, 0};

// Zoom byte 0 bit 0x08 drives the state machine. From idle or moving it gives moving plus a code
// each time. Clearing it from moving goes silently to settling. In settling, 0x20 holds settling,
// and a clear byte emits settled and returns to idle. From settling, 0x08 emits settled and then
// moving. Byte 1 passes through the zoom table (raw 1 gives 6, raw 6 gives 1, 0 and 7 map to
// themselves). Raw values above 7 keep the last position. A code is emitted only when the position
// changes, so a lastZoom of 255 makes position 0 count as new.
const DecodeCase kDecodeCases[] = {
    // Brush-motor families: turret (0x1BF) and zoom (0x2BF).
    {"turret changes", 22, 2, kIdle, make_pdo<PdoRecord>(0x1BF, {3}), {CAN_EV_TURRET}, 0, 0, 3},
    {"turret unchanged", 22, 2, PdoDecodeState{0, 0, 3}, make_pdo<PdoRecord>(0x1BF, {3}), {}, 0, 0, 3},
    {"turret not encoded", 11, 1, kIdle, make_pdo<PdoRecord>(0x1BF, {3}), {}, 0, 0, 0},
    {"zoom starts moving", 31, 0, kIdle, make_pdo<PdoRecord>(0x2BF, {0x08, 0}), {CAN_EV_ZOOM_MOVING}, 1, 0, 0},
    {"zoom keeps moving", 31, 0, kMoving, make_pdo<PdoRecord>(0x2BF, {0x08, 0}), {CAN_EV_ZOOM_MOVING}, 1, 0, 0},
    {"moving becomes settling", 13, 0, kMoving, make_pdo<PdoRecord>(0x2BF, {0x00, 0}), {}, 2, 0, 0},
    {"settling with busy bit stays", 13, 0, kSettling, make_pdo<PdoRecord>(0x2BF, {0x20, 0}), {}, 2, 0, 0},
    {"settled", 13, 0, kSettling, make_pdo<PdoRecord>(0x2BF, {0x00, 0}), {CAN_EV_ZOOM_SETTLED}, 0, 0, 0},
    {"settled then moving then position", 29, 0, kSettling, make_pdo<PdoRecord>(0x2BF, {0x08, 1}),
     {CAN_EV_ZOOM_SETTLED, CAN_EV_ZOOM_MOVING, CAN_EV_ZOOM_POSITION}, 1, 6, 0},
    {"position through the zoom table", 35, 0, kIdle, make_pdo<PdoRecord>(0x2BF, {0, 6}), {CAN_EV_ZOOM_POSITION}, 0, 1, 0},
    {"raw 7 is position 7", 35, 0, kIdle, make_pdo<PdoRecord>(0x2BF, {0, 7}), {CAN_EV_ZOOM_POSITION}, 0, 7, 0},
    {"raw 0 is position 0, unchanged", 35, 0, kIdle, make_pdo<PdoRecord>(0x2BF, {0, 0}), {}, 0, 0, 0},
    {"raw above 7 keeps the position", 35, 0, PdoDecodeState{0, 5, 0}, make_pdo<PdoRecord>(0x2BF, {0, 8}), {}, 0, 5, 0},
    {"raw 255 keeps the position", 35, 0, PdoDecodeState{0, 5, 0}, make_pdo<PdoRecord>(0x2BF, {0, 255}), {}, 0, 5, 0},
    {"first position after the reset", 11, 0, PdoDecodeState{0, 255, 0}, make_pdo<PdoRecord>(0x2BF, {0, 0}),
     {CAN_EV_ZOOM_POSITION}, 0, 0, 0},
    // Vega families: wands, ring/spot, focus.
    {"wand 1", 23, 0, kIdle, make_pdo<PdoRecord>(0x1C8, {1}), {CAN_EV_WAND_1}, 0, 0, 0},
    {"wand 2", 30, 0, kIdle, make_pdo<PdoRecord>(0x1C8, {2}), {CAN_EV_WAND_2}, 0, 0, 0},
    {"second wand 3", 32, 0, kIdle, make_pdo<PdoRecord>(0x1C9, {3}), {CAN_EV_WAND_3}, 0, 0, 0},
    {"wand 4 is nothing", 33, 0, kIdle, make_pdo<PdoRecord>(0x1C8, {4}), {}, 0, 0, 0},
    {"wand 0 is nothing", 25, 0, kIdle, make_pdo<PdoRecord>(0x1C9, {0}), {}, 0, 0, 0},
    {"wand on type 26", 26, 0, kIdle, make_pdo<PdoRecord>(0x1C9, {1}), {CAN_EV_WAND_1}, 0, 0, 0},
    {"ring/spot 1", 23, 0, kIdle, make_pdo<PdoRecord>(0x2C4, {0, 0, 1}), {CAN_EV_RING_SPOT_1}, 0, 0, 0},
    {"ring/spot 2", 25, 0, kIdle, make_pdo<PdoRecord>(0x2C4, {0, 0, 2}), {CAN_EV_RING_SPOT_2}, 0, 0, 0},
    {"ring/spot moving", 23, 0, kIdle, make_pdo<PdoRecord>(0x2C4, {0x02, 0, 1}), {}, 0, 0, 0},
    {"ring/spot 3 is nothing", 23, 0, kIdle, make_pdo<PdoRecord>(0x2C4, {0, 0, 3}), {}, 0, 0, 0},
    {"ring/spot not on type 26", 26, 0, kIdle, make_pdo<PdoRecord>(0x2C4, {0, 0, 1}), {}, 0, 0, 0},
    {"focus", 33, 0, kIdle, make_pdo<PdoRecord>(0x1C0, {0x55}), {CAN_EV_FOCUS}, 0, 0, 0},
    {"focus not on type 25", 25, 0, kIdle, make_pdo<PdoRecord>(0x1C0, {0}), {}, 0, 0, 0},
    {"ND-wheel status makes no code", 23, 0, kIdle, make_pdo<PdoRecord>(0x2C0, {0x1A}), {}, 0, 0, 0},
    // Families and PDOs that make nothing.
    {"type 28 gets no events", 28, 2, kIdle, make_pdo<PdoRecord>(0x2BF, {0x08, 1}), {}, 0, 0, 0},
    {"type 34 gets no events", 34, 2, kIdle, make_pdo<PdoRecord>(0x1BF, {3}), {}, 0, 0, 0},
    {"other type", 5, 0, kIdle, make_pdo<PdoRecord>(0x1C8, {1}), {}, 0, 0, 0},
    {"wand PDO on a brush-motor family", 22, 0, kIdle, make_pdo<PdoRecord>(0x1C8, {1}), {}, 0, 0, 0},
    {"zoom PDO on a Vega family", 23, 0, kIdle, make_pdo<PdoRecord>(0x2BF, {0x08, 1}), {}, 0, 0, 0},
    {"wand on the wrong function", 23, 0, kIdle, make_pdo<PdoRecord>(0x2C8, {1}), {}, 0, 0, 0},
};

// Each case starts from its own copy of the before state; can_decode_pdo updates s through the
// reference, which is how the after fields are checked. SCOPED_TRACE names the failing row, and
// the leading true in the facts means the instrument is on CAN.
TEST(PdoDecode, EveryFamilyAndCode) {
    for (const DecodeCase& c : kDecodeCases) {
        SCOPED_TRACE(c.name);
        PdoDecodeState s = c.before;
        const PdoDecodeResult r = can_decode_pdo(PdoDecodeFacts{true, c.systemType, c.turret}, s, c.pdo);
        EXPECT_EQ(codes_of(r), c.codes);
        EXPECT_EQ(s.zoomState, c.zoomStateAfter);
        EXPECT_EQ(s.lastZoom, c.lastZoomAfter);
        EXPECT_EQ(s.lastTurret, c.lastTurretAfter);
    }
}

// With the on-CAN fact false, even a PDO that would emit a wand code yields no codes. Starting
// from settling shows that the zoom state is left untouched.
TEST(PdoDecode, NotOnCanYieldsNothing) {
    PdoDecodeState s = kSettling;
    const PdoDecodeResult r = can_decode_pdo(PdoDecodeFacts{false, 23, 0}, s, make_pdo<PdoRecord>(0x1C8, {1}));
    EXPECT_EQ(r.count, 0);
    EXPECT_EQ(s.zoomState, CAN_ZOOM_SETTLING);
}

// The 0x2C0 PDO's byte 0 fills r.ndw only on the Vega families; types 22 and 28 report it absent.
// The expected values match byte 0 masked with 0x18 for home and 0x02 for moving. For example,
// 0x1A gives 0x18 and 0x02, and 0xE5 gives 0 for both.
TEST(PdoDecode, NdwStatusFromTheFocusNode) {
    struct Case {
        int32_t systemType;
        uint8_t byte0;
        bool present;
        int32_t home;
        int32_t moving;
    };
    const Case cases[] = {
        {23, 0x1A, true, 0x18, 0x02}, {26, 0x08, true, 0x08, 0}, {25, 0x02, true, 0, 0x02},
        {30, 0xE5, true, 0, 0},       {22, 0x1A, false, 0, 0},   {28, 0x1A, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.systemType);
        PdoDecodeState s;
        const PdoDecodeResult r = can_decode_pdo(PdoDecodeFacts{true, c.systemType, 0}, s, make_pdo<PdoRecord>(0x2C0, {c.byte0}));
        EXPECT_EQ(r.ndw.present, c.present);
        // Home and moving are compared only when the status is present, because an absent status
        // carries no meaningful fields.
        if (c.present) {
            EXPECT_EQ(r.ndw.homeStatus, c.home);
            EXPECT_EQ(r.ndw.moving, c.moving);
        }
    }
}

// The sequence the zoom changer sends while it moves, with the position
// byte unchanged throughout.
TEST(PdoDecode, ZoomStateMachineOverASequence) {
    // lastZoom starts at 4 and raw 3 maps to position 4, so no position code appears anywhere in
    // this sequence; only zoom state changes produce codes.
    PdoDecodeState s{CAN_ZOOM_IDLE, 4, 0};
    const PdoDecodeFacts facts{true, 11, 0};
    const uint8_t raw4 = 3;  // zoom table: raw 3 is position 4
    // Two busy PDOs each emit the same code. The third PDO, with the bit cleared, moves silently
    // to settling, and 0x20 keeps it there. A further clear emits one code and returns to idle,
    // and a clear while idle emits nothing.
    EXPECT_EQ(codes_of(can_decode_pdo(facts, s, make_pdo<PdoRecord>(0x2BF, {0x08, raw4}))), std::vector<int32_t>{12});
    EXPECT_EQ(codes_of(can_decode_pdo(facts, s, make_pdo<PdoRecord>(0x2BF, {0x08, raw4}))), std::vector<int32_t>{12});
    EXPECT_EQ(codes_of(can_decode_pdo(facts, s, make_pdo<PdoRecord>(0x2BF, {0x00, raw4}))), std::vector<int32_t>{});
    EXPECT_EQ(s.zoomState, CAN_ZOOM_SETTLING);
    EXPECT_EQ(codes_of(can_decode_pdo(facts, s, make_pdo<PdoRecord>(0x2BF, {0x20, raw4}))), std::vector<int32_t>{});
    EXPECT_EQ(codes_of(can_decode_pdo(facts, s, make_pdo<PdoRecord>(0x2BF, {0x00, raw4}))), std::vector<int32_t>{3});
    EXPECT_EQ(s.zoomState, CAN_ZOOM_IDLE);
    EXPECT_EQ(codes_of(can_decode_pdo(facts, s, make_pdo<PdoRecord>(0x2BF, {0x00, raw4}))), std::vector<int32_t>{});
}

// The result lists COB-IDs in a fixed order, so the expected vectors must keep it. For brush
// families, turret 2 adds 0x1BF. Zoom 1 adds 0x2BF on any product, but zoom 2 adds it only on D5.
// Vega families get one set regardless of turret and zoom, with 0x1C0 missing on type 25 and 0x1C0
// and 0x2C4 missing on type 26, matching the decode table. Types 28 and 34 get nothing.
TEST(PdoCobIds, PerFamily) {
    struct Case {
        const char* name;
        int32_t systemType, turret, zoom, product;
        std::vector<uint32_t> ids;
    };
    const Case cases[] = {
        {"encoded turret, D5 motorized zoom", 11, 2, 2, CAN_BRMOTOR_PRODUCT_D5, {0x1BF, 0x2BF}},
        {"motorized zoom on D7 reports nothing", 13, 0, 2, CAN_BRMOTOR_PRODUCT_D7, {}},
        {"encoded zoom on D7", 22, 1, 1, CAN_BRMOTOR_PRODUCT_D7, {0x2BF}},
        {"encoded zoom on D5", 29, 0, 1, CAN_BRMOTOR_PRODUCT_D5, {0x2BF}},
        {"unknown product", 31, 2, 1, -1, {0x1BF}},
        {"no turret, no zoom", 35, 0, 0, CAN_BRMOTOR_PRODUCT_D5, {}},
        {"Vega", 23, 0, 0, -1, {0x1C0, 0x1C8, 0x1C9, 0x2C0, 0x2C4}},
        {"Rigel", 30, 2, 2, -1, {0x1C0, 0x1C8, 0x1C9, 0x2C0, 0x2C4}},
        {"Lyra", 32, 0, 0, -1, {0x1C0, 0x1C8, 0x1C9, 0x2C0, 0x2C4}},
        {"Deneb", 33, 0, 0, -1, {0x1C0, 0x1C8, 0x1C9, 0x2C0, 0x2C4}},
        {"Mirfak", 25, 0, 0, -1, {0x1C8, 0x1C9, 0x2C0, 0x2C4}},
        {"Pollux", 26, 0, 0, -1, {0x1C8, 0x1C9, 0x2C0}},
        {"Hadar", 28, 2, 2, CAN_BRMOTOR_PRODUCT_D5, {}},
        {"Gacrux", 34, 2, 2, CAN_BRMOTOR_PRODUCT_D5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the first r.count entries of the fixed ids array are compared.
        const PdoCobIds r = can_pdo_cob_ids(c.systemType, c.turret, c.zoom, c.product);
        EXPECT_EQ(std::vector<uint32_t>(r.ids.begin(), r.ids.begin() + r.count), c.ids);
    }
}

// Status 1 is success and -1 to -6 map to distinct CAN errors. Every other value tried, including
// 0, 2, -7 and INT32_MIN, maps to ERR_UNKNOWN.
TEST(CanStatus, MapsToErrorCodes) {
    const std::pair<int32_t, int32_t> cases[] = {
        {1, NO_ERROR},
        {-1, ERR_CAN_ERROR},
        {-2, ERR_CAN_NOT_CONNECTED},
        {-3, ERR_CAN_TIMEOUT},
        {-4, ERR_CAN_TCP_TRANSMISSION_ERROR},
        {-5, ERR_CAN_BUFFER_TOO_SMALL},
        {-6, ERR_CAN_NO_PDO},
        {-7, ERR_UNKNOWN},
        {0, ERR_UNKNOWN},
        {2, ERR_UNKNOWN},
        {INT32_MIN, ERR_UNKNOWN},
    };
    // The streamed status names the input whose mapping failed.
    for (const auto& [status, code] : cases) EXPECT_EQ(can_map_status(status), code) << status;
}

}  // namespace
