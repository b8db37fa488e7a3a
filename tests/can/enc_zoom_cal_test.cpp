// The encoded-zoom calibration file: reading, each check's report, and
// loading with reload only on change.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "calibration/cal_subrecords.h"
#include "can/enc_zoom_cal.h"
#include "errors/err_codes.h"
#include "support/test_support.h"

namespace {

using testing_support::CaptureMessages;
using testing_support::TempDir;
using testing_support::write_file;

// One calibration file and its expected result. report is the part after the fixed heading line
// that names the file. pairs is the table expected on success.
struct FileCase {
    const char* name;
    const char* text;
    int32_t err;
    std::string report;  // after the file line; empty for success
    std::vector<std::pair<double, float>> pairs;
};

TEST(EncZoomCalFile, ChecksInOrder) {
    const FileCase cases[] = {
        {"two pairs", "pos mag\n100 1.0\n200 2.0\n", NO_ERROR, "", {{100, 1.0f}, {200, 2.0f}}},
        {"comma and blank, blank only", "hdr\r\n10, 0.5\r\n20 6\r\n30,5.9 trailing words\n", ERR_VEGA_ENC_ZOOM_INVALID_CAL_FILE,
         " Magnification values are not in strictly increasing order. \n Error in line 4: \n  30,5.9 trailing words \n", {}},
        {"the forms", "hdr\n10, 0.5\n20 0.6\n30,0.7 more\n", NO_ERROR, "", {{10, 0.5f}, {20, 0.6f}, {30, 0.7f}}},
        {"no numbers", "hdr\n1 1\nx y\n", ERR_VEGA_ENC_ZOOM_INVALID_CAL_FILE,
         " Expected two numbers (position and magnification) separated by a comma and/or space. \n Error in line 3: \n  x y \n",
         {}},
        {"one number", "hdr\n1 1\n2\n", ERR_VEGA_ENC_ZOOM_INVALID_CAL_FILE,
         " Expected two numbers (position and magnification) separated by a comma and/or space. \n Error in line 3: \n  2 \n",
         {}},
        {"empty line", "hdr\n1 1\n\n", ERR_VEGA_ENC_ZOOM_INVALID_CAL_FILE,
         " Expected two numbers (position and magnification) separated by a comma and/or space. \n Error in line 3 \n", {}},
        {"unreasonable", "hdr\n1e39 1\n", ERR_VEGA_ENC_ZOOM_INVALID_CAL_FILE,
         " Magnitude of number is unreasonable. \n Error in line 2: \n  1e39 1 \n", {}},
        {"nan", "hdr\nnan 1\n", ERR_VEGA_ENC_ZOOM_INVALID_CAL_FILE,
         " Magnitude of number is unreasonable. \n Error in line 2: \n  nan 1 \n", {}},
        {"negative position", "hdr\n-1 1\n", ERR_VEGA_ENC_ZOOM_INVALID_CAL_FILE,
         " Position value is out of range [0,3.40282e+38] \n Error in line 2: \n  -1 1 \n", {}},
        {"magnification too small", "hdr\n1 0.49\n", ERR_VEGA_ENC_ZOOM_INVALID_CAL_FILE,
         " Magnification value is out of range [0.5,6] \n Error in line 2: \n  1 0.49 \n", {}},
        {"position order", "hdr\n5 1\n5 2\n", ERR_VEGA_ENC_ZOOM_INVALID_CAL_FILE,
         " Position values are not in strictly increasing order. \n Error in line 3: \n  5 2 \n", {}},
        {"magnification equal", "hdr\n1 1\n2 1\n", ERR_VEGA_ENC_ZOOM_INVALID_CAL_FILE,
         " Magnification values are not in strictly increasing order. \n Error in line 3: \n  2 1 \n", {}},
        {"too few", "hdr\n1 1\n", ERR_VEGA_ENC_ZOOM_INVALID_CAL_FILE,
         " Too few position and magnification value pairs (minimum is 2) \n", {}},
        {"no header", "", ERR_VEGA_ENC_ZOOM_INVALID_CAL_FILE,
         " Too few position and magnification value pairs (minimum is 2) \n", {}},
    };
    TempDir dir;
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case writes to the same path, replacing the previous case's file.
        const std::string path = dir.file("zoom.txt");
        write_file(path, c.text);
        std::vector<ZoomCalPoint> table;
        std::string report;
        EXPECT_EQ(vega_enc_zoom_read_cal_file(path.c_str(), table, &report), c.err);
        // On success, magnifications are compared exactly against float literals, and positions
        // against doubles.
        if (c.err == NO_ERROR) {
            EXPECT_EQ(report, "");
            ASSERT_EQ(table.size(), c.pairs.size());
            for (size_t i = 0; i < table.size(); ++i) {
                EXPECT_EQ(table[i].position, c.pairs[i].first);
                EXPECT_EQ(table[i].magnification, c.pairs[i].second);
            }
        } else {
            // On failure, the report opens with a heading that gives the path in quotes. The table
            // is empty even when some earlier lines parsed.
            EXPECT_EQ(report, " Error reading VEGA encoded zoom magnification calibration file \"" + path + "\" \n" +
                                  c.report);
            EXPECT_TRUE(table.empty());
        }
    }
}

