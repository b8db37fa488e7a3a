/*
 * Reads and rewrites the device lines of a calibration text. device_lines collects what the
 * MotionCtrl, PosInstr and "LLC Instr" lines select. with_device_ports copies the text line by
 * line and puts the given port in place of one word of each such line. motion_config_name finds
 * the CONFIG line among the axis definitions. All three split lines with cal_words, so case and
 * comments are handled the same way in each.
 */
#include "sim/virtual/device_lines.h"

#include <charconv>
#include <optional>
#include <vector>

#include "sim/virtual/cal_words.h"

namespace kelm::virt {

namespace {

// MotionCtrl's device words that name a library, not a port.
bool names_a_library(std::string_view device) {
    // Any word that begins with "PMAC" in any case, such as "pmac2", also names a library.
    return same_word(device, "PhasorixX") || (device.size() >= 4 && same_word(device.substr(0, 4), "PMAC"));
}

PositionReadout readout_named(std::string_view word) {
    if (same_word(word, "VEX")) return PositionReadout::vex;
    if (same_word(word, "Heid")) return PositionReadout::heid;
    if (same_word(word, "METRONICS")) return PositionReadout::metronics;
    return PositionReadout::none;
}

int32_t light_variant_named(std::string_view word) {
    if (same_word(word, "DD100MC")) return 1;
    if (same_word(word, "DD100MC_B")) return 2;
    return 0;
}

bool llc_instr_line(const std::vector<Word>& words) {
    return words.size() >= 3 && same_word(words[0].text, "LLC") && same_word(words[1].text, "Instr");
}

std::optional<uint16_t> number16(std::string_view word) {
    uint16_t number = 0;
    // The whole word must be digits: "12a" is rejected, and so is "70000", which is out of range
    // for uint16_t.
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
    if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return number;
}

}  // namespace

DeviceLines device_lines(std::string_view text) {
    DeviceLines found;
    for_each_line(text, [&](std::string_view line, bool) {
        const std::vector<Word> words = words_of(line);
        // When a kind of line appears more than once, the last one decides.
        if (words.size() >= 3 && same_word(words[0].text, "MotionCtrl")) {
            found.motionConfig = std::string(words[1].text);
            found.serialMotion = !names_a_library(words[2].text);
        } else if (words.size() >= 3 && same_word(words[0].text, "PosInstr")) {
            found.readout = readout_named(words[1].text);
        } else if (llc_instr_line(words)) {
            found.lightVariant = light_variant_named(words[2].text);
        }
    });
    return found;
}

std::string with_device_ports(std::string_view text, const DevicePorts& ports) {
    std::string out;
    for_each_line(text, [&](std::string_view line, bool ended) {
        const std::vector<Word> words = words_of(line);
        // The word a port replaces, and the port.
        std::size_t index = 0;
        const std::string* port = nullptr;
        // The port goes into the third word for the motion and readout lines, and into the fourth
        // word for the light line, after "LLC Instr" and the variant.
        if (words.size() >= 3 && same_word(words[0].text, "MotionCtrl") && !names_a_library(words[2].text)) {
            index = 2;
            port = &ports.motion;
        } else if (words.size() >= 3 && same_word(words[0].text, "PosInstr") &&
                   readout_named(words[1].text) != PositionReadout::none) {
            index = 2;
            port = &ports.readout;
        } else if (llc_instr_line(words) && light_variant_named(words[2].text) != 0) {
            index = 3;
            port = &ports.light;
        }
        // With no port given, the line is copied unchanged.
        if (port == nullptr || port->empty()) {
            out.append(line);
        } else if (words.size() > index) {
            const Word& w = words[index];
            // Example: "MotionCtrl cfg /dev/ttyS0 # x" with the port "/tmp/p" becomes "MotionCtrl
            // cfg /tmp/p # x".
            out.append(line.substr(0, w.at)).append(*port).append(line.substr(w.at + w.text.size()));
        } else {
            // After the last word, ahead of any comment.
            const std::size_t end = words.back().at + words.back().text.size();
            // Example: "LLC Instr DD100MC # a" becomes "LLC Instr DD100MC  port # a".
            out.append(line.substr(0, end)).append("  ").append(*port).append(line.substr(end));
        }
        // A last line without '\n' stays without one.
        if (ended) out.push_back('\n');
    });
    return out;
}

MotionConfigName motion_config_name(std::string_view text) {
    MotionConfigName config;
    bool axes = false;  // an AXIS line seen: the definitions have begun
    bool ended = false;
    for_each_line(text, [&](std::string_view line, bool) {
        if (ended) return;
        const std::vector<Word> words = words_of(line);
        if (words.empty()) {
            // Only a truly empty line ends the definitions, not a comment.
            ended = axes && line.find('#') == std::string_view::npos;
            return;
        }
        if (same_word(words[0].text, "AXIS")) axes = true;
        // CONFIG lines before the first AXIS line are ignored. Example: "CONFIG name 2 7" gives
        // the name "name", major 2 and minor 7, and a later valid CONFIG line replaces it.
        if (!axes || words.size() < 4 || !same_word(words[0].text, "CONFIG")) return;
        const auto major = number16(words[2].text);
        const auto minor = number16(words[3].text);
        // A CONFIG line with a version that is not a number is skipped, keeping any name found
        // earlier.
        if (!major || !minor) return;
        config.name = std::string(words[1].text);
        config.major = *major;
        config.minor = *minor;
    });
    return config;
}

}  // namespace kelm::virt
