// The bridge library cannot be found: the first CAN operation fails with
// ERR_CAN_NOT_CONNECTED and names the library; nothing calls through a
// missing function. A program of its own, so the library is not bound yet.
#include <gtest/gtest.h>

#include <memory>

#include "calibration/system_info.h"
#include "can/can_dll.h"
#include "can/can_events.h"
#include "errors/err_codes.h"
#include "support/test_support.h"

namespace {

TEST(CanDllMissing, FirstOperationFailsNamingTheLibrary) {
    testing_support::TempDir empty;
    testing_support::ScopedEnv path("KELM_LIB_PATH", empty.path().c_str());
    testing_support::CaptureMessages messages;
    auto si = std::make_unique<SystemInfo>();
    si->instrBdType = 8;
    si->systemType = 23;
    EXPECT_EQ(can_register_events(si.get(), 1), ERR_CAN_NOT_CONNECTED);
    EXPECT_NE(messages.text().find("can_dll: cannot load \"KelmCANopen.dll\": error "), std::string::npos)
        << messages.text();
    EXPECT_NE(messages.text().find("libKelmCANopen.so was looked for in KELM_LIB_PATH (" + empty.path() + ")"),
              std::string::npos)
        << messages.text();

    int32_t err = NO_ERROR;
    EXPECT_EQ(can_dll(&err), nullptr);
    EXPECT_EQ(err, ERR_CAN_NOT_CONNECTED);
    // The handlers and the poll stay safe without the library.
    ReceivePdoHandler(3, 1);
    EXPECT_FALSE(can_process_events(si.get()));
    can_events_free_resources();
}

TEST(CanDllMissing, ALibraryWithoutTheExportsIsRefusedByName) {
    testing_support::CaptureMessages messages;
    CanDll dll{};
    EXPECT_EQ(can_dll_bind("KelmDemo.dll", dll), ERR_CAN_NOT_CONNECTED);
    EXPECT_NE(messages.text().find("can_dll: export CAN_EnumerateBridges missing from \"KelmDemo.dll\": "),
              std::string::npos)
        << messages.text();
    EXPECT_EQ(dll.CAN_EnumerateBridges, nullptr);
}

}  // namespace
