// Loading the motion controller configuration file into McInfo.
#pragma once

#include <cstdint>

struct McInfo;

// Clears the firmware version of `info`, reads the file at `path` (opened
// as given) and, only when the whole file is good, copies the axis table,
// the configuration name and version and the controller options into
// `info`. Any failure gives ERR_MC_CONFIG after the reader's messages.
int32_t mc_load_config(McInfo* info, const char* path);
