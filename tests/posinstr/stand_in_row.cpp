#include "stand_in_row.h"

#include <sstream>

#include "errors/err_codes.h"

namespace {

StandInDevice g_device;

// The call is recorded before the scripted error is checked, so a failed open still shows in
// take() but leaves the handle and block untouched.
int32_t stand_in_open(SystemInfo* si, uint8_t flag) {
    g_device.calls.push_back("open " + std::to_string(flag));
    if (g_device.openError != NO_ERROR) return g_device.openError;
    g_device.openBlock = std::make_unique<int[]>(4);
    si->posInstr.piHandle = g_device.handle;
    return NO_ERROR;
}

int32_t stand_in_init(SystemInfo*, uint8_t flag, int32_t* status) {
    g_device.calls.push_back("init " + std::to_string(flag));
    *status = g_device.initStatus;
    return g_device.initError;
}

// A scripted read error returns before the queue is touched, so no reading is consumed and out
// keeps its value.
int32_t stand_in_read(SystemInfo*, double index, PiReading* out) {
    g_device.calls.push_back("read");
    g_device.readIndex = index;
    if (g_device.readError != NO_ERROR) return g_device.readError;
    if (!g_device.readings.empty()) {
        g_device.last = g_device.readings.front();
        g_device.readings.pop_front();
    }
    *out = g_device.last;
    return NO_ERROR;
}

// The handle and block are released even when closeError is scripted, so a failing close still
// leaves the device closed.
int32_t stand_in_close(SystemInfo* si) {
    g_device.calls.push_back("close " + std::to_string(si->posInstr.piHandle));
    g_device.openBlock.reset();
    si->posInstr.piHandle = kSysInfoClosedHandle;
    return g_device.closeError;
}

const PiDriverOps kStandInOps = {stand_in_open, stand_in_init, stand_in_read, stand_in_close};

}  // namespace

std::vector<std::string> StandInDevice::take() {
    std::vector<std::string> out;
    out.swap(calls);
    return out;
}

StandInDevice& stand_in() { return g_device; }
const PiDriverOps& stand_in_ops() { return kStandInOps; }

void StandInTest::SetUp() {
    g_device = StandInDevice{};
    for (int32_t kind = 1; kind < PI_KIND_COUNT; ++kind) {
        rows_.push_back(std::make_unique<ScopedPiDriverRow>(kind, &kStandInOps));
    }
    sb_resetCal(&si_);
}

void StandInTest::TearDown() {
    sb_release(&si_);
    rows_.clear();
    g_device = StandInDevice{};
}

std::vector<std::string> take_lines(testing_support::CaptureMessages& messages) {
    std::vector<std::string> out;
    std::istringstream in(messages.text());
    for (std::string line; std::getline(in, line);) out.push_back(line);
    messages.clear();
    return out;
}
