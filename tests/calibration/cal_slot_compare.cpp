/*
 * Checks that two calibration slots hold the same settings by walking the setting table. For each
 * written line it reads every field through the line's getter from both slots, compares text
 * exactly, and compares numbers within a tolerance after dividing by the line's scale. Keys or
 * sub-records named in the comma-separated `unwritten` list are skipped, and so are LLC Range
 * lines on board type 7. After the table pass, the fields set by special lines are compared
 * directly, and for each sub-record pointer only whether it exists on both sides.
 */
#include "cal_slot_compare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "calibration/setting_table.h"

namespace {

// Exact equality or two NaNs match, and infinities of the same sign match through a == b.
// Otherwise the gap may be 6e-4 absolute plus 0.5% of b. So b = 100 allows a gap of 0.5006, and b
// = 0 allows 0.0006.
bool close_enough(double a, double b) {
    if (a == b || (std::isnan(a) && std::isnan(b))) return true;
    return std::fabs(a - b) <= 6e-4 + 5e-3 * std::fabs(b);
}

// Whether `name` is one of the comma-separated entries of `list`.
bool listed(std::string_view list, std::string_view name) {
    // Only leading spaces are stripped from each entry, so "LLC Freq, ftpInfo" matches "ftpInfo".
    // An empty name, as for a line without a sub-record, matches only an empty entry, such as one
    // between two commas.
    while (!list.empty()) {
        const size_t comma = list.find(',');
        std::string_view entry = list.substr(0, comma);
        while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
        if (entry == name) return true;
        // With no comma left this was the last entry. npos + 1 wraps to 0 and would hand back the
        // whole list again, so the list is emptied explicitly to end the loop.
        list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    }
    return false;
}

// The line's key as written; the system-type line's begins with the system's name.
std::string_view key_of(const SettingLine& line) { return line.writerKey != nullptr ? line.writerKey : "system"; }

// The sub-record a line's values live in ("ftpInfo" of "ftpInfo->sys"), or empty.
std::string_view sub_record_of(const SettingLine& line) {
    // A null fields string counts as empty, giving no sub-record.
    const std::string_view fields = line.fields != nullptr ? line.fields : "";
    // Only the text before the first "->" is taken; with no arrow the line has no sub-record.
    const size_t arrow = fields.find("->");
    return arrow == std::string_view::npos ? std::string_view{} : fields.substr(0, arrow);
}

// Reads each value of one line from both slots through its getter. A value is read for every
// magnification index (kCalMaxMags of them) when the line's first value is flagged CAL_V_INDEX,
// otherwise once, and for every repeat. A line with a fixed axis uses that axis in place of the
// index.
void expect_same_values(const SettingLine& line, SystemInfo& expected, SystemInfo& actual) {
    // The PID lines' values are in both halves, the both-channel lines' in both channels.
    const int32_t reps =
        line.handler == CalHandler::PidVals || line.handler == CalHandler::LlcBothChannels ? 2 : 1;
    // The first value's flag alone decides whether the whole line is indexed.
    const bool indexed = line.valueCount > 0 && (line.values[0].flags & CAL_V_INDEX) != 0;
    for (int i = 0; i < line.valueCount; ++i) {
        const CalValueSpec& v = line.values[i];
        // A value without a getter has no slot field to compare.
        if (v.field == nullptr) continue;
        // A repeated value runs up to the line's maxRepeat; for example, maxRepeat 4 compares k =
        // 0 to 3. Other values use reps: 2 for the PID and both-channel lines, else 1.
        const int32_t repeats = (v.flags & CAL_V_REPEAT) ? line.maxRepeat : reps;
        for (int32_t index = 0; index < (indexed ? kCalMaxMags : 1); ++index) {
            for (int32_t k = 0; k < repeats; ++k) {
                const int32_t at = line.axis >= 0 ? line.axis : index;
                const CalFieldRef e = v.field(expected, at, k);
                const CalFieldRef a = v.field(actual, at, k);
                SCOPED_TRACE(std::string(key_of(line)) + " " + v.name + " [" + std::to_string(at) + "][" +
                             std::to_string(k) + "]");
                // On a type mismatch the ASSERT returns from this helper, so the rest of this
                // line's values go unchecked. expect_same_slot still moves on to the next line.
                ASSERT_EQ(e.type, a.type);
                if (e.type == CalFieldType::Text) {
                    EXPECT_EQ(cal_load_text(e), cal_load_text(a));
                } else {
                    // Compared in the file's units, as the writer prints them.
                    EXPECT_TRUE(close_enough(cal_load_number(a) / v.scale, cal_load_number(e) / v.scale))
                        << cal_load_number(a) << " vs " << cal_load_number(e);
                }
            }
        }
    }
}

}  // namespace

