#include "sim/virtual/instrument_file.h"

#include <array>
#include <cctype>
#include <charconv>
#include <vector>

namespace kelm::virt {

namespace {

// The board types by their calibration words, at their numbers.
constexpr std::array<std::array<std::string_view, 2>, 10> kBoardWords = {{
    {"none", ""}, {"wezen", ""}, {"adhara", ""}, {"vega", ""}, {"naos", ""},
    {"antares", "ankaa"}, {"deneb", ""}, {"ftp", ""}, {"can", ""}, {"notneeded", ""},
}};

bool same_word(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The words of one line up to its comment, each with where it starts.
struct Word {
    std::size_t at;
    std::string_view text;
};
std::vector<Word> words_of(std::string_view line) {
    std::vector<Word> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && blank(line[i])) ++i;
        if (i == line.size() || line[i] == '#') break;
        const std::size_t start = i;
        while (i < line.size() && !blank(line[i])) ++i;
        words.push_back({start, line.substr(start, i - start)});
    }
    return words;
}

// Calls `f` with each line of `text` (without its '\n') and whether a '\n' ended it.
template <typename F>
void for_each_line(std::string_view text, F&& f) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        f(text.substr(0, end), end != std::string_view::npos);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
}

std::optional<int32_t> board_type(std::string_view word) {
    int32_t number = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
    if (error == std::errc() && end == word.data() + word.size()) {
        if (number >= 0 && number < static_cast<int32_t>(kBoardWords.size())) return number;
        return std::nullopt;
    }
    for (std::size_t i = 0; i < kBoardWords.size(); ++i) {
        for (std::string_view name : kBoardWords[i]) {
            if (!name.empty() && same_word(word, name)) return static_cast<int32_t>(i);
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<InstrumentNeeds> instrument_needs(std::string_view text, std::string& error) {
    InstrumentNeeds needs;
    bool bad = false;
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
        }
    });
    if (bad) return std::nullopt;
    return needs;
}

std::string with_ports(std::string_view text, const InstrumentPorts& ports) {
    std::string out;
    bool has_comm = false;
    for_each_line(text, [&](std::string_view line, bool ended) {
        const std::vector<Word> words = words_of(line);
        // The word a port replaces, and the port.
        std::size_t index = 0;
        const std::string* port = nullptr;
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
            out.append(line.substr(0, w.at)).append(*port).append(line.substr(w.at + w.text.size()));
        } else if (port != nullptr && !port->empty() && words.size() == index) {
            // After the last word, ahead of any comment.
            const std::size_t end = words.back().at + words.back().text.size();
            out.append(line.substr(0, end)).append(" ").append(*port).append(line.substr(end));
        } else {
            out.append(line);
        }
        if (ended) out.push_back('\n');
    });
    if (!has_comm && !ports.board.empty()) {
        if (!out.empty() && out.back() != '\n') out.push_back('\n');
        out.append("InstrComm               ").append(ports.board).append("\n");
    }
    return out;
}

}  // namespace kelm::virt
