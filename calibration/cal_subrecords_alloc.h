// Creation and release of the sub-records a SystemInfo slot owns. Each
// `sb_need_...` returns the existing record, or creates it (zero-filled,
// then given its initial values) when absent; null means memory ran out.
// Each `sb_discard_...` releases the record with everything it owns and
// leaves the pointer null.
#pragma once

#include <cstdint>

#include "kelm/calibration/system_info.h"

// The PIFOC record (zero-filled when created).
PifocInfo* sb_need_pifoc_info(SystemInfo& si);
PidVals* sb_need_pid_vals(SystemInfo& si, int32_t axis);  // axis 0..7: A B P R T X Y Z
// The encoded-zoom record.
EncZoomInfo* sb_need_enc_zoom(SystemInfo& si);
// The wave-generator record (its integers -1 when created).
DynWaveGenInfo* sb_need_dyn_wave_gen(SystemInfo& si);
// The FTP record (the kFtp defaults when created).
FtpInfo* sb_need_ftp_info(SystemInfo& si);
// The CAN record (can_info_init when created).
CanInfo* sb_need_can_info(SystemInfo& si);

// Releases the PIFOC record.
void sb_discard_pifoc_info(SystemInfo& si);
void sb_discard_pid_vals(SystemInfo& si);  // all eight axes
// Releases the encoded-zoom record with its calibration table.
void sb_discard_enc_zoom(SystemInfo& si);
// Releases the wave-generator record with its buffers.
void sb_discard_dyn_wave_gen(SystemInfo& si);
// Releases the FTP record with its materials list.
void sb_discard_ftp_info(SystemInfo& si);
// Releases the CAN record.
void sb_discard_can_info(SystemInfo& si);

// The FTP record's initial values beyond zero.
inline constexpr const char* kFtpDefaultMaterialsFile = "FtpMaterials.txt";
inline constexpr const char* kFtpDefaultLogFile = "FtpLog.txt";  // logFile
inline constexpr double kFtpDefaultDmiScale = 2.0;               // dmiScale
inline constexpr int64_t kFtpDefaultPeriod = 1800;               // zeroGagePeriod and temperaturePeriod, seconds
inline constexpr double kFtpDefaultTemperatureValue = 1.0;       // temperatureValue
inline constexpr int32_t kFtpDefaultLogParam[2] = {1000000, 500000};  // logParam
inline constexpr double kFtpAllowedMags[4] = {0.8, 1.0, 1.7, 4.0};    // materials.allowedMag