void expect_same_slot(const SystemInfo& expected_const, const SystemInfo& actual_const, std::string_view unwritten) {
    // The field getters take the slot as writable; nothing is changed.
    SystemInfo& expected = const_cast<SystemInfo&>(expected_const);
    SystemInfo& actual = const_cast<SystemInfo&>(actual_const);
    for (const SettingLine& line : setting_lines()) {
        // A writerRow of 0 marks a line the writer does not emit, so there is nothing to compare.
        if (line.writerRow == 0) continue;
        // Either match skips the line, so listing "ftpInfo" drops every line whose fields begin
        // "ftpInfo->".
        if (listed(unwritten, key_of(line)) || listed(unwritten, sub_record_of(line))) continue;
        // The writer leaves out LLC Range on board 7.
        if (line.handler == CalHandler::LlcRange && expected.instrBdType == 7) continue;
        expect_same_values(line, expected, actual);
    }
    EXPECT_EQ(actual.systemType, expected.systemType);
    EXPECT_EQ(actual.buildCode, expected.buildCode);
    EXPECT_EQ(actual.rFlag, expected.rFlag);
    EXPECT_EQ(actual.cameraType, expected.cameraType);
    EXPECT_EQ(actual.lightType, expected.lightType);
    EXPECT_EQ(actual.magCount, expected.magCount);
    EXPECT_EQ(actual.cameraSplitType, expected.cameraSplitType);
    // Wavelengths are held in metres, so scaling by 1e6 makes the 6e-4 tolerance floor 0.6 nm.
    for (int i = 0; i < kCalLightEntries; ++i) {
        // In micrometres, as the writer prints them.
        EXPECT_TRUE(close_enough(actual.wavelength[i] * 1e6, expected.wavelength[i] * 1e6)) << i;
        EXPECT_TRUE(close_enough(actual.bandwidth[i] * 1e6, expected.bandwidth[i] * 1e6)) << i;
    }
    for (int i = 0; i < kCalBadPixels; ++i) {
        EXPECT_EQ(actual.badPixels[i].x, expected.badPixels[i].x);
        EXPECT_EQ(actual.badPixels[i].y, expected.badPixels[i].y);
    }
    // The sub-records' contents were compared through their setting lines; here only whether each
    // exists is compared, unless it is listed as unwritten.
    if (!listed(unwritten, "canInfo")) {
        EXPECT_EQ(actual.canInfo != nullptr, expected.canInfo != nullptr);
    }
    if (!listed(unwritten, "encZoom")) {
        EXPECT_EQ(actual.encZoom != nullptr, expected.encZoom != nullptr);
    }
    if (!listed(unwritten, "ftpInfo")) {
        EXPECT_EQ(actual.ftpInfo != nullptr, expected.ftpInfo != nullptr);
    }
    // The PID records are checked per axis regardless of `unwritten`.
    for (int axis = 0; axis < kCalAxes; ++axis) {
        EXPECT_EQ(actual.pidVals[axis] != nullptr, expected.pidVals[axis] != nullptr) << axis;
    }
}
