// The calibration sub-records of SystemInfo. The inline ones (light-level
// channels, SDC entries, radius scales) live in the record; the others are
// allocated on first use, owned by the slot and released by sb_resetCal (or,
// for pifocInfo and dynWaveGen, kept for the life of the process).
#pragma once

#include <cstdint>
#include <type_traits>

#include "kelm/calibration/bounded_text.h"
#include "kelm/calibration/system_info_runtime.h"

// One light-level-controller channel: its configuration byte, frequency,
// two average-current limits and two forward voltages (LLC AvgCurLimit and
// LLC FwdVoltage give a pair per channel) and the alignment-mode percentage.
struct LlcChannel {
    uint8_t config;  // LLC Config (bit 0 always set)
    int32_t freq;  // LLC Freq
    int16_t avgCurLimit[2];  // LLC AvgCurLimit pair
    int16_t fwdVoltage[2];  // LLC FwdVoltage pair
    float alignModePct;  // LLC AlignModePct
};

// The piezo focus drive: identity and ageing-model parameters from the
// file, with the drive's run-time state between them.
struct PifocInfo {
    int32_t id;  // PIFOC serial number (Pifoc, PztId)
    int32_t type;  // PifocType
    PifocRunState run;  // the drive's run-time state
    double beta;  // ageing-model beta (Pifoc)
    double scale;  // ageing-model scale (Pifoc)
};

// One PID parameter set of a motion axis.
struct PidSet {
    int32_t propGain;  // proportional gain
    int32_t derGain;  // derivative gain
    int32_t velFfGain;  // velocity feed-forward gain
    int32_t intGain;  // integral gain
    uint8_t intMode;  // integral mode flag
    int32_t accelFfGain;  // acceleration feed-forward gain
    float n1;  // N1
    float n2;  // N2
    float d1;  // D1
    float d2;  // D2
};

// The PID sets of one axis: fast, then slow.
struct PidVals {
    PidSet fast;  // the fast set
    PidSet slow;  // the slow set
};

// The set a new PidVals record holds in both halves.
inline constexpr PidSet kCalDefaultPidSet{700, 0, 15050, 0, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f};

// The encoded zoom changer: limits and magnifications from the file, then
// the loaded zoom calibration table.
struct EncZoomInfo {
    int32_t config;  // VegaEncZoomConfig
    int32_t progLim[2];  // VegaEncZoomProgLim: programmed-move limits
    int32_t wandLim[2];  // VegaEncZoomWandLim: wand limits (written as the soft limits)
    int32_t backlash;  // VegaEncZoomBacklash
    double stdMags[15];  // VegaEncZoomStdMags: standard magnifications
    int32_t stdMagCount;  // magnifications in stdMags
    CalText calFile;  // VegaEncZoomCalFile: the zoom calibration file
    EncZoomRunState run;  // the loaded calibration table
};

// The dynamic wave generator: three settings from the file, a fourth value
// and four owned buffers of the generator.
struct DynWaveGenInfo {
    int32_t first;  // DynWaveGen first value
    int32_t second;  // DynWaveGen second value, 0..30
    int32_t third;  // DynWaveGen third value, 0 or 96..126
    int32_t fourth;  // kept for the generator (-1 when created)
    void* buffers[4];  // obtained through gl_mem_alloc; released with the record
};

// A radius-scale block (EncodedRadiusScale, IntfRadiusScale); all zero by
// default.
struct RadiusScale {
    uint8_t given;  // 1 once the line was read
    uint8_t flag;  // the line's flag, 0..1
    double a;  // the line's a, 0..1
    double b;  // the line's b, 0..1
    int32_t n;  // the line's n, 0..20
    double c;  // the line's c, 0..1
};

// One SdcCal entry. An unset entry holds the largest single-precision value
// in its singles and 0 in its doubles.
struct SdcCalEntry {
    double c8;  // the line's eighth value
    double c7;  // the line's seventh value
    float c5;  // the line's fifth value
    float c6;  // the line's sixth value
    float c1;  // the line's first value
    float c2;  // the line's second value
    float c3;  // the line's third value
    float c4;  // the line's fourth value
};

// One material of the FTP materials file.
struct MaterialSpec {
    int16_t index;  // −1 for a comment record
    BoundedText<20> name;  // the material's name
    double n;  // refractive index N; +infinity: unknown
    double k;  // absorption K; +infinity: unknown
    double pcor;  // phase change on reflection, rad; +infinity: unknown
    double disper[4];  // dispersion for each allowed magnification, rad; +infinity: unknown
    BoundedText<100> comment;  // the line's comment
};

// The materials list and the magnifications it describes.
struct FtpMaterials {
    double allowedMag[4];  // the four magnifications described (0.8, 1.0, 1.7, 4.0)
    MaterialSpec* list;  // owned; grows through the allocator hooks
    int32_t listCount;  // materials in `list`
    int32_t listCapacity;  // entries allocated
};

// A pair of single-precision coordinates (centres of the FTP optics).
struct FloatPair {
    float x;  // x coordinate
    float y;  // y coordinate
};

// The FTP instrument's calibration.
struct FtpInfo {
    CalText materialsFile;  // FTPMaterials: the materials file
    FtpMaterials materials;  // the materials read from it
    int32_t magIndex[15];  // per slot magnification the index of its allowedMag, or -1
    double dmiScale;  // FTPDmiScale
    double imageRot;  // FTPImageRot
    double sys[4];  // FTPSys
    double zeroPtPos[2];  // FTPZeroPtPos
    double disper[15][10];  // FTPDisper per magnification; +infinity: not set
    double avgK0[15][10];  // FTPAvg_K0 per magnification; +infinity: not set
    FloatPair dmiCenter[15];  // FTPDmiCenter per magnification
    FloatPair tiltCenter[15];  // FTPTiltCenter per magnification
    int64_t zeroGagePeriod;  // FTPZeroGagePer, seconds
    int64_t temperaturePeriod;  // FTPTemperature period, seconds
    double temperatureValue;  // FTPTemperature value
    CalText logFile;  // FTPLog file
    int32_t logParam[2];  // FTPLog parameters
};

// Plain records: zero-filled memory is a valid empty record.
static_assert(std::is_trivially_copyable_v<PifocInfo> && std::is_standard_layout_v<PifocInfo>);
static_assert(std::is_trivially_copyable_v<PidVals> && std::is_standard_layout_v<PidVals>);
static_assert(std::is_trivially_copyable_v<EncZoomInfo> && std::is_standard_layout_v<EncZoomInfo>);
static_assert(std::is_trivially_copyable_v<DynWaveGenInfo>);
static_assert(std::is_trivially_copyable_v<FtpInfo> && std::is_standard_layout_v<FtpInfo>);
