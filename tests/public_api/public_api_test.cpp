// The umbrella header brings the whole public API in one include, and the
// version header tells the project's version.
#include "kelm/kelm.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PublicApi, VersionHeaderTellsTheProjectVersion) {
    EXPECT_EQ(KELM_VERSION_MAJOR, KELM_PROJECT_VERSION_MAJOR);
    EXPECT_EQ(KELM_VERSION_MINOR, KELM_PROJECT_VERSION_MINOR);
    EXPECT_EQ(KELM_VERSION_PATCH, KELM_PROJECT_VERSION_PATCH);
    EXPECT_EQ(std::string(KELM_VERSION_STRING), std::to_string(KELM_VERSION_MAJOR) + "." +
                                                    std::to_string(KELM_VERSION_MINOR) + "." +
                                                    std::to_string(KELM_VERSION_PATCH));
}

TEST(PublicApi, UmbrellaHeaderBringsTheApi) {
    // Every public header compiled together in this file; one call through it.
    EXPECT_STREQ(err_name(ERR_CANT_OPEN_FILE), "ERR_CANT_OPEN_FILE");
}

}  // namespace
