// The one way to bind a vendor library.
//
// - Each contract header lists its exports as an X-macro, NAME_EXPORTS(X),
//   expanding X(group, export) per export. The binding's table, the
//   simulator's fault list and the tests all come from that one list.
// - Group 0 of every binding is the required one; a library without one of
//   its exports is refused. Other groups are optional: a group marked
//   all-or-none that lacks any export is left out whole.
// - A table is built complete first, then published once through an atomic
//   pointer. A published table is never cleared or freed: a thread that read
//   the pointer before a rebind or a withdrawal keeps a valid table.
// - A library whose threads call back into us, or whose exports other
//   threads may be inside, is kept loaded for good (`keep_loaded`). One that
//   is unloaded counts its calls in flight (VendorCalls) and unloads only
//   when none is left.
// - A missing library or export is told in one format (below) unless the
//   binding's own messages say otherwise.
// - A vendor call that may block goes through vendor_blocking_call, which
//   marks the thread as waiting outside the clock meanwhile.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/dynamic_library.h"
#include "platform/vendor_api.h"

namespace kelm {

// One export of a contract: its name, its group and how its address goes
// into the table.
template <class Table>
struct VendorExport {
    const char* name;
    int group;
    void (*set)(Table& table, void* address);
};

// A VendorExport per export; `Groups` is the binding's enumeration of its
// groups (group 0 required).
#define KELM_VENDOR_ENTRY(Table, Groups, group, name)                                                     \
    ::kelm::VendorExport<Table>{#name, static_cast<int>(Groups::group),                                  \
                                [](Table& t, void* a) { t.name = reinterpret_cast<decltype(t.name)>(a); }},

// How a binding tells of a library that cannot be loaded and of a missing
// required export. A null entry uses the one format:
//   "<tag>: cannot load "<library>": error <n>: <loader's text>"
//   "<tag>: export <name> missing from "<library>": <loader's text>"
struct VendorMessages {
    const char* tag = "vendor";
    void (*library_missing)(const char* library, const plat::LoadError& error) = nullptr;
    void (*export_missing)(const char* library, const char* name, const plat::LoadError& error) = nullptr;
};

// Says nothing: for a binding that prints its own message after the result.
void vendor_say_nothing(const char* library, const plat::LoadError& error);
void vendor_say_nothing(const char* library, const char* name, const plat::LoadError& error);

// The one format (see VendorMessages).
void vendor_report_library(const VendorMessages& messages, const char* library, const plat::LoadError& error);
void vendor_report_export(const VendorMessages& messages, const char* library, const char* name,
                          const plat::LoadError& error);

template <class Table>
struct VendorContract {
    const char* library;                           // the Windows name ("Name.dll")
    std::span<const VendorExport<Table>> exports;  // in the order they are looked up and reported
    uint32_t all_or_none = ~0u;                    // bit g: optional group g is left out whole when partial
    bool keep_loaded = false;                      // its threads call us, or ours may be inside it
    VendorMessages messages{};
};

enum class VendorStatus { bound, no_library, missing_required };

// A library loaded and looked up, not yet published.
template <class Table>
struct VendorLoad {
    VendorStatus status = VendorStatus::no_library;
    Table table{};               // every export found (also when refused)
    uint32_t absent_groups = 0;  // bit g: optional group g left out (or partial)
    plat::DynamicLibrary library;
    plat::LoadError error;       // of the load, when status is no_library
};

// Loads the contract's library and looks up every export, telling of each
// missing required one in the list's order.
template <class Table>
VendorLoad<Table> vendor_load(const VendorContract<Table>& contract) {
    VendorLoad<Table> out;
    out.library = plat::DynamicLibrary::open(contract.library, &out.error);
    if (!out.library.is_open()) {
        vendor_report_library(contract.messages, contract.library, out.error);
        return out;
    }
    bool complete = true;
    for (const VendorExport<Table>& e : contract.exports) {
        plat::LoadError error;
        void* address = out.library.find(e.name, &error);
        if (address != nullptr) {
            e.set(out.table, address);
            continue;
        }
        if (e.group == 0) {
            complete = false;
            vendor_report_export(contract.messages, contract.library, e.name, error);
        } else {
            out.absent_groups |= 1u << e.group;
        }
    }
    // A partial all-or-none group is left out whole.
    for (const VendorExport<Table>& e : contract.exports) {
        const uint32_t bit = 1u << e.group;
        if (e.group != 0 && (out.absent_groups & contract.all_or_none & bit) != 0) e.set(out.table, nullptr);
    }
    out.status = complete ? VendorStatus::bound : VendorStatus::missing_required;
    return out;
}

// The published table of one vendor library. Lives as long as the process
// (make it with `*new`): threads may read it to the end.
template <class Table>
class VendorBinding {
public:
    explicit VendorBinding(VendorContract<Table> contract) : contract_(contract) {}
    VendorBinding(const VendorBinding&) = delete;
    VendorBinding& operator=(const VendorBinding&) = delete;

