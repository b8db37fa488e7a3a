// A PIFOC for the tests: id 4711 with the ageing parameters of a typical
// drive (scale 0.928655, beta 0.0144), in a configuration folder of its own
// ("<folder>/ramps" made), with the library-wide PIFOC values as at the
// start of a process.
#pragma once

#include <filesystem>
#include <string>

#include "calibration/system_info.h"
#include "ramps/set/pifoc.h"
#include "ramps/set/pifoc_state.h"
#include "support/test_support.h"
#include "util/dirs.h"

namespace pifoc_test {

inline constexpr int32_t kId = 4711;

class PifocFolder {
public:
    PifocFolder() : config_("TQ_CONFIG_DIR", dir_.path().c_str()) {
        kelm::reset_dirs_for_test();
        kelm::reset_pifoc_globals_for_test();
        std::filesystem::create_directory(dir_.path() + "/ramps");
    }
    ~PifocFolder() {
        kelm::reset_dirs_for_test();
        kelm::reset_pifoc_globals_for_test();
    }
    PifocFolder(const PifocFolder&) = delete;
    PifocFolder& operator=(const PifocFolder&) = delete;

    std::string info_path() const { return dir_.path() + "/ramps/pifoc.4711"; }
    std::string log_path() const { return dir_.path() + "/ramps/pifoclog.4711"; }
    void write_info(const std::string& text) const { testing_support::write_file(info_path(), text); }
    std::string info() const { return testing_support::read_file(info_path()); }
    std::string log() const { return testing_support::read_file(log_path()); }
    const std::string& path() const { return dir_.path(); }

private:
    testing_support::TempDir dir_;
    testing_support::ScopedEnv config_;
};

inline PifocInfo typical_pifoc() {
    PifocInfo p{};
    p.id = kId;
    p.scale = 0.928655;
    p.beta = 0.0144;
    p.run.state = -1;
    return p;
}

}  // namespace pifoc_test
