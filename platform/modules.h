// The modules (program and shared libraries) loaded into the process, and
// the file version a shared library carries in its file name.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

/// Full paths of the loaded modules, the program itself first. Modules that
/// have no file of their own (the kernel's virtual library) are left out.
std::vector<std::string> loaded_modules();

/// A file version: up to four numbers, most significant first.
struct FileVersion {
    std::array<uint32_t, 4> parts{};  ///< the numbers given, the rest 0
    int count = 0;                    ///< numbers given; 0: the file carries no version
};

/// The version in a shared library's file name: the numbers after ".so."
/// ("libx.so.2.14.0.7" gives 2, 14, 0, 7), at most four, up to the first
/// character that does not continue them. Pure: looks at the text only.
FileVersion file_version_from_name(std::string_view fileName);

/// The version of the file `path` names, links resolved first (a library is
/// loaded through its unversioned link); none when the file cannot be resolved.
FileVersion module_file_version(const std::string& path);

/// The file name `path` resolves to (links followed); empty when it cannot.
std::string resolved_file_name(const std::string& path);

}  // namespace plat
