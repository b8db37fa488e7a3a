// SystemInfo: the description of one instrument installation. The library
// keeps four slots of it; the calibration reader fills a slot, the writer
// saves it, sb_resetCal gives it its defaults, and the hardware subsystems
// take their configuration from it and keep their run-time state in their
// own sub-record at its end.
//
// A slot starts zero, with its port and device handles closed. Text fields
// are bounded arrays; pointer fields own their sub-records, which are
// allocated through the allocator hooks zero-filled on first use, so a
// record is never copied (copying is deleted): two copies would free the
// same sub-records. sb_release (sb_release.h) frees everything a slot owns
// and gives it its start-up state again.
//
// Threads: the calibration part and the sub-records it points to are
// changed only by the calibration reader, sb_resetCal and sb_release, on the
// application's thread while no hardware service of the slot runs; the
// hardware subsystems only read them. The run-time sub-records follow the
// rules in system_info_runtime.h.
#pragma once

#include <cstdint>
#include <type_traits>

#include "kelm/calibration/bad_pixel_table.h"
#include "kelm/calibration/bounded_text.h"
#include "kelm/calibration/cal_subrecords.h"
#include "kelm/calibration/can_info.h"
#include "kelm/calibration/system_info_runtime.h"

struct McInfo;  // the motion controller's run-time record (motion control)

// A camera translation per magnification and a bad-pixel coordinate pair.
struct CameraTrans {
    int16_t dx;  // columns
    int16_t dy;  // rows
};
// A bad-pixel coordinate pair.
struct PixelXY {
    int16_t x;  // column
    int16_t y;  // row
};

inline constexpr int32_t kSysInfoSlots = 4;      // slots of gl_sys_info
inline constexpr int32_t kCalMaxMags = 15;       // magnifications
inline constexpr int32_t kCalLightEntries = 4;   // wavelength entries
inline constexpr int32_t kCalCameraFiles = 6;    // camera file names
inline constexpr int32_t kCalBadPixels = 40;     // bad-pixel pairs of the calibration file
inline constexpr int32_t kCalAxes = 8;  // A, B, P, R, T, X, Y, Z
// The axis letters in the order of the per-axis settings.
inline constexpr char kCalAxisLetters[kCalAxes + 1] = "ABPRTXYZ";
// The default ramp configuration file.
inline constexpr const char* kCalDefaultRampConfigFile = "rampcfg.txt";

// The description of one instrument installation: its calibration and the
// run-time state of its hardware subsystems.
struct SystemInfo {
    SystemInfo() = default;
    SystemInfo(const SystemInfo&) = delete;
    SystemInfo& operator=(const SystemInfo&) = delete;

