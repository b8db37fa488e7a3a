// Run-time state that the hardware subsystems keep in a SystemInfo slot,
// one sub-record per subsystem. Each subsystem changes its own sub-record
// only; the calibration reader never touches them, and sb_resetCal resets
// just the few fields listed with it.
//
// Threads, per sub-record (the record itself has no lock):
//   ramps, link, motion, wm, instr, posInstr, can, badPixelTable
//       the application's thread that calls the owning subsystem's
//       operations, one call at a time. A port handle in `link` is shared
//       through the port's own lock, not through the record.
//   light, acq
//       shared with background threads (automatic light control, frame
//       grabbing): read and written only while holding sb_slot_lock(slot).
// A subsystem that adds a background thread touching its sub-record moves
// that sub-record to the second group.
// The slot lock is held for a few field reads and writes only, never across
// a vendor library call or an SDO transfer: those may block for their whole
// time-out, and a background thread calling back into the library (a
// handler, the device poll) would then wait on the lock for that long, or
// for good if the call waits for that thread. Copy the fields out under the
// lock, call without it, and store the results under it again.
#pragma once

#include <cstdint>

#include "kelm/calibration/bounded_text.h"

struct rr_ramp_t;   // one ramp of the loaded set (ramps)
struct LcdmiConfig; // configuration of the LCDMI interferometer board (position instruments)

// Port and device handles. The services that open them issue positive
// numbers only; a handle field holds kSysInfoClosedHandle when nothing is
// open, and a slot's handles start closed. sb_handle_is_open is the one test
// of "open" for every handle field, so a handle of 0 never finds a slot.
inline constexpr int64_t kSysInfoClosedHandle = -1;
constexpr bool sb_handle_is_open(int64_t handle) { return handle > 0; }

// Piezo focus drive ageing model (instrument serial links), kept inside
// PifocInfo between its identity and its ageing parameters.
struct PifocRunState {
    int32_t levelKind;   // 1: rest level from a "b" ramp, 2: from a "u" ramp
    int32_t level;       // current drive offset
    int32_t bOffset;
    int32_t uOffset;
    double levelTime;    // clock seconds of the last level change
    int32_t state;       // 1 while the drive counts as on, −1 otherwise
    int64_t effTime;     // effective time on, seconds
    int64_t updateTime;  // calendar seconds of the last effTime update
    int32_t leakage;     // ADC counts
    uint8_t ageingOff;
    uint8_t cooked;
};

// One point of the encoded-zoom calibration table.
struct ZoomCalPoint {
    double position;
    float magnification;
};

// Encoded zoom changer (CAN network), kept inside EncZoomInfo: the loaded
// zoom calibration table and the file it came from.
struct EncZoomRunState {
    ZoomCalPoint* table;  // owned; obtained through the allocator hooks
    int32_t count;
    CalPath loadedFile;
    int64_t fileSize;
    int64_t fileTime;
};

// Ramps: the loaded ramp set and the instrument's ramp slots.
struct RampState {
    rr_ramp_t* set;            // owned by the ramps subsystem
    int32_t count;
    int32_t pmiCount;
    uint8_t fromConfigFile;    // the set came from the ramp configuration file
    uint8_t slotTable[256];    // rampID per instrument slot, 0xFF empty
    uint16_t slotCount;        // instrument ramp slots of the board
    int32_t inUse;             // index of the ramp in use, negative for none
    uint8_t largeApSelected;   // the large-aperture drive is selected
    int32_t magRamp[15];       // ramp chosen per magnification, −2 none yet
    uint8_t magRampChosen;
    // Releases `set` with its point arrays; installed by whoever builds the
    // set, called by sb_resetCal. Null while there is nothing to release.
    void (*releaseSet)(RampState& ramps);
};

// Instrument serial links: the ports of the instrument board, the wave
// monitor and the temperature controller, and board facts read at switch-on.
struct SerialLinkState {
    int64_t boardPort = kSysInfoClosedHandle;
    int64_t wmPort = kSysInfoClosedHandle;
    int64_t tempSensorPort = kSysInfoClosedHandle;
    uint8_t boardHasPifocComp;  // the board compensates PIFOC ageing
    uint8_t pifocPowered;
};

// CAN network: which nodes were found at start-up, and the PZT node the
// PZT-ramp operations address (0 triple PZT, 1 large aperture).
struct CanRunState {
    uint8_t hasTriplePzt;
    uint8_t hasLargeAp;
    uint8_t hasWand;
    uint8_t hasWand2;
    uint8_t hasZoomDiffuser;
    uint8_t hasRingSpotDiffuser;
    uint8_t hasFocusNdw;
    uint8_t hasAuxMotor;
    uint8_t hasDualBrushMotor;
    int32_t rampMux;
    uint8_t largeApInUse;   // the large-aperture node came up at start-up
    uint8_t ringSpotInUse;  // the ring/spot node came up at start-up
};

