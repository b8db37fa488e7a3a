#include "util/dirs.h"

#include <mutex>
#include <optional>
#include <string>

#include "errors/msg.h"
#include "platform/env.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/process.h"

namespace {

// A text computed once, under its own lock, by whichever thread asks
// first; an empty text stands for none. The text is never changed again
// (except by the test reset), so the pointer handed out stays valid.
struct CachedText {
    std::mutex lock;
    std::optional<std::string> value;

    template <typename Fill>
    const char* get(Fill fill) {
        std::lock_guard guard(lock);
        if (!value) value = fill();
        return value->empty() ? nullptr : value->c_str();
    }
    void reset() {
        std::lock_guard guard(lock);
        value.reset();
    }
};

// Callers may take a lock in this order only: ramps, config, install.
CachedText g_install;
CachedText g_config;
CachedText g_ramps;
CachedText g_host_name;

// Environment values may be written the Windows way.
std::optional<std::string> env_dir(const char* name) {
    auto value = plat::get_env(name);
    if (value) value = plat::to_posix_separators(*value);
    return value;
}

std::string parent_of(const std::string& path) {
    const size_t cut = path.rfind('/');
    return cut == std::string::npos ? path : path.substr(0, cut);
}

}  // namespace

const char* u_install_dir() {
    return g_install.get([]() -> std::string {
        if (auto env = env_dir("TQ_INSTALL_DIR")) return std::move(*env);
        const std::string module = plat::program_path();
        std::string dir = parent_of(module);
        // A program in a bin folder belongs to the folder above it; a
        // program in a top-level folder belongs to the root.
        if (dir != module && !dir.empty()) dir = parent_of(dir);
        gl_msg_print("Install directory: %s\n", dir.c_str());
        return dir;
    });
}

const char* u_config_dir() {
    return g_config.get([]() -> std::string {
        if (auto env = env_dir("TQ_CONFIG_DIR")) return std::move(*env);
        const char* install = u_install_dir();
        if (install == nullptr) return {};
        std::string cfg = std::string(install) + "/cfg";
        return plat::is_directory(cfg.c_str()) ? cfg : std::string(install);
    });
}

const char* u_ramps_dir() {
    return g_ramps.get([]() -> std::string {
        if (auto env = env_dir("TQ_RAMPS_DIR")) return std::move(*env);
        const char* config = u_config_dir();
        if (config == nullptr) return {};
        std::string ramps = std::string(config) + "/ramps";
        // A folder that cannot be created is not reported: the name stands
        // either way.
        if (!plat::is_directory(ramps.c_str())) plat::make_dir(ramps.c_str());
        return ramps;
    });
}

const char* u_host_file_name(int digit) {
    return g_host_name.get([digit] {
        std::string host = plat::computer_name();
        host = host.substr(0, host.find('.')).substr(0, 15);
        host.push_back('.');
        host.push_back(static_cast<char>('0' + digit));
        return host;
    });
}

namespace kelm {
void reset_dirs_for_test() {
    g_install.reset();
    g_config.reset();
    g_ramps.reset();
    g_host_name.reset();
}
}  // namespace kelm
