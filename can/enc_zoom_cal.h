// The encoded-zoom calibration file: encoder positions and the
// magnifications they stand for, one pair a line after a header line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kelm/calibration/system_info_runtime.h"

struct EncZoomInfo;

inline constexpr int32_t kEncZoomMinPairs = 2;    // the fewest pairs a file may hold
inline constexpr int32_t kEncZoomMaxPairs = 100;  // the most pairs a file may hold
// The file used when the calibration file names none (under the
// configuration directory).
inline constexpr const char* kEncZoomDefaultFile = "VEGA\\ZoomCal.txt";

// Parses `path` into `table`. On failure the report (appended to `report`
// when given) names the file, the fault and the line.
int32_t vega_enc_zoom_read_cal_file(const char* path, std::vector<ZoomCalPoint>& table, std::string* report);

// Loads the table into `info`, or reloads it when the remembered file's
// size or modification time changed; an unchanged file is not read again.
// A failure discards the loaded table and the remembered name.
int32_t vega_enc_zoom_load_cal(EncZoomInfo* info, std::string* report);

// Releases the loaded table.
void vega_enc_zoom_free_cal(EncZoomInfo* info);
