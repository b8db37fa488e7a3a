// Dumps of the parameter, fit, coefficient, pair, region and table records.
#include <cfloat>

#include "dumps/dump.h"
#include "errors/msg.h"

namespace {

// The same helper as in the matrix dumps: prints "NULL\n" and reports that the caller has nothing
// more to print.
bool absent(FILE* stream, const void* record) {
    if (record != nullptr) return false;
    msg_to_file(stream, "NULL\n");
    return true;
}

// Any value but the three known ones gives "UNKNOWN"; dump_phase_params prints the number beside
// the name, so an unknown value can still be read.
const char* phase_res_name(int32_t res) {
    switch (res) {
    case PHASE_RES_LO: return "LO";
    case PHASE_RES_HI: return "HI";
    case PHASE_RES_SUPER: return "SUPER";
    default: return "UNKNOWN";
    }
}

// Names the four surface-fit types; any other value gives "unknown", printed in place of the type.
const char* fit_type_name(int32_t type) {
    switch (type) {
    case FIT_PISTON: return "piston";
    case FIT_PLANE: return "plane";
    case FIT_SPHERE: return "sphere";
    case FIT_CYLINDER: return "cylinder";
    default: return "unknown";
    }
}

// Names the three profile-fit types; any other value gives "unknown".
const char* line_fit_type_name(int32_t type) {
    switch (type) {
    case LINE_FIT_PISTON: return "piston";
    case LINE_FIT_LINE: return "line";
    case LINE_FIT_PARABOLA: return "parabola";
    default: return "unknown";
    }
}

// A float with its bytes: "%g (0x...)".
void float_line(FILE* stream, const char* label, float value) {
    // The float is widened for %g, but the hex shows the float's own four bytes, so two runs whose
    // values print alike still differ in the dump when any bit differs.
    msg_to_file(stream, "%s%g (%s)\n", label, double{value}, dump_hex_bytes(&value, sizeof value));
}

// One value of a pair: the number, or asterisks for the largest float and
// beyond (a value that was never set).
void pair_value(FILE* stream, const char* before, double value, const char* after) {
    // Values at or above the largest float print as twenty asterisks, the same width as a number,
    // so the columns stay aligned.
    if (value >= FLT_MAX)
        msg_to_file(stream, "%s%20.20s%s", before, "********************", after);
    else
        msg_to_file(stream, "%s%20.4f%s", before, value, after);
}

}  // namespace

void dump_acq_params(FILE* stream, const acq_params* p) {
    if (absent(stream, p)) return;
    // At least six hex digits, with the "0x" prefix only when the mask is nonzero.
    msg_to_file(stream, "mask           = %#6.6x\n", static_cast<unsigned>(p->mask));
    msg_to_file(stream, "n_buckets      = %d\n", p->n_buckets);
    msg_to_file(stream, "ramp_mux       = %d\n", p->ramp_mux);
    msg_to_file(stream, "ramp_cal       = %d\n", p->ramp_cal);
    msg_to_file(stream, "ramp_gain      = %d\n", p->ramp_gain);
    msg_to_file(stream, "ramp_gain_dflt = %d\n", p->ramp_gain_dflt);
    msg_to_file(stream, "sfac_limit     = %d\n", p->sfac_limit);
    // The float fields are widened to double for the variadic call and shown with three decimals.
    msg_to_file(stream, "target_intens  = %5.3f\n", double{p->target_intens});
    msg_to_file(stream, "target_range   = %5.3f\n", double{p->target_range});
    msg_to_file(stream, "sw_llc         = %d\n", p->sw_llc);
    msg_to_file(stream, "light_level    = %d\n", p->light_level);
    msg_to_file(stream, "min_mod        = %d\n", p->min_mod);
    msg_to_file(stream, "min_mod_count  = %d\n", p->min_mod_count);
    msg_to_file(stream, "n_sat_skip     = %d\n", p->n_sat_skip);
    msg_to_file(stream, "n_bright_skip  = %d\n", p->n_bright_skip);
    msg_to_file(stream, "do_avg         = %d\n", p->do_avg);
    msg_to_file(stream, "avg_count      = %d\n", p->avg_count);
    msg_to_file(stream, "avg_keep_sat   = %d\n", p->avg_keep_sat);
    msg_to_file(stream, "awm_enable     = %d\n", p->awm_enable);
}

