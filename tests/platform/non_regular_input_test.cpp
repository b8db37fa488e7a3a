// Readers of file formats given something that is not a regular file (a
// FIFO nobody writes to, an endless device, a folder): each refuses it at
// once with its "cannot open" error instead of blocking or reading forever.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>

#include "calibration/bad_pixel_file.h"
#include "calibration/cal_subrecords.h"
#include "calibration/ftp_materials.h"
#include "calibration/sb_read_cal.h"
#include "datafile/ascii.h"
#include "datafile/pair_file.h"
#include "datafile/vector_holder.h"
#include "errors/err_codes.h"
#include "platform/file.h"
#include "ramps/ramp_cfg.h"
#include "ramps/ramp_header.h"
#include "support/test_support.h"

namespace {

using testing_support::CaptureMessages;
using testing_support::TempDir;
using testing_support::write_file;

TEST(OpenRegularFile, RefusesEverythingButARegularFileWithoutBlocking) {
    TempDir dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    write_file(dir.file("plain"), "text\r\n");
    for (const std::string& path : {fifo, std::string("/dev/zero"), dir.path()}) {
        SCOPED_TRACE(path);
        errno = 0;
        EXPECT_EQ(plat::open_regular_file(path.c_str(), "r"), nullptr);
        EXPECT_EQ(errno, plat::kNotRegularFile);
    }
    FILE* plain = plat::open_regular_file(dir.file("plain").c_str(), "r");
    ASSERT_NE(plain, nullptr);
    char line[16];
    ASSERT_NE(std::fgets(line, sizeof line, plain), nullptr);
    EXPECT_STREQ(line, "text\n");  // text mode, and reads block again as usual
    std::fclose(plain);
    EXPECT_EQ(plat::open_regular_file(dir.file("absent").c_str(), "r"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(plat::open_regular_file(dir.file("plain").c_str(), "w"), nullptr);
}

struct Reader {
    const char* name;
    std::function<int32_t(const char*)> read;
    int32_t cannot_open;
};

TEST(NonRegularInput, EveryReaderRefusesIt) {
    TempDir dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const Reader readers[] = {
        {"ascii data file",
         [](const char* p) {
             datafile_ident ident{};
             datafile_record record{};
             intens_matrix intens{};
             phase_matrix phase{};
             return datafile_read_ascii(p, &ident, &record, &intens, &phase);
         },
         ERR_CANT_OPEN_FILE},
        {"pair file",
         [](const char* p) {
             vec_pair_f pairs;
             vec_pair_f_init(&pairs);
             const int32_t rc = u_read_pair_file(p, &pairs);
             vec_pair_f_free(&pairs);
             return rc;
         },
         ERR_CANT_OPEN_FILE},
        {"ramp config file",
         [](const char* p) {
             rr_ramp_cfg_t* entries = nullptr;
             int32_t count = 0;
             return rr_read_ramp_cfg_file(p, &entries, &count);
         },
         ERR_CANT_OPEN_FILE},
        {"ramp data file",
         [](const char* p) {
             rr_ramp_hdr_t header{};
             uint16_t* points = nullptr;
             return rr_read_ramp_file(p, &header, &points);
         },
         ERR_CANT_OPEN_FILE},
        {"bad pixel file",
         [](const char* p) {
             BadPixelSection sections[2];
             int32_t count = 0;
             char message[256];
             return bad_pixel_file_load(p, sections, 2, &count, message, sizeof message);
         },
         ERR_CANT_OPEN_FILE},
        {"FTP materials file",
         [](const char* p) {
             FtpMaterials materials{};
             return ftp_read_materials_file(p, &materials);
         },
         ERR_CANT_OPEN_FILE},
        {"calibration file", [](const char* p) { return sb_readCal(3, p); }, ERR_CANT_READ_FILE},
    };
    for (const Reader& r : readers) {
        for (const std::string& path : {fifo, std::string("/dev/zero")}) {
            SCOPED_TRACE(std::string(r.name) + " on " + path);
            CaptureMessages capture;
            EXPECT_EQ(r.read(path.c_str()), r.cannot_open);
        }
    }
}

}  // namespace
