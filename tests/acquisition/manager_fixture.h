// The acquisition manager against the simulated grabber library, loaded
// through KELM_LIB_PATH as the vendor's would be: a calibration file in a
// configuration folder of the test's own, lock files in a runtime folder of
// its own, the simulators reset, and slot 0 closed and emptied afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "acquisition/acq_dll.h"
#include "acquisition/manager/acq_manager.h"
#include "acquisition/manager/acq_ownership.h"
#include "calibration/sb_release.h"
#include "calibration/slot_lock.h"
#include "calibration/system_info.h"
#include "errors/err_codes.h"
#include "sim/shlib/sim_library.h"
#include "support/test_support.h"
#include "util/dirs.h"

namespace acq_test {

using testing_support::CaptureMessages;
using testing_support::ScopedEnv;
using testing_support::TempDir;

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

inline std::string scenario_file(const char* name) { return std::string(KELM_PXACQ_SCENARIOS) + "/" + name; }

// A calibration file of a PMI instrument on a serial board with `camera`
// (the calibration file's camera name).
inline std::string calibration_text(const std::string& camera) {
    return "InstrName               \"Acquisition Bench\"\n"
           "Mintaka                 08  07  12345\n"
           "Version                 Pulsar  2  Wezen\n"
           "InstrComm               COM3:9600,N,8,1\n"
           "Camera Type             " + camera + "\n"
           "Light                   HeNe  0.632800\n"
           "LLC Range               0  4000  0  90\n"
           "Pifoc                   4711  1.010000  0.012000\n"
           "PifocType               1\n"
           "SysMag                  2.5000  5.0000\n"
           "NomMag                  2.5000  5.0000\n";
}

// The grabber side of a test: set up() and tear_down() around it.
class ManagerBench {
public:
    void set_up() {
        kelm::reset_dirs_for_test();
        ASSERT_TRUE(pxacq.is_open()) << pxacq.error().text;
        pxacq.reset();
        live_display.reset();
        si = &gl_sys_info[0];
        sb_release(si);
        write_calibration("XC77CE");
    }
    void tear_down() {
        acq_mgrclose(si);
        sb_release(si);
        kelm::reset_dirs_for_test();
    }

    void write_calibration(const std::string& camera) {
        testing_support::write_file(cal_path(), calibration_text(camera));
    }
    std::string cal_path() const { return config.file("bench.cal"); }
    int32_t start() { return acq_mgrinit(0, cal_path().c_str()); }
    // Starts with the scenario text, quietly.
    void start_with(const char* text) {
        ASSERT_TRUE(pxacq.preset("scenario_text", text));
        CaptureMessages quiet;
        ASSERT_EQ(start(), NO_ERROR) << quiet.text();
    }
    bool scenario(const char* file) { return pxacq.preset("scenario", scenario_file(file).c_str()); }

    AcqState fields() const { return fields_of(si); }
    static AcqState fields_of(const SystemInfo* record) {
        std::lock_guard held(sb_slot_lock(*record));
        return record->acq;
    }
    // The library calls since the mark.
    void mark() { mark_ = pxacq.call_log().size(); }
    std::string calls() const { return pxacq.call_log().substr(mark_); }

    TempDir config;
    TempDir runtime;
    ScopedEnv config_dir{"TQ_CONFIG_DIR", config.path().c_str()};
    ScopedEnv lock_dir{"XDG_RUNTIME_DIR", runtime.path().c_str()};
    ScopedEnv system_root{"SystemRoot", nullptr};
    ScopedEnv res{"PULSARRES", "/opt/grabber"};
    kelm_sim::SimulatorLibrary pxacq{"PxAcq.dll"};
    kelm_sim::SimulatorLibrary live_display{"pulsaracq.dll"};
    SystemInfo* si = nullptr;
    size_t mark_ = 0;
};

class ManagerFixture : public ::testing::Test, public ManagerBench {
protected:
    void SetUp() override { set_up(); }
    void TearDown() override { tear_down(); }
};

}  // namespace acq_test
