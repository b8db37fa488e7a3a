// A simulated light instrument of board-5 instruments, written from its
// reply grammars. Commands: "S<level>" with its line end (LF in variant 1,
// CR in variant 2), and the single characters "F", "H" and (variant 1)
// "D", which need none. A lone CR or LF is taken and not answered.
// Replies, each line ending CR LF:
//   variant 1: the echo; for every command but "D" a data line "<name>:<n>";
//              then a last line ("OK"; after "D" it is the one line, "Ready")
//   variant 2: the echo; an empty line when emptyLineAfterEcho; the data
//              line ("Ver:<n>" for "F", homeAnswer for "H", "Level:<n>" for
//              "S<n>")
// Replies are named for faults by their command ("S100", "F"). A failing
// drain is a line fault, not a reply's: the serial simulator's hang_up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/serial/device_model.h"

namespace kelm::sim {

// A fault of the next reply.
enum class LightFault {
    none,
    silence,          // no reply at all
    wrong_echo,       // the echo has a character added
    other_first_char, // the echo starts with another character
    no_colon,         // the data line has no ':'
    overlong,         // the data line is 120 characters long
    cr_without_lf,    // the data line's CR is followed by another character (variant 2)
    stray_after_end,  // a character between the echo's CR and LF (variant 1)
};

struct LightInstrumentState {
    int32_t variant = 1;
    std::vector<std::string> commands;  // received, without their line ends
    uint32_t bareLineEnds = 0;          // lone CR or LF received
    int32_t level = -1;                 // the level last set; -1 before any
    int32_t version = 3;                // the value of "F"
    bool knowsF = true;                 // an older unit leaves "F" unanswered
    bool emptyLineAfterEcho = false;    // variant 2
    std::string homeAnswer = "Done";    // variant 2's data line for "H"
    std::vector<LightFault> faults;     // for the next replies, in order
};

class LightInstrumentModel final : public DeviceModel {
public:
    explicit LightInstrumentModel(int32_t variant = 1) { state_.variant = variant; }
    void receive(std::span<const uint8_t> bytes, DeviceOutput& out) override;
    LightInstrumentState& state() { return state_; }

private:
    // Handles one whole command at the front of pending_; false while
    // nothing whole is there.
    bool take_command(DeviceOutput& out);
    void answer(const std::string& command, DeviceOutput& out);
    LightInstrumentState state_;
    std::string pending_;
};

// The model of one variant with a default constructor, for ModelSimulator.
template <int32_t Variant>
class LightInstrumentVariant final : public DeviceModel {
public:
    void receive(std::span<const uint8_t> bytes, DeviceOutput& out) override { model_.receive(bytes, out); }
    LightInstrumentState& state() { return model_.state(); }

private:
    LightInstrumentModel model_{Variant};
};
using LightInstrumentModel1 = LightInstrumentVariant<1>;
using LightInstrumentModel2 = LightInstrumentVariant<2>;

}  // namespace kelm::sim
