// wave_monitor_tuning: reads a wave monitor's status and calibration, here
// the wave monitor simulator on a pseudo-terminal, and turns a ramp's gain
// into a tuning request as a wave-monitor instrument does.
//
//   wave_monitor_tuning
//
// Shows the calls of wm_status.h: wm_read_status fills the slot's
// wave-monitor fields from "MS?" and "CC?", wm_print_calibration prints
// them, wm_init_ramp_info prepares the ramp set for the monitor,
// wm_make_tune_request builds the request for the ramp in use,
// wm_verify_ramp_in_limits checks it against wm_get_tune_limits at the
// grab mode's frame rate, and wm_rr_set sends it. The simulator stands
// where the monitor would be, preset with the status a calibrated monitor
// reports; the one-ramp set stands for the set a switch-on loads.
#include <cstdio>
#include <limits>

#include "kelm/calibration/sb_release.h"
#include "kelm/calibration/system_info.h"
#include "kelm/errors/err_name.h"
#include "kelm/ramps/ramp_set.h"
#include "kelm/seriallink/wm_comm.h"
#include "kelm/seriallink/wm_status.h"
#include "sim/serial/model_simulator.h"
#include "sim/wavemon/wave_monitor_model.h"

namespace {

int fail(const char* what, int32_t err) {
    std::fprintf(stderr, "wave_monitor_tuning: %s: %s\n", what, err_name(err));
    return 2;
}

// Status, limits and the request of gain 10 on the ramp in use.
int tune(SystemInfo* si) {
    if (const int32_t err = wm_read_status(si); err != 0) return fail("read the status", err);
    std::fflush(stdout);
    wm_print_calibration(si);  // through the message printer: standard error
    // Marks the set as the monitor's and keeps its ramp descriptions.
    if (const int32_t err = wm_init_ramp_info(si); err != 0) return fail("prepare the ramp set", err);
    std::printf("monitor ramp descriptions: %d\n", wm_ramp_description_count(si));

    wm_tune_limits_t limits{};
    wm_get_tune_limits(si, &limits);
    std::printf("tuning rate %g to %g, range %g to %g\n", limits.minRate, limits.maxRate, limits.minRange,
                limits.maxRange);

    wm_tune_request_t request{};
    if (const int32_t err = wm_make_tune_request(si, &request, 10); err != 0) return fail("make the request", err);
    if (const int32_t err = wm_verify_ramp_in_limits(si, &request); err != 0) return fail("check the request", err);
    sio_handle_t port = static_cast<sio_handle_t>(si->link.wmPort);
    int32_t answer[2] = {};
    const auto millions = static_cast<int32_t>(request.range / 1e6);
    if (const int32_t err = wm_rr_set(&port, millions, request.buckets, answer); err != 0) {
        return fail("send the request", err);
    }
    std::printf("tuning request sent: range %d million over %d buckets\n", answer[0], answer[1]);
    return 0;
}

}  // namespace

int main() {
    kelm::sim::ModelSimulator<kelm::sim::WaveMonitorModel> sim;
    sim.with_state([](kelm::sim::WaveMonitorState& state) {
        // Calibrated (bit 0) with ADC and phase data (bit 30) an hour ago.
        kelm::sim::wm_set_status_words(state.ms, {1500.0f, 0.25f, 2000.0f, 3600, 0x40000001});
        state.cc = kelm::sim::wm_cal_bytes({{1.0f, 1.0f, 1.0f, 1.0f}, 2.5f, {512, 512, 512, 512}, {0, 0, 0}});
    });
    std::printf("wave monitor simulator on %s\n", sim.device_path().c_str());

    // A Rigel_CAN instrument (system type 30) with its configured limits;
    // grab mode 0 runs at 30 frames a second.
    SystemInfo* si = &gl_sys_info[0];
    si->systemType = 30;
    si->wmTuneRate[0] = 1e5;
    si->wmTuneRate[1] = std::numeric_limits<double>::infinity();
    si->wmTuneRange[0] = 0;
    si->wmTuneRange[1] = std::numeric_limits<double>::infinity();
    si->acq.modeRate[0] = 30;
    rr_ramp_t ramp{};
    ramp.hdr.nBuckets = 30;
    si->ramps.set = &ramp;
    si->ramps.count = 1;
    si->ramps.inUse = 0;

    sio_handle_t port = SIO_INVALID_HANDLE;
    int status = 0;
    if (const int32_t err = wm_comm_open_fd(&port, sim.device_path().c_str()); err != 0) {
        status = fail("open the wave monitor port", err);
    } else {
        si->link.wmPort = port;
        status = tune(si);
        wm_comm_close(&port);
        si->link.wmPort = kSysInfoClosedHandle;
    }
    si->ramps.set = nullptr;  // the example's own
    sb_release(si);
    return status;
}
