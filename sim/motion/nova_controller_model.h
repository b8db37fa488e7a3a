// A simulated serial motion controller, written from the controller's line
// protocol. A command is its text, a checksum character (the 8-bit sum of
// the text's bytes, & 0x3F | 0x40) and a line feed; the controller answers
// ACK (0x06) or NAK (0x15, a bad checksum or an unknown command), and for
// the commands that report, a line after the ACK: the text, its checksum
// character and a carriage return (CR LF when asked).
//
// Six axes with status, error, position, home state, joystick and mode.
// A move runs for a set number of status reads ("RS"); a find-home ("FH")
// answers its "FH" line later in serial time, never, for another axis, or
// with found 0; the Z search (a relative move of 0xFFFFFF counts) moves for
// a set number of reads and then stops with status 3 and error 18, and
// "ZH" answers 0 or an error. Lines the controller sends on its own ("RP",
// "RF", "EP", "EL") come on demand (line()) or with each tick while
// position reports are on.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sim/serial/device_model.h"

namespace kelm::sim {

inline constexpr char kNovaSimAck = 0x06;
inline constexpr char kNovaSimNak = 0x15;
inline constexpr int32_t kNovaSimAxes = 6;
inline constexpr int32_t kNovaSimNoPosition = 0x0FFFFFFF;
// The status of an axis that stands still, as the controller reports it.
inline constexpr uint16_t kNovaSimStopped = 2;

struct NovaSimAxis {
    uint16_t status = kNovaSimStopped;  // 2 stopped, 1 moving, 3 stopped on an error, 6 joystick
    uint16_t error = 0;    // 18: limit signal
    int32_t position = 0;  // counts; kNovaSimNoPosition: not available
    uint16_t homeFound = 0;
    bool joystick = false;
    uint16_t mode = 0;     // 0 relative, 1 absolute
    uint16_t accel = 0;
    uint16_t velocity = 0;
    uint16_t ssRate = 0;
    uint16_t posReport = 1;
    uint16_t config = 0;   // the "GC" value
    uint32_t readsLeft = 0;  // status reads until a move ends
    uint16_t endStatus = kNovaSimStopped;  // the status a move ends with
    uint16_t endError = 0;
};

enum class NovaFindHome { found_later, never, other_axis, not_found };

struct NovaControllerState {
    std::array<NovaSimAxis, kNovaSimAxes> axes{};
    uint16_t controllerStatus = 0;
    uint16_t controllerError = 0;
    uint16_t fwMajor = 2;
    uint16_t fwMinor = 3;
    std::string configName = "stage.cfg";
    uint16_t configMajor = 1;
    uint16_t configMinor = 0;
    uint32_t moveReads = 2;        // status reads a move runs for
    NovaFindHome findHome = NovaFindHome::found_later;
    uint32_t findHomeDelayMs = 3000;  // serial time until the "FH" line
    int32_t zAxis = 2;
    uint32_t zSearchReads = 3;     // status reads of the Z search
    uint16_t zSearchError = 18;    // the error the Z search stops with
    uint16_t zhAnswer = 0;         // the "ZH" line's error
    bool joystickFollows = true;   // JE/JD change the axis status to 6 and back
    bool positionReports = false;  // "PE" received (ticks send "RP")
    bool crlf = false;             // lines end with CR LF

    // Faults of the next commands.
    uint32_t nakNext = 0;           // NAK the next frames, checksum right or not
    std::string beforeAck;          // a line ("EP", "EL", "RP ...") sent ahead of the next ACK
    uint32_t wrongChecksum = 0;     // the next report lines carry a wrong checksum
    std::string otherCode;          // the next report line starts with this code instead

    std::vector<std::string> commands;  // texts received, checksum and terminator taken off
    uint32_t badFrames = 0;             // frames refused for their checksum
    std::vector<int32_t> zhCounters;    // the counter of each "ZH"
};

class NovaControllerModel final : public LineDevice {
public:
    NovaControllerModel() : LineDevice("\n") {}
    NovaControllerState& state() { return state_; }
    void tick(DeviceOutput& out) override;

    // The checksum character of `text`.
    static char checksum(std::string_view text);
    // `text` as the controller sends it: checksum and CR (CR LF with `crlf`).
    static std::string line(std::string_view text, bool crlf = false);

protected:
    std::string answer(std::string_view line, DeviceOutput& out) override;

private:
    // The answer to a command of correct checksum.
    std::string command(std::string_view text, DeviceOutput& out);
    std::string report(std::string text);
    std::string status_line(bool errors);
    std::string positions_line() const;
    NovaControllerState state_;
};

}  // namespace kelm::sim
