#include "util/sysinfo.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "platform/process.h"

namespace {

// The process-wide caches, filled once under the lock; an empty text means
// the system gave no name. A filled text never changes (except by the test
// reset), so pointers into it stay valid.
std::mutex g_lock;
std::optional<std::string> g_computer;
std::optional<std::string> g_user;

std::string cut_name(std::string name) { return name.substr(0, U_SYSTEM_NAME_MAX); }

const std::string& computer() {
    std::lock_guard guard(g_lock);
    if (!g_computer) {
        const std::string host = plat::computer_name();
        g_computer = cut_name(host.substr(0, host.find('.')));
    }
    return *g_computer;
}

const std::string& user() {
    std::lock_guard guard(g_lock);
    if (!g_user) g_user = cut_name(plat::user_name());
    return *g_user;
}

}  // namespace

int32_t u_file_internal_name(const char* /*file*/, char* buffer) {
    if (buffer != nullptr) buffer[0] = '\0';
    return 1;
}

int32_t u_computer_name(char* buffer, int32_t size) {
    const std::string& name = computer();
    if (buffer != nullptr && size > 0) {
        const size_t n = std::min(name.size(), static_cast<size_t>(size) - 1);
        std::memcpy(buffer, name.data(), n);
        buffer[n] = '\0';
    }
    return name.empty() ? 1 : 0;
}

const char* u_user_name(char* buffer) {
    const std::string& name = user();
    if (name.empty()) return nullptr;
    if (buffer == nullptr) return name.c_str();
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return buffer;
}

namespace kelm {
void reset_system_names_for_test() {
    std::lock_guard guard(g_lock);
    g_computer.reset();
    g_user.reset();
}
}  // namespace kelm
