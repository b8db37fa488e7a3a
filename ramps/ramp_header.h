// Ramp data files: one focus-scan ramp, a 328-byte header followed by its
// drive values as 16-bit numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Ramp type values: this one a SWLI ramp.
inline constexpr int32_t RR_RAMP_SWLI = 0;
inline constexpr int32_t RR_RAMP_PMI_FIRST = 1;  // the lowest PMI ramp type value
inline constexpr int32_t RR_RAMP_PMI_LAST = 15;  // the highest PMI ramp type value
inline constexpr int32_t RR_RAMP_BTW = 17;       // a BTW ramp

// "RAMQ" read as a big-endian word.
inline constexpr int32_t RR_RAMP_MAGIC = 0x52414D51;

// The header as held in memory: the file's fields in the file's order, in
// host byte order. On disk the 42 words up to and including `reserved164`
// are big-endian; the fields from `fringesPerFrame` on are stored as the
// host (little-endian) order has them; the reserved bytes are carried.
struct rr_ramp_hdr_t {
    int32_t magicNumber;  // RR_RAMP_MAGIC: the file begins with the bytes "RAMQ"
    int32_t rampType;  // RR_RAMP_SWLI, RR_RAMP_PMI_FIRST..RR_RAMP_PMI_LAST or RR_RAMP_BTW
    int32_t pztID;  // serial number of the PZT or PIFOC the ramp was made for
    int32_t rampID;  // identifier within the instrument's ramp set (the set loader renumbers it)
    int32_t nPoints;  // number of drive values after the header
    int32_t rampUp;  // carried and dumped; not interpreted
    int32_t rampStart;  // carried and dumped; not interpreted
    int32_t rampLinear;  // carried and dumped; not interpreted
    int32_t rampEnd;  // carried and dumped; not interpreted
    float sampleClkFreq;  // drive-value output rate, kHz
    float cameraRate;  // camera frame rate, Hz
    int32_t updateRate;  // reload value of the board's 16-bit point timer: 65536 - 4000 / sampleClkFreq, rounded
    int32_t grabSkip;  // grabSkip + 1 is the frame sampling step
    float rampSlope;  // nm per frame
    int32_t trigStartAddr;  // index of the point at which camera triggering starts
    int32_t trigEndAddr;  // index of the point at which camera triggering ends
    int32_t rampGainDflt;  // default drive gain of PMI ramps, 1 to 4095 (else 2048 is used)
    float rampTriple[3];  // three gain factors used by the gain setting
    float scanLen;  // scan length, micrometres
    int32_t polar;  // a letter (low byte) used in the standard file name
    int32_t offset;  // reference drive value: the loader computes when the ramp passes it
    int32_t nBuckets;  // frames acquired per measurement
    float rampLin;  // carried and dumped
    float rampTrim;  // carried and dumped
    float cameraPClock;  // carried and dumped
    int32_t cameraHPeriod;  // carried and dumped
    int32_t cameraVPeriod;  // carried and dumped
    int32_t cameraInterlace;  // 1 for interlaced camera fields
    int32_t rampMux;  // PMI multiplexing flag (1 gives the letter q in the standard name)
    int32_t instrBdType;  // instrument board type the ramp was made for; 0: any
    int32_t compGain;  // PIFOC compensation gain step, 0 to 2
    int32_t compFilter;  // PIFOC compensation filter; above 0 when compensation is used
    int32_t leakage;  // PIFOC leakage value
    int32_t adcMin;  // ADC reading of the scan (the five are scaled together for derived ramps)
    int32_t adcMax;  // ADC reading of the scan
    int32_t adcFirst;  // ADC reading of the scan
    int32_t adcMid;  // ADC reading of the scan
    int32_t adcLast;  // ADC reading of the scan
    float scanCal;  // scan calibration factor
    int32_t reserved164;  // carried; byte-swapped with the other big-endian words
    float fringesPerFrame;  // fringes per frame (stored little-endian)
    float objMag;  // nominal objective magnification (stored little-endian)
    int32_t wavelenSelect;  // BTW wavelength (filter) index 1 to 4, 0 if none (stored little-endian)
    uint8_t reserved180[4];  // carried unchanged
    int32_t rampRising;  // non-zero when the drive values rise through the scan, 0 when they fall
    uint8_t reserved188[8];  // carried unchanged
    uint8_t spare[132];  // carried unchanged
};
static_assert(sizeof(rr_ramp_hdr_t) == 328);
static_assert(offsetof(rr_ramp_hdr_t, reserved164) == 164);
static_assert(offsetof(rr_ramp_hdr_t, fringesPerFrame) == 168);
static_assert(offsetof(rr_ramp_hdr_t, rampRising) == 184);
static_assert(offsetof(rr_ramp_hdr_t, spare) == 196);

// Number of leading header bytes stored big-endian.
inline constexpr int RR_RAMP_BIG_ENDIAN_BYTES = 168;

// Name of a ramp type for messages: "SWLI", "PMI", "BTW", "FR" or "?".
const char* rr_ramp_type_name(int32_t ramp_type);

// True for the PMI ramp types (PZT focus drive).
inline bool rr_is_pmi(int32_t ramp_type) { return ramp_type >= RR_RAMP_PMI_FIRST && ramp_type <= RR_RAMP_PMI_LAST; }
// True for the ramp types driven by a PIFOC (SWLI and BTW).
inline bool rr_is_pifoc(int32_t ramp_type) { return ramp_type == RR_RAMP_SWLI || ramp_type == RR_RAMP_BTW; }

// Reads a ramp data file. With a non-null `points`, a previous array there
// is released and the ramp's points are read into a new one (owned by the
// caller, released with gl_mem_free); on failure it is null.
int32_t rr_read_ramp_file(const char* path, rr_ramp_hdr_t* header, uint16_t** points);

// Writes a ramp data file of header->nPoints points. The caller's header
// and points are not changed.
int32_t rr_write_ramp_file(const char* path, const rr_ramp_hdr_t* header, const uint16_t* points);

// Prints the header (and the points, when given) as text.
void rr_print_ramp(FILE* stream, const rr_ramp_hdr_t* header, const uint16_t* points, bool one_per_line);

// Builds the ramp's standard file name in a buffer of the calling thread
// that its next call overwrites; *name is null on failure.
int32_t rr_get_std_ramp_filename(const rr_ramp_hdr_t* header, const char** name);

// Checks that a ramp suits the instrument (board type, PIFOC or PZT serial
// number, -1 for none) and normalises fringesPerFrame.
int32_t rr_check_ramp_compat(rr_ramp_hdr_t* header, const char* file_name, int32_t instr_board_type,
                             int32_t pifoc_serial, int32_t pzt_serial);

// Normalises fringesPerFrame, deriving it where the file leaves it 0.
int32_t rr_check_fringes_per_frame(rr_ramp_hdr_t* header, const char* file_name);

// Fringes per frame as its quarter code (0.25 -> 1, 0.75 -> 3, ...).
int32_t rr_fpf_to_quarters(double fringes_per_frame, int32_t* quarters);

// Scan type code to fringes per frame (1 -> 0.25, 5 -> 0.75, ...).
int32_t rr_scan_type_to_fpf(int32_t scan_type, double* fringes_per_frame);

// Rounds half up to an integer, mapping 95 to 100 and 145 to 150.
int32_t rr_nominal_value(double value);
