// Faults injected into the shared-library simulators come back: every
// export of a contract's list can be armed, and one export of each family
// of every simulator library answers with the armed fault, once.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "acquisition/live_display_api.h"
#include "acquisition/pxacq_api.h"
#include "can/kelm_canopen.h"
#include "motion/mwi_api.h"
#include "motion/pmac_api.h"
#include "posinstr/seidrv_api.h"
#include "sim/demo/kelm_demo_api.h"
#include "sim/shlib/sim_library.h"

namespace {

// Used as the callback of the KELM_*_EXPORTS list macros. Each (group, name) entry becomes the
// string of its name plus a comma, so the expansion is an initializer list of export names and the
// group is dropped.
#define EXPORT_NAME(group, name) #name,

// One export of a family: armed with `fault`, `call` must give back `seen`.
struct FamilyCase {
    // Label of the export's family, used only in the trace.
    const char* family;
    const char* export_name;
    // Value armed on `export_name` through inject_fault.
    int32_t fault;
    // What `call` must return while the fault is armed. It can differ from `fault`, e.g. live
    // display arms 1 and sees 0, and PMAC arms 1 and sees -1.
    int32_t seen;
    std::function<int32_t(const plat::DynamicLibrary&)> call;
};

// Looks an export up by name with the declared function type. A missing export is recorded as a
// test failure carrying its name, and the pointer is returned as found.
template <class Fn>
Fn* find(const plat::DynamicLibrary& lib, const char* name) {
    Fn* fn = lib.function<Fn>(name);
    EXPECT_NE(fn, nullptr) << name;
    return fn;
}
// decltype of the header's declaration gives the pointer type, and #name gives the export string,
// so the type and the looked-up name cannot drift apart.
#define CALL(lib, name) find<decltype(name)>(lib, #name)

// Arms every export of the list (the simulator knows each), then each
// family's case: the fault comes back once, the next call is not faulted.
void check_simulator(const char* library, const std::vector<const char*>& exports,
                     const std::vector<FamilyCase>& cases) {
    // Loads the simulator library by file name. The loader's error text is shown if it does not
    // open.
    kelm_sim::SimulatorLibrary sim(library);
    ASSERT_TRUE(sim.is_open()) << sim.error().text;
    // Reset at both ends, so the faults armed here only affect this call of check_simulator.
    sim.reset();
    for (const char* name : exports) {
        // Each listed export must accept a fault. The second call arms it for 0 calls, leaving
        // every export unarmed before the family cases run.
        EXPECT_TRUE(sim.inject_fault(name, 1, 1)) << library << " " << name;
        EXPECT_TRUE(sim.inject_fault(name, 0, 0)) << library << " " << name;
    }
    // An export the simulator does not know is refused.
    EXPECT_FALSE(sim.inject_fault("NoSuchExport", 1, 1)) << library;
    for (const FamilyCase& c : cases) {
        SCOPED_TRACE(std::string(library) + " " + c.family + " " + c.export_name);
        // Armed for exactly one call.
        ASSERT_TRUE(sim.inject_fault(c.export_name, c.fault, 1));
        // The first call consumes the fault; the second gets the simulator's normal answer, which
        // must differ from `seen`.
        EXPECT_EQ(c.call(sim.library()), c.seen);
        EXPECT_NE(c.call(sim.library()), c.seen);  // armed for one call only
    }
    sim.reset();
}

TEST(SimulatorFaults, Demo) {
    check_simulator("KelmDemo.dll", {KELM_DEMO_EXPORTS(EXPORT_NAME)},
                    {
                        {"units", "KDEMO_Open", KDEMO_ERR_DEVICE, KDEMO_ERR_DEVICE,
                         [](const plat::DynamicLibrary& lib) {
                             // Device 0 is opened into a local handle only to have a call to
                             // fault.
                             int32_t handle = 0;
                             return CALL(lib, KDEMO_Open)(0, &handle);
                         }},
                        {"units", "KDEMO_Read", KDEMO_ERR_DEVICE, KDEMO_ERR_DEVICE,
                         [](const plat::DynamicLibrary& lib) {
                             int32_t handle = 0;
                             int32_t value = 0;
                             // KDEMO_Open is not armed at this point (its one-shot fault was
                             // consumed by the previous case), so the handle is valid and only
                             // KDEMO_Read's armed fault can cause `seen`.
                             CALL(lib, KDEMO_Open)(1, &handle);
                             return CALL(lib, KDEMO_Read)(handle, &value);
                         }},
                    });
}

TEST(SimulatorFaults, CanBridge) {
    check_simulator(
        "KelmCANopen.dll", {KELM_CANOPEN_EXPORTS(EXPORT_NAME)},
        {
            {"bridges", "CAN_EnumerateBridges", -7, -7,
             [](const plat::DynamicLibrary& lib) {
                 // Room for two bridge entries. -7 is a raw value the enumeration must return as
                 // is.
                 CAN_BridgeEntry entries[2];
                 return CALL(lib, CAN_EnumerateBridges)(entries, 2);
             }},
            {"bridges", "CAN_Connect", CAN_STATUS_TCP_ERROR, CAN_STATUS_TCP_ERROR,
             [](const plat::DynamicLibrary& lib) { return CALL(lib, CAN_Connect)(0x0100007F); }},
            {"nodes", "CAN_FindNode", CAN_STATUS_TIMEOUT, CAN_STATUS_TIMEOUT,
             [](const plat::DynamicLibrary& lib) {
                 // 61 is the node id used by all the CAN cases here.
                 uint8_t status = 0;
                 return CALL(lib, CAN_FindNode)(61, &status);
             }},
            {"sdo", "CAN_SDORead", CAN_STATUS_TIMEOUT, CAN_STATUS_TIMEOUT,
             [](const plat::DynamicLibrary& lib) {
                 uint8_t data[4] = {};
                 CAN_SdoStatus status{};
                 // Reads index 0x1018 subindex 2 of node 61 into a 4-byte buffer.
                 return CALL(lib, CAN_SDORead)(61, 0x1018, 2, data, 4, &status);
             }},
            {"sdo", "CAN_SDOWrite", CAN_STATUS_TIMEOUT, CAN_STATUS_TIMEOUT,
             [](const plat::DynamicLibrary& lib) {
                 const uint8_t data[1] = {1};
                 CAN_SdoStatus status{};
                 return CALL(lib, CAN_SDOWrite)(61, 0x2000, 0, data, 1, &status);
             }},
            {"events", "CAN_UnregisterPDOs", CAN_STATUS_ERROR, CAN_STATUS_ERROR,
             [](const plat::DynamicLibrary& lib) { return CALL(lib, CAN_UnregisterPDOs)(); }},
        });
}

// The motion wrapper's faults are statuses; without an open connection the
// exports answer 256 (bad handle), so a fault of another value shows.
TEST(SimulatorFaults, MotionWrapper) {
    // A status that differs from 256, the answer without an open connection, so the faulted and
    // unfaulted calls can be told apart.
    constexpr int32_t kFault = 21;  // the kill switch
    check_simulator(
        "MotionWrapperInterface.dll", {KELM_MWI_EXPORTS(EXPORT_NAME)},
        {
            {"connection", "CloseComm_MWI", kFault, kFault,
             [](const plat::DynamicLibrary& lib) { return CALL(lib, CloseComm_MWI)(1); }},
            {"events and status", "GetStatus_MWI", kFault, kFault,
             [](const plat::DynamicLibrary& lib) {
                 int32_t status = 0;
                 // Connection handle 1 is never opened, so the unfaulted second call answers with
                 // the bad-handle status.
                 return CALL(lib, GetStatus_MWI)(1, &status);
             }},
            {"axis configuration", "GetPitch_MWI", kFault, kFault,
             [](const plat::DynamicLibrary& lib) {
                 double pitch = 0;
                 return CALL(lib, GetPitch_MWI)(1, 0, &pitch);
             }},
            {"motion", "Move_MWI", kFault, kFault,
             [](const plat::DynamicLibrary& lib) { return CALL(lib, Move_MWI)(1, 0, 10.0); }},
            {"joysticks and reports", "EnableJoystick_MWI", kFault, kFault,
             [](const plat::DynamicLibrary& lib) { return CALL(lib, EnableJoystick_MWI)(1); }},
            {"closed loop and DMI", "GetDmiPreset_MWI", kFault, kFault,
             [](const plat::DynamicLibrary& lib) {
                 int32_t preset = 0;
                 return CALL(lib, GetDmiPreset_MWI)(1, 1, &preset);
             }},
            {"pendant", "SetAlignViewIndicator_MWI", kFault, kFault,
             [](const plat::DynamicLibrary& lib) { return CALL(lib, SetAlignViewIndicator_MWI)(1, 1); }},
        });
}

// The acquisition library fails with 0 (1 for the device's open and close)
// and reports the armed fault as its last error.
int32_t last_error_after(const plat::DynamicLibrary& lib, int32_t failed, int32_t result) {
    // Gives the library's last error only when the call returned its failure value. Otherwise it
    // gives -1, which matches no expected fault here, so an unfailed call fails the check.
    return result == failed ? CALL(lib, GetLastAcqError)() : -1;
}

TEST(SimulatorFaults, Acquisition) {
    check_simulator(
        "PxAcq.dll", {KELM_PXACQ_EXPORTS(EXPORT_NAME)},
        {
            {"device manager", "InitDeviceMgr", 22, 22,
             [](const plat::DynamicLibrary& lib) {
                 // InitDeviceMgr fails with 0, so its last error must then be the armed 22.
                 return last_error_after(lib, 0, CALL(lib, InitDeviceMgr)(nullptr));
             }},
            {"acquisition devices", "GetNumAcqDevices", 5, 5,
             [](const plat::DynamicLibrary& lib) { return last_error_after(lib, 0, CALL(lib, GetNumAcqDevices)()); }},
            {"device", "OpenDevice", 4, 4,
             [](const plat::DynamicLibrary& lib) { return last_error_after(lib, 1, CALL(lib, OpenDevice)()); }},
            {"acquisition", "AcquireStart", 17, 17,
             [](const plat::DynamicLibrary& lib) {
                 // A one-frame grab request, so AcquireStart has a valid command to fail.
                 PxAcqGrabBlock grab{};
                 grab.command = PXACQ_GRAB_FRAMES;
                 grab.count = 1;
                 return last_error_after(lib, 0, CALL(lib, AcquireStart)(&grab));
             }},
            {"input devices", "GetNumInputDevices", 7, 7,
             [](const plat::DynamicLibrary& lib) { return last_error_after(lib, 0, CALL(lib, GetNumInputDevices)()); }},
            {"input modes", "GetNumInputModes", 10, 10,
             [](const plat::DynamicLibrary& lib) { return last_error_after(lib, 0, CALL(lib, GetNumInputModes)()); }},
        });
}

// These exports answer 0 while faulted, whatever value is armed. Their normal answer must
// therefore be non-zero for the second call to differ.
TEST(SimulatorFaults, LiveDisplay) {
    check_simulator("pulsaracq.dll", {KELM_LIVE_DISPLAY_EXPORTS(EXPORT_NAME)},
                    {
                        {"settings", "SetLDNFringes", 1, 0,
                         [](const plat::DynamicLibrary& lib) { return CALL(lib, SetLDNFringes)(2.0); }},
                        {"commands", "RunLDCommand", 1, 0,
                         [](const plat::DynamicLibrary& lib) { return CALL(lib, RunLDCommand)(3); }},
                    });
}

TEST(SimulatorFaults, EncoderInterface) {
    check_simulator("SEIDrv32.DLL", {KELM_SEIDRV_EXPORTS(EXPORT_NAME)},
                    {
                        {"initialisation", "InitializeSEI", 7, 7,
                         [](const plat::DynamicLibrary& lib) { return CALL(lib, InitializeSEI)(1, 44); }},
                        {"state", "IsInitialized", 9, 9,
                         [](const plat::DynamicLibrary& lib) { return CALL(lib, IsInitialized)(); }},
                        {"close and reset", "ResetSEI", 4, 4,
                         [](const plat::DynamicLibrary& lib) { return CALL(lib, ResetSEI)(); }},
                        {"positions", "ED2GetPosition1", 5, 5,
                         [](const plat::DynamicLibrary& lib) {
                             double v = 0.0;
                             // Position 1 is read into v. Only the return value is compared.
                             return CALL(lib, ED2GetPosition1)(1, &v);
                         }},
                        {"origin", "ED2SetOrigin", 6, 6,
                         [](const plat::DynamicLibrary& lib) { return CALL(lib, ED2SetOrigin)(1); }},
                    });
}

TEST(SimulatorFaults, Pmac) {
    // A fault of an export that returns nothing drops the call: the value
    // written never arrives.
    const auto set_then_get = [](const plat::DynamicLibrary& lib) {
        // When this export is faulted the write is dropped, so the get returns its last argument,
        // -1. On the next, unfaulted call the write of 7 lands, and the get returns 7, which is
        // not -1.
        CALL(lib, PmacSetVariableLong)(0, 'P', 500, 7);
        return CALL(lib, PmacGetVariableLong)(0, 'P', 500, -1);
    };
    check_simulator("PComm32.dll", {KELM_PMAC_EXPORTS(EXPORT_NAME)},
                    {
                        {"devices", "OpenPmacDevice", 0, 0,
                         [](const plat::DynamicLibrary& lib) { return CALL(lib, OpenPmacDevice)(0); }},
                        {"variables", "PmacGetVariableLong", 77, 77,
                         [](const plat::DynamicLibrary& lib) {
                             // The faulted read returns 77 in place of the variable's value.
                             return CALL(lib, PmacGetVariableLong)(0, 'P', 1, 0);
                         }},
                        {"variables", "PmacSetVariableLong", 1, -1, set_then_get},
                        {"text", "PmacGetResponseA", -5, -5,
                         [](const plat::DynamicLibrary& lib) {
                             char reply[16];
                             // Asks for the reply to "I10" in a 16-byte buffer.
                             return CALL(lib, PmacGetResponseA)(0, reply, 16, "I10");
                         }},
                        {"output", "PmacReadReady", 9, 9,
                         [](const plat::DynamicLibrary& lib) { return CALL(lib, PmacReadReady)(0); }},
                        {"interrupts", "PmacINTRFireEventInit", 0, 0,
                         [](const plat::DynamicLibrary& lib) {
                             // Opens device 0 before the interrupt set-up. OpenPmacDevice's fault
                             // was consumed in the devices case, so only the interrupt export is
                             // faulted. Its normal answer must be non-zero to differ from the
                             // armed 0.
                             CALL(lib, OpenPmacDevice)(0);
                             return CALL(lib, PmacINTRFireEventInit)(0, [](void*) {}, nullptr, 223);
                         }},
                    });
}

}  // namespace