    // --- calibration ---
    CalPath calFilePath;        // file last read; empty until the first open
    int32_t calFd;              // descriptor other parts may leave here; closed when positive
    CalText instrName;  // InstrName
    int32_t unusedWord;  // not read or written by the library
    int32_t frameGrabberType;  // frame grabber (Version)
    uint8_t acqByte;            // owned by the acquisition manager
    int8_t calFileDigit;        // digit of the default calibration file name
    uint8_t startupByte;        // cleared by the acquisition start-up
    uint8_t grabberVersion;  // frame grabber version, modulo 256 (Version)
    uint8_t unit;  // Unit, 0..7
    int16_t buildCode;  // build code a x 100 + b of the system-type line
    int32_t serialNumber;  // serial number of the system-type line
    uint8_t rFlag;  // 1 when the system-type line ends in R
    int32_t instrBdType;  // instrument board type (Version)
    uint8_t instrBdVersion;     // filled by the instrument switch-on
    int32_t systemType;  // system type (the system-type line)
    int32_t cameraType;  // Camera Type
    int32_t lightType;  // Light
    double wavelength[kCalLightEntries];  // metres
    double bandwidth[kCalLightEntries];   // metres
    double nomMag[kCalMaxMags];  // NomMag: nominal magnifications
    double sysMag[kCalMaxMags];  // SysMag: system magnifications
    int32_t magCount;  // magnifications given
    double scanCal[2];  // ScanCal
    uint16_t llcRange[2];  // LLC Range: first pair
    int16_t llcTarget;  // LLC Target, 64..255
    uint16_t llcRange2[2];  // LLC Range: second pair
    // The two light-level controller channels (LLC Config, Freq,
    // AvgCurLimit, FwdVoltage, AlignModePct).
    LlcChannel llcChannel[2];
    int32_t llcOptions;  // LLC Options
    int32_t pztPwr;  // PztPwr; -1: no PZT power switching
    PifocInfo* pifocInfo;  // the PIFOC record (Pifoc, PztId, PifocType); null when absent
    int32_t pifocPolarity;  // PifocPolarity, -1..1
    CalText rampConfigFile;  // Ramp Config: the ramp configuration file
    CalText instrComm;  // InstrComm: the instrument link's settings
    int16_t cameraDark;  // Camera Dark
    int16_t adcClock;  // ADC Clock
    CalText cameraFiles[kCalCameraFiles];  // Camera File names
    int32_t cameraSplitType;  // Camera SplitX (1) or SplitY (2); 0: no split
    int32_t cameraSplitLoc;  // split location
    int32_t cameraSplitArg;  // split argument
    CameraTrans cameraTrans[kCalMaxMags];  // Camera Trans: the camera translation per magnification
    uint8_t cameraAlign;  // Camera Align
    int32_t cameraPll;  // Camera Pll
    PixelXY badPixels[kCalBadPixels];  // an entry with negative x ends the list
    uint8_t badPixelFileFlag;  // Camera Bpix: 1 to load the bad-pixel file
    CalText badPixelFile;  // Camera Bpix: the bad-pixel file's name
    int32_t cameraOptions;  // Camera Options
    uint8_t customCamera[10];   // [0] interlaceFlag, [9] fieldCtrl
    CalText motionCtrl[2];      // configuration file, device word
    McInfo* motionCtrlInfo;     // owned by motion control
    float zAxisCal;  // ZAxisCal
    double zAxisBacklash;  // ZAxisBacklash
    uint8_t zEncoder;  // ZEncoder
    uint8_t zExternalClosedLoop;  // ZCanClosedLoop
    double xAxisBacklash;  // XAxisBacklash
    double yAxisBacklash;  // YAxisBacklash
    int32_t posInstrType;  // PosInstr: the position instrument
    CalText posInstrArg[2];  // PosInstr: its one or two words
    PosInstrState posInstr;     // run-time state of the position instrument
    int32_t tempSensorType;  // TempSensor: 1 for the euro2216e controller
    CalText tempSensorArg;  // TempSensor: its link settings
    int32_t llcInstr;  // LLC Instr: the light-level controller instrument
    CalText llcInstrComm;  // LLC Instr: its settings
    int32_t turret;  // Turret: the objective turret kind
    int32_t turret2;  // Turret: the second value
    int32_t zoom;               // 2: motorized zoom
    uint8_t invertData;  // InvertData
    FtpInfo* ftpInfo;  // the FTP record (FTP... lines); null when absent
    uint8_t touchScreen;  // TouchScreen
    SdcCalEntry sdcCal[kCalMaxMags];  // SdcCal per magnification
    float radCrvFocCal;  // RadCrvFocCal
    float radCrvPwrCal;  // RadCrvPwrCal
    uint8_t noIntensAvg;  // NoIntensAvg
    uint8_t pzt;  // 0 after IgnorePZT, else 1
    uint8_t laps;  // 0 after IgnoreLAPS, else 1
    uint8_t wand;  // 0 after IgnoreWand, else 1
    uint8_t zoomUsed;  // 0 after IgnoreZoom, else 1
    uint8_t ringSpot;  // RingSpot: the ring/spot illuminator is fitted
    uint8_t dualBrushMotor;  // 0 after IgnoreDualBrushMotor, else 1
    uint8_t focusNdw;  // 0 after IgnoreFocusNDW, else 1
    CanInfo* canInfo;  // the CAN record (MacAddress, bridge firmware); null when absent
    CalText pendentMenu;  // PendentMenu
    CalText axisComp[kCalAxes];  // AxisComp_A .. AxisComp_Z: axis compensation files, by kCalAxisLetters
    PidVals* pidVals[kCalAxes];  // PidVals_A .. PidVals_Z: PID sets by axis; null when absent
    CalText wmComm;  // wmComm: the wave monitor link's settings
    float wmSysGain;  // wmSysGain
    double wmMonOPD;  // wmMonOPD
    double wmTuneRange[2];      // file's second value × 1e9, then its first (+inf: not set)
    double wmTuneRate[2];  // wmTuneRate, each value x 1e9
    int32_t wmMaxBuckets;  // wmMaxBuckets: first value
    int32_t wmMaxBytes;  // wmMaxBuckets: second value x 1048576
    uint8_t ftpsiInvertData;  // FtpsiInvertData
    int32_t absWaveMeterFlag;  // AbsWaveMeter flag
    CalText absWaveMeterArg;  // AbsWaveMeter settings
    DynWaveGenInfo* dynWaveGen;  // DynWaveGen record; null when absent
    uint16_t sleepTimeout;      // seconds
    float diffDiskRate;  // DiffDiskRate; -1: not set
    float diffDiskFraction;  // DiffDiskFraction
    EncZoomInfo* encZoom;  // the encoded-zoom record (VegaEncZoom... lines); null when absent
    RadiusScale encodedRadiusScale;  // EncodedRadiusScale
    RadiusScale intfRadiusScale;  // IntfRadiusScale

    // --- run-time state, one sub-record per subsystem ---
    RampState ramps;            // ramps
    SerialLinkState link;       // instrument serial links
    CanRunState can;            // CAN instrument network
    MotionState motion;         // motion control
    AcqState acq;               // image acquisition
    LightState light;           // light level
    WaveMonitorState wm;        // wave monitor status
    InstrumentState instr;      // instrument start-up and shut-down
    FtpRunState ftp;            // FTP instrument: image windows, measurement flags and values
    BadPixelTable badPixelTable;  // camera bad-pixel table
};

static_assert(!std::is_copy_constructible_v<SystemInfo> && !std::is_copy_assignable_v<SystemInfo>);
static_assert(std::is_trivially_destructible_v<SystemInfo>);
static_assert(std::is_standard_layout_v<SystemInfo>);

// The four library-wide slots in their start-up state.
extern SystemInfo gl_sys_info[kSysInfoSlots];

// The slot of an index, or null for an index outside 0..3.
SystemInfo* sb_slot(int32_t index);

// The Remote text: one for the whole library, replaced by each Remote line.
extern CalText gl_cal_remote;
