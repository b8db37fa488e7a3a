// The bridge library's version, from the file the loaded library resolves to.
#include <string>
#include <string_view>

#include "can/can_bridge.h"
#include "can/kelm_canopen.h"
#include "errors/err_codes.h"
#include "platform/dynamic_library.h"
#include "platform/modules.h"

namespace {

// Whether `path` is the bridge library: its file name is the library's
// shared-library name, or that name followed by a version.
bool is_bridge_library(std::string_view path, std::string_view fileName) {
    const size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return name.starts_with(fileName) && (name.size() == fileName.size() || name[fileName.size()] == '.');
}

}  // namespace

int32_t can_get_dll_version(int32_t* major, int32_t* minor) {
    int32_t a = 0;
    int32_t b = 0;
    const std::string fileName = plat::shared_library_file_name(kCanDllName);
    for (const std::string& path : plat::loaded_modules()) {
        if (!is_bridge_library(path, fileName)) continue;
        const plat::FileVersion v = plat::module_file_version(path);
        if (v.count > 0) a = static_cast<int32_t>(v.parts[0]);
        if (v.count > 1) b = static_cast<int32_t>(v.parts[1]);
        break;
    }
    if (major != nullptr) *major = a;
    if (minor != nullptr) *minor = b;
    return NO_ERROR;
}
