/*
 * Checks the static table of setting lines, which maps a calibration keyword or keyword pair to
 * value specs, ranges, defaults, field getters and writer data, and checks find_setting_line over
 * it. The first tests walk setting_lines() and check each entry's structure. The ResetSlot tests
 * tie the table to sb_resetCal: every field holds the default its line names, and fields marked
 * Kept survive a reset. Getters give a None field until the sub-record exists or when an index is
 * outside the array. The last tests store values through getters the way a reader does, and show
 * the conversions cal_store_number and cal_store_text apply.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "calibration/cal_subrecords_alloc.h"
#include "calibration/cal_vocab.h"
#include "calibration/sb_release.h"
#include "calibration/sb_reset.h"
#include "calibration/setting_table.h"

namespace {

// Label for SCOPED_TRACE; system-type lines get a placeholder because their key is the system-type
// marker, not a vocabulary word.
std::string describe(const SettingLine& line) {
    if (line.key == CAL_KEY_SYSTEM_TYPE) return "<system type>";
    std::string s(cal_token_word(line.key));
    if (line.key2 != CAL_NO_KEY) {
        s.push_back(' ');
        s.append(cal_token_word(line.key2));
    }
    return s;
}

// Kinds whose bounds and defaults are compared as plain numbers.
bool is_number_kind(CalValueKind kind) {
    return kind == CalValueKind::Int || kind == CalValueKind::Real || kind == CalValueKind::Duration ||
           kind == CalValueKind::DecWord;
}

// A slot at its defaults that frees what it owns.
struct ResetSlot : ::testing::Test {
    SystemInfo si{};
    // Resets in SetUp so every test starts from the table's defaults, and releases in TearDown so
    // created sub-records are freed.
    void SetUp() override { sb_resetCal(&si); }
    void TearDown() override { sb_release(&si); }
};

// Every other key is a non-negative token. A second word is present exactly when
// cal_is_two_word_key says so. Key pairs never repeat, and lookup returns this very entry,
// compared by address.
TEST(SettingTable, KeysAreVocabularyWordsAndUnique) {
    std::set<std::pair<int32_t, int32_t>> seen;
    for (const SettingLine& line : setting_lines()) {
        SCOPED_TRACE(describe(line));
        if (line.key != CAL_KEY_SYSTEM_TYPE) {
            ASSERT_GE(line.key, 0);
            EXPECT_EQ(cal_is_two_word_key(line.key), line.key2 != CAL_NO_KEY);
            if (line.key2 != CAL_NO_KEY) {
                EXPECT_GE(line.key2, 0);
            }
        }
        EXPECT_TRUE(seen.insert({line.key, line.key2}).second) << "duplicate";
        EXPECT_EQ(find_setting_line(line.key, line.key2), &line);
    }
}

// Writer rows lie in 0 to 63, and row 0 means the line is not written and has no writerKey. A
// written line's writerKey, lowercased, must equal its keyword: "Camera BPixels" becomes "camera
// bpixels".
TEST(SettingTable, WrittenLinesHaveAKeyAndARowInTheWritersOrder) {
    for (const SettingLine& line : setting_lines()) {
        SCOPED_TRACE(describe(line));
        EXPECT_GE(line.writerRow, 0);
        EXPECT_LE(line.writerRow, 63);
        if (line.writerKey != nullptr && line.key != CAL_KEY_SYSTEM_TYPE) {
            // The writer's spelling is the keyword in mixed case.
            std::string lower;
            for (const char* p = line.writerKey; *p != '\0'; ++p) {
                lower += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
            }
            EXPECT_EQ(lower, describe(line));
            EXPECT_GT(line.writerRow, 0);
        }
        if (line.writerRow == 0) {
            EXPECT_EQ(line.writerKey, nullptr);
        }
    }
    EXPECT_EQ(find_setting_line(cal_tok("vega"))->writerRow, 4);
}

// A line is a flag line exactly when its kind is SetFlag or its handler is RingSpot. Bounds are in
// file units and defaults are in stored units, so a default is checked against the bounds times
// scale. With lo 0, hi 2 and scale 1e9, for example, the default must lie in [0, 2e9].
TEST(SettingTable, ValuesHaveSoundRangesAndDefaultsInsideThem) {
    for (const SettingLine& line : setting_lines()) {
        SCOPED_TRACE(describe(line));
        ASSERT_LE(line.valueCount, kCalMaxLineValues);
        const bool flag_line = line.flagField != nullptr && line.valueCount == 0;
        EXPECT_EQ(line.kind == CalLineKind::SetFlag || line.handler == CalHandler::RingSpot, flag_line);
        bool repeated = false;
        for (int i = 0; i < line.valueCount; ++i) {
            const CalValueSpec& v = line.values[i];
            SCOPED_TRACE(v.name);
            ASSERT_NE(v.name, nullptr);
            if (v.flags & CAL_V_REPEAT) repeated = true;
            if (v.kind == CalValueKind::Name) {
                EXPECT_NE(v.names, nullptr);
            }
            if (is_number_kind(v.kind) || v.kind == CalValueKind::Pair || v.kind == CalValueKind::RealOrPair) {
                EXPECT_LE(v.lo, v.hi);
                EXPECT_LE(v.lo2, v.hi2);
            }
            if (v.kind == CalValueKind::Int) {
                EXPECT_EQ(v.lo, std::trunc(v.lo));
                EXPECT_GE(v.lo, std::numeric_limits<int32_t>::min());
                EXPECT_LE(v.hi, std::numeric_limits<int32_t>::max());
            }
            if (v.def.kind == CalDefaultKind::Value && is_number_kind(v.kind)) {
                const double stored_lo = v.lo * v.scale;
                const double stored_hi = v.hi * v.scale;
                EXPECT_TRUE(v.def.number >= stored_lo && v.def.number <= stored_hi)
                    << "default " << v.def.number << " outside [" << stored_lo << "," << stored_hi << "]";
                if (v.flags & CAL_V_LOWER_OPEN) {
                    EXPECT_GT(v.def.number, stored_lo);
                }
            }
            if (v.def.kind == CalDefaultKind::Text) {
                EXPECT_NE(v.def.text, nullptr);
            }
            // Reset can only store a default through a field, so every default on a line with no
            // sub-record needs a getter.
            if (v.def.kind != CalDefaultKind::None && line.subRecord == CalSubRecord::None) {
                EXPECT_NE(v.field, nullptr) << "a default needs a field";
            }
        }
        // A repeating value exists exactly when maxRepeat is positive.
        EXPECT_EQ(repeated, line.maxRepeat > 0);
        EXPECT_LE(line.minRepeat, line.maxRepeat);
        for (int i = 0; i < line.failureCount; ++i) {
            ASSERT_NE(line.failures[i], nullptr);
            EXPECT_GT(std::strlen(line.failures[i]->text), 0u);
        }
        // An order-failure message exists exactly when the line needs magnifications.
        EXPECT_EQ(line.orderFailure != nullptr, (line.needs & CAL_NEEDS_MAGS) != 0);
    }
}

// "camera bad" is an alias handled like "camera bpixels" but has no writerKey, so only the bpixels
// spelling is written. "ftpavgk0" and "ftpavg_k0" reach the same field. The instrument words
// resolve to SystemType lines. Value words, "camera" on its own and "camera zoom" have no line.
TEST(SettingTable, LookupResolvesAliasesSystemWordsAndRefusesOthers) {
    const SettingLine* bpixels = find_setting_line(cal_tok("camera"), cal_tok("bpixels"));
    const SettingLine* bad = find_setting_line(cal_tok("camera"), cal_tok("bad"));
    ASSERT_NE(bpixels, nullptr);
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->handler, CalHandler::BadPixels);
    EXPECT_EQ(bad->writerKey, nullptr);
    EXPECT_STREQ(bpixels->writerKey, "Camera BPixels");
    EXPECT_EQ(find_setting_line(cal_tok("ftpavgk0"))->values[1].field,
              find_setting_line(cal_tok("ftpavg_k0"))->values[1].field);
    EXPECT_EQ(find_setting_line(cal_tok("ftpsysinitper"))->handler, CalHandler::FtpPeriod);
    EXPECT_EQ(find_setting_line(cal_tok("camera"), cal_tok("configuration"))->handler,
              CalHandler::CameraConfig);

    for (const char* system : {"vega", "ankaa", "ftpsi", "nunki", "special", "shaula"}) {
        const SettingLine* line = find_setting_line(cal_find_token(system));
        ASSERT_NE(line, nullptr) << system;
        EXPECT_EQ(line->handler, CalHandler::SystemType) << system;
    }
    // "zencoder" at the start of a line is the Z-encoder flag, not an instrument.
    EXPECT_EQ(find_setting_line(cal_tok("zencoder"))->writerKey, std::string("ZEncoder"));
    for (const char* unexpected : {"af_gain", "pr_thresh", "none", "can", "instr", "led", "xc77", "camera"}) {
        EXPECT_EQ(find_setting_line(cal_find_token(unexpected)), nullptr) << unexpected;
    }
    EXPECT_EQ(find_setting_line(cal_tok("camera"), cal_tok("zoom")), nullptr);
    EXPECT_EQ(find_setting_line(CAL_TOK_UNRECOGNISED), nullptr);
}

// Each repetition up to maxRepeat is checked. F32 fields are compared with the default rounded to
// float: 0.85 reads back as float(0.85), not the double 0.85. Kept and None defaults are skipped.
TEST_F(ResetSlot, ResetGivesEveryFieldTheDefaultTheTableNames) {
    for (const SettingLine& line : setting_lines()) {
        SCOPED_TRACE(describe(line));
        if (line.flagField != nullptr) {
            EXPECT_EQ(cal_load_number(line.flagField(si, line.axis, 0)), line.flagDefault.number);
        }
        if (line.subRecord != CalSubRecord::None) continue;
        for (int i = 0; i < line.valueCount; ++i) {
            const CalValueSpec& v = line.values[i];
            SCOPED_TRACE(v.name);
            if (v.field == nullptr) continue;
            const int32_t reps = (v.flags & CAL_V_REPEAT) ? line.maxRepeat : 1;
            for (int32_t k = 0; k < reps; ++k) {
                // Lines with a negative axis are read through index 0.
                const CalFieldRef field = v.field(si, line.axis >= 0 ? line.axis : 0, k);
                ASSERT_NE(field.type, CalFieldType::None);
                if (v.def.kind == CalDefaultKind::Text) {
                    EXPECT_EQ(cal_load_text(field), v.def.text);
                } else if (v.def.kind == CalDefaultKind::Value || v.def.kind == CalDefaultKind::Unset) {
                    const double expected = field.type == CalFieldType::F32
                                                ? static_cast<double>(static_cast<float>(v.def.number))
                                                : v.def.number;
                    EXPECT_EQ(cal_load_number(field), expected);
                }
            }
        }
    }
}

// Each Kept field, at index 0 only, gets a marker ("kept" or 1) before a second reset, which must
// leave the marker in place.
TEST_F(ResetSlot, ResetLeavesTheFieldsTheTableMarksAsKept) {
    struct Kept {
        CalFieldRef field;
        bool text;
    };
    std::vector<Kept> kept;
    for (const SettingLine& line : setting_lines()) {
        if (line.subRecord != CalSubRecord::None) continue;
        for (int i = 0; i < line.valueCount; ++i) {
            const CalValueSpec& v = line.values[i];
            if (v.def.kind != CalDefaultKind::Kept || v.field == nullptr) continue;
            const CalFieldRef field = v.field(si, 0, 0);
            if (field.type == CalFieldType::Text) {
                cal_store_text(field, "kept");
            } else {
                cal_store_number(field, 1);
            }
            kept.push_back({field, field.type == CalFieldType::Text});
        }
    }
    // The lower bound keeps the check from passing with nothing collected.
    ASSERT_GE(kept.size(), 15u);  // rFlag, customCamera, split argument, limits, voltages, wave monitor
    sb_resetCal(&si);
    for (const Kept& k : kept) {
        if (k.text) {
            EXPECT_EQ(cal_load_text(k.field), "kept");
        } else {
            EXPECT_EQ(cal_load_number(k.field), 1.0);
        }
    }
}

// The pifoc getter gives a None field until cal_need_sub_record creates the record. "pidvals_z" is
// axis 7 and creates only pidVals[7], with its initial values. The FTP dispersion table accepts
// [14][9] but not row 15 or column 10; nommag rejects index 15 and camera trans rejects axis -1.
TEST_F(ResetSlot, GettersReachSubRecordsOnlyOnceTheyExist) {
    const SettingLine& pifoc = *find_setting_line(cal_tok("pifoc"));
    EXPECT_EQ(pifoc.values[0].field(si, 0, 0).type, CalFieldType::None);
    ASSERT_TRUE(cal_need_sub_record(si, pifoc));
    ASSERT_TRUE(cal_store_number(pifoc.values[0].field(si, 0, 0), 1234));
    EXPECT_EQ(si.pifocInfo->id, 1234);

    const SettingLine& pid_z = *find_setting_line(cal_tok("pidvals_z"));
    EXPECT_EQ(pid_z.axis, 7);
    ASSERT_TRUE(cal_need_sub_record(si, pid_z));
    ASSERT_NE(si.pidVals[7], nullptr);
    EXPECT_EQ(si.pidVals[7]->slow.velFfGain, 15050);
    EXPECT_EQ(si.pidVals[6], nullptr);

    const SettingLine& disper = *find_setting_line(cal_tok("ftpdisper"));
    ASSERT_TRUE(cal_need_sub_record(si, disper));
    ASSERT_TRUE(cal_store_number(disper.values[1].field(si, 14, 9), 0.5));
    EXPECT_EQ(si.ftpInfo->disper[14][9], 0.5);
    // Indexes beyond the arrays give no field instead of a stray write.
    EXPECT_EQ(disper.values[1].field(si, 15, 0).type, CalFieldType::None);
    EXPECT_EQ(disper.values[1].field(si, 0, 10).type, CalFieldType::None);
    EXPECT_EQ(find_setting_line(cal_tok("nommag"))->values[0].field(si, 0, 15).type, CalFieldType::None);
    EXPECT_EQ(find_setting_line(cal_tok("camera"), cal_tok("trans"))->values[1].field(si, -1, 0).type,
              CalFieldType::None);
}

TEST_F(ResetSlot, WalkingAValuesLineStoresEachValueInItsField) {
    // What a reader does for a plain line: each value through its getter.
    const SettingLine& version = *find_setting_line(cal_tok("version"));
    ASSERT_EQ(version.kind, CalLineKind::Values);
    // Name values are stored as their numbers from the name lists, as a reader would store them.
    const double values[] = {static_cast<double>(cal_name_value(kCalFrameGrabbers, "pulsar")), 300,
                             static_cast<double>(cal_name_value(kCalBoardTypes, "can"))};
    for (int i = 0; i < version.valueCount; ++i) {
        ASSERT_TRUE(cal_store_number(version.values[i].field(si, 0, 0), values[i]));
    }
    EXPECT_EQ(si.frameGrabberType, 3);
    // 300 is stored as 300 % 256, which is 44.
    EXPECT_EQ(si.grabberVersion, 300 % 256);
    EXPECT_EQ(si.instrBdType, 8);
    EXPECT_EQ(version.given, CAL_GIVEN_VERSION);

    const SettingLine& backlash = *find_setting_line(cal_tok("xaxisbacklash"));
    ASSERT_TRUE(cal_store_number(backlash.values[0].field(si, 0, 0), 0.1));
    // Read back as float(0.1) widened to double, so the field keeps only float precision.
    EXPECT_EQ(si.xAxisBacklash, static_cast<double>(0.1f));

    const SettingLine& tune = *find_setting_line(cal_tok("wmtunerange"));
    // Values are multiplied by their scale before storing, as a reader does. Value 0 lands in
    // wmTuneRange[1], so the range reads back reversed: 3e9 first, then 2e9.
    ASSERT_TRUE(cal_store_number(tune.values[0].field(si, 0, 0), 2 * tune.values[0].scale));
    ASSERT_TRUE(cal_store_number(tune.values[1].field(si, 0, 0), 3 * tune.values[1].scale));
    EXPECT_EQ(si.wmTuneRange[0], 3e9);  // the file's second value comes first
    EXPECT_EQ(si.wmTuneRange[1], 2e9);
}

// Number stores convert to the field's type. An int32 keeps the low 32 bits, so 2^33 + 5 becomes
// 5; NaN into uint16 gives 0; -7.9 truncates to -7; a double keeps 1e300 unchanged. A number into
// a text field, text into a number field and an empty reference are all refused. An empty
// reference loads as empty text, and text longer than kCalWordMax is cut to that length.
TEST(CalField, StoresConvertAndTextsAreBounded) {
    int32_t i32 = 0;
    uint16_t u16 = 0;
    double d = 0;
    EXPECT_TRUE(cal_store_number(cal_field(i32), 2147483648.0 * 4 + 5));
    EXPECT_EQ(i32, 5);  // keeps the low bits, as the 32-bit field would
    EXPECT_TRUE(cal_store_number(cal_field(u16), std::nan("")));
    EXPECT_EQ(u16, 0);
    EXPECT_TRUE(cal_store_number(cal_field(i32), -7.9));
    EXPECT_EQ(i32, -7);
    EXPECT_TRUE(cal_store_number(cal_field(d), 1e300));
    EXPECT_EQ(cal_load_number(cal_field(d)), 1e300);

    CalText text{};
    EXPECT_FALSE(cal_store_number(cal_field(text), 1));
    EXPECT_TRUE(cal_store_text(cal_field(text), std::string(500, 'x')));
    EXPECT_EQ(cal_load_text(cal_field(text)).size(), kCalWordMax);
    EXPECT_FALSE(cal_store_text(cal_field(i32), "x"));
    EXPECT_FALSE(cal_store_text(CalFieldRef{}, "x"));
    EXPECT_TRUE(cal_load_text(CalFieldRef{}).empty());
}

}  // namespace
