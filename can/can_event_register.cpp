// Creating the queue locks and registering the handlers and PDOs with the
// bridge library.
#include "calibration/cal_names.h"
#include "calibration/system_info.h"
#include "can/can_dll.h"
#include "can/can_events.h"
#include "can/can_pdo_cobids.h"
#include "can/can_queues.h"
#include "errors/err_codes.h"
#include "errors/msg.h"

namespace {

// Turns a library status into the program's error code. The OK status gives NO_ERROR and prints
// nothing; any other status is printed with `who` and mapped through can_map_status.
int32_t report_status(const char* who, int32_t status) {
    if (status == CAN_STATUS_OK) return NO_ERROR;
    gl_msg_print("%s canErr = %d\n", who, status);
    return can_map_status(status);
}

}  // namespace

int32_t CanCreateSyncObjects() { return kelm::can_detail::create_locks(true); }

// With `on` zero, the handlers are removed first and the PDOs unregistered second; a failing
// removal returns before the PDOs are touched. With `on` set, the order is locks, device test,
// handlers, then PDOs.
int32_t can_register_events(SystemInfo* si, int32_t on) {
    int32_t err = NO_ERROR;
    const CanDll* dll = can_dll(&err);
    if (dll == nullptr) return err;
    if (on == 0) {
        err = report_status("can_register_events", dll->CAN_RegisterEvents(nullptr, nullptr));
        if (err != NO_ERROR) return err;
        return report_status("can_register_events", dll->CAN_UnregisterPDOs());
    }
    // Handlers without their locks would drop every event: stop here.
    if (err = CanCreateSyncObjects(); err != NO_ERROR) return err;
    can_install_device_test();
    // A failure here returns before can_register_pdos runs, so no PDO is registered without
    // handlers installed.
    err = report_status("can_register_events", dll->CAN_RegisterEvents(ReceivePdoHandler, ReceiveEmcyHandler));
    if (err != NO_ERROR) return err;
    return can_register_pdos(si);
}

// Every path returns NO_ERROR, including a library that is not loaded. Without canInfo, product -1
// goes to can_pdo_cob_ids. Each COB-ID is sent in a zero-initialised record, so its other words
// and data bytes are zero.
int32_t can_register_pdos(const SystemInfo* si) {
    if (si == nullptr || si->instrBdType != CAL_BOARD_CAN) return NO_ERROR;
    const CanDll* dll = can_dll();
    if (dll == nullptr) return NO_ERROR;
    const int32_t product = si->canInfo != nullptr ? si->canInfo->brushMotorProductId : -1;
    const PdoCobIds plan = can_pdo_cob_ids(si->systemType, si->turret, si->zoom, product);
    for (int32_t i = 0; i < plan.count; ++i) {
        CAN_PdoRecord pdo{};
        pdo.cobId = plan.ids[static_cast<size_t>(i)];
        dll->CAN_RegisterPDO(&pdo);  // the result tells nothing the caller could act on
    }
    return NO_ERROR;
}

void can_events_free_resources() {
    // Only the PDOs are unregistered here; the handlers stay installed. A failing status is
    // printed and then dropped.
    if (const CanDll* dll = can_dll()) report_status("can_events_free_resources", dll->CAN_UnregisterPDOs());
}
