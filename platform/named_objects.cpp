/*
 * A name-to-entry map guarded by one std::mutex holds only weak references, so the registry never
 * keeps an object alive. create_named returns the live object of the asked kind or makes one, and
 * refuses a name whose object of the other kind still lives; open_named only looks up.
 * process_mutex adds a strong reference kept in a second map.
 */
#include "platform/named_objects.h"

#include <map>
#include <mutex>
#include <string>

namespace plat {

namespace {

// One name, held by at most one live event or mutex.
struct Entry {
    std::weak_ptr<Event> event;
    std::weak_ptr<Mutex> mutex;
};

std::mutex g_registry_lock;

std::map<std::string, Entry, std::less<>>& registry() {
    static std::map<std::string, Entry, std::less<>> names;
    return names;
}

// Finds or creates the object of type T under `name`; `slot` and `other`
// pick the entry's member for T and for the other kind.
template <typename T, typename Make>
std::shared_ptr<T> create_named(std::string_view name, std::weak_ptr<T> Entry::*slot, bool other_alive(const Entry&),
                                bool* existed, Make make) {
    if (existed != nullptr) *existed = false;
    // An empty name is never registered: each call makes a new unnamed object and existed stays
    // false.
    if (name.empty()) return make();
    std::lock_guard lock(g_registry_lock);
    auto [it, inserted] = registry().try_emplace(std::string(name));
    Entry& entry = it->second;
    // An entry whose object has expired is reused: lock() gives null and a new object takes the
    // slot.
    if (auto live = (entry.*slot).lock()) {
        if (existed != nullptr) *existed = true;
        return live;
    }
    if (other_alive(entry)) return nullptr;
    auto made = make();
    entry.*slot = made;
    return made;
}

template <typename T>
std::shared_ptr<T> open_named(std::string_view name, std::weak_ptr<T> Entry::*slot) {
    std::lock_guard lock(g_registry_lock);
    auto it = registry().find(name);
    return it == registry().end() ? nullptr : (it->second.*slot).lock();
}

bool mutex_alive(const Entry& e) { return !e.mutex.expired(); }
bool event_alive(const Entry& e) { return !e.event.expired(); }

}  // namespace

EventHandle create_named_event(std::string_view name, Event::Reset reset, bool initially_set, bool* existed) {
    return create_named<Event>(name, &Entry::event, mutex_alive, existed,
                               [&] { return std::make_shared<Event>(reset, initially_set); });
}

EventHandle open_named_event(std::string_view name) { return open_named<Event>(name, &Entry::event); }

MutexHandle create_named_mutex(std::string_view name, bool initially_owned, bool* existed) {
    return create_named<Mutex>(name, &Entry::mutex, event_alive, existed,
                               [&] { return std::make_shared<Mutex>(initially_owned); });
}

MutexHandle open_named_mutex(std::string_view name) { return open_named<Mutex>(name, &Entry::mutex); }

MutexHandle process_mutex(std::string_view name) {
    MutexHandle m = create_named_mutex(name, false);
    if (m == nullptr || name.empty()) return m;
    // One reference held for good keeps the name's mutex alive.
    static std::mutex& kept_lock = *new std::mutex;
    static auto& kept = *new std::map<std::string, MutexHandle, std::less<>>;
    std::lock_guard lock(kept_lock);
    // try_emplace keeps the first handle stored for a name; later calls get the same live mutex
    // from the registry anyway.
    kept.try_emplace(std::string(name), m);
    return m;
}

}  // namespace plat
