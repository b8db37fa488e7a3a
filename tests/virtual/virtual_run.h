// Running kelm-virtual and its commands from a test: a process whose
// output is read line by line (and whose input is written, when asked
// for), and the check that an instrument left nothing behind.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/file.h"
#include "support/test_support.h"

namespace virtual_run {

// A process started with its standard output on a pipe, its standard error
// in a file, and its standard input on a pipe (with `input`) or the test's.
class Process {
public:
    Process(const std::vector<std::string>& arguments, const std::vector<std::string>& env = {},
            bool input = false) {
        int out[2];
        int in[2] = {-1, -1};
        EXPECT_EQ(::pipe(out), 0);
        if (input) {
            EXPECT_EQ(::pipe(in), 0);
        }
        std::vector<char*> argv;
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
            ::dup2(out[1], STDOUT_FILENO);
            if (input) {
                ::dup2(in[0], STDIN_FILENO);
                ::close(in[0]);
                ::close(in[1]);
            }
            if (FILE* err = std::fopen(err_path_.c_str(), "w")) ::dup2(::fileno(err), STDERR_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            ::execv(argv[0], argv.data());
            ::_exit(126);
        }
        ::close(out[1]);
        out_ = ::fdopen(out[0], "r");
        if (input) {
            ::close(in[0]);
            in_ = in[1];
        }
    }
    ~Process() {
        close_input();
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            wait();
        }
        if (out_ != nullptr) std::fclose(out_);
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }

    // The next line printed, without its '\n'; false at the output's end.
    bool line(std::string& text) {
        text.clear();
        for (int c = std::fgetc(out_); c != EOF; c = std::fgetc(out_)) {
            if (c == '\n') return true;
            text.push_back(static_cast<char>(c));
        }
        return !text.empty();
    }
    // name=value lines (and "export name='value'") up to the line `until`
    // or the output's end.
    std::map<std::string, std::string> values(const std::string& until = {}) {
        std::map<std::string, std::string> found;
        std::string text;
        while (line(text) && text != until) {
            if (text.starts_with("export ")) text.erase(0, 7);
            const std::size_t equals = text.find('=');
            if (equals == std::string::npos) continue;
            std::string value = text.substr(equals + 1);
            if (value.size() >= 2 && value.front() == '\'') value = value.substr(1, value.size() - 2);
            found[text.substr(0, equals)] = value;
        }
        return found;
    }
    // Writes `text` and a '\n' to its standard input (made with `input`).
    void send_line(const std::string& text) {
        const std::string bytes = text + "\n";
        EXPECT_EQ(::write(in_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void close_input() {
        if (in_ >= 0) ::close(in_);
        in_ = -1;
    }
    // Its exit status as a shell tells it.
    int wait() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    }
    std::string errors() const { return testing_support::read_file(err_path_); }

private:
    testing_support::TempDir dir_;
    std::string err_path_ = dir_.file("stderr");
    pid_t pid_ = -1;
    FILE* out_ = nullptr;
    int in_ = -1;
};

inline bool process_gone(const std::string& pid) { return ::kill(std::stoi(pid), 0) != 0 && errno == ESRCH; }

// Nothing of an instrument is left once it has ended: its folder (with its
// ports and runtime folder) and every process named by a *_PID value.
inline void expect_nothing_left(const std::map<std::string, std::string>& env) {
    ASSERT_TRUE(env.contains("KELM_VIRTUAL_DIR"));
    EXPECT_FALSE(plat::is_directory(env.at("KELM_VIRTUAL_DIR").c_str())) << env.at("KELM_VIRTUAL_DIR");
    for (const auto& [name, value] : env) {
        if (name.ends_with("_PID")) {
            EXPECT_TRUE(process_gone(value)) << name << " " << value;
        }
    }
}

}  // namespace virtual_run
