// Dynamic loading of vendor libraries. A library is named the Windows way
// ("KelmCANopen.dll") and found as libKelmCANopen.so, first in the folder
// named by KELM_LIB_PATH, then on the loader's usual path.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// The shared-library file name of a Windows library name: "Name.dll" (any
// case of ".dll", or no extension at all) becomes "libName.so"; a name that
// already ends in ".so" is kept. Backslashes become '/', and a folder part
// stays in front of the mapped name.
std::string shared_library_file_name(std::string_view windows_name);

// Why a load or an export lookup failed: the system error number and the
// loader's text. For a library looked for by its name, the text also says
// where: "libName.so was looked for in KELM_LIB_PATH (<folder>), then on the
// loader's path: <loader's text>" (or "..., KELM_LIB_PATH not set: ..." /
// "empty"), or, for a file found there that does not load, "<loader's text>
// (the file found through KELM_LIB_PATH)". Bindings print it as the reason
// beside their own message.
struct LoadError {
    int number = 0;    // the system error number
    std::string text;  // the loader's text, with where the file was looked for
};

// An open library. Closing (destruction) unloads it unless keep_loaded()
// was called.
class DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary() { close(); }
    // Takes the library of `other`, which is closed after.
    DynamicLibrary(DynamicLibrary&& other) noexcept;
    // Closes this library, then takes that of `other`.
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Opens the library `windows_name`; on failure the result is closed and
    // `error` (when given) says why. A name with a folder part is opened
    // from that folder only.
    static DynamicLibrary open(std::string_view windows_name, LoadError* error = nullptr);

    // True while a library is loaded through this object.
    bool is_open() const { return handle_ != nullptr; }
    // The file that was loaded ("libName.so" when the loader's path found it).
    const std::string& file() const { return file_; }

    // The address of the export `name`, or null (with `error` set).
    void* find(const char* name, LoadError* error = nullptr) const;

    // The export `name` as a pointer to a function of type `Fn`, or null.
    // Use the contract header's declaration: function<decltype(Export)>("Export").
    template <class Fn>
    Fn* function(const char* name, LoadError* error = nullptr) const {
        return reinterpret_cast<Fn*>(find(name, error));
    }

    // Keeps the library in the process for good, even after every handle is
    // closed: for libraries whose threads may still call back into us.
    void keep_loaded();

    // Unloads (unless kept loaded); the handle is closed afterwards.
    void close();

private:
    void* handle_ = nullptr;
    std::string file_;
};

}  // namespace plat
