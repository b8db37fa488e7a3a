// Binding the PMAC library: a missing library and a missing export, each
// with its message and code; the library is released and nothing bound.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "errors/err_codes.h"
#include "motion/mc_info.h"
#include "motion/mc_pmac.h"
#include "motion/pmac_bind.h"
#include "support/test_support.h"

namespace {

// Checks both ways binding the PMAC library can fail, then a successful bind. With KELM_LIB_PATH
// pointed at an empty directory, mc_pmac_open_device returns ERR_PMAC_NO_DLL, logs ENOENT and the
// directory searched, and kelm::pmac() stays null. With the path's pmac_no_configure subdirectory,
// where an export is missing, mc_open_comm_pmac logs ENOSYS and ERR_PMAC_FUNCTION_MAP, returns
// ERR_MC_COMM, and leaves the handle closed and nothing bound. Once the original path is back, the
// device opens and closes without a message. KELM_LIB_PATH must be set before the test runs.
TEST(PmacBind, MissingLibraryThenMissingExport) {
    testing_support::CaptureMessages messages;
    {
        testing_support::TempDir empty;
        testing_support::ScopedEnv path("KELM_LIB_PATH", empty.path().c_str());
        EXPECT_EQ(mc_pmac_open_device(0), ERR_PMAC_NO_DLL);
        const std::string line = "Error: " + std::to_string(ENOENT) + " in loading PMAC library PComm32.dll.\n";
        EXPECT_TRUE(messages.text().starts_with(line + "\tlibPComm32.so was looked for in KELM_LIB_PATH (" +
                                                empty.path() + ")"))
            << messages.text();
        EXPECT_EQ(kelm::pmac(), nullptr);
    }
    messages.clear();
    const std::string base = std::getenv("KELM_LIB_PATH");
    {
        testing_support::ScopedEnv path("KELM_LIB_PATH", (base + "/pmac_no_configure").c_str());
        McInfo* info = mc_alloc_info();
        info->kind = MC_KIND_PMAC;
        EXPECT_EQ(mc_open_comm_pmac(nullptr, info, "PMAC", 0), ERR_MC_COMM);
        EXPECT_EQ(messages.text(), "Error: " + std::to_string(ENOSYS) +
                                       " in loading PMAC library functions from PComm32.dll.\n"
                                       "mc_open_comm_pmac() error opening PMAC err=" +
                                       std::to_string(ERR_PMAC_FUNCTION_MAP) + "\n");
        EXPECT_EQ(info->handle, MC_HANDLE_CLOSED);
        EXPECT_EQ(kelm::pmac(), nullptr);
        mc_free_info(info);
    }
    // The full library binds afterwards.
    messages.clear();
    EXPECT_EQ(mc_pmac_open_device(0), NO_ERROR);
    EXPECT_NE(kelm::pmac(), nullptr);
    EXPECT_EQ(mc_pmac_close_device(0), NO_ERROR);
    EXPECT_EQ(messages.text(), "");
}

}  // namespace
