// The report of the shared libraries loaded into the process.
#include <algorithm>
#include <cctype>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "errors/msg.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/modules.h"
#include "util/sysinfo.h"

namespace {

// Prefix of every message this report prints.
constexpr const char* kOperation = "ntGetLoadedModules";
// Room for the program and 255 libraries.
constexpr size_t kMaxModules = 256;

struct ModuleLine {
    std::string name;
    std::string location;
    std::string version;
    int64_t size = 0;
    int64_t modified = 0;
};

// A shared library's version is the numbers after ".so." in the name of the
// file it resolves to (libstdc++.so.6.0.30 gives 6.0.30): four numbers, or
// three with the fourth unknown (missing minor and build numbers are 0);
// empty when the name carries none.
std::string version_of(const std::string& path) {
    const plat::FileVersion version = plat::module_file_version(path);
    if (version.count == 0) return {};
    // At least three parts are printed even when fewer were found: a count of 2 prints parts[0] to
    // parts[2], and a fourth part appears only when count is 4.
    const int shown = std::max(version.count, 3);
    std::string text = std::to_string(version.parts[0]);
    for (int i = 1; i < shown; ++i) text.append(1, '.').append(std::to_string(version.parts[static_cast<size_t>(i)]));
    return text;
}

std::string modified_text(int64_t seconds) {
    const std::tm local = plat::local_time(static_cast<std::time_t>(seconds));
    char text[64] = {};
    // Month/day/year with a 12-hour clock and an AM/PM marker, in a 64-byte buffer.
    std::strftime(text, sizeof text, "%m/%d/%Y %I:%M %p", &local);
    return text;
}

bool name_before(const ModuleLine& a, const ModuleLine& b) {
    // Case is folded byte by byte, so names differing only in case compare equal, and their order
    // after std::sort is not fixed.
    return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                        [](char x, char y) {
                                            return std::tolower(static_cast<unsigned char>(x)) <
                                                   std::tolower(static_cast<unsigned char>(y));
                                        });
}

}  // namespace

void ntGetLoadedModules() {
    const std::vector<std::string> modules = plat::loaded_modules();
    // A process that reports only itself, or nothing, has no libraries to list.
    if (modules.size() <= 1) {
        gl_msg_print("%s: No loaded DLLs\n", kOperation);
        return;
    }
    // With kMaxModules or more entries, nothing is listed at all rather than a shortened list.
    if (modules.size() >= kMaxModules) {
        gl_msg_print("%s: Too many loaded modules\n", kOperation);
        return;
    }
    std::vector<ModuleLine> lines;
    // The first module is the program itself.
    for (size_t i = 1; i < modules.size(); ++i) {
        const std::string& path = modules[i];
        const auto status = plat::file_status(path.c_str());
        // One library that cannot be queried ends the whole report before anything is listed.
        if (!status) {
            gl_msg_print("%s: _stat(\"%s\") failed\n", kOperation, path.c_str());
            return;
        }
        const size_t slash = path.rfind('/');
        ModuleLine line;
        line.name = path.substr(slash + 1);
        // A library directly under the root keeps "/" as its location instead of an empty text.
        line.location = slash == 0 ? "/" : path.substr(0, slash);
        line.version = version_of(path);
        line.size = static_cast<int64_t>(status->size);
        line.modified = status->modified;
        lines.push_back(std::move(line));
    }
    std::sort(lines.begin(), lines.end(), name_before);
    size_t longest = 0;
    // The longest name sets the width of the first column so the columns after it line up.
    for (const ModuleLine& line : lines) longest = std::max(longest, line.name.size());

    gl_msg_print("\n%d loaded DLLs (file name, version, size in bytes, last modified, location):\n",
                 static_cast<int>(lines.size()));
    for (const ModuleLine& line : lines) {
        // %-*s pads each name on the right to that width; the version is right-aligned in 25
        // columns and the size in 8.
        gl_msg_print("%-*s  %25s  %8d  %s  %s\n", static_cast<int>(longest), line.name.c_str(),
                     line.version.c_str(), static_cast<int>(line.size), modified_text(line.modified).c_str(),
                     line.location.c_str());
    }
    gl_msg_print("\n");
}
