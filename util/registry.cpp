/*
 * Answers text-value lookups from a registry-export-style file in the configuration directory.
 * u_registry_text turns the root number and key into a section header text and opens the store.
 * find_text then scans it line by line with read_line, tracking whether the current section
 * matches and parsing quoted names and data with take_quoted. Section and value names are compared
 * with same_text, and the file is read afresh on each call and closed when the FileOwner leaves
 * scope.
 */
#include "util/registry.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "platform/file_owner.h"
#include "util/dirs.h"

namespace {

// An unknown root number gives null, which makes u_registry_text return 1.
const char* root_name(uint32_t root) {
    switch (root) {
    case U_REG_CLASSES_ROOT: return "HKEY_CLASSES_ROOT";
    case U_REG_CURRENT_USER: return "HKEY_CURRENT_USER";
    case U_REG_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
    case U_REG_USERS: return "HKEY_USERS";
    default: return nullptr;
    }
}

bool same_text(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        // Each byte is folded with std::tolower before comparing, so "Software" matches
        // "SOFTWARE".
        if (std::tolower(x) != std::tolower(y)) return false;
    }
    return true;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// A key path without leading or trailing backslashes.
std::string_view trim_key(std::string_view key) {
    while (!key.empty() && key.front() == '\\') key.remove_prefix(1);
    while (!key.empty() && key.back() == '\\') key.remove_suffix(1);
    return key;
}

// Reads a quoted text at the start of `s` (after its opening quote has been
// seen at s[0]); returns the text and moves `s` past the closing quote, or
// none when the quote is not closed.
std::optional<std::string> take_quoted(std::string_view& s) {
    std::string out;
    for (size_t i = 1; i < s.size(); ++i) {
        // A backslash takes the next character literally, so \" does not close the text; a lone
        // backslash just before the end is kept as itself.
        if (s[i] == '\\' && i + 1 < s.size()) {
            out.push_back(s[++i]);
        } else if (s[i] == '"') {
            s.remove_prefix(i + 1);
            return out;
        } else {
            out.push_back(s[i]);
        }
    }
    // Reaching the end of the line without a closing quote gives none.
    return std::nullopt;
}

bool read_line(FILE* f, std::string& line) {
    line.clear();
    char chunk[256];
    // Lines longer than the 256-byte chunk are joined over several fgets calls until the newline
    // arrives.
    while (std::fgets(chunk, sizeof chunk, f) != nullptr) {
        line.append(chunk);
        if (!line.empty() && line.back() == '\n') return true;
    }
    // A last line without a newline still counts as a line.
    return !line.empty();
}

// Looks the value up; none when it is missing or not a text value.
std::optional<std::string> find_text(FILE* store, std::string_view section, std::string_view value) {
    std::string line;
    bool in_section = false;
    while (read_line(store, line)) {
        std::string_view s = trim(line);
        if (s.empty() || s.front() == ';') continue;
        if (s.front() == '[') {
            // Every header line resets the flag, so a header without its closing ']' stops
            // matching until the next header.
            in_section = s.back() == ']' && same_text(trim_key(s.substr(1, s.size() - 2)), section);
            continue;
        }
        if (!in_section) continue;
        std::string name;
        if (s.front() == '@') {
            name.assign(1, '@');
            s.remove_prefix(1);
        } else if (s.front() == '"') {
            auto quoted = take_quoted(s);
            if (!quoted) continue;
            name = std::move(*quoted);
        } else {
            // Lines that begin with anything but @ or a quote are skipped.
            continue;
        }
        s = trim(s);
        // The first line in the section whose name matches decides the result; later lines with
        // the same name are never read.
        if (s.empty() || s.front() != '=' || !same_text(name, value)) continue;
        s = trim(s.substr(1));
        // A matched name with unquoted data ends the search with none, even when a later line has
        // the same name.
        if (s.empty() || s.front() != '"') return std::nullopt;  // another type of value
        return take_quoted(s);
    }
    return std::nullopt;
}

}  // namespace

int32_t u_registry_text(uint32_t root, const char* key, const char* value, char* buffer, int32_t size) {
    if (buffer == nullptr || size <= 0) return 1;
    buffer[0] = '\0';
    const char* root_text = root_name(root);
    const char* config = u_config_dir();
    if (root_text == nullptr || key == nullptr || config == nullptr) return 1;

    const std::string path = std::string(config) + "/" + U_REGISTRY_FILE_NAME;
    plat::FileOwner store(plat::open_file(path.c_str(), "r"));
    if (!store) return 1;
    std::string section = root_text;
    const std::string_view key_path = trim_key(key);
    // Example: U_REG_LOCAL_MACHINE with key "\Software\Maker\" gives the section
    // HKEY_LOCAL_MACHINE\Software\Maker.
    if (!key_path.empty()) section.append(1, '\\').append(key_path);
    const std::string_view value_name = value != nullptr && value[0] != '\0' ? value : "@";

    const auto text = find_text(store.get(), section, value_name);
    // The text and its zero must fit: with size 5, at most 4 characters are copied, otherwise the
    // buffer stays empty.
    if (!text || text->size() >= static_cast<size_t>(size)) return 1;
    std::memcpy(buffer, text->c_str(), text->size() + 1);
    return 0;
}
