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
// Whether `handle` is an open handle.
constexpr bool sb_handle_is_open(int64_t handle) { return handle > 0; }

// Piezo focus drive ageing model (instrument serial links), kept inside
// PifocInfo between its identity and its ageing parameters.
struct PifocRunState {
    int32_t levelKind;   // 1: rest level from a "b" ramp, 2: from a "u" ramp
    int32_t level;       // current drive offset
    int32_t bOffset;  // offset of the set's first "b" ramp
    int32_t uOffset;  // offset of the first "u" ramp after it
    double levelTime;    // clock seconds of the last level change
    int32_t state;       // 1 while the drive counts as on, −1 otherwise
    int64_t effTime;     // effective time on, seconds
    int64_t updateTime;  // calendar seconds of the last effTime update
    int32_t leakage;     // ADC counts
    uint8_t ageingOff;  // no ageing model (no board compensation, scale 1.0 and beta 0)
    uint8_t cooked;  // the conditioning run was done in this process
};

// One point of the encoded-zoom calibration table.
struct ZoomCalPoint {
    double position;  // encoder position
    float magnification;  // the magnification at that position
};

// Encoded zoom changer (CAN network), kept inside EncZoomInfo: the loaded
// zoom calibration table and the file it came from.
struct EncZoomRunState {
    ZoomCalPoint* table;  // owned; obtained through the allocator hooks
    int32_t count;  // points in `table`
    CalPath loadedFile;  // the file the table came from
    int64_t fileSize;  // its size when loaded
    int64_t fileTime;  // its modification time when loaded
};

// Ramps: the loaded ramp set and the instrument's ramp slots.
struct RampState {
    rr_ramp_t* set;            // owned by the ramps subsystem
    int32_t count;  // ramps in `set`
    int32_t pmiCount;  // PMI ramps in `set`
    uint8_t fromConfigFile;    // the set came from the ramp configuration file
    uint8_t slotTable[256];    // rampID per instrument slot, 0xFF empty
    uint16_t slotCount;        // instrument ramp slots of the board
    int32_t inUse;             // index of the ramp in use, negative for none
    uint8_t largeApSelected;   // the large-aperture drive is selected
    int32_t magRamp[15];       // ramp chosen per magnification, −2 none yet
    uint8_t magRampChosen;  // set once magRamp holds a choice
    // Releases `set` with its point arrays; installed by whoever builds the
    // set, called by sb_resetCal. Null while there is nothing to release.
    void (*releaseSet)(RampState& ramps);
};

// Instrument serial links: the ports of the instrument board, the wave
// monitor and the temperature controller, and board facts read at switch-on.
struct SerialLinkState {
    int64_t boardPort = kSysInfoClosedHandle;  // the instrument board's port
    int64_t wmPort = kSysInfoClosedHandle;  // the wave monitor's port
    int64_t tempSensorPort = kSysInfoClosedHandle;  // the temperature controller's port
    uint8_t boardHasPifocComp;  // the board compensates PIFOC ageing
    uint8_t pifocPowered;  // the PIFOC is powered
};

// CAN network: which nodes were found at start-up, and the PZT node the
// PZT-ramp operations address (0 triple PZT, 1 large aperture).
struct CanRunState {
    uint8_t hasTriplePzt;  // the triple-PZT node (62) was found
    uint8_t hasLargeAp;  // the large-aperture node (52) was found
    uint8_t hasWand;  // the first wand node (72) was found
    uint8_t hasWand2;  // the second wand node (73) was found
    uint8_t hasZoomDiffuser;  // the zoom and diffuser disk node (70) was found
    uint8_t hasRingSpotDiffuser;  // the ring/spot and diffuser disk node (68) was found
    uint8_t hasFocusNdw;  // the focus and ND wheel node (64) was found
    uint8_t hasAuxMotor;  // the auxiliary motor node (66) was found
    uint8_t hasDualBrushMotor;  // a dual brush motor board was found
    int32_t rampMux;  // the PZT node addressed: 0 triple PZT, 1 large aperture
    uint8_t largeApInUse;   // the large-aperture node came up at start-up
    uint8_t ringSpotInUse;  // the ring/spot node came up at start-up
};

