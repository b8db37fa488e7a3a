#include "datafile/ascii_header.h"

#include <cstring>
#include <initializer_list>

#include "datafile/ascii.h"
#include "datafile/line_scan.h"
#include "errors/err_codes.h"

namespace kelm::datafile {

namespace {

// Compared whole, line end included, so a format line with trailing blanks, or one without a line
// end, is an unknown format.
constexpr const char* kFormatLines[] = {"Kelm ASCII Data File - Format 1\n",
                                        "Kelm ASCII Data File - Format 2\n"};

// Header lines are read whole, up to 511 characters with the line end.
constexpr size_t kLineCapacity = 512;

using Target = AsciiTarget;

// Narrows a scanned integer to int16_t; since C++20 a value outside the range keeps its low 16
// bits.
int16_t i16(const ScannedValue& v) { return static_cast<int16_t>(v.integer); }

// Copies a text value of the field's width (its size less the NUL) and
// trims it.
template <size_t N>
void store_text(char (&field)[N], const ScannedValue& v) {
    // Copies exactly N-1 bytes, so each "%Nc" width in the table must match its field's size less
    // one, e.g. "%29c" for l2_5.
    std::memcpy(field, v.text, N - 1);
    field[N - 1] = '\0';
    u_trim(field);
}

// One header line after the first: its read format, the number of values it
// must yield, and where they go. A matrix's line is read but not parsed
// when that matrix is not given.
struct HeaderLine {
    const char* format;
    int values;
    // Always lines are parsed every time; IntensOnly and PhaseOnly lines are read but skipped when
    // that matrix is not given.
    enum { Always, IntensOnly, PhaseOnly } needs;
    void (*store)(const ScannedValue* v, Target& t);
};

const HeaderLine kHeaderLines[] = {
    {"%hd %hd %hd %hd \"%29c\"", 5, HeaderLine::Always,
     [](const ScannedValue* v, Target& t) {
         t.ident.l2_1 = i16(v[0]);
         t.ident.l2_2 = i16(v[1]);
         t.ident.l2_3 = i16(v[2]);
         t.ident.l2_4 = i16(v[3]);
         store_text(t.ident.l2_5, v[4]);
     }},
    {"%hd %hd %hd %hd %hd %hd", 6, HeaderLine::IntensOnly,
     [](const ScannedValue* v, Target& t) {
         t.intens->x = i16(v[0]);
         t.intens->y = i16(v[1]);
         t.intens->width = i16(v[2]);
         t.intens->height = i16(v[3]);
         t.intens->n_buckets = i16(v[4]);
         t.intens->aux = i16(v[5]);
     }},
    {"%hd %hd %hd %hd", 4, HeaderLine::PhaseOnly,
     [](const ScannedValue* v, Target& t) {
         t.phase->x = i16(v[0]);
         t.phase->y = i16(v[1]);
         t.phase->width = i16(v[2]);
         t.phase->height = i16(v[3]);
     }},
    {"\"%81c\"", 1, HeaderLine::Always, [](const ScannedValue* v, Target& t) { store_text(t.record.l5_1, v[0]); }},
    {"\"%39c\"", 1, HeaderLine::Always, [](const ScannedValue* v, Target& t) { store_text(t.record.l6_1, v[0]); }},
    {"\"%39c\"", 1, HeaderLine::Always, [](const ScannedValue* v, Target& t) { store_text(t.record.l7_1, v[0]); }},
    {"%hd %f %f %f %f %f %f %d", 8, HeaderLine::Always,
     [](const ScannedValue* v, Target& t) {
         t.record.l8_1 = i16(v[0]);
         t.record.l8_2 = v[1].real;
         t.record.l8_3 = v[2].real;
         t.record.l8_4 = v[3].real;
         t.record.l8_5 = v[4].real;
         t.record.l8_6 = v[5].real;
         t.record.l8_7 = v[6].real;
         t.record.l8_8 = v[7].integer;
     }},
    {"%hd %hd %hd %hd %d %hd \"%11c\"", 7, HeaderLine::Always,
     [](const ScannedValue* v, Target& t) {
         t.record.l9_1 = i16(v[0]);
         t.record.l9_2 = i16(v[1]);
         t.record.l9_3 = i16(v[2]);
         t.record.l9_4 = i16(v[3]);
         // A value that grew beyond 16 bits: the low half always, the whole
         // value when it needs more than 16 bits.
         t.record.l9_5 = static_cast<int16_t>(static_cast<uint16_t>(v[4].integer & 0xFFFF));
         // Example: 70000 gives l9_5 = 70000 & 0xFFFF = 4464 and l9_5_wide = 70000; 1234 gives
         // 1234 and 0.
         t.record.l9_5_wide = v[4].integer > 65535 ? v[4].integer : 0;
         t.record.l9_6 = i16(v[5]);
         store_text(t.record.l9_7, v[6]);
     }},
    {"%hd %hd %hd %hd %hd %hd %f %f %d %d", 10, HeaderLine::Always,
     [](const ScannedValue* v, Target& t) {
         t.record.l10_1 = i16(v[0]);
         t.record.l10_2 = i16(v[1]);
         t.record.l10_3 = i16(v[2]);
         t.record.l10_4 = i16(v[3]);
         t.record.l10_5 = i16(v[4]);
         t.record.l10_6 = i16(v[5]);
         t.record.l10_7 = v[6].real;
         t.record.l10_8 = v[7].real;
         t.record.l10_9 = v[8].integer;
         t.record.l10_10 = v[9].integer;
     }},
    {"%hd %hd %d %hd %f %hd %hd %hd %hd", 9, HeaderLine::Always,
     [](const ScannedValue* v, Target& t) {
         t.record.l11_1 = i16(v[0]);
         t.record.l11_2 = i16(v[1]);
         t.record.l11_3 = v[2].integer;
         t.record.l11_4 = i16(v[3]);
         t.record.l11_5 = v[4].real;
         t.record.l11_6 = i16(v[5]);
         t.record.l11_7 = i16(v[6]);
         t.record.l11_8 = i16(v[7]);
         t.record.l11_9 = i16(v[8]);
     }},
    {"%hd \"%27c\"", 2, HeaderLine::Always,
     [](const ScannedValue* v, Target& t) {
         t.record.l12_1 = i16(v[0]);
         store_text(t.record.l12_2, v[1]);
     }},
    {"%f %f", 2, HeaderLine::Always,
     [](const ScannedValue* v, Target& t) {
         t.record.l13_1 = v[0].real;
         t.record.l13_2 = v[1].real;
     }},
    {"\"%7c\"", 1, HeaderLine::Always, [](const ScannedValue* v, Target& t) { store_text(t.record.l14_1, v[0]); }},
};
constexpr int kMaxValuesPerLine = 10;

class HeaderReader {
public:
    HeaderReader(TextSource& source, Target target) : source_(source), target_(target) {}

