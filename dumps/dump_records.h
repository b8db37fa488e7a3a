// Measurement records known to the library through their structure dumps
// (dump.h): acquisition and phase-analysis parameters, surface and profile
// fits, polynomial coefficients, value pairs, regions, the 30-row table,
// the fiducial fit and the bit mask. Fields in printing order, fixed-width
// types.
#pragma once

#include <cstdint>

// The signed 16-bit matrix: the second 16-bit kind, laid out like
// u16_matrix.
struct i16_matrix {
    uint32_t size;  // elements allocated; 0 when no data is held
    // @{
    // The window: origin and extent.
    int16_t x, y, width, height;
    // @}
    int16_t* matrix;  // the elements, rows top down; null when absent
};

// A mask of one bit per point, `bits` telling which bits are used.
struct bit_mask {
    int32_t size;  // bytes allocated
    // @{
    // The window: origin and extent.
    int16_t x, y, width, height;
    // @}
    uint8_t* matrix;  // the bits; null when absent
    uint8_t bits;     // which bits are used
};

// Acquisition parameters.
struct acq_params {
    // @{
    // An acquisition setting, printed by dump_acq_params; the library carries it without interpreting it.
    int32_t mask;
    int32_t n_buckets;
    int32_t ramp_mux;
    int32_t ramp_cal;
    int32_t ramp_gain;
    int32_t ramp_gain_dflt;
    int32_t sfac_limit;
    float target_intens;
    float target_range;
    int32_t sw_llc;
    int32_t light_level;
    int32_t min_mod;
    int32_t min_mod_count;
    int32_t n_sat_skip;
    int32_t n_bright_skip;
    int32_t do_avg;
    int32_t avg_count;
    int32_t avg_keep_sat;
    int32_t awm_enable;
    // @}
};

// Phase resolutions.
enum : int32_t { PHASE_RES_LO = 0, PHASE_RES_HI = 1, PHASE_RES_SUPER = 2 };

// Phase-analysis parameters.
struct phase_params {
    // @{
    // A phase-analysis setting, printed by dump_phase_params; the library carries it without interpreting it.
    int32_t algorithm;
    int32_t type;
    int32_t phase_res;
    int32_t min_area_pixels;
    int32_t max_area_pixels;
    float pre_filter;
    int32_t discon_action;
    float discon_filter;
    float noise_thresh;
    int32_t order_by_size;
    bit_mask ref_mask;
    // @}
};

// Surface fit types: piston, plane, sphere, cylinder.
enum : int32_t { FIT_PISTON = 0, FIT_PLANE = 1, FIT_SPHERE = 2, FIT_CYLINDER = 3 };

// One surface fit.
struct surface_fit {
    // @{
    // A term of the fit, printed by dump_fit (type: a FIT_ value; center: the fit's centre, pixels).
    int32_t type;
    double offset;
    double x_coef;
    double y_coef;
    double x2y2_coef;
    double xy_coef;
    double x2_coef;
    double y2_coef;
    int32_t center_x;
    int32_t center_y;
    // @}
};

// The coefficients of all four surface fits.
struct all_fits {
    // @{
    // The terms of the piston, plane, sphere and cylinder fits, printed by dump_all_fits.
    double pst_offset;
    double pln_offset, pln_x_coef, pln_y_coef;
    double sph_offset, sph_x_coef, sph_y_coef, sph_x2y2_coef;
    double cyl_offset, cyl_x_coef, cyl_y_coef, cyl_xy_coef, cyl_x2_coef, cyl_y2_coef;
    // @}
};

// Profile fit types: piston, line, parabola.
enum : int32_t { LINE_FIT_PISTON = 0, LINE_FIT_LINE = 1, LINE_FIT_PARABOLA = 2 };

// One profile fit.
struct line_fit {
    // @{
    // A term of the profile fit, printed by dump_line_fit (type: a LINE_FIT_ value).
    int32_t type;
    double offset, x_coef, x2_coef, x3_coef, x4_coef;
    int32_t x0, y0, x1, y1, x2, y2, xn, yn;
    int32_t length;
    int32_t npoints;
    // @}
};

// The most coefficients a set holds.
inline constexpr int32_t COEF_SET_MAX = 36;

// Polynomial coefficients with their centre and radius.
struct coef_set {
    int32_t count;  // coefficients in use, at most COEF_SET_MAX
    double coef[COEF_SET_MAX];  // the coefficients
    int32_t center_x;  // centre column
    int32_t center_y;  // centre row
    int32_t radius2;   // squared radius
};

// Two values printed side by side.
struct value_pair {
    double first;   // the first value
    double second;  // the second value
};

// A list of value pairs.
struct value_pair_list {
    int32_t count;       // pairs in the list
    value_pair* pairs;   // the pairs
};

// One region of a region list.
struct region {
    // @{
    // A region's point count, bounding box and distance, printed by dump_regions.
    int32_t npoints;
    int32_t xmin, ymin, xmax, ymax;
    int32_t dist;
    // @}
};

// A list of regions.
struct region_list {
    int32_t count;     // regions in the list
    region* regions;   // the regions
};

// A table of four columns of 30 rows.
struct table30 {
    // @{
    // The table's unity value and its four columns of 30 rows, printed by dump_table30.
    double unity;
    double column[4][30];
    // @}
};

// A fiducial fit.
struct fiducial_fit {
    // @{
    // A term of the fiducial fit, printed by dump_fiducial_fit.
    double Asin, Acos;
    double r1, r2, r3, r4;
    double xoff, yoff;
    double pverr, rmserr;
    int32_t nfids;
    // @}
};
