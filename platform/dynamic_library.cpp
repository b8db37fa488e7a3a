#include "platform/dynamic_library.h"

#include <cerrno>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/env.h"

namespace plat {

namespace {

bool ends_with_nocase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    text.remove_prefix(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i]) return false;
    }
    return true;
}

std::string loader_text() {
    const char* text = ::dlerror();
    return text != nullptr ? std::string(text) : std::string();
}

void set_error(LoadError* error, int number, std::string text) {
    if (error == nullptr) return;
    error->number = number;
    error->text = std::move(text);
}

// The system error number of a file that cannot be loaded: the reason it
// cannot be read, or a bad format when it can.
int unloadable_file_error(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errno;
    if (::access(path.c_str(), R_OK) != 0) return errno;
    return ENOEXEC;
}

// Why a library looked for by its name did not load, saying where it was
// looked for: "missing" alone does not tell a wrong KELM_LIB_PATH from a
// library that is not installed.
std::string search_text(const std::string& file, bool found_in_folder, const std::string& loader) {
    if (found_in_folder) return loader + " (the file found through KELM_LIB_PATH)";
    const std::optional<std::string> folder = get_env("KELM_LIB_PATH");
    if (!folder) return file + " was looked for on the loader's path, KELM_LIB_PATH not set: " + loader;
    if (folder->empty()) return file + " was looked for on the loader's path, KELM_LIB_PATH empty: " + loader;
    return file + " was looked for in KELM_LIB_PATH (" + *folder + "), then on the loader's path: " + loader;
}

}  // namespace

std::string shared_library_file_name(std::string_view windows_name) {
    std::string name(windows_name);
    for (char& c : name) {
        if (c == '\\') c = '/';
    }
    const std::size_t slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    if (ends_with_nocase(base, ".so")) return folder + base;
    if (ends_with_nocase(base, ".dll")) base.resize(base.size() - 4);
    return folder + "lib" + base + ".so";
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), file_(std::move(other.file_)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, nullptr);
        file_ = std::move(other.file_);
    }
    return *this;
}

DynamicLibrary DynamicLibrary::open(std::string_view windows_name, LoadError* error) {
    DynamicLibrary lib;
    const std::string file = shared_library_file_name(windows_name);
    std::string path = file;
    bool explicit_path = file.find('/') != std::string::npos;
    const bool searched_from_folder = explicit_path;
    if (!explicit_path) {
        const std::optional<std::string> folder = get_env("KELM_LIB_PATH");
        if (folder && !folder->empty()) {
            std::string candidate = *folder;
            if (candidate.back() != '/') candidate += '/';
            candidate += file;
            // A library in KELM_LIB_PATH is the one meant: when it exists but
            // does not load, that failure is reported, not hidden by another
            // copy on the loader's path.
            if (::access(candidate.c_str(), F_OK) == 0) {
                path = std::move(candidate);
                explicit_path = true;
            }
        }
    }
    errno = 0;
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const int loader_errno = errno;
        std::string text = loader_text();
        int number = explicit_path ? unloadable_file_error(path) : loader_errno;
        if (number == 0) number = ENOENT;
        if (text.empty()) text = path + ": cannot be loaded";
        set_error(error, number, searched_from_folder ? std::move(text) : search_text(file, explicit_path, text));
        return lib;
    }
    lib.handle_ = handle;
    lib.file_ = std::move(path);
    set_error(error, 0, {});
    return lib;
}

void* DynamicLibrary::find(const char* name, LoadError* error) const {
    if (handle_ == nullptr || name == nullptr) {
        set_error(error, EBADF, "no library is open");
        return nullptr;
    }
    ::dlerror();
    void* address = ::dlsym(handle_, name);
    if (address == nullptr) {
        // The loader sets no error number for a missing export.
        std::string text = loader_text();
        set_error(error, ENOSYS, text.empty() ? file_ + ": no export " + name : std::move(text));
        return nullptr;
    }
    set_error(error, 0, {});
    return address;
}

void DynamicLibrary::keep_loaded() {
    if (handle_ == nullptr) return;
    // Opening it again with RTLD_NODELETE marks the library as never to be
    // unloaded; the extra reference is dropped at once.
    if (void* pin = ::dlopen(file_.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) ::dlclose(pin);
}

void DynamicLibrary::close() {
    if (handle_ != nullptr) ::dlclose(handle_);
    handle_ = nullptr;
    file_.clear();
}

}  // namespace plat
