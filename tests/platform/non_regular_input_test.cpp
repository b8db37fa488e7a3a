// Readers of file formats given something that is not a regular file (a
// FIFO nobody writes to, an endless device, a folder): each refuses it at
// once with its "cannot open" error instead of blocking or reading forever.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "calibration/bad_pixel_file.h"
#include "calibration/cal_subrecords.h"
#include "calibration/ftp_materials.h"
#include "calibration/sb_read_cal.h"
#include "calibration/system_info.h"
#include "can/enc_zoom_cal.h"
#include "convert/mapinfo/data_set.h"
#include "datafile/ascii.h"
#include "datafile/binary.h"
#include "datafile/pair_file.h"
#include "datafile/vector_holder.h"
#include "errors/err_codes.h"
#include "errors/msg.h"
#include "motionconfig/mc_config.h"
#include "platform/file.h"
#include "platform/ini_file.h"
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

// A data file reader asked for every part of the set.
std::function<int32_t(const char*)> whole_data_set(int32_t (*reader)(const char*, datafile_ident*, datafile_record*,
                                                                     intens_matrix*, phase_matrix*)) {
    return [reader](const char* p) {
        datafile_ident ident{};
        datafile_record record{};
        intens_matrix intens{};
        phase_matrix phase{};
        const int32_t result = reader(p, &ident, &record, &intens, &phase);
        intens_matrix_free(&intens);
        phase_matrix_free(&phase);
        return result;
    };
}

// A reader that blocks must fail the test, not hang it: each runs in a
// child process, stopped when it has not answered within this guard (far
// beyond what refusing a file takes, even on a loaded machine).
constexpr int kGuardMs = 20'000;

// The reader's result on `path`, or none when it did not return (blocked,
// read forever or crashed).
std::optional<int32_t> read_guarded(const Reader& reader, const std::string& path) {
    int answer[2];
    if (::pipe(answer) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(answer[0]);
        const CaptureMessages quiet;
        const int32_t result = reader.read(path.c_str());
        const bool sent = ::write(answer[1], &result, sizeof result) == sizeof result;
        ::_exit(sent ? 0 : 1);
    }
    ::close(answer[1]);
    std::optional<int32_t> result;
    pollfd ready{answer[0], POLLIN, 0};
    int32_t value = 0;
    if (child > 0 && ::poll(&ready, 1, kGuardMs) == 1 && ::read(answer[0], &value, sizeof value) == sizeof value) {
        result = value;
    }
    if (child > 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    ::close(answer[0]);
    return result;
}

TEST(NonRegularInput, EveryReaderRefusesIt) {
    TempDir dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const Reader readers[] = {
        {"ascii data file", whole_data_set(datafile_read_ascii), ERR_CANT_OPEN_FILE},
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
        {"binary data file", whole_data_set(datafile_read_binary), ERR_CANT_OPEN_FILE},
        {"data file of either kind (mapinfo)",
         [](const char* p) {
             mapinfo::DataSet set;
             return mapinfo::read_data_set(p, set);
         },
         ERR_CANT_OPEN_FILE},
        {"motion configuration file",
         [](const char* p) {
             // Its name comes from a calibration file already read (in this
             // child process only), so the reader goes straight to the file.
             gl_sys_info[0].calFilePath.set("system.cal");
             McConfig config{};
             mc_config_defaults(&config);
             return mc_parse_config(p, &config);
         },
         ERR_CANT_OPEN_FILE},
        {"encoded zoom calibration file",
         [](const char* p) {
             std::vector<ZoomCalPoint> table;
             return vega_enc_zoom_read_cal_file(p, table, nullptr);
         },
         ERR_VEGA_ENC_ZOOM_CANT_OPEN_CAL_FILE},
        {"INI file", [](const char* p) { return plat::IniFile::load(p) ? NO_ERROR : ERR_CANT_OPEN_FILE; },
         ERR_CANT_OPEN_FILE},
        {"text file shown through the printer",
         [](const char* p) {
             const CaptureMessages shown;
             msg_print_file_lines(p, "");
             return shown.text() == std::string("Cannot read file ") + p + "\n" ? ERR_CANT_OPEN_FILE : NO_ERROR;
         },
         ERR_CANT_OPEN_FILE},
    };
    for (const Reader& r : readers) {
        for (const std::string& path : {fifo, std::string("/dev/zero")}) {
            SCOPED_TRACE(std::string(r.name) + " on " + path);
            const std::optional<int32_t> result = read_guarded(r, path);
            EXPECT_EQ(result.value_or(-1), r.cannot_open) << (result ? "" : "the reader did not return");
        }
    }
}

}  // namespace
