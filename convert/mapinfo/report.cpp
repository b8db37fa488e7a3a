#include "convert/mapinfo/report.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "datafile/phase_stats.h"
#include "errors/err_codes.h"
#include "errors/err_name.h"

namespace mapinfo {

namespace {

constexpr bool reserved(std::string_view name) { return name.starts_with("res_"); }

std::string number_text(int value) { return std::to_string(value); }
std::string number_text(float value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", double{value});
    return buffer;
}

// A text as the file holds it up to its NUL (never past its width), without
// leading and trailing blanks, between quotes.
std::string quoted(const char* text, size_t width) {
    std::string_view t(text, strnlen(text, width));
    const size_t first = t.find_first_not_of(" \t");
    t = first == std::string_view::npos ? std::string_view{} : t.substr(first, t.find_last_not_of(" \t") - first + 1);
    std::string result(1, '"');
    result.append(t);
    result.push_back('"');
    return result;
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

// One named field with its value as text.
struct NamedField {
    std::string name;
    std::string value;
    bool real = false;
    bool text = false;
};

// The named fields of the ident (the first five) and of the record, in
// binary header order, and the number of reserved bytes that are not zero.
struct NamedFields {
    std::vector<NamedField> fields;
    size_t reserved_set = 0;
};

NamedFields named_fields(const datafile_ident& id, const datafile_record& r) {
    NamedFields all;
    std::vector<NamedField>& fields = all.fields;
    fields = {{"l2_1", number_text(id.l2_1)},
              {"l2_2", number_text(id.l2_2)},
              {"l2_3", number_text(id.l2_3)},
              {"l2_4", number_text(id.l2_4)},
              {"l2_5", quoted(id.l2_5, sizeof id.l2_5), false, true}};
    auto add = [&](const char* name, auto value) {
        fields.push_back({name, number_text(value), std::is_floating_point_v<decltype(value)>, false});
    };
    const auto* bytes = reinterpret_cast<const uint8_t*>(&r);
    auto count_set = [&](size_t offset, size_t size) {
        for (size_t i = 0; i < size; ++i) all.reserved_set += bytes[offset - DATAFILE_RECORD_OFFSET + i] != 0;
    };
#define KELM_RECORD_NUMBER(type, name, offset) \
    if constexpr (reserved(#name)) count_set(offset, sizeof(type)); else add(#name, r.name);
#define KELM_RECORD_NUMBERS(type, name, count, offset) count_set(offset, sizeof(type) * (count));
#define KELM_RECORD_NATIVE(type, name, offset) add(#name, r.name);
#define KELM_RECORD_TEXT(name, size, offset) fields.push_back({#name, quoted(r.name, size), false, true});
#define KELM_RECORD_BYTES(name, size, offset) count_set(offset, size);
#include "datafile/record_fields.inc"
#undef KELM_RECORD_NUMBER
#undef KELM_RECORD_NUMBERS
#undef KELM_RECORD_NATIVE
#undef KELM_RECORD_TEXT
#undef KELM_RECORD_BYTES
    return all;
}

constexpr size_t kIdentFields = 5;

// The ident and the record in binary header order, one name and value a
// line; reserved positions summed up as the number of their bytes that are
// not zero.
void print_raw_fields(FILE* out, const DataSet& set) {
    const NamedFields all = named_fields(set.ident, set.record);
    for (size_t i = 0; i < all.fields.size(); ++i) {
        if (i == 0) std::fprintf(out, "ident\n");
        if (i == kIdentFields) std::fprintf(out, "record\n");
        std::fprintf(out, "  %-10s %s\n", all.fields[i].name.c_str(), all.fields[i].value.c_str());
    }
    std::fprintf(out, "  %-10s %zu non-zero bytes\n", "reserved", all.reserved_set);
}

// A field's place in the ASCII file: line and value from its name lN_M
// (l9_5_wide right after l9_5).
std::pair<int, int> ascii_place(const std::string& name) {
    int line = 0;
    int value = 0;
    std::sscanf(name.c_str(), "l%d_%d", &line, &value);
    return {line, value};
}

// What a field means (docs/datafile.md, "Header fields").
const char* meaning(const NamedField& f) {
    if (f.name == "l2_5") return "identification text";
    if (f.name.starts_with("l2_")) return "identification number";
    if (f.name == "l9_5") return "line 9 value 5, its low 16 bits";
    if (f.name == "l9_5_wide") return "line 9 value 5 whole, when above 65535 (else 0)";
    if (f.name == "l11_1") return "2 or more: binary header format 2";
    if (f.text) return "text";
    return f.real ? "carried real" : "carried number";
}

// The named fields in the order and with the names of the ASCII file's
// lines, each with what it means.
void print_fields_in_line_order(FILE* out, const DataSet& set) {
    std::vector<NamedField> fields = named_fields(set.ident, set.record).fields;
    std::stable_sort(fields.begin(), fields.end(), [](const NamedField& a, const NamedField& b) {
        return ascii_place(a.name) < ascii_place(b.name);
    });
    std::fprintf(out, "header fields (by ASCII line; docs/datafile.md tells each)\n");
    int line = 0;
    for (const NamedField& f : fields) {
        const int this_line = ascii_place(f.name).first;
        char place[16] = "";
        if (this_line != line) std::snprintf(place, sizeof place, "line %d", this_line);
        std::fprintf(out, "  %-8s %-10s %-24s %s\n", place, f.name.c_str(), f.value.c_str(), meaning(f));
        line = this_line;
    }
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

void print_report(FILE* out, const char* path, const DataSet& set, ReportForm form) {
    std::fprintf(out, "file        %s\n", path);
    print_kind(out, set);
    print_blocks(out, set);
    if (form == ReportForm::Raw) {
        print_raw_fields(out, set);
    } else {
        print_fields_in_line_order(out, set);
    }
    print_stats(out, set.phase);
}

}  // namespace mapinfo
