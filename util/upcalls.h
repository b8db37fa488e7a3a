// Every call that runs upward, from a lower tier into a higher one (the tier
// table of docs/ARCHITECTURE.md). The caller calls upcall_<what>(); the tier
// that owns the implementation installs it with upcall_install_<what>().
//
// Rules:
// - An upcall whose absence would change a result prints
//   "<upcall name>: not installed" and fails with the code given below. It
//   never reports success.
// - An upcall whose absence only means "nothing to do" says so below and
//   then succeeds (or answers "no") without a message.
// - Installing happens at run time, once per process (std::call_once), from
//   the owning tier's entry points. Never from a static initialiser: in the
//   static libkelm.a an object nothing references is left out at link time
//   and its hook would stay empty.
// - Installing null removes an entry (tests).
//
// Entries may be installed and called from any thread.
#pragma once

#include <cstdint>

struct SystemInfo;

// Light-level mode (ac_llc_mode: 0 manual, 1 and 2 automatic).
// Called by the CAN family start-up (can/). Implemented by light/;
// installed by install_instrument_upcalls() (instrument/), which the CAN
// switch-on runs before the family start-up.
// Not installed: ERR_NOT_IMPLEMENTED.
using upcall_light_mode_fn = int32_t (*)(SystemInfo* si, int32_t mode);
void upcall_install_light_mode(upcall_light_mode_fn fn);
int32_t upcall_light_mode(SystemInfo* si, int32_t mode);

// Verification of ramp `index` of the loaded set on the PI digital scanner
// before its first start (rr_verify_pi_ramp): NO_ERROR or the error to
// return. Called by the CAN ramp start (can/). Implemented by ramps/set/;
// installed by install_instrument_upcalls() (instrument/).
// Not installed: ERR_NOT_IMPLEMENTED (a ramp is never passed unchecked).
using upcall_verify_pi_ramp_fn = int32_t (*)(SystemInfo* si, int32_t index);
void upcall_install_verify_pi_ramp(upcall_verify_pi_ramp_fn fn);
int32_t upcall_verify_pi_ramp(SystemInfo* si, int32_t index);

// Camera exposure of system type 21 (pl_set_exposure, pl_get_exposure).
// Called by the board-5 layer (board5/). Implemented by the acquisition
// manager (acquisition/manager/); installed by acq_mgrinit.
// Not installed: ERR_NOT_IMPLEMENTED.
using upcall_set_exposure_fn = int32_t (*)(int32_t exposure);
using upcall_get_exposure_fn = int32_t (*)(int32_t* exposure);
void upcall_install_exposure(upcall_set_exposure_fn set, upcall_get_exposure_fn get);
int32_t upcall_set_exposure(int32_t exposure);
int32_t upcall_get_exposure(int32_t* exposure);

// Whether the automatic light control's thread exists (can_agc_running).
// Called by the SDO layer (can/): ND-wheel writes of the running control do
// not count as bus activity. Implemented by light/; installed by
// can_agc_init.
// Not installed: false. Nothing can run before can_agc_init.
using upcall_agc_running_fn = bool (*)();
void upcall_install_agc_running(upcall_agc_running_fn fn);
bool upcall_agc_running();

// Stopping (can_agc_stop) and suspending or resuming (can_agc_suspend) the
// automatic light control. Called by the acquisition manager
// (acquisition/manager/). Implemented by light/; installed by can_agc_init.
// Not installed: NO_ERROR. A control that never started has nothing to stop.
using upcall_agc_stop_fn = int32_t (*)();
using upcall_agc_suspend_fn = int32_t (*)(bool suspend);
void upcall_install_agc_control(upcall_agc_stop_fn stop, upcall_agc_suspend_fn suspend);
int32_t upcall_agc_stop();
int32_t upcall_agc_suspend(bool suspend);

// Releasing the acquisition lock of a record (acq_mgrclose). Called by the
// acquisition binding (acquisition/). Implemented by the acquisition manager
// (acquisition/manager/); installed by acq_mgrinit when it takes the lock.
// Not installed: nothing is released. Only the installer takes the lock.
using upcall_acq_lock_release_fn = void (*)(SystemInfo* record);
void upcall_install_acq_lock_release(upcall_acq_lock_release_fn fn);
void upcall_acq_lock_release(SystemInfo* record);