// Motion control: what the controller reported at set-up.
struct MotionState {
    uint8_t zSupportsExternalClosedLoop;  // the Z axis supports an external closed loop
};

// Modes of the primary camera the acquisition manager records: the
// grabber may offer up to seven, and each has its entry.
inline constexpr int32_t kAcqMaxModes = 7;
// Acquisition devices that are looked at.
inline constexpr int32_t kAcqMaxDevices = 3;
// Cameras (inputs) per acquisition device that are looked at.
inline constexpr int32_t kAcqMaxInputs = 3;

// Image acquisition: device, camera and mode bookkeeping and the geometry of
// the live and grab modes.
struct AcqState {
    int32_t lastRateSelect;  // last two-way frame-rate selection written to a board (-1 at start-up)
    double modeRate[kAcqMaxModes];  // frames per second per primary mode
    int16_t modeWidth[kAcqMaxModes];  // image width per mode, divided by the mode's data scale
    int16_t modeHeight[kAcqMaxModes];  // image height per mode, divided by the mode's data scale
    int32_t modeIntegration[kAcqMaxModes];  // exposure per mode, milliseconds
    int32_t modeBytes[kAcqMaxModes];  // bytes per pixel per mode
    int32_t modeBits[kAcqMaxModes];  // bits per pixel per mode
    int16_t aoiX;  // area-of-interest origin, column (camera type 9)
    int16_t aoiY;  // area-of-interest origin, row (camera type 9)
    int16_t displayOffsetX;  // offset that centres the image on the grabber's display, columns
    int16_t displayOffsetY;  // the same, rows
    uint8_t grabbing;  // live acquisition was started and not stopped
    uint8_t lastModeIndex;  // primaryModeCount - 1
    uint8_t liveMode;  // primary mode of live viewing
    uint8_t grabMode;  // primary mode of grabbing
    int16_t liveWidth;  // image width of the live mode
    int16_t liveHeight;  // image height of the live mode
    uint8_t liveUnder;  // sub-sampling of live viewing
    int16_t grabWidth;  // image width of the grab mode
    int16_t grabHeight;  // image height of the grab mode
    uint8_t grabUnder;  // sub-sampling of grabbing
    uint8_t grabSkip;  // frames skipped between grabbed frames
    int16_t displayWidth;  // width of the grabber's own display (0: none)
    int16_t displayHeight;  // height of the grabber's own display
    double pixelSize;  // the camera's pixel size
    double pixelClock;  // pixel clock, MHz
    int32_t horzPeriod;  // line period
    int32_t vertPeriod;  // field period x 2
    uint8_t interlaced;  // the grab mode is interlaced
    double grabRate;  // frame rate of the grab mode
    double grabIntegration;  // exposure of the grab mode, milliseconds
    uint8_t cameraFlag;  // per-camera flag set at start-up
    int32_t rateCode;  // base of the frame-rate codes written to the instrument
    int32_t acqDevCount;  // acquisition devices found, at most 3
    int32_t cameraCount;  // cameras found
    int32_t primaryModeCount;  // modes of the primary camera
    int32_t secondaryModeCount;  // modes recorded for the secondary camera (0 or 1)
    int32_t grabBuffers;  // frame buffers of the grabber
    int32_t curAcqDevId;  // the selected device
    int32_t openCameraId;  // camera of the open device; 0 when none is open
    int32_t openModeId;  // mode of the open device; 0 when none is open
    int32_t primaryCameraId;  // the first camera found (0: none)
    int32_t secondaryCameraId;  // the second camera found (0: none)
    int32_t primaryModeIds[kAcqMaxModes];  // the primary camera's modes
    int32_t secondaryModeId;  // the secondary camera's first mode
    uint8_t livePrimary;  // live viewing uses the primary camera (1) or the secondary (0)
    uint8_t acqOpen;  // start-up has completed
    int32_t acqDevIds[kAcqMaxDevices];  // the acquisition devices
    int32_t cameraIds[kAcqMaxDevices][kAcqMaxInputs];  // camera (input) identifiers per device; 0: none or nameless
    int32_t displayType;  // the grabber's display type (0 when not delivered)
};

