// INI files as the vendor libraries' set-up files use them: "[section]"
// lines, "key=value" lines, comment lines beginning with ';' or '#', CR LF
// or LF line ends. Sections and keys match without regard to case; the
// first occurrence wins. Values are trimmed of blanks and of one pair of
// enclosing quotes; a ';' inside a value is part of it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// The entries of one INI file.
class IniFile {
public:
    // Reads the file at `path`; none (errno set) when it cannot be read or
    // is larger than max_bytes.
    static std::optional<IniFile> load(const char* path);
    // The entries of `text`.
    static IniFile parse(std::string_view text);

    // The value of `key` in `section`, or none.
    std::optional<std::string> find(std::string_view section, std::string_view key) const;
    // The value of `key` in `section`, or `fallback`.
    std::string get(std::string_view section, std::string_view key, std::string_view fallback) const;

    // The largest file load() reads.
    static constexpr std::size_t max_bytes = 1u << 20;

private:
    struct Entry {
        std::string section;
        std::string key;
        std::string value;
    };
    std::vector<Entry> entries_;
};

// One value of the file at `path`, or `fallback` when the file, the
// section or the key is missing.
std::string ini_read_string(const char* path, std::string_view section, std::string_view key,
                            std::string_view fallback);

}  // namespace plat