    int line_number() const { return line_number_; }

    int32_t read() {
        if (const int32_t err = read_format_line(); err != NO_ERROR) return err;
        const int last_line = format_ == 1 ? 13 : 14;
        for (const HeaderLine& spec : kHeaderLines) {
            if (line_number_ == last_line) break;
            ++line_number_;
            if (const int32_t err = read_header_line(spec); err != NO_ERROR) return err;
        }
        return NO_ERROR;
    }

private:
    enum class LineCheck { Ok, End, Bad };

    // Reads one header line; a line that is too long or holds a NUL byte is
    // never parsed. A last line without a line end is a line like any other.
    LineCheck next_line() {
        size_t length = 0;
        switch (source_.read_line(line_, sizeof line_, length)) {
        case TextSource::Line::End: return LineCheck::End;
        case TextSource::Line::TooLong: return LineCheck::Bad;
        case TextSource::Line::NoLineEnd:
        case TextSource::Line::Ok: break;
        }
        // A NUL inside the line would cut the comparison and the scan short, so such a line is
        // refused instead of parsed.
        return std::memchr(line_, '\0', length) != nullptr ? LineCheck::Bad : LineCheck::Ok;
    }

    int32_t read_format_line() {
        const LineCheck check = next_line();
        if (check == LineCheck::End) return ERR_PREMATURE_EOF;
        // A too-long or NUL-holding first line fails both comparisons and is reported as an
        // unknown format, not as corrupt.
        for (int i = 0; i < 2; ++i) {
            if (check == LineCheck::Ok && std::strcmp(line_, kFormatLines[i]) == 0) {
                format_ = i + 1;
                return NO_ERROR;
            }
        }
        return ERR_UNKNOWN_ASCII_FORMAT_TYPE;
    }

    int32_t read_header_line(const HeaderLine& spec) {
        switch (next_line()) {
        case LineCheck::End: return ERR_PREMATURE_EOF;
        case LineCheck::Bad: return ERR_CORRUPT_DATA_FILE;
        case LineCheck::Ok: break;
        }
        // The skipped line has already been consumed by next_line, so the following lines stay
        // paired with their entries.
        if ((spec.needs == HeaderLine::IntensOnly && target_.intens == nullptr) ||
            (spec.needs == HeaderLine::PhaseOnly && target_.phase == nullptr))
            return NO_ERROR;
        ScannedValue values[kMaxValuesPerLine];
        // Fewer values than the entry needs makes the line corrupt.
        if (scan_line(line_, spec.format, values, kMaxValuesPerLine) < spec.values)
            return ERR_CORRUPT_DATA_FILE;
        spec.store(values, target_);
        // The values are stored before the check, so after a failure the target already holds this
        // line's dimensions.
        return block_dimensions_agree(spec) ? NO_ERROR : ERR_CORRUPT_DATA_FILE;
    }

    // Negative dimensions whose product is positive (-2 x -3) describe no
    // block: the line is corrupt, not a request for memory.
    bool block_dimensions_agree(const HeaderLine& spec) const {
        // Example: -2 x -3 is negative with product 6 and is refused; -2 x 3 (product -6) and 0 x
        // -5 (product 0) pass. int64_t holds three int16_t factors without overflow.
        auto agree = [](std::initializer_list<int16_t> dims) {
            bool negative = false;
            int64_t product = 1;
            for (int16_t d : dims) {
                negative = negative || d < 0;
                product *= d;
            }
            return !(negative && product > 0);
        };
        if (spec.needs == HeaderLine::IntensOnly)
            return agree({target_.intens->width, target_.intens->height, target_.intens->n_buckets});
        if (spec.needs == HeaderLine::PhaseOnly) return agree({target_.phase->width, target_.phase->height});
        return true;
    }

    TextSource& source_;
    Target target_;
    // 1 is the format line; after a complete read this is 13 or 14.
    int line_number_ = 1;
    int format_ = 0;
    char line_[kLineCapacity];
};

}  // namespace

int32_t read_ascii_header(TextSource& source, AsciiTarget target, int& line_number) {
    HeaderReader reader(source, target);
    const int32_t result = reader.read();
    // Set on failure too, to the line that failed (1 when the format line did).
    line_number = reader.line_number();
    return result;
}

}  // namespace kelm::datafile