    const VendorContract<Table>& contract() const { return contract_; }

    // The table in force, or null. Safe on any thread at any time.
    const Table* table() const { return published_.load(std::memory_order_acquire); }

    // Serialises binding, publishing and withdrawing; hold it across a
    // load and its publication.
    std::unique_lock<std::mutex> lock() { return std::unique_lock(binding_); }

    // Publishes a complete table and takes over its library (lock() held).
    // An equal table published before is reused, so rebinding the same
    // library keeps no more memory.
    const Table* publish(VendorLoad<Table>&& load) {
        if (contract_.keep_loaded) load.library.keep_loaded();
        library_ = std::move(load.library);
        const Table* kept = nullptr;
        for (const std::unique_ptr<Table>& t : kept_) {
            if (std::memcmp(t.get(), &load.table, sizeof(Table)) == 0) kept = t.get();
        }
        if (kept == nullptr) kept = kept_.emplace_back(std::make_unique<Table>(load.table)).get();
        published_.store(kept, std::memory_order_release);
        return kept;
    }

    // No table in force any more (lock() held); the library is closed,
    // which unloads it unless it is kept loaded. Threads that still hold
    // the table keep valid memory: a library that is unloaded must have
    // no call in flight (VendorCalls).
    void withdraw() {
        published_.store(nullptr, std::memory_order_release);
        library_.close();
    }

    // Loads, checks and publishes unless a table is in force: the table, or
    // null when the library or a required export is missing.
    const Table* bind_once() {
        if (const Table* t = table()) return t;
        auto guard = lock();
        if (const Table* t = table()) return t;
        VendorLoad<Table> load = vendor_load(contract_);
        return load.status == VendorStatus::bound ? publish(std::move(load)) : nullptr;
    }

private:
    const VendorContract<Table> contract_;
    std::mutex binding_;
    std::atomic<const Table*> published_{nullptr};
    plat::DynamicLibrary library_;
    std::vector<std::unique_ptr<Table>> kept_;  // every table ever published; never shrinks
};

// The calls in flight on a library that is unloaded: a close stops new
// calls, waits until the ones in flight are done, then frees and unloads.
// Lives as long as the process.
class VendorCalls {
public:
    // Starts a call: false when the library is closed or closing.
    bool enter();
    void leave();
    // Lets calls start (after a successful open).
    void open();
    // Refuses new calls and waits until none is in flight. Never call it
    // from a thread that has a call in flight.
    void close();
    bool is_open() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable idle_;
    int32_t in_flight_ = 0;
    bool open_ = false;
};

// Calls a vendor export that may block (a read with its time-out, a network
// transfer): the thread counts as waiting outside the clock meanwhile, so
// shared virtual time moves on without it.
template <class Fn, class... Args>
auto vendor_blocking_call(Fn* fn, Args&&... args) {
    plat::ExternalWait waiting;
    return fn(std::forward<Args>(args)...);
}

}  // namespace kelm
