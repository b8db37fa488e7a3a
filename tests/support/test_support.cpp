/*
 * Implements the shared test helpers: readable case names, a temporary folder removed on
 * destruction, whole-file byte reads and writes, and scoped guards for message output, an
 * environment variable and the working directory. Each guard saves the prior state in its
 * constructor and puts it back in its destructor. Message capture swaps the global printer
 * gl_msg_print for a function that appends to one locked string, which text() and clear() read and
 * empty.
 */
#include "support/test_support.h"

#include <cctype>
#include <cstdarg>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include "errors/msg.h"
#include "platform/file.h"

namespace testing_support {

// Example: case_name("a, b!", 3) keeps 'a', turns ',' into '_', skips ' ' because the last
// character is already '_', keeps 'b', adds '_' for '!', giving "a_b_" and then "a_b_3". Leading
// separators add nothing because the name is still empty.
std::string case_name(std::string_view text, size_t index) {
    std::string name;
    for (const char c : text) {
        // The limit is checked before each character, and the closing '_' is added afterwards, so
        // the text part can reach 41 characters.
        if (name.size() >= 40) break;
        // The cast is needed because isalnum on a negative char value is undefined.
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    // Exactly one '_' separates text and index; text with no letters or digits gives just the
    // index.
    if (!name.empty() && name.back() != '_') name += '_';
    return name + std::to_string(index);
}

TempDir::TempDir() {
    std::string pattern = plat::temp_dir() + "/kelm_test_XXXXXX";
    // mkdtemp replaces the XXXXXX in the buffer itself, so pattern holds the created path
    // afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

void write_file(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    // If the file could not be opened, nothing is inserted and the result is empty.
    ss << in.rdbuf();
    return ss.str();
}

namespace {

// Messages may come from any thread: the capture takes a lock.
std::mutex g_capture_lock;
std::string g_captured;
msg_printer_fn g_saved_printer = nullptr;

int capture_printer(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // The first pass with a null buffer only measures the length; it uses a copy because a va_list
    // can be walked only once.
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n > 0) {
        // One extra byte for the terminator vsnprintf writes, trimmed off after.
        std::string text(static_cast<size_t>(n) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(static_cast<size_t>(n));
        // Formatting happens outside the lock; only the append is serialised.
        std::lock_guard guard(g_capture_lock);
        g_captured += text;
    }
    va_end(args);
    return 0;
}

}  // namespace

CaptureMessages::CaptureMessages() {
    // Saved before the swap so the destructor can restore it.
    g_saved_printer = gl_msg_print;
    // Cleared so text() holds only output printed since this capture began.
    clear();
    gl_msg_print = capture_printer;
}

CaptureMessages::~CaptureMessages() { gl_msg_print = g_saved_printer; }

std::string CaptureMessages::text() const {
    std::lock_guard guard(g_capture_lock);
    return g_captured;
}

void CaptureMessages::clear() {
    std::lock_guard guard(g_capture_lock);
    g_captured.clear();
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    // The getenv pointer may not survive setenv, so the old value is copied first.
    const char* old = std::getenv(name);
    had_value_ = old != nullptr;
    if (had_value_) old_value_ = old;
    if (value != nullptr)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (had_value_)
        ::setenv(name_.c_str(), old_value_.c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

// old_ is taken in the initialiser, before the change; if current_path(dir) throws, the
// constructor fails and no restore runs.
ScopedCwd::ScopedCwd(const std::string& dir) : old_(std::filesystem::current_path().string()) {
    std::filesystem::current_path(dir);
}

ScopedCwd::~ScopedCwd() {
    std::error_code ec;
    // The non-throwing overload keeps the destructor from throwing.
    std::filesystem::current_path(old_, ec);
}

}  // namespace testing_support
