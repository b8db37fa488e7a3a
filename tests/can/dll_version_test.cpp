// The bridge library's version from a build whose file carries one; its own
// program, pointed at that build before the library is bound.
#include <gtest/gtest.h>

#include <string>

#include "can/can_bridge.h"
#include "can/can_dll.h"
#include "errors/err_codes.h"
#include "platform/env.h"

TEST(CanDllVersion, FromTheVersionedFileName) {
    const std::string folder = plat::get_env("KELM_LIB_PATH").value_or("") + "/versioned";
    plat::set_env("KELM_LIB_PATH", folder.c_str());
    int32_t major = -1;
    int32_t minor = -1;
    EXPECT_EQ(can_get_dll_version(&major, &minor), NO_ERROR);
    EXPECT_EQ(major, 0) << "not loaded yet";
    ASSERT_NE(can_dll(), nullptr);
    EXPECT_EQ(can_get_dll_version(&major, &minor), NO_ERROR);
    EXPECT_EQ(major, 3);
    EXPECT_EQ(minor, 14);
    EXPECT_EQ(can_get_dll_version(nullptr, nullptr), NO_ERROR);
}
