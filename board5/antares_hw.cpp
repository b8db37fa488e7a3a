// Initialisation and shutdown of the board-5 register layer. Their failure
// lines go to standard output. The board is opened for exclusive use, so
// every path that ends the layer's use closes it: a handle left open would
// refuse every later initialisation.
#include "board5/antares_regs.h"
#include "board5/antares_state.h"
#include "boardio/rtio.h"
#include "errors/err_codes.h"
#include "errors/msg.h"

namespace {

void forget_run_state(AntaresState& s) {
    for (AntaresSlot& slot : s.slots) slot.loaded = false;
    s.zoomState = ANTARES_ZOOM_UNKNOWN;
    s.rampFlags = 0;
}

void close_board(AntaresState& s) {
    if (s.handle != -1) rtio_close(&s.handle);
}

// The start state's steps in order, each with its failure line.
struct InitStep {
    int32_t (*run)();
    const char* failure;
};
const InitStep k_init_steps[] = {
    {[] { return antaresMotorControl(0xFF, 0); }, "antaresHwInit: motorControl init failed\n"},
    {[] { return antaresRampControl(0xFF, 0); }, "antaresHwInit: rampControl init failed\n"},
    {antaresClearStackFault, "antaresHwInit: antaresClearStackFault failed\n"},
    {antaresClearGroundFault, "antaresHwInit: antaresClearGroundFault failed\n"},
    {antaresZoomClearOC, "antaresHwInit: antaresZoomClearOC failed\n"},
    {[] { return antaresWritePztDac(0xE000); }, "antaresHwInit: antaresWritePztDac failed\n"},
    {[] { return antaresWriteLLC(0); }, "antaresHwInit: antaresWriteLLC failed\n"},
};

}  // namespace

int32_t antaresHwInit() {
    AntaresLock lock;
    AntaresState& s = antares_state();
    forget_run_state(s);
    s.initialised = true;
    close_board(s);  // a board still open from an earlier use is opened anew
    const char* failure = nullptr;
    if (rtio_open(0, &s.handle) != NO_ERROR) {
        failure = "antaresHwInit: rtio_open failed\n";
    } else {
        for (const InitStep& step : k_init_steps) {
            if (step.run() != ANTARES_OK) {
                failure = step.failure;
                break;
            }
        }
    }
    if (failure == nullptr) return ANTARES_OK;
    msg_to_stdout("%s", failure);
    s.initialised = false;
    close_board(s);
    return ANTARES_NOT_INIT;
}

int32_t antaresHwDone() {
    AntaresLock lock;
    AntaresState& s = antares_state();
    int32_t result = ANTARES_OK;
    if (s.initialised) {
        if (antaresPztPower(0) != ANTARES_OK) {
            msg_to_stdout("antaresHwDone: antaresPztPower(0) failed\n");
            result = ANTARES_NOT_INIT;
        } else if (antaresWriteLLC(0) != ANTARES_OK) {
            msg_to_stdout("antaresHwDone: antaresWriteLLC(0) failed\n");
            result = ANTARES_NOT_INIT;
        }
        if (s.handle != -1 && rtio_close(&s.handle) != NO_ERROR) {
            msg_to_stdout("antaresHwDone: rtio_close failed\n");
            result = ANTARES_NOT_INIT;
        }
    }
    forget_run_state(s);
    s.initialised = false;
    return result;
}