// The three reals go through float_line so their exact bits are compared too; the reference mask
// is a member, so its nested dump never prints NULL.
void dump_phase_params(FILE* stream, const phase_params* p) {
    if (absent(stream, p)) return;
    msg_to_file(stream, "algorithm       = %d\n", p->algorithm);
    msg_to_file(stream, "type            = %d\n", p->type);
    msg_to_file(stream, "phase_res       = %s (%d)\n", phase_res_name(p->phase_res), p->phase_res);
    msg_to_file(stream, "min_area_pixels = %d\n", p->min_area_pixels);
    msg_to_file(stream, "max_area_pixels = %d\n", p->max_area_pixels);
    float_line(stream, "pre_filter      = ", p->pre_filter);
    msg_to_file(stream, "discon_action   = %d\n", p->discon_action);
    float_line(stream, "discon_filter   = ", p->discon_filter);
    float_line(stream, "noise_thresh    = ", p->noise_thresh);
    msg_to_file(stream, "order_by_size   = %d\n", p->order_by_size);
    msg_to_file(stream, "ref_mask:[\n");
    dump_mask(stream, &p->ref_mask);
    msg_to_file(stream, "]\n");
}

void dump_fit(FILE* stream, const surface_fit* f) {
    if (absent(stream, f)) return;
    // The type name is right-aligned in ten columns to match the coefficient lines below it.
    msg_to_file(stream, "type      = %10s\n", fit_type_name(f->type));
    msg_to_file(stream, "offset    = %10.4f\n", f->offset);
    msg_to_file(stream, "x_coef    = %10.4f\n", f->x_coef);
    msg_to_file(stream, "y_coef    = %10.4f\n", f->y_coef);
    msg_to_file(stream, "x2y2_coef = %10.4f\n", f->x2y2_coef);
    msg_to_file(stream, "xy_coef   = %10.4f\n", f->xy_coef);
    msg_to_file(stream, "x2_coef   = %10.4f\n", f->x2_coef);
    msg_to_file(stream, "y2_coef   = %10.4f\n", f->y2_coef);
    msg_to_file(stream, "center_x  = %10d\n", f->center_x);
    msg_to_file(stream, "center_y  = %10d\n", f->center_y);
}

void dump_all_fits(FILE* stream, const all_fits* f) {
    if (absent(stream, f)) return;
    struct Line {
        const char* name;  // null: an empty line
        double value;
    };
    // Null-named entries print empty lines that separate the piston, plane, sphere and cylinder
    // groups; names are padded to fourteen columns, wider than the longest, "sph_x2y2_coef", so
    // every "=" lines up.
    const Line lines[] = {
        {"pst_offset", f->pst_offset},   {nullptr, 0},
        {"pln_offset", f->pln_offset},   {"pln_x_coef", f->pln_x_coef},       {"pln_y_coef", f->pln_y_coef},
        {nullptr, 0},                    {"sph_offset", f->sph_offset},       {"sph_x_coef", f->sph_x_coef},
        {"sph_y_coef", f->sph_y_coef},   {"sph_x2y2_coef", f->sph_x2y2_coef}, {nullptr, 0},
        {"cyl_offset", f->cyl_offset},   {"cyl_x_coef", f->cyl_x_coef},       {"cyl_y_coef", f->cyl_y_coef},
        {"cyl_xy_coef", f->cyl_xy_coef}, {"cyl_x2_coef", f->cyl_x2_coef},     {"cyl_y2_coef", f->cyl_y2_coef},
    };
    for (const Line& line : lines) {
        if (line.name == nullptr)
            msg_to_file(stream, "\n");
        else
            msg_to_file(stream, "%-14s= %10.4f\n", line.name, line.value);
    }
}

