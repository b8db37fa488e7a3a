// The LCDMI interferometer board's configuration record and the reader of
// its text file. The record is allocated zeroed through gl_mem_calloc by the
// driver (pi_lcdmi.h) and released with gl_mem_free, so it stays a plain
// block of fixed size.
#pragma once

#include <cstddef>
#include <cstdint>

/// Channels on the board.
inline constexpr int32_t LCDMI_CHANNELS = 3;
/// Longest channel label, in characters.
inline constexpr int32_t LCDMI_LABEL_MAX = 10;
/// Longest line of the configuration file, its line end included.
inline constexpr int32_t LCDMI_LINE_MAX = 100;
/// A raw position not read yet.
inline constexpr int32_t LCDMI_NO_POSITION = 2147483647;

/// Settings of one channel, as a Channel line gives them.
struct LcdmiChannel {
    int32_t chanId;        ///< 1 to 3 (0: no Channel line declared it)
    int32_t disabled;      ///< 0 or 1
    int32_t averaged;      ///< 1 when listed on the AvgChannels line
    int32_t outputType;    ///< 0 or 1
    int32_t polarity;      ///< 0 or 1
    int32_t resolution;    ///< 0 to 3
    int32_t filterCutoff;  ///< 0 to 7
    int32_t dataRate;      ///< 0 to 3
    double scaleFactor;    ///< -99 to 99
    char label[LCDMI_LABEL_MAX + 1];
};

/// The general status register decoded (each 0 or 1).
struct LcdmiGeneralStatus {
    uint8_t intPending, dll0Locked, dll1Locked, pllLocked, refPresent, pllError, measError;
};

/// A channel status register decoded, with the channel's signal strength.
struct LcdmiChannelStatus {
    int32_t chanId;
    uint8_t disabled, pllError, velocityError, filterOverflow, glitchDetected, measSigLost, refSigLost,
        phaseOverflow;
    uint16_t sigStrength;
};

/// The board's configuration and the last state read from it.
struct LcdmiConfig {
    uint32_t diagOpts;     ///< option n sets bit n-1 (options 1 to 32)
    int32_t avgChannels;   ///< 1 when an AvgChannels line was read
    int32_t primChanId;    ///< channel read when none is named
    LcdmiChannel channel[LCDMI_CHANNELS];
    uint16_t control[LCDMI_CHANNELS];  ///< control words last written
    uint8_t generalStatus;
    uint8_t channelStatus[LCDMI_CHANNELS];
    int32_t positions[LCDMI_CHANNELS];  ///< last raw counts (LCDMI_NO_POSITION until read)
    LcdmiGeneralStatus general;                  ///< last general status, decoded
    LcdmiChannelStatus status[LCDMI_CHANNELS];   ///< last channel statuses, decoded
};

/// Diagnostic options.
inline constexpr uint32_t LCDMI_DIAG_READ_FAILURES = 1u << 0;  ///< option 1
inline constexpr uint32_t LCDMI_DIAG_CONFIG_DUMP = 1u << 1;    ///< option 2

/// Empties `config`: all zero, positions not read.
void lcdmi_clear_config(LcdmiConfig* config);

/// Reads the configuration file `path` into `config` (cleared first). On a
/// failure `message` (capacity `message_size`, the terminator included)
/// receives the whole report, cut when it does not fit; on success it is
/// empty. ERR_INVALID_PARAM for an empty path or no record,
/// ERR_CANT_OPEN_FILE, ERR_LCDMI_CONFIG for the first failing line.
int32_t lcdmi_read_config(const char* path, LcdmiConfig* config, char* message, size_t message_size);
