#include "convert/mapinfo/report.h"

#include <cstring>
#include <string>
#include <string_view>

#include "datafile/phase_stats.h"
#include "errors/err_codes.h"
#include "errors/err_name.h"

namespace mapinfo {

namespace {

constexpr bool reserved(std::string_view name) { return name.starts_with("res_"); }

void field(FILE* out, const char* name, int value) { std::fprintf(out, "  %-10s %d\n", name, value); }
void field(FILE* out, const char* name, float value) { std::fprintf(out, "  %-10s %g\n", name, double{value}); }

// A text as the file holds it up to its NUL (never past its width), without
// leading and trailing blanks.
void text_field(FILE* out, const char* name, const char* text, size_t width) {
    std::string_view t(text, strnlen(text, width));
    const size_t first = t.find_first_not_of(" \t");
    t = first == std::string_view::npos ? std::string_view{} : t.substr(first, t.find_last_not_of(" \t") - first + 1);
    std::fprintf(out, "  %-10s \"%.*s\"\n", name, static_cast<int>(t.size()), t.data());
}

void print_kind(FILE* out, const DataSet& set) {
    if (set.kind == FileKind::Binary)
        std::fprintf(out, "kind        binary data file, header format %d (%d-byte header)\n", set.format,
                     set.format == 3 ? 4096 : 834);
    else
        std::fprintf(out, "kind        ASCII data file, format %d\n", set.format);
}

void print_blocks(FILE* out, const DataSet& set) {
    const intens_matrix& in = set.intens;
    std::fprintf(out, "intensity   %d frames of %d x %d at (%d, %d), aux %d%s\n", in.n_buckets, in.width, in.height,
                 in.x, in.y, in.aux, in.matrix == nullptr ? ", no values" : "");
    const phase_matrix& ph = set.phase;
    std::fprintf(out, "phase       %d x %d at (%d, %d)%s\n", ph.width, ph.height, ph.x, ph.y,
                 ph.matrix == nullptr ? ", no values" : "");
}

void print_ident(FILE* out, const datafile_ident& id) {
    std::fprintf(out, "ident\n");
    field(out, "l2_1", id.l2_1);
    field(out, "l2_2", id.l2_2);
    field(out, "l2_3", id.l2_3);
    field(out, "l2_4", id.l2_4);
    text_field(out, "l2_5", id.l2_5, sizeof id.l2_5);
}

// The named fields in header order; reserved positions are summed up as
// the number of their bytes that are not zero.
void print_record(FILE* out, const datafile_record& r) {
    std::fprintf(out, "record\n");
    size_t reserved_set = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&r);
    auto count_set = [&](size_t offset, size_t size) {
        for (size_t i = 0; i < size; ++i) reserved_set += bytes[offset - DATAFILE_RECORD_OFFSET + i] != 0;
    };
#define KELM_RECORD_NUMBER(type, name, offset) \
    if constexpr (reserved(#name)) count_set(offset, sizeof(type)); else field(out, #name, r.name);
#define KELM_RECORD_NUMBERS(type, name, count, offset) count_set(offset, sizeof(type) * (count));
#define KELM_RECORD_NATIVE(type, name, offset) field(out, #name, r.name);
#define KELM_RECORD_TEXT(name, size, offset) text_field(out, #name, r.name, size);
#define KELM_RECORD_BYTES(name, size, offset) count_set(offset, size);
#include "datafile/record_fields.inc"
#undef KELM_RECORD_NUMBER
#undef KELM_RECORD_NUMBERS
#undef KELM_RECORD_NATIVE
#undef KELM_RECORD_TEXT
#undef KELM_RECORD_BYTES
    std::fprintf(out, "  %-10s %zu non-zero bytes\n", "reserved", reserved_set);
}

void print_stats(FILE* out, const phase_matrix& phase) {
    std::fprintf(out, "phase statistics\n");
    if (phase.matrix == nullptr) {
        std::fprintf(out, "  no phase values\n");
        return;
    }
    matrix_stats_t s{};
    const int32_t err = matrix_stats(&phase, nullptr, &s);
    if (err != NO_ERROR) {
        std::fprintf(out, "  none: %s\n", err_name(err));
        return;
    }
    std::fprintf(out, "  %-12s %d at (%d, %d)\n", "peak", s.peak, s.peak_x, s.peak_y);
    std::fprintf(out, "  %-12s %d at (%d, %d)\n", "valley", s.valley, s.valley_x, s.valley_y);
    std::fprintf(out, "  %-12s %d\n", "PV", s.pv);
    std::fprintf(out, "  %-12s %.3f\n", "mean", s.mean);
    std::fprintf(out, "  %-12s %d of %lld\n", "valid points", s.npoints,
                 static_cast<long long>(phase_element_count(phase)));
}

}  // namespace

void print_report(FILE* out, const char* path, const DataSet& set) {
    std::fprintf(out, "file        %s\n", path);
    print_kind(out, set);
    print_blocks(out, set);
    print_ident(out, set.ident);
    print_record(out, set.record);
    print_stats(out, set.phase);
}

}  // namespace mapinfo
