/*
 * Makes a private run folder inside the instrument's folder and builds the environment variables
 * that send the application's XDG_RUNTIME_DIR there, making a relative WAYLAND_DISPLAY absolute
 * against the caller's runtime folder.
 */
#include "sim/virtual/runtime_folder.h"

#include <filesystem>

#include "platform/env.h"

namespace kelm::virt {

namespace fs = std::filesystem;

bool make_runtime_folder(const std::string& folder, std::string& error) {
    const std::string run = folder + "/run";
    std::error_code ec;
    // An existing folder is not an error for create_directory. Permissions are then set to the
    // owner's alone either way.
    fs::create_directory(run, ec);
    if (!ec) fs::permissions(run, fs::perms::owner_all, ec);
    if (ec) error = "cannot make " + run + ": " + ec.message();
    return !ec;
}

std::vector<std::pair<std::string, std::string>> runtime_environment(const std::string& folder) {
    std::vector<std::pair<std::string, std::string>> env = {{"XDG_RUNTIME_DIR", folder + "/run"}};
    const auto runtime = plat::get_env("XDG_RUNTIME_DIR");
    const auto display = plat::get_env("WAYLAND_DISPLAY");
    // For example, runtime R with display "wayland-0" gives R/wayland-0. An absolute or missing
    // display adds nothing.
    if (runtime && !runtime->empty() && display && !display->empty() && !display->starts_with('/'))
        env.emplace_back("WAYLAND_DISPLAY", *runtime + "/" + *display);
    return env;
}

}  // namespace kelm::virt
