/*
 * Lists the loaded objects through dl_iterate_phdr, and reads a library's version from the numbers
 * after ".so." in the name its path resolves to. module_file_version passes the name from
 * resolved_file_name, which follows links with std::filesystem::canonical, to the purely textual
 * file_version_from_name.
 */
#include "platform/modules.h"

#include <charconv>
#include <filesystem>
#include <link.h>

#include "platform/process.h"

namespace plat {

namespace {

int collect(dl_phdr_info* info, size_t, void* data) {
    // Returning 0 lets dl_iterate_phdr go on to the next loaded object.
    auto& paths = *static_cast<std::vector<std::string>*>(data);
    // The program's own entry comes first and has no name; entries whose
    // name is not a path are not files.
    if (paths.empty()) paths.push_back(program_path());
    else if (info->dlpi_name != nullptr && info->dlpi_name[0] == '/') paths.emplace_back(info->dlpi_name);
    return 0;
}

}  // namespace

std::vector<std::string> loaded_modules() {
    std::vector<std::string> paths;
    ::dl_iterate_phdr(collect, &paths);
    return paths;
}

FileVersion file_version_from_name(std::string_view fileName) {
    FileVersion version;
    const size_t so = fileName.find(".so.");
    if (so == std::string_view::npos) return version;
    std::string_view rest = fileName.substr(so + 4);
    // Traced on "libx.so.2.14.rc": 2 is read, then 14 after its dot, then from_chars fails on "rc"
    // and count stays 2; the loop never reads a fifth number.
    while (!rest.empty() && version.count < static_cast<int>(version.parts.size())) {
        uint32_t number = 0;
        const auto [end, err] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
        if (err != std::errc()) break;
        version.parts[static_cast<size_t>(version.count++)] = number;
        rest.remove_prefix(static_cast<size_t>(end - rest.data()));
        if (!rest.starts_with('.')) break;
        rest.remove_prefix(1);
    }
    return version;
}

std::string resolved_file_name(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::canonical(path, ec);
    // A missing file or a broken link sets ec and gives an empty name.
    return ec ? std::string() : real.filename().string();
}

FileVersion module_file_version(const std::string& path) {
    const std::string name = resolved_file_name(path);
    return name.empty() ? FileVersion{} : file_version_from_name(name);
}

}  // namespace plat
