// The vendor-binding helper against the demo simulator: the table from the
// contract's list, required and optional groups, the one message format,
// tables that are published whole and never cleared, calls in flight, and
// blocking calls as waits outside the clock.
#include "util/vendor_binding.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/clock.h"
#include "platform/thread.h"
#include "sim/demo/kelm_demo_api.h"
#include "sim/shlib/sim_library.h"
#include "support/test_support.h"

// Declared only: the demo library has no such export.
extern "C" int32_t KDEMO_Reset(int32_t handle);

namespace {

using kelm::VendorBinding;
using kelm::VendorContract;
using kelm::VendorExport;
using kelm::VendorLoad;
using kelm::VendorStatus;

enum class Group { Required, Extra };

struct DemoDll {
    KELM_DEMO_EXPORTS(KELM_VENDOR_MEMBER)
};

constexpr VendorExport<DemoDll> kDemoExports[] = {
#define DEMO_ENTRY(group, name) KELM_VENDOR_ENTRY(DemoDll, Group, group, name)
    KELM_DEMO_EXPORTS(DEMO_ENTRY)
#undef DEMO_ENTRY
};

// The demo's exports plus one it lacks, in a group of its own.
#define DEMO_WITH_RESET(X) KELM_DEMO_EXPORTS(X) X(Extra, KDEMO_Reset)
struct DemoWithReset {
    DEMO_WITH_RESET(KELM_VENDOR_MEMBER)
};

constexpr VendorContract<DemoDll> demo_contract(const char* library = "KelmDemo.dll") {
    return {library, kDemoExports, ~0u, true, {"vendor_test"}};
}

TEST(VendorBinding, TheTableComesFromTheContractsList) {
    testing_support::CaptureMessages messages;
    VendorLoad<DemoDll> load = kelm::vendor_load(demo_contract());
    ASSERT_EQ(load.status, VendorStatus::bound);
    EXPECT_EQ(load.absent_groups, 0u);
#define DEMO_CHECK(group, name) EXPECT_NE(load.table.name, nullptr) << #name;
    KELM_DEMO_EXPORTS(DEMO_CHECK)
#undef DEMO_CHECK
    EXPECT_EQ(messages.text(), "");
}

TEST(VendorBinding, MissingLibraryAndExportInOneFormat) {
    testing_support::CaptureMessages messages;
    EXPECT_EQ(kelm::vendor_load(demo_contract("NoSuchVendor.dll")).status, VendorStatus::no_library);
    EXPECT_TRUE(messages.text().starts_with("vendor_test: cannot load \"NoSuchVendor.dll\": error "))
        << messages.text();

    // KDEMO_Reset required, then optional.
    constexpr VendorExport<DemoWithReset> required[] = {
#define REQUIRED_ENTRY(group, name) KELM_VENDOR_ENTRY(DemoWithReset, Group, Required, name)
        DEMO_WITH_RESET(REQUIRED_ENTRY)
#undef REQUIRED_ENTRY
    };
    messages.clear();
    VendorLoad<DemoWithReset> load = kelm::vendor_load(VendorContract<DemoWithReset>{"KelmDemo.dll", required});
    EXPECT_EQ(load.status, VendorStatus::missing_required);
    EXPECT_TRUE(messages.text().starts_with("vendor: export KDEMO_Reset missing from \"KelmDemo.dll\": "))
        << messages.text();
    EXPECT_NE(load.table.KDEMO_Read, nullptr);  // what was found is there for the caller's clean-up

    constexpr VendorExport<DemoWithReset> optional[] = {
#define OPTIONAL_ENTRY(group, name) KELM_VENDOR_ENTRY(DemoWithReset, Group, group, name)
        DEMO_WITH_RESET(OPTIONAL_ENTRY)
#undef OPTIONAL_ENTRY
    };
    messages.clear();
    load = kelm::vendor_load(VendorContract<DemoWithReset>{"KelmDemo.dll", optional});
    EXPECT_EQ(load.status, VendorStatus::bound);
    EXPECT_EQ(load.absent_groups, 1u << static_cast<int>(Group::Extra));
    EXPECT_EQ(load.table.KDEMO_Reset, nullptr);
    EXPECT_EQ(messages.text(), "");  // optional groups are the binding's to tell
}

TEST(VendorBinding, APartialAllOrNoneGroupIsLeftOutWhole) {
    // Close and the missing Reset in one optional group.
    constexpr VendorExport<DemoWithReset> exports[] = {
        KELM_VENDOR_ENTRY(DemoWithReset, Group, Required, KDEMO_Open)
        KELM_VENDOR_ENTRY(DemoWithReset, Group, Required, KDEMO_Read)
        KELM_VENDOR_ENTRY(DemoWithReset, Group, Extra, KDEMO_Close)
        KELM_VENDOR_ENTRY(DemoWithReset, Group, Extra, KDEMO_Reset)
    };
    VendorLoad<DemoWithReset> whole = kelm::vendor_load(VendorContract<DemoWithReset>{"KelmDemo.dll", exports});
    ASSERT_EQ(whole.status, VendorStatus::bound);
    EXPECT_EQ(whole.table.KDEMO_Close, nullptr);
    EXPECT_NE(whole.table.KDEMO_Open, nullptr);

    VendorLoad<DemoWithReset> each =
        kelm::vendor_load(VendorContract<DemoWithReset>{"KelmDemo.dll", exports, /*all_or_none=*/0});
    ASSERT_EQ(each.status, VendorStatus::bound);
    EXPECT_NE(each.table.KDEMO_Close, nullptr);
    EXPECT_EQ(each.table.KDEMO_Reset, nullptr);
}

TEST(VendorBinding, APublishedTableIsNeverCleared) {
    static auto& binding = *new VendorBinding<DemoDll>(demo_contract());  // process-lifetime, as in the library
    const DemoDll* first = binding.bind_once();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(binding.bind_once(), first);
    const DemoDll copy = *first;
    {
        auto guard = binding.lock();
        binding.withdraw();
    }
    EXPECT_EQ(binding.table(), nullptr);
    // A reader that took the table before keeps it whole.
    EXPECT_EQ(first->KDEMO_Read, copy.KDEMO_Read);
    // Binding the same library again publishes the kept table.
    EXPECT_EQ(binding.bind_once(), first);
}

// Two threads bind at once; then one rebinds over and over while the other
// calls through whatever table is in force.
TEST(VendorBinding, ThreadsCallWhileItBinds) {
    kelm_sim::SimulatorLibrary demo("KelmDemo.dll");
    ASSERT_TRUE(demo.is_open());
    demo.reset();
    static auto& binding = *new VendorBinding<DemoDll>(demo_contract());
    const DemoDll* seen[2] = {};
    {
        std::thread a([&] { seen[0] = binding.bind_once(); });
        std::thread b([&] { seen[1] = binding.bind_once(); });
        a.join();
        b.join();
    }
    ASSERT_NE(seen[0], nullptr);
    EXPECT_EQ(seen[0], seen[1]);

    std::atomic<bool> done{false};
    std::atomic<int32_t> calls{0};
    std::thread caller([&] {
        int32_t handle = 0;
        while (!done.load()) {
            if (const DemoDll* t = binding.table()) {
                if (t->KDEMO_Open(0, &handle) == KDEMO_OK) calls.fetch_add(1);
            }
        }
    });
    for (int i = 0; i < 200; ++i) {
        auto guard = binding.lock();
        if (i % 2 == 0) {
            binding.withdraw();
        } else {
            VendorLoad<DemoDll> load = kelm::vendor_load(binding.contract());
            ASSERT_EQ(load.status, VendorStatus::bound);
            binding.publish(std::move(load));
        }
    }
    // The caller gets through at least once with the table in force.
    ASSERT_NE(binding.bind_once(), nullptr);
    while (calls.load() == 0) std::this_thread::yield();
    done.store(true);
    caller.join();
}

TEST(VendorCalls, CloseWaitsForTheCallsInFlight) {
    kelm::VendorCalls calls;
    EXPECT_FALSE(calls.enter());  // closed until opened
    calls.open();
    ASSERT_TRUE(calls.enter());
    std::atomic<bool> closed{false};
    std::thread closer([&] {
        calls.close();
        closed.store(true);
    });
    // New calls are refused once the close has begun...
    while (calls.enter()) calls.leave();
    // ...but it waits for the one in flight.
    EXPECT_FALSE(closed.load());
    calls.leave();
    closer.join();
    EXPECT_TRUE(closed.load());
    EXPECT_FALSE(calls.is_open());
}

// A vendor call that blocks until the test lets it go.
std::mutex g_gate_mutex;
std::condition_variable g_gate;
bool g_gate_open = false;
int32_t blocking_export(int32_t value) {
    std::unique_lock lock(g_gate_mutex);
    g_gate.wait(lock, [] { return g_gate_open; });
    return value + 1;
}

TEST(VendorBlockingCall, SharedVirtualTimeMovesOnMeanwhile) {
    plat::VirtualClock clock(plat::VirtualClock::Mode::shared);
    plat::ScopedClock use(clock);
    plat::ClockParticipant me;
    std::atomic<int32_t> result{0};
    // A participant inside the call: without the external wait the sleep
    // below would never end.
    plat::Thread caller([&] { result.store(kelm::vendor_blocking_call(blocking_export, 41)); });
    plat::clock().sleep_ms(5000);
    EXPECT_EQ(plat::clock().monotonic_ms(), 5000u);
    {
        std::lock_guard lock(g_gate_mutex);
        g_gate_open = true;
    }
    g_gate.notify_all();
    caller.join();
    EXPECT_EQ(result.load(), 42);
}

}  // namespace
