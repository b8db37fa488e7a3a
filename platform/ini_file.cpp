/*
 * Parses INI text into a flat list of section, key and value entries in file order, and answers
 * lookups by scanning that list. load reads the whole file through open_regular_file before
 * parsing. find compares trimmed, case-folded names with each entry in turn. get and
 * ini_read_string use the fallback when nothing is found.
 */
#include "platform/ini_file.h"

#include <cerrno>
#include <cstdio>
#include <memory>

#include "platform/file.h"
#include "platform/file_owner.h"

namespace plat {

namespace {

constexpr std::string_view blanks = " \t\r\n\f\v";

std::string_view trim(std::string_view s) {
    const std::size_t first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    // For "  ab " the first non-blank is at 2 and the last at 3, so two characters are kept.
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// Folds only ASCII A to Z; every other byte must match exactly.
bool equal_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Quotes are removed only when both ends match: 'x' gives x, while 'x" is kept as it is.
std::string_view unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

}  // namespace

IniFile IniFile::parse(std::string_view text) {
    IniFile ini;
    std::string section;
    bool in_section = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trim(text.substr(0, end));
        // The last line needs no line end; a CR before the LF is removed by trim.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            // A header without its ']' still names the section up to the line's end.
            std::string_view name = line.substr(1);
            // For "[ Main ] extra" the name is "Main".
            name = trim(name.substr(0, name.find(']')));
            section.assign(name);
            in_section = true;
            continue;
        }
        const std::size_t eq = line.find('=');
        // Lines before the first section and lines without '=' say nothing.
        if (!in_section || eq == std::string_view::npos) continue;
        const std::string_view key = trim(line.substr(0, eq));
        if (key.empty()) continue;
        // Copies are stored because the views point into the caller's text. Quotes come off after
        // trimming, so blanks inside them stay.
        ini.entries_.push_back(Entry{section, std::string(key), std::string(unquote(trim(line.substr(eq + 1))))});
    }
    return ini;
}

std::optional<IniFile> IniFile::load(const char* path) {
    FileOwner f(open_regular_file(path, "rb"));
    if (!f) return std::nullopt;
    std::string text;
    char buf[4096];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) {
        // Tested before appending, so a file of exactly max_bytes is read and one byte more fails.
        if (text.size() + n > max_bytes) {
            errno = EFBIG;
            return std::nullopt;
        }
        text.append(buf, n);
    }
    // A read error stops fread the same way the end of the file does; ferror keeps a partial text
    // from being parsed.
    if (std::ferror(f.get())) return std::nullopt;
    return parse(text);
}

std::optional<std::string> IniFile::find(std::string_view section, std::string_view key) const {
    for (const Entry& e : entries_) {
        // The lookup names are trimmed, so " Main " finds section Main.
        if (equal_nocase(e.section, trim(section)) && equal_nocase(e.key, trim(key))) return e.value;
    }
    return std::nullopt;
}

std::string IniFile::get(std::string_view section, std::string_view key, std::string_view fallback) const {
    std::optional<std::string> value = find(section, key);
    return value ? std::move(*value) : std::string(fallback);
}

std::string ini_read_string(const char* path, std::string_view section, std::string_view key,
                            std::string_view fallback) {
    const std::optional<IniFile> ini = IniFile::load(path);
    return ini ? ini->get(section, key, fallback) : std::string(fallback);
}

}  // namespace plat
