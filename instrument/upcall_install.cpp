#include "instrument/upcall_install.h"

#include <mutex>

#include "util/upcalls.h"

void install_instrument_upcalls() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Each implementation is installed here as it is built:
        //   upcall_install_light_mode(ac_llc_mode);              light/
        //   upcall_install_verify_pi_ramp(rr_verify_pi_ramp);    ramps/set/
    });
}
