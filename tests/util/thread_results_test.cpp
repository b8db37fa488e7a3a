// Result buffers are per thread and caches are filled once, whichever
// threads ask: run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <barrier>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "errors/err_name.h"
#include "errors/msg.h"
#include "support/test_support.h"
#include "util/dir_list.h"
#include "util/dirs.h"
#include "util/scan.h"
#include "util/sysinfo.h"

namespace {

using testing_support::CaptureMessages;
using testing_support::ScopedEnv;
using testing_support::TempDir;

// Runs `body(i)` on `n` threads at once.
template <typename Body>
void on_threads(int n, Body body) {
    std::vector<std::thread> threads;
    // Each thread gets its index as its only argument. All threads are joined before return, so
    // the caller can read what they stored.
    for (int i = 0; i < n; ++i) threads.emplace_back(body, i);
    for (std::thread& t : threads) t.join();
}

// Each thread looks up a different error name, then both wait at the barrier before copying. If
// one buffer served both threads, the second lookup would overwrite the first before either copy.
TEST(ThreadResults, EachThreadKeepsItsOwnErrorName) {
    std::barrier both(2);
    std::string seen[2];
    on_threads(2, [&](int i) {
        const char* name = err_name(i == 0 ? ERR_NO_MEM : ERR_INVALID_PARAM);
        both.arrive_and_wait();  // the other thread has looked up its own name
        seen[i] = name;
    });
    EXPECT_EQ(seen[0], "ERR_NO_MEM");
    EXPECT_EQ(seen[1], "ERR_INVALID_PARAM");
}

// Both threads give their own line before either continues with nullptr, so each continuation must
// come from its own thread's line: 2 and 20.
TEST(ThreadResults, ScannersContinueTheirOwnThreadsLine) {
    std::barrier both(2);
    int32_t second[2] = {};
    on_threads(2, [&](int i) {
        const std::string line = i == 0 ? "1 2" : "10 20";
        int32_t first = 0;
        EXPECT_TRUE(u_scan_int(line.c_str(), nullptr, "n", INT32_MIN, INT32_MAX, nullptr, nullptr, &first));
        both.arrive_and_wait();  // both lines given before either continues
        EXPECT_TRUE(u_scan_int(nullptr, nullptr, "n", INT32_MIN, INT32_MAX, nullptr, nullptr, &second[i]));
    });
    EXPECT_EQ(second[0], 2);
    EXPECT_EQ(second[1], 20);
}

// Each thread opens its own listing of the same directory. The barrier holds both entries until
// each thread has read, so a shared entry buffer would show one name twice.
TEST(ThreadResults, EachThreadReadsItsOwnDirectoryEntry) {
    TempDir dir;
    testing_support::write_file(dir.file("a"), "");
    std::barrier both(2);
    std::string names[2];
    on_threads(2, [&](int i) {
        u_dir_list_t* list = u_dir_open(dir.path().c_str());
        ASSERT_NE(list, nullptr);
        const u_dir_entry_t* entry = u_dir_read(list);
        if (i == 1) entry = u_dir_read(list);  // ".." on the second thread, "." on the first
        both.arrive_and_wait();
        names[i] = entry->name;
        u_dir_close(list);
    });
    EXPECT_EQ(names[0], ".");
    EXPECT_EQ(names[1], "..");
}

// With TQ_INSTALL_DIR set and the other two variables unset, the ramps directory is the install
// directory plus "/ramps". After the caches are reset, eight threads ask at once and must all get
// the same pointers. The directory cache is reset again at the end so later tests fill it afresh.
TEST(ThreadCaches, DirectoriesAndNamesAreFilledOnceForAllThreads) {
    TempDir dir;
    ScopedEnv install("TQ_INSTALL_DIR", dir.path().c_str());
    ScopedEnv config("TQ_CONFIG_DIR", nullptr);
    ScopedEnv ramps("TQ_RAMPS_DIR", nullptr);
    kelm::reset_dirs_for_test();
    kelm::reset_system_names_for_test();
    constexpr int kThreads = 8;
    const char* ramp_dirs[kThreads] = {};
    const char* users[kThreads] = {};
    on_threads(kThreads, [&](int i) {
        ramp_dirs[i] = u_ramps_dir();
        users[i] = u_user_name(nullptr);
        char host[64];
        u_computer_name(host, sizeof host);
    });
    for (int i = 1; i < kThreads; ++i) {
        EXPECT_EQ(ramp_dirs[i], ramp_dirs[0]) << "one cached text";
        EXPECT_EQ(users[i], users[0]);
    }
    ASSERT_NE(ramp_dirs[0], nullptr);
    EXPECT_EQ(std::string(ramp_dirs[0]), dir.path() + "/ramps");
    kelm::reset_dirs_for_test();
}

// Four threads each print their index and a newline 50 times. The capture must hold all 400 bytes
// and no other characters.
TEST(ThreadCaptures, MessagesFromEveryThreadAreCaptured) {
    CaptureMessages capture;
    on_threads(4, [](int i) {
        for (int n = 0; n < 50; ++n) gl_msg_print("%d\n", i);
    });
    const std::string text = capture.text();
    EXPECT_EQ(text.size(), 4u * 50u * 2u);
    std::set<char> who(text.begin(), text.end());
    EXPECT_EQ(who, (std::set<char>{'\n', '0', '1', '2', '3'}));
}

}  // namespace
