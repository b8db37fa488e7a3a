// Stand-ins for the automatic light control: they never report that it
// runs or started.
#include "light/can_agc.h"

#include "errors/err_codes.h"
#include "errors/msg.h"

int32_t can_agc_stop() { return NO_ERROR; }

int32_t can_agc_start(int32_t) {
    gl_msg_print("automatic light control not available\n");
    return ERR_NOT_IMPLEMENTED;
}

int32_t can_agc_mode() { return 0; }