// Motion control: what the controller reported at set-up.
struct MotionState {
    uint8_t zSupportsExternalClosedLoop;
};

// Image acquisition: device, camera and mode bookkeeping and the geometry of
// the live and grab modes.
struct AcqState {
    int32_t lastRateSelect;
    double modeRate[6];
    int16_t modeWidth[6];
    int16_t modeHeight[6];
    int32_t modeIntegration[6];
    int32_t modeBytes[6];
    int32_t modeBits[6];
    int16_t aoiX;
    int16_t aoiY;
    int16_t displayOffsetX;
    int16_t displayOffsetY;
    uint8_t grabbing;
    uint8_t lastModeIndex;
    uint8_t liveMode;
    uint8_t grabMode;
    int16_t liveWidth;
    int16_t liveHeight;
    uint8_t liveUnder;
    int16_t grabWidth;
    int16_t grabHeight;
    uint8_t grabUnder;
    uint8_t grabSkip;
    int16_t displayWidth;
    int16_t displayHeight;
    double pixelSize;
    double pixelClock;
    int32_t horzPeriod;
    int32_t vertPeriod;
    uint8_t interlaced;
    double grabRate;
    double grabIntegration;
    uint8_t cameraFlag;
    int32_t rateCode;
    int32_t acqDevCount;
    int32_t cameraCount;
    int32_t primaryModeCount;
    int32_t secondaryModeCount;
    int32_t grabBuffers;
    int32_t curAcqDevId;
    int32_t openCameraId;
    int32_t openModeId;
    int32_t primaryCameraId;
    int32_t secondaryCameraId;
    int32_t primaryModeIds[7];
    int32_t secondaryModeId;
    uint8_t livePrimary;
    uint8_t acqOpen;
    int32_t acqDevIds[3];
    int32_t displayType;
};

// Position instrument: the open device and the accumulated reading.
struct PosInstrState {
    int64_t piHandle = kSysInfoClosedHandle;
    uint8_t piWaveCode;
    double piIndex;
    uint8_t piCheckJump;
    uint8_t piValid;
    uint8_t piReady;
    int32_t piLastCount;
    double piPosition;
    double piZeroOffset;
    LcdmiConfig* lcdmiConfig;  // owned by the LCDMI driver while the board is open
};

// Light-level control: per channel the mode and the levels; the target of
// channel 0 is the calibration value llcTarget.
struct LightChannelState {
    int32_t llcMode;
    uint16_t llcLevel;
    uint16_t llcPrevLevel;
};
struct LightState {
    LightChannelState channel[2];
    int16_t llcTarget1;  // target of channel 1
    uint8_t llcCurChannel;
};

// A ramp as the wave monitor of system types 19 and 30 describes it
// (wm_init_ramp_info): kept beside the instrument's ramp set, which stays a
// set of rr_ramp_t entries for the ramp operations.
struct wm_ramp_desc_t {
    int32_t id;         // 1 or 2
    int32_t flags[2];   // both 1
    int32_t buckets;    // 0 for the first description
    double values[3];   // 0 for the first description
};

// The most wave-monitor ramp descriptions a slot holds.
inline constexpr int32_t kWmRampDescMax = 2;

// Wave monitor: status and calibration read at switch-on.
struct WaveMonitorState {
    uint8_t wmCalibrated;         // flag bit 0 of the last status read
    int64_t wmCalTime;            // seconds: when the monitor was calibrated; 0 when not calibrated
    int32_t wmCalKind;            // the flag word masked with 0xF0000000
    float wmAdcGain[4];           // ADC gains A to D (0 unless the full calibration was read)
    uint16_t wmAdcOffset[4];      // ADC offsets A to D (0 likewise)
    double wmPhaseOffset[3];      // phase offsets 01, 12, 23 (0 likewise)
    double wmMonRange[2];         // the monitor's tuning range: minimum (0) and maximum
    double wmMonRate[2];          // the monitor's tuning rate: minimum and maximum
    wm_ramp_desc_t wmRampDesc[kWmRampDescMax];  // the monitor's ramp descriptions (wm_ramp_description)
    int32_t wmRampDescCount;      // descriptions held: 0, 1 or 2
};

// Instrument start-up and shut-down.
struct InstrumentState {
    uint8_t instrOn;
    int32_t pifocMode;         // 0 none, 1 PIFOC with ageing model, 2 other focus drive
    uint8_t largeApAvailable;
    uint8_t expansionBd;
    uint8_t turretPos;
    int64_t llcInstrPort = kSysInfoClosedHandle;  // port of the external light-level controller
};
