#include "convert/mapinfo/data_set.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "datafile/ascii.h"
#include "datafile/binary.h"
#include "errors/err_codes.h"
#include "platform/file.h"
#include "platform/file_owner.h"
#include "util/byteorder.h"

namespace mapinfo {

namespace {

constexpr std::string_view kAsciiStart = "Kelm ASCII Data File - Format ";

// The kind and format the first bytes announce; false when neither.
bool recognise(std::string_view head, DataSet& set) {
    if (head.size() >= 4) {
        const uint32_t magic = kelm::load_be<uint32_t>(head.data());
        for (const uint32_t known : {DATAFILE_MAGIC_FORMAT1, DATAFILE_MAGIC_FORMAT2, DATAFILE_MAGIC_FORMAT3})
            if (magic == known) {
                set.kind = FileKind::Binary;
                set.format = static_cast<int>(magic - DATAFILE_MAGIC_FORMAT1) + 1;
                return true;
            }
    }
    if (head.starts_with(kAsciiStart) && head.size() > kAsciiStart.size()) {
        set.kind = FileKind::Ascii;
        set.format = head[kAsciiStart.size()] - '0';
        return true;
    }
    return false;
}

}  // namespace

DataSet::~DataSet() {
    intens_matrix_free(&intens);
    phase_matrix_free(&phase);
}

int32_t read_data_set(const char* path, DataSet& set) {
    char head[40] = {};
    size_t got = 0;
    if (const plat::FileOwner file(plat::open_regular_file(path, "rb")); file) {
        got = std::fread(head, 1, sizeof head, file.get());
    } else {
        return ERR_CANT_OPEN_FILE;
    }
    if (!recognise(std::string_view(head, got), set)) return ERR_NOT_A_DATA_FILE;
    return set.kind == FileKind::Binary
               ? datafile_read_binary(path, &set.ident, &set.record, &set.intens, &set.phase)
               : datafile_read_ascii(path, &set.ident, &set.record, &set.intens, &set.phase);
}

}  // namespace mapinfo
