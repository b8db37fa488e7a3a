// The action handshake with the board's control program: the toggle flag
// changes when the program takes an action, the busy word clears when the
// action has ended. Both are polled every 250 ms on the replaceable clock.
#include "errors/err_codes.h"
#include "errors/err_name.h"
#include "errors/msg.h"
#include "motion/backends/pmac_common.h"
#include "motion/mc_model.h"
#include "motion/mc_pmac.h"
#include "motion/pmac_vars.h"
#include "util/pause.h"

namespace {

constexpr int32_t kPollMs = 250;

namespace id = kelm::pmac_id;

// Sends the action unless the toggle flag `t0` is 0, then polls the flag.
// `taken`: the flag changed to another non-zero value; `polls`: the pauses.
int32_t send_and_poll(McInfo* info, int32_t action, int32_t flag, int32_t timeout_ms, int32_t t0, int32_t* last,
                      bool* taken, int32_t* polls) {
    *last = t0;
    if (t0 == 0) return NO_ERROR;
    int32_t err = mc_pmac_put_action_var_long(info, id::kActionArm, 1);
    if (err == NO_ERROR) err = mc_pmac_put_action_var_long(info, id::kActionFlag, flag != 0 ? 1 : 0);
    if (err == NO_ERROR) err = mc_pmac_put_action_var_long(info, id::kActionToRun, action);
    const int32_t limit = timeout_ms / kPollMs;
    while (err == NO_ERROR) {
        int32_t t = 0;
        if ((err = mc_pmac_get_action_var_long(info, id::kActionToggle, &t)) != NO_ERROR) break;
        *last = t;
        if (t == 0) break;  // the program does not take part: no error
        if (t != t0) {
            *taken = true;
            break;
        }
        if (*polls >= limit) {
            err = ERR_MC_RECV_TIMEOUT;
            break;
        }
        u_pause_ms(kPollMs);
        ++*polls;
    }
    return err;
}

}  // namespace

int32_t mc_pmac_run_action(McInfo* info, int32_t action, int32_t flag, int32_t wait, int32_t timeout_ms) {
    int32_t t0 = 0;
    int32_t last = 0;
    bool taken = false;
    int32_t polls = 0;
    int32_t err = mc_check_ready(info);
    if (err == NO_ERROR) err = mc_pmac_get_action_var_long(info, id::kActionToggle, &t0);
    const bool toggle_read = err == NO_ERROR;
    if (err == NO_ERROR) err = send_and_poll(info, action, flag, timeout_ms, t0, &last, &taken, &polls);
    if (err == NO_ERROR && taken && wait != 0) err = mc_pmac_wait_for_action(info, timeout_ms - kPollMs * polls);
    if (err != NO_ERROR) {
        gl_msg_print("mc_pmac_run_action(%d) failed - %s\n\t%d msec\n", action, err_name(err), timeout_ms);
    }
    if (toggle_read && (t0 == 0 || last == t0)) gl_msg_print("mc_pmac_run_action(%d) failed - Toggle Flag %d, %d\n", action, t0, last);
    return err;
}

int32_t mc_pmac_wait_for_action(McInfo* info, int32_t timeout_ms) {
    int32_t err = mc_check_ready(info);
    const int32_t limit = timeout_ms / kPollMs;
    for (int32_t reads = 0; err == NO_ERROR;) {
        int32_t busy = 0;
        if ((err = mc_pmac_get_action_var_long(info, id::kActionBusy, &busy)) != NO_ERROR || busy == 0) break;
        if (++reads >= limit) {
            err = ERR_MC_RECV_TIMEOUT;
            break;
        }
        u_pause_ms(kPollMs);
    }
    if (err != NO_ERROR) gl_msg_print("mc_pmac_wait_for_action() failed - %s\n\t%d msec\n", err_name(err), timeout_ms);
    return err;
}

namespace kelm {

int32_t pmac_motor_action(McInfo* info, PmacPutLong put, int32_t bits_id, int32_t bits, int32_t concerned_id,
                          int32_t concerned, int32_t action, int32_t refused) {
    int32_t err = mc_pmac_put_general_var_long(info, id::kResult, 0);
    if (err == NO_ERROR) err = put(info, bits_id, bits);
    if (err == NO_ERROR) err = put(info, concerned_id, concerned);
    if (err == NO_ERROR) err = mc_pmac_run_action(info, action, 0, 1, kPmacActionMs);
    int32_t result = 0;
    if (err == NO_ERROR) err = mc_pmac_get_general_var_long(info, id::kResult, &result);
    if (err == NO_ERROR && result != 0) err = refused;
    return err;
}

}  // namespace kelm
