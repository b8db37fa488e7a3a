/*
 * Checks the text each dump_ routine prints for every record type, and the CRC those routines use.
 * Each test passes a printing lambda to dumped, which runs it against a temporary stream. dumped
 * returns the text with non-zero matrix addresses masked, so whole expected strings can be
 * compared. The CRC tests pin dump_crc's values, including chaining through its third argument.
 * The matrix and frame-buffer tests then use dump_crc to build their expected crc lines.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "dumps/dump.h"

namespace {

// What `print` writes to a stream, with every address but zero ("= 0x" and
// eight hexadecimal digits on a matrix line) masked as ADDR.
std::string dumped(const std::function<void(FILE*)>& print) {
    FILE* stream = std::tmpfile();
    print(stream);
    // The buffer is sized from ftell before rewinding, so it matches what print wrote; fread's
    // returned count trims it if fewer bytes come back.
    std::string text(static_cast<size_t>(std::ftell(stream)), '\0');
    std::rewind(stream);
    text.resize(std::fread(text.data(), 1, text.size(), stream));
    std::fclose(stream);
    // Each "matrix " label is followed to its next "= 0x". Searching again from at + 1 moves past
    // the current label, so the same label is not matched twice. A value of eight zeros is left
    // alone, which is how an absent matrix shows in the expected text.
    for (size_t at = text.find("matrix "); at != std::string::npos; at = text.find("matrix ", at + 1)) {
        const size_t value = text.find("= 0x", at);
        if (value == std::string::npos || text.compare(value + 4, 8, "00000000") == 0) continue;
        // Replaces the ten characters "0x" plus eight digits, starting after "= ", so "matrix =
        // 0x1234ABCD" becomes "matrix = ADDR".
        text.replace(value + 2, 10, "ADDR");
    }
    return text;
}

TEST(DumpCrc, KnownValues) {
    // Empty input and a single zero byte both give 0: starting from 0, a zero byte leaves the
    // value unchanged.
    EXPECT_EQ(dump_crc("", 0), 0u);
    EXPECT_EQ(dump_crc("\0", 1), 0u);
    EXPECT_EQ(dump_crc("abc", 3), 0xCA6598D0u);
    EXPECT_EQ(dump_crc("123456789", 9), 0x2DFD2D88u);  // start 0, no final inversion
    uint8_t every[256];
    for (int i = 0; i < 256; ++i) every[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(dump_crc(every, 256), 0x2493092Bu);
    // The third argument continues an earlier result. The CRC of bytes 0 to 99, carried on over
    // bytes 100 to 255, equals the CRC of all 256 at once. The frame-buffer test relies on this to
    // chain blocks.
    EXPECT_EQ(dump_crc(every + 100, 156, dump_crc(every, 100)), 0x2493092Bu);  // in parts
}

TEST(DumpHexBytes, MostSignificantFirst) {
    const float one = 1.0f;
    // 1.0f and -2.0 have the IEEE 754 patterns 0x3F800000 and 0xC000000000000000, so the expected
    // strings put the sign and exponent bits first.
    EXPECT_STREQ(dump_hex_bytes(&one, 4), "0x3F800000");
    const double d = -2.0;
    EXPECT_STREQ(dump_hex_bytes(&d, 8), "0xC000000000000000");
}

TEST(DumpBytes, EveryBaseWithNineTenAndElevenBytes) {
    // Eleven bytes, so that counts of 9, 10 and 11 show where a line breaks. The expected text
    // holds at most ten values per line, and each line starts with the offset of its first byte:
    // 0, then 10.
    const uint8_t bytes[] = {0, 1, 7, 8, 15, 16, 127, 128, 200, 255, 9};
    struct Case {
        int32_t count, base;
        const char* text;
    };
    // As the columns show, base 0 is decimal, 1 is two hex digits, 2 is three octal digits and 3
    // is eight binary digits; 200 prints as 200, c8, 310 and 11001000.
    const Case cases[] = {
        {9, 0, "    0   0   1   7   8  15  16 127 128 200\n"},
        {10, 0, "    0   0   1   7   8  15  16 127 128 200 255\n"},
        {11, 0, "    0   0   1   7   8  15  16 127 128 200 255\n   10   9\n"},
        {9, 1, "    0 00 01 07 08 0f 10 7f 80 c8\n"},
        {10, 1, "    0 00 01 07 08 0f 10 7f 80 c8 ff\n"},
        {11, 1, "    0 00 01 07 08 0f 10 7f 80 c8 ff\n   10 09\n"},
        {9, 2, "    0 000 001 007 010 017 020 177 200 310\n"},
        {10, 2, "    0 000 001 007 010 017 020 177 200 310 377\n"},
        {11, 2, "    0 000 001 007 010 017 020 177 200 310 377\n   10 011\n"},
        {9, 3,
         "    0 00000000 00000001 00000111 00001000 00001111 00010000 01111111 10000000 11001000\n"},
        {10, 3,
         "    0 00000000 00000001 00000111 00001000 00001111 00010000 01111111 10000000 11001000 11111111\n"},
        {11, 3,
         "    0 00000000 00000001 00000111 00001000 00001111 00010000 01111111 10000000 11001000 11111111\n"
         "   10 00001001\n"},
    };
    for (const Case& c : cases) {
        // Preset to -1, so the check below fails if dump_bytes' result never reaches it; every
        // case expects the byte count back.
        int32_t returned = -1;
        EXPECT_EQ(dumped([&](FILE* s) { returned = dump_bytes(s, bytes, c.count, c.base); }), c.text)
            << c.count << " in base " << c.base;
        EXPECT_EQ(returned, c.count);
    }
}

TEST(Dumps, AbsentRecordsPrintNull) {
    // One printer per record type, each given a null record; all seventeen must print just NULL,
    // and dump_regions must also return 0.
    const std::function<void(FILE*)> members[] = {
        [](FILE* s) { dump_window(s, nullptr); },       [](FILE* s) { dump_matrix16(s, nullptr); },
        [](FILE* s) { dump_matrix16_b(s, nullptr); },   [](FILE* s) { dump_matrix32(s, nullptr); },
        [](FILE* s) { dump_mask(s, nullptr); },         [](FILE* s) { dump_frame_buffer(s, nullptr); },
        [](FILE* s) { dump_acq_params(s, nullptr); },   [](FILE* s) { dump_phase_params(s, nullptr); },
        [](FILE* s) { dump_fit(s, nullptr); },          [](FILE* s) { dump_all_fits(s, nullptr); },
        [](FILE* s) { dump_line_fit(s, nullptr); },     [](FILE* s) { dump_stats(s, nullptr); },
        [](FILE* s) { dump_coefs(s, nullptr); },        [](FILE* s) { dump_value_pairs(s, nullptr); },
        [](FILE* s) { EXPECT_EQ(dump_regions(s, nullptr), 0); },
        [](FILE* s) { dump_table30(s, nullptr); },      [](FILE* s) { dump_fiducial_fit(s, nullptr); },
    };
    for (const auto& member : members) EXPECT_EQ(dumped(member), "NULL\n");
}

TEST(Dumps, MatricesShowAddressAndCrc) {
    int32_t values[6] = {1, 2, 3, 4, 5, 6};
    // The fields read as size, x, y, width, height and data. Six 32-bit values make 24 bytes,
    // which the CRC covers.
    const phase_matrix phase{6, 1, 2, 3, 2, values};
    char crc_line[40];
    // Built with the same %8.8X format, so the crc line always has eight upper-case hex digits.
    std::snprintf(crc_line, sizeof crc_line, "crc    = 0x%8.8X\n", dump_crc(values, 24));
    EXPECT_EQ(dumped([&](FILE* s) { dump_matrix32(s, &phase); }),
              "size   = 6\nx      =    1\ny      =    2\nwidth  =    3\nheight =    2\nmatrix = ADDR\n" +
                  std::string(crc_line));
    // No data: the address is zero and there is no CRC line.
    const phase_matrix empty{0, 0, 0, 4, 4, nullptr};
    // With a null data pointer, the address prints as eight zeros, which dumped leaves unmasked.
    EXPECT_EQ(dumped([&](FILE* s) { dump_matrix32(s, &empty); }),
              "size   = 0\nx      =    0\ny      =    0\nwidth  =    4\nheight =    4\nmatrix = 0x00000000\n");
    uint16_t words[4] = {0x0102, 0x0304, 0x0506, 0x0708};
    const u16_matrix m16{4, 0, 0, 2, 2, words};
    // The same words seen as int16_t: the unsigned and signed 16-bit dumps must print identical
    // text for identical bits.
    const i16_matrix m16b{4, 0, 0, 2, 2, reinterpret_cast<int16_t*>(words)};
    const std::string text16 = dumped([&](FILE* s) { dump_matrix16(s, &m16); });
    EXPECT_EQ(text16, dumped([&](FILE* s) { dump_matrix16_b(s, &m16b); }));
    // Four 16-bit words make 8 bytes, so the CRC covers size times two bytes.
    std::snprintf(crc_line, sizeof crc_line, "crc    = 0x%8.8X\n", dump_crc(words, 8));
    EXPECT_TRUE(text16.ends_with(crc_line)) << text16;
    // A stated size smaller than the window: the CRC stops at the size.
    const u16_matrix short_one{2, 0, 0, 2, 2, words};
    // Size 2 in a 2x2 window: the CRC covers 2 words, which is 4 bytes, not the window's 8.
    std::snprintf(crc_line, sizeof crc_line, "crc    = 0x%8.8X\n", dump_crc(words, 4));
    EXPECT_TRUE(dumped([&](FILE* s) { dump_matrix16(s, &short_one); }).ends_with(crc_line));
}

TEST(Dumps, MaskAndParametersWithTheirAlternateForms) {
    uint8_t bits[2] = {};
    // An 8 x 2 window is 16 pixels, which fit in the 2 bytes of size at one bit each. The last
    // field is the bits value printed after the matrix.
    bit_mask mask{2, 0, 0, 8, 2, bits, 0};
    const std::string mask_text = "size = 2\nx      =    0\ny      =    0\nwidth  =    8\nheight =    2\nmatrix = ADDR\n";
    EXPECT_EQ(dumped([&](FILE* s) { dump_mask(s, &mask); }), mask_text + "bits = 00\n");  // "%#x" of 0: no 0x
    mask.bits = 0x81;
    EXPECT_EQ(dumped([&](FILE* s) { dump_mask(s, &mask); }), mask_text + "bits = 0x81\n");

    acq_params acq{};
    acq.n_buckets = 5;
    acq.target_intens = 0.5f;
    acq.target_range = 12.25f;
    acq.awm_enable = 1;
    const std::string acq_tail =
        "n_buckets      = 5\nramp_mux       = 0\nramp_cal       = 0\nramp_gain      = 0\n"
        "ramp_gain_dflt = 0\nsfac_limit     = 0\ntarget_intens  = 0.500\ntarget_range   = 12.250\n"
        "sw_llc         = 0\nlight_level    = 0\nmin_mod        = 0\nmin_mod_count  = 0\nn_sat_skip     = 0\n"
        "n_bright_skip  = 0\ndo_avg         = 0\navg_count      = 0\navg_keep_sat   = 0\nawm_enable     = 1\n";
    // The mask line uses the same alternate form: 0 prints as 000000 with no 0x, while 0x12 below
    // prints as 0x000012.
    EXPECT_EQ(dumped([&](FILE* s) { dump_acq_params(s, &acq); }), "mask           = 000000\n" + acq_tail);
    acq.mask = 0x12;
    EXPECT_EQ(dumped([&](FILE* s) { dump_acq_params(s, &acq); }), "mask           = 0x000012\n" + acq_tail);

    phase_params phase{};
    // phase_res prints as a name with its number, SUPER (2); the value 7 has no name and prints as
    // UNKNOWN (7).
    phase.phase_res = PHASE_RES_SUPER;
    phase.pre_filter = 1.0f;
    phase.discon_filter = 0.5f;
    phase.noise_thresh = -2.0f;
    // The copied mask still has bits 0x81, so the nested ref_mask block ends with bits = 0x81
    // inside its brackets.
    phase.ref_mask = mask;
    // Each float prints as its short value followed by its bit pattern, for example 0.5
    // (0x3F000000).
    EXPECT_EQ(dumped([&](FILE* s) { dump_phase_params(s, &phase); }),
              "algorithm       = 0\ntype            = 0\nphase_res       = SUPER (2)\nmin_area_pixels = 0\n"
              "max_area_pixels = 0\npre_filter      = 1 (0x3F800000)\ndiscon_action   = 0\n"
              "discon_filter   = 0.5 (0x3F000000)\nnoise_thresh    = -2 (0xC0000000)\norder_by_size   = 0\n"
              "ref_mask:[\n" + mask_text + "bits = 0x81\n]\n");
    phase.phase_res = 7;
    EXPECT_NE(dumped([&](FILE* s) { dump_phase_params(s, &phase); }).find("phase_res       = UNKNOWN (7)\n"),
              std::string::npos);
}

TEST(Dumps, FitsStatisticsAndTables) {
    // Coefficients print with four decimals, so 1e3 prints as 1000.0000 and 0.0001 as 0.0001; the
    // centers print as integers.
    const surface_fit fit{FIT_SPHERE, 1.5, -2.25, 0, 1e3, 0, 0, 0.0001, 320, -7};
    EXPECT_EQ(dumped([&](FILE* s) { dump_fit(s, &fit); }),
              "type      =     sphere\noffset    =     1.5000\nx_coef    =    -2.2500\ny_coef    =     0.0000\n"
              "x2y2_coef =  1000.0000\nxy_coef   =     0.0000\nx2_coef   =     0.0000\ny2_coef   =     0.0001\n"
              "center_x  =        320\ncenter_y  =         -7\n");
    // Type 9 has no name, so it prints as unknown.
    const surface_fit odd{9, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(dumped([&](FILE* s) { dump_fit(s, &odd); }).starts_with("type      =    unknown\n"));

    // all_fits prints its coefficients in groups with a blank line between them; the
    // zero-initialised fields print 0.0000.
    all_fits all{};
    all.pst_offset = 1;
    all.sph_x2y2_coef = -0.5;
    all.cyl_y2_coef = 2;
    EXPECT_EQ(dumped([&](FILE* s) { dump_all_fits(s, &all); }),
              "pst_offset    =     1.0000\n\n"
              "pln_offset    =     0.0000\npln_x_coef    =     0.0000\npln_y_coef    =     0.0000\n\n"
              "sph_offset    =     0.0000\nsph_x_coef    =     0.0000\nsph_y_coef    =     0.0000\n"
              "sph_x2y2_coef =    -0.5000\n\n"
              "cyl_offset    =     0.0000\ncyl_x_coef    =     0.0000\ncyl_y_coef    =     0.0000\n"
              "cyl_xy_coef   =     0.0000\ncyl_x2_coef   =     0.0000\ncyl_y2_coef   =     2.0000\n");

    const line_fit line{LINE_FIT_PARABOLA, 1, 2, 3, 4, 5, 10, 11, 12, 13, 14, 15, 16, 17, 100, 50};
    EXPECT_EQ(dumped([&](FILE* s) { dump_line_fit(s, &line); }),
              "type      =   parabola\noffset    =     1.0000\nx_coef    =     2.0000\nx2_coef   =     3.0000\n"
              "x3_coef   =     4.0000\nx4_coef   =     5.0000\nx0        =         10\ny0        =         11\n"
              "x1        =         12\ny1        =         13\nx2        =         14\ny2        =         15\n"
              "xn        =         16\nyn        =         17\nlength    =        100\nnpoints   =         50\n");

    // mean is a double, but 20.0 prints as a bare 20 in the same column as the integers.
    const matrix_stats_t stats{20, 30, 10, 20.0, 1, 1, 0, 0, 3};
    EXPECT_EQ(dumped([&](FILE* s) { dump_stats(s, &stats); }),
              "pv       =       20\npeak     =       30\nvalley   =       10\nmean     =       20\n"
              "peak_x   =        1\npeak_y   =        1\nvalley_x =        0\nvalley_y =        0\n"
              "npoints  =        3\n");

    coef_set coefs{};
    coefs.count = 2;
    coefs.coef[0] = 0.25;
    coefs.coef[1] = -1;
    coefs.center_x = 5;
    coefs.center_y = 6;
    coefs.radius2 = 100;
    EXPECT_EQ(dumped([&](FILE* s) { dump_coefs(s, &coefs); }),
              "coef[ 0] =     0.2500\ncoef[ 1] =    -1.0000\ncenter_x =   5\ncenter_y =   6\nradius2  = 100\n");
    coefs.count = 1000;  // never past the array
    // Even with count at 1000, the list still reaches coef[35], so the cap on printed entries is
    // at least 36.
    EXPECT_NE(dumped([&](FILE* s) { dump_coefs(s, &coefs); }).find("coef[35]"), std::string::npos);

    // FLT_MAX in the first column and 1e39 in the second each fill their column with 20 asterisks,
    // while the other column of the same row still prints its number.
    value_pair pairs[] = {{1.5, -2}, {FLT_MAX, 3}, {4, 1e39}};
    const value_pair_list list{3, pairs};
    EXPECT_EQ(dumped([&](FILE* s) { dump_value_pairs(s, &list); }),
              "              1.5000                  -2.0000\n"
              "********************                   3.0000\n"
              "              4.0000     ********************\n");

    // Each region prints with its index, and dump_regions returns the number printed, 2 here.
    region regions[] = {{120, 1, 2, 30, 40, 5}, {7, 0, 0, 1, 1, 0}};
    const region_list rl{2, regions};
    int32_t count = 0;
    EXPECT_EQ(dumped([&](FILE* s) { count = dump_regions(s, &rl); }),
              "region=  0  npoints=  120  xmin=  1  ymin=  2  xmax= 30  ymax= 40  dist=  5\n"
              "region=  1  npoints=    7  xmin=  0  ymin=  0  xmax=  1  ymax=  1  dist=  0\n");
    EXPECT_EQ(count, 2);

    table30 table{};
    table.unity = 1000;
    // Row r of column c holds r + c / 4, so row 0 reads 0, 0.25, 0.5, 0.75 and row 29 reads 29 to
    // 29.75; only the first and last rows are compared.
    for (int r = 0; r < 30; ++r)
        for (int c = 0; c < 4; ++c) table.column[c][r] = r + c / 4.0;
    const std::string t = dumped([&](FILE* s) { dump_table30(s, &table); });
    EXPECT_TRUE(t.starts_with("unity  =   1000\n 0      0.0000     0.2500     0.5000     0.7500\n")) << t;
    EXPECT_TRUE(t.ends_with("29     29.0000    29.2500    29.5000    29.7500\n")) << t;

    // The output is consistent with C's %g: 1e-7 prints as 1e-07, while 100000, having only six
    // digits, stays in fixed form.
    const fiducial_fit fid{0.5, -0.25, 1, 2, 3, 4, 1e-7, 100000, 0.001, 2.5, 4};
    EXPECT_EQ(dumped([&](FILE* s) { dump_fiducial_fit(s, &fid); }),
              "Asin  = 0.5\nAcos  = -0.25\nr1    = 1\nr2    = 2\nr3    = 3\nr4    = 4\nxoff  = 1e-07\n"
              "yoff  = 100000\npverr = 0.001\nrmserr= 2.5\nnfids = 4\n");
}

// The frame store in both block modes: the CRC is taken block by block, so
// separate blocks are never read past their end, and for one allocation it
// is the CRC of n_blocks x blocksize bytes from `matrix`.
TEST(Dumps, FrameStoreInBothBlockModes) {
    // In the expected head, blocksize 120 is 10 x 6 pixels x 2 bytes, and size 240 is two such
    // blocks. The allocation holds 2 blocks of 288 = 12 x 12 x 2 bytes, 576 in all.
    const matrix_window window{5, 3, 10, 6};
    const std::string expected_head =
        "alloc_size       = 576\n[ alloc_win\nx      =    8\ny      =    0\nwidth  =   24\nheight =   24\n"
        "] alloc_win\nalloc_blocks     = 2\nalloc_blocksize  = 288\nalloc_elem_size  = 2\nelem_size        = 2\n"
        "elem_res         = 12\nsize             = 240\nblocksize        = 120\nn_blocks         = 2\n"
        "[ window\nx      =    5\ny      =    3\nwidth  =   10\nheight =    6\n] window\n"
        "[ stored\nx      =    4\ny      =    0\nwidth  =   12\nheight =   12\n] stored\n"
        "matrix           = ADDR\nqsize            = 2\nn_buckets        = 2\ncrc    = 0x%8.8X\n";
    // Both block modes must print the same text; only where the bytes live differs.
    for (const int separate : {0, 1}) {
        frame_buffer fb;
        fb_init(&fb);
        fb.separate_blocks = separate;
        ASSERT_EQ(fb_alloc(&fb, &window, 2, 2, 12), 0);
        for (int b = 0; b < 2; ++b)
            for (int i = 0; i < 288; ++i) fb.blocks[b][i] = static_cast<uint8_t>(i * 7 + b * 3);
        // 240 bytes in all: the first block's 288 bytes hold them all.
        const uint32_t crc = dump_crc(fb.blocks[0], 240);
        if (separate == 0) {
            // With one allocation, matrix and blocks[0] hold the same bytes, so the two CRCs
            // agree.
            EXPECT_EQ(crc, dump_crc(fb.matrix, 240));
        }
        char expected[2048];
        // The head string holds a single %8.8X, which is filled here with the CRC.
        std::snprintf(expected, sizeof expected, expected_head.c_str(), crc);
        EXPECT_EQ(dumped([&](FILE* s) { dump_frame_buffer(s, &fb); }), expected) << separate;

        // Reused for a window whose blocks fill them: the CRC crosses into
        // the second block through its own pointer.
        const matrix_window full{0, 0, 12, 12};
        // The 12x12 window fills each 288-byte block exactly (12 x 12 x 2), so the expected CRC
        // chains both blocks' full contents through dump_crc's third argument.
        ASSERT_EQ(fb_resize(&fb, &full, 2, 2, 12, 1), 0);
        const uint32_t both = dump_crc(fb.blocks[1], 288, dump_crc(fb.blocks[0], 288));
        char crc_line[40];
        std::snprintf(crc_line, sizeof crc_line, "crc    = 0x%8.8X\n", both);
        EXPECT_TRUE(dumped([&](FILE* s) { dump_frame_buffer(s, &fb); }).ends_with(crc_line)) << separate;
        fb_free(&fb);
    }
}

}  // namespace