void dump_line_fit(FILE* stream, const line_fit* f) {
    if (absent(stream, f)) return;
    msg_to_file(stream, "type      = %10s\n", line_fit_type_name(f->type));
    const struct {
        const char* name;
        double value;
    } coefs[] = {{"offset", f->offset}, {"x_coef", f->x_coef}, {"x2_coef", f->x2_coef}, {"x3_coef", f->x3_coef},
                 {"x4_coef", f->x4_coef}};
    // The five coefficients come first, then the points, length and point count as integers, all
    // with names padded to ten columns.
    for (const auto& c : coefs) msg_to_file(stream, "%-10s= %10.4f\n", c.name, c.value);
    const struct {
        const char* name;
        int32_t value;
    } points[] = {{"x0", f->x0}, {"y0", f->y0}, {"x1", f->x1}, {"y1", f->y1}, {"x2", f->x2},
                  {"y2", f->y2}, {"xn", f->xn}, {"yn", f->yn}, {"length", f->length}, {"npoints", f->npoints}};
    for (const auto& p : points) msg_to_file(stream, "%-10s= %10d\n", p.name, p.value);
}

void dump_coefs(FILE* stream, const coef_set* c) {
    if (absent(stream, c)) return;
    // count is clamped to 0..COEF_SET_MAX before indexing coef, so a count of -3 prints no
    // coefficients and a larger one stops at the maximum; centre and radius are printed either
    // way.
    const int32_t count = c->count < 0 ? 0 : (c->count > COEF_SET_MAX ? COEF_SET_MAX : c->count);
    for (int32_t i = 0; i < count; ++i) msg_to_file(stream, "coef[%2d] = %10.4f\n", i, c->coef[i]);
    msg_to_file(stream, "center_x = %3d\n", c->center_x);
    msg_to_file(stream, "center_y = %3d\n", c->center_y);
    msg_to_file(stream, "radius2  = %d\n", c->radius2);
}

void dump_value_pairs(FILE* stream, const value_pair_list* list) {
    if (absent(stream, list)) return;
    // A null pair array prints nothing after the absent check; each pair takes one line, the
    // second value after five blanks.
    for (int32_t i = 0; list->pairs != nullptr && i < list->count; ++i) {
        pair_value(stream, "", list->pairs[i].first, "");
        pair_value(stream, "     ", list->pairs[i].second, "\n");
    }
}

int32_t dump_regions(FILE* stream, const region_list* list) {
    if (absent(stream, list)) return 0;
    int32_t printed = 0;
    // printed rises with each line, so it equals count when regions is non-null and is 0
    // otherwise, including for an absent list.
    for (int32_t i = 0; list->regions != nullptr && i < list->count; ++i, ++printed) {
        const region& r = list->regions[i];
        msg_to_file(stream, "region=%3d  npoints=%5d  xmin=%3d  ymin=%3d  xmax=%3d  ymax=%3d  dist=%3d\n", i,
                    r.npoints, r.xmin, r.ymin, r.xmax, r.ymax, r.dist);
    }
    return printed;
}

void dump_table30(FILE* stream, const table30* t) {
    if (absent(stream, t)) return;
    msg_to_file(stream, "unity  = %6.0f\n", t->unity);
    // Always 30 rows; column is indexed by column and then row, so each line gathers the four
    // columns at one row.
    for (int row = 0; row < 30; ++row)
        msg_to_file(stream, "%2d  %10.4f %10.4f %10.4f %10.4f\n", row, t->column[0][row], t->column[1][row],
                    t->column[2][row], t->column[3][row]);
}

// Every real is printed with %g and the fiducial count as an integer, one line each.
void dump_fiducial_fit(FILE* stream, const fiducial_fit* f) {
    if (absent(stream, f)) return;
    msg_to_file(stream, "Asin  = %g\n", f->Asin);
    msg_to_file(stream, "Acos  = %g\n", f->Acos);
    msg_to_file(stream, "r1    = %g\n", f->r1);
    msg_to_file(stream, "r2    = %g\n", f->r2);
    msg_to_file(stream, "r3    = %g\n", f->r3);
    msg_to_file(stream, "r4    = %g\n", f->r4);
    msg_to_file(stream, "xoff  = %g\n", f->xoff);
    msg_to_file(stream, "yoff  = %g\n", f->yoff);
    msg_to_file(stream, "pverr = %g\n", f->pverr);
    msg_to_file(stream, "rmserr= %g\n", f->rmserr);
    msg_to_file(stream, "nfids = %d\n", f->nfids);
}
