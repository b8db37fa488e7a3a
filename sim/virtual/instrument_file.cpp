/*
 * Scans calibration text line by line into words and looks setting words up in tables whose index
 * is the setting's number. instrument_needs uses this to collect the board type, whether a wave
 * monitor or temperature controller is named, and the EEPROM identity. board_identity_values turns
 * those needs into the board simulator's preset strings. with_ports rewrites only the port word of
 * InstrComm, wmComm and TempSensor lines, copying every other byte.
 */
#include "sim/virtual/instrument_file.h"

#include <array>
#include <charconv>
#include <span>
#include <vector>

#include "sim/virtual/cal_words.h"

namespace kelm::virt {

namespace {

// A setting's calibration words (a name and an older one), at their numbers.
using Words = std::array<std::string_view, 2>;

// Each entry's position is the board type number, 0 to 9. A second name in an entry gives the same
// number, so "ankaa" is 5 like "antares".
constexpr std::array<Words, 10> kBoardWords = {{
    {"none", ""}, {"wezen", ""}, {"adhara", ""}, {"vega", ""}, {"naos", ""},
    {"antares", "ankaa"}, {"deneb", ""}, {"ftp", ""}, {"can", ""}, {"notneeded", ""},
}};

// The system types a file can name; the line naming one starts with it.
constexpr std::array<Words, 36> kSystemWords = {{
    {"", ""},           {"", ""},          {"", ""},           {"", ""},           {"vega", ""},
    {"mintaka", ""},    {"merak", ""},     {"bellatrix", ""},  {"sheratan", ""},   {"", ""},
    {"menkar", ""},     {"algol", ""},     {"mirach", ""},     {"alpheratz", ""},  {"antares", "ankaa"},
    {"deneb", ""},      {"ftp", ""},       {"kochab", ""},     {"pollux", ""},     {"rigel", "ftpsi"},
    {"diphda", ""},     {"fomalhaut", "nunki"}, {"castor", ""}, {"vegacan", ""},   {"almach", ""},
    {"mirfak", ""},     {"polluxcan", ""}, {"lyra", ""},       {"hadar", ""},      {"acrux", ""},
    {"rigel_can", ""},  {"mimosa", ""},    {"lyracan", ""},    {"deneb_can", ""},  {"gacrux", ""},
    {"shaula", ""},
}};

// Empty entries, such as 0 and 10, never match a name, because named skips empty strings. Those
// numbers can come only from a default.
constexpr std::array<Words, 33> kCameraWords = {{
    {"", ""},          {"xc77ce", "xc77"}, {"p62505", ""},    {"cid2220", ""},    {"vidicon", ""},
    {"eev1715a", ""},  {"tm6705", ""},     {"xc7500", ""},    {"xc7500s", ""},    {"smd4m15", ""},
    {"", ""},          {"cid2250", ""},    {"custom", ""},    {"tm6710", ""},     {"sim200", ""},
    {"basler", ""},    {"su320", ""},      {"dgfly640", ""},  {"dgfly1024", ""},  {"imperxvga", ""},
    {"adimec1000", ""}, {"a311f", ""},     {"a312f", ""},     {"tm6740", ""},     {"dgfly6200", ""},
    {"sca640", ""},    {"adimec4050", ""}, {"adimec4150", ""}, {"pia640", ""},    {"e2v7899", ""},
    {"pia1000", ""},   {"sca640g", ""},    {"a504k", ""},
}};

// Light type 0 has no name, so 0 appears only when no Light line names a known type.
constexpr std::array<Words, 6> kLightWords = {{
    {"", ""}, {"hene", ""}, {"diode", ""}, {"white", ""}, {"special", ""}, {"led", ""},
}};

// A whole decimal number.
template <typename T>
std::optional<T> number_of(std::string_view word) {
    T number{};
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
    // The word must be consumed entirely. A leading '+', a trailing character or a value out of
    // T's range gives nothing.
    if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return number;
}

// The number of the setting `word` names in `table`.
std::optional<int32_t> named(std::span<const Words> table, std::string_view word) {
    // Tables are searched in order and the first entry with a matching name wins; the comparison
    // is same_word's.
    for (std::size_t i = 0; i < table.size(); ++i) {
        for (std::string_view name : table[i]) {
            if (!name.empty() && same_word(word, name)) return static_cast<int32_t>(i);
        }
    }
    return std::nullopt;
}

std::optional<int32_t> board_type(std::string_view word) {
    // A numeric word never falls back to a name lookup. "12" gives nothing rather than searching
    // the names; "3" gives 3.
    if (const auto number = number_of<int32_t>(word)) {
        if (*number >= 0 && *number < static_cast<int32_t>(kBoardWords.size())) return number;
        return std::nullopt;
    }
    return named(kBoardWords, word);
}

// "<system type> <date> <date> <serial> ...": the identity's date and serial.
void read_system_line(const std::vector<Word>& words, int32_t system, InstrumentIdentity& id) {
    id.systemType = system;
    const auto a = words.size() > 2 ? number_of<int32_t>(words[1].text) : std::nullopt;
    const auto b = words.size() > 2 ? number_of<int32_t>(words[2].text) : std::nullopt;
    // Kept to 16 bits as the EEPROM keeps it, whatever numbers the file holds.
    if (a && b) id.buildCode = static_cast<uint16_t>(int64_t{*a} * 100 + *b);
    // A serial word that is not a whole number sets 0, overwriting any earlier serial.
    if (words.size() > 3) id.serial = number_of<uint32_t>(words[3].text).value_or(0);
}

// The identity settings of one line, if it holds one.
void read_identity(const std::vector<Word>& words, InstrumentIdentity& id) {
    if (same_word(words[0].text, "Camera") && words.size() >= 3 && same_word(words[1].text, "Type")) {
        // An unknown camera name resets cameraType to 0, whereas an unknown light name below
        // leaves lightType as it was.
        id.cameraType = named(kCameraWords, words[2].text).value_or(0);
    } else if (same_word(words[0].text, "Light") && words.size() >= 2) {
        if (const auto light = named(kLightWords, words[1].text)) id.lightType = *light;
    } else if (const auto system = named(kSystemWords, words[0].text)) {
        read_system_line(words, *system, id);
    }
}

}  // namespace

std::optional<InstrumentNeeds> instrument_needs(std::string_view text, std::string& error) {
    InstrumentNeeds needs;
    bool bad = false;
    // Only `error` and `bad` stop the result. The remaining lines are still scanned, so a later
    // bad Version line's message replaces an earlier one. A Version line with fewer than four
    // words is treated as an identity line instead.
    for_each_line(text, [&](std::string_view line, bool) {
        const std::vector<Word> words = words_of(line);
        if (words.empty()) return;
        if (same_word(words[0].text, "Version") && words.size() >= 4) {
            const auto board = board_type(words[3].text);
            if (!board) {
                error = "unknown board type \"" + std::string(words[3].text) + "\" on the Version line";
                bad = true;
                return;
            }
            needs.board = *board;
        } else if (same_word(words[0].text, "wmComm") && words.size() >= 2) {
            needs.waveMonitor = true;
        } else if (same_word(words[0].text, "TempSensor") && words.size() >= 3 && !same_word(words[1].text, "None")) {
            needs.tempController = true;
        } else {
            read_identity(words, needs.identity);
        }
    });
    if (bad) return std::nullopt;
    return needs;
}

std::vector<std::string> board_identity_values(const InstrumentNeeds& needs) {
    const InstrumentIdentity& id = needs.identity;
    // Values are split high byte first. For example, serial 4711 gives "0,0,18,103", and buildCode
    // 1907 gives "7,115".
    const auto byte = [](uint32_t v) { return std::to_string(v & 0xFFu); };
    return {
        "EE_SYSTEM=" + std::to_string(id.systemType),
        "EE_INSTRBD=" + std::to_string(needs.board),
        "EE_CAMERA=" + std::to_string(id.cameraType),
        "EE_LIGHT=" + std::to_string(id.lightType),
        "EE_SERIAL=" + byte(id.serial >> 24) + "," + byte(id.serial >> 16) + "," + byte(id.serial >> 8) + "," +
            byte(id.serial),
        "EE_SYSDATE=" + byte(id.buildCode >> 8u) + "," + byte(id.buildCode),
    };
}

std::string with_ports(std::string_view text, const InstrumentPorts& ports) {
    std::string out;
    bool has_comm = false;
    for_each_line(text, [&](std::string_view line, bool ended) {
        const std::vector<Word> words = words_of(line);
        // The word a port replaces, and the port.
        std::size_t index = 0;
        const std::string* port = nullptr;
        // `index` is the position of the replaced word: 1 after InstrComm and wmComm, 2 after
        // TempSensor's type.
        if (!words.empty() && same_word(words[0].text, "InstrComm")) {
            has_comm = true;
            index = 1;
            port = &ports.board;
        } else if (!words.empty() && same_word(words[0].text, "wmComm")) {
            index = 1;
            port = &ports.waveMonitor;
        } else if (!words.empty() && same_word(words[0].text, "TempSensor")) {
            index = 2;
            port = &ports.tempController;
        }
        if (port != nullptr && !port->empty() && words.size() > index) {
            const Word& w = words[index];
            // The text before and after the word, spacing and any '#' comment included, is copied
            // unchanged. Only the word at Word::at is replaced.
            out.append(line.substr(0, w.at)).append(*port).append(line.substr(w.at + w.text.size()));
        } else if (port != nullptr && !port->empty() && words.size() == index) {
            // After the last word, ahead of any comment.
            const std::size_t end = words.back().at + words.back().text.size();
            // Applies when the line ends just before the port word: "wmComm # x" becomes "wmComm
            // PORT # x". A TempSensor line with only its keyword has fewer words than `index` and
            // is kept as it is.
            out.append(line.substr(0, end)).append(" ").append(*port).append(line.substr(end));
        } else {
            out.append(line);
        }
        // `ended` says the input line had its newline, so a final line without one stays without
        // one.
        if (ended) out.push_back('\n');
    });
    // has_comm is set by any InstrComm line, even when its port was left alone. The appended line
    // first ends an unterminated last line.
    if (!has_comm && !ports.board.empty()) {
        if (!out.empty() && out.back() != '\n') out.push_back('\n');
        out.append("InstrComm               ").append(ports.board).append("\n");
    }
    return out;
}

}  // namespace kelm::virt