// 100 pairs is the most allowed. Positions run 0 to 99 and magnifications run from 0.5 in steps of
// 0.05 up to 0.5 + 99 * 0.05 = 5.45, all inside [0.5,6] and increasing. The 101st line, "100
// 5.99", is valid on its own, so only the count check fails, and that report names no line.
TEST(EncZoomCalFile, HundredPairsAndNoMore) {
    TempDir dir;
    std::string text = "hdr\n";
    for (int i = 0; i < 100; ++i) text += std::to_string(i) + " " + std::to_string(0.5 + i * 0.05) + "\n";
    write_file(dir.file("z.txt"), text);
    std::vector<ZoomCalPoint> table;
    // A null report pointer is accepted.
    EXPECT_EQ(vega_enc_zoom_read_cal_file(dir.file("z.txt").c_str(), table, nullptr), NO_ERROR);
    EXPECT_EQ(table.size(), 100u);
    write_file(dir.file("z.txt"), text + "100 5.99\n");
    std::string report;
    EXPECT_EQ(vega_enc_zoom_read_cal_file(dir.file("z.txt").c_str(), table, &report),
              ERR_VEGA_ENC_ZOOM_INVALID_CAL_FILE);
    EXPECT_NE(report.find(" Too many position and magnification value pairs (maximum is 100). \n"), std::string::npos);
    EXPECT_EQ(report.find("Error in line"), std::string::npos);
}

TEST(EncZoomCalFile, MissingFile) {
    std::vector<ZoomCalPoint> table;
    std::string report;
    // A file that cannot be opened gets its own code and a one-line report with no reading
    // heading.
    EXPECT_EQ(vega_enc_zoom_read_cal_file("/nonexistent/z.txt", table, &report), ERR_VEGA_ENC_ZOOM_CANT_OPEN_CAL_FILE);
    EXPECT_EQ(report, " Cannot open VEGA encoded zoom magnification calibration file \"/nonexistent/z.txt\" \n");
}

// With no configured name, the loader reads VEGA/ZoomCal.txt under TQ_CONFIG_DIR and records that
// path in loadedFile.
TEST(EncZoomCalLoad, ReloadsOnlyOnChangeAndForgetsAVanishedFile) {
    TempDir dir;
    testing_support::ScopedEnv config("TQ_CONFIG_DIR", dir.path().c_str());
    std::filesystem::create_directories(dir.file("VEGA"));
    const std::string path = dir.file("VEGA/ZoomCal.txt");
    write_file(path, "hdr\n1 1\n2 2\n");
    EncZoomInfo info{};
    CaptureMessages messages;
    // The default name, under the configuration directory.
    ASSERT_EQ(vega_enc_zoom_load_cal(&info, nullptr), NO_ERROR);
    EXPECT_EQ(info.run.count, 2);
    EXPECT_EQ(std::string(info.run.loadedFile.view()), path);
    EXPECT_EQ(messages.text(), "VEGA encoded zoom calibration data loaded from file " + path + "\n");

    // Unchanged: not read again.
    messages.clear();
    ASSERT_EQ(vega_enc_zoom_load_cal(&info, nullptr), NO_ERROR);
    EXPECT_EQ(messages.text(), "");

    // Changed: read again.
    write_file(path, "hdr\n1 1\n2 2\n3 3\n");
    // The rewrite adds a third pair, so count becomes 3, showing the file was read again.
    ASSERT_EQ(vega_enc_zoom_load_cal(&info, nullptr), NO_ERROR);
    EXPECT_EQ(info.run.count, 3);

    // A bad file discards the table and the name.
    write_file(path, "hdr\n1 1\n");
    std::string report;
    EXPECT_EQ(vega_enc_zoom_load_cal(&info, &report), ERR_VEGA_ENC_ZOOM_INVALID_CAL_FILE);
    // A failed read clears both the table and the recorded file name.
    EXPECT_EQ(info.run.table, nullptr);
    EXPECT_TRUE(info.run.loadedFile.empty());

    // Loaded again, then the file vanishes: forgotten, then not found.
    write_file(path, "hdr\n1 1\n2 2\n");
    ASSERT_EQ(vega_enc_zoom_load_cal(&info, nullptr), NO_ERROR);
    std::filesystem::remove(path);
    report.clear();
    // Once the file is removed, the load fails with the can't-open code and the table stays null.
    EXPECT_EQ(vega_enc_zoom_load_cal(&info, &report), ERR_VEGA_ENC_ZOOM_CANT_OPEN_CAL_FILE);
    EXPECT_EQ(info.run.table, nullptr);
    EXPECT_EQ(report, " Cannot open VEGA encoded zoom magnification calibration file \"" + path + "\" \n");
    // Releases what info still holds before it goes out of scope.
    vega_enc_zoom_free_cal(&info);
}

TEST(EncZoomCalLoad, ConfiguredNameWithBackslashes) {
    TempDir dir;
    testing_support::ScopedEnv config("TQ_CONFIG_DIR", dir.path().c_str());
    std::filesystem::create_directories(dir.file("zoom"));
    write_file(dir.file("zoom/cal.txt"), "hdr\n1 1\n2 2\n");
    EncZoomInfo info{};
    // The configured name is relative and uses backslashes. The loader joins it to TQ_CONFIG_DIR
    // with forward slashes, as the loadedFile check below shows.
    info.calFile.set("zoom\\cal.txt");
    EXPECT_EQ(vega_enc_zoom_load_cal(&info, nullptr), NO_ERROR);
    EXPECT_EQ(std::string(info.run.loadedFile.view()), dir.file("zoom/cal.txt"));
    vega_enc_zoom_free_cal(&info);
}

}  // namespace