// Position instrument: the open device and the accumulated reading.
struct PosInstrState {
    int64_t piHandle = kSysInfoClosedHandle;  // the open device
    uint8_t piWaveCode;  // unit code of the laser wavelength (24 or 25)
    double piIndex;  // refractive index of the air path
    uint8_t piCheckJump;  // refuse a count jump beyond the 31-bit range while the board reports an error
    uint8_t piValid;  // cleared when the board reports status 1
    uint8_t piReady;  // set once the instrument is initialised
    int32_t piLastCount;  // last raw count
    double piPosition;  // accumulated or last absolute reading, zero offset applied
    double piZeroOffset;  // reading taken at initialisation
    LcdmiConfig* lcdmiConfig;  // owned by the LCDMI driver while the board is open
};

// Light-level control: per channel the mode and the levels; the target of
// channel 0 is the calibration value llcTarget.
struct LightChannelState {
    int32_t llcMode;  // 0 manual, 1 or 2 automatic
    uint16_t llcLevel;  // level last set or read back
    uint16_t llcPrevLevel;  // llcLevel before the last change
};
// Light-level control of both channels.
struct LightState {
    LightChannelState channel[2];  // the two channels
    int16_t llcTarget1;  // target of channel 1
    uint8_t llcCurChannel;  // channel in use, 0 or 1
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

// One image window of the FTP camera image, in pixels of camera mode 0.
struct FtpImageWindow {
    int32_t x;  // first column
    int32_t y;  // first row
    int32_t width;  // columns
    int32_t height;  // rows
};

// Image windows of an FTP measurement: the whole image, or its two halves
// on either side of the split column.
inline constexpr int32_t kFtpMaxWindows = 2;
// Run-time flag bytes of the FTP measurement, cleared at each switch-on
// that checks the displacement interferometer's laser.
inline constexpr int32_t kFtpRunFlags = 15;

// Values the FTP measurement takes from the instrument and keeps between
// measurements; every switch-on clears them, so nothing measured before a
// reset is taken for current. The measurement code adds its fields here.
struct FtpMeasuredValues {
    int64_t zeroGageTime;  // calendar seconds of the last zero-gage measurement; 0 none yet
    double zeroGagePosition;  // the displacement reading of that measurement
    int64_t temperatureTime;  // calendar seconds of the last temperature reading; 0 none yet
    double temperature;  // that reading
};

// FTP instrument (board type 7): what its switch-on prepares for the
// measurement code.
struct FtpRunState {
    int32_t windowCount;  // windows in use: 1 (whole image) or 2 (split image); 0 before a switch-on
    FtpImageWindow fullWindow[kFtpMaxWindows];  // the windows from row 0, height H of mode 0
    FtpImageWindow window[kFtpMaxWindows];  // the same moved down one row: row 1, height H - 1
    uint8_t flags[kFtpRunFlags];  // run-time flags of the measurement
    FtpMeasuredValues measured;  // cleared at switch-on
    CalPath logPath;  // the FTP log file, made absolute at switch-on; empty without a log
};

// Instrument start-up and shut-down.
struct InstrumentState {
    uint8_t instrOn;  // switched on: the family's switch-on succeeded and every check passed
    uint8_t familyOn;  // the family's switch-on succeeded and no switch-off has run since
    int32_t pifocMode;         // 0 none, 1 PIFOC with ageing model, 2 other focus drive
    uint8_t largeApAvailable;  // a large-aperture PZT drive was found at switch-on
    uint8_t expansionBd;  // board-1 expansion-board byte
    uint8_t turretPos;  // last objective-turret position read from a board-1 instrument
    int64_t llcInstrPort = kSysInfoClosedHandle;  // port of the external light-level controller
};
