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
    uint32_t size;
    int16_t x, y, width, height;
    int16_t* matrix;
};

// A mask of one bit per point, `bits` telling which bits are used.
struct bit_mask {
    int32_t size;
    int16_t x, y, width, height;
    uint8_t* matrix;
    uint8_t bits;
};

struct acq_params {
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
};

// Phase resolutions.
enum : int32_t { PHASE_RES_LO = 0, PHASE_RES_HI = 1, PHASE_RES_SUPER = 2 };

struct phase_params {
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
};

// Surface fit types: piston, plane, sphere, cylinder.
enum : int32_t { FIT_PISTON = 0, FIT_PLANE = 1, FIT_SPHERE = 2, FIT_CYLINDER = 3 };

struct surface_fit {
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
};

struct all_fits {
    double pst_offset;
    double pln_offset, pln_x_coef, pln_y_coef;
    double sph_offset, sph_x_coef, sph_y_coef, sph_x2y2_coef;
    double cyl_offset, cyl_x_coef, cyl_y_coef, cyl_xy_coef, cyl_x2_coef, cyl_y2_coef;
};

// Profile fit types: piston, line, parabola.
enum : int32_t { LINE_FIT_PISTON = 0, LINE_FIT_LINE = 1, LINE_FIT_PARABOLA = 2 };

struct line_fit {
    int32_t type;
    double offset, x_coef, x2_coef, x3_coef, x4_coef;
    int32_t x0, y0, x1, y1, x2, y2, xn, yn;
    int32_t length;
    int32_t npoints;
};

inline constexpr int32_t COEF_SET_MAX = 36;

struct coef_set {
    int32_t count;  // coefficients in use, at most COEF_SET_MAX
    double coef[COEF_SET_MAX];
    int32_t center_x;
    int32_t center_y;
    int32_t radius2;
};

struct value_pair {
    double first;
    double second;
};

struct value_pair_list {
    int32_t count;
    value_pair* pairs;
};

struct region {
    int32_t npoints;
    int32_t xmin, ymin, xmax, ymax;
    int32_t dist;
};

struct region_list {
    int32_t count;
    region* regions;
};

struct table30 {
    double unity;
    double column[4][30];
};

struct fiducial_fit {
    double Asin, Acos;
    double r1, r2, r3, r4;
    double xoff, yoff;
    double pverr, rmserr;
    int32_t nfids;
};
