// The table of application-visible threads, shaped like the serial port
// table: handles never reused, records shared with every waiter.
#include "util/app_thread.h"

#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>

#include "errors/err_codes.h"
#include "platform/event.h"
#include "platform/thread.h"

namespace {

struct AppThread {
    // Set as the body ends: waits of any number of threads look at it,
    // while only the close joins the thread.
    plat::Event ended{plat::Event::Reset::manual, false};
    plat::Thread thread;
};

// Process-lifetime: handles may be used from any thread until the end.
struct ThreadTable {
    std::mutex lock;
    app_thread_t next_handle = 1;
    std::map<app_thread_t, std::shared_ptr<AppThread>> threads;
};

ThreadTable& table() {
    static ThreadTable& t = *new ThreadTable;
    return t;
}

std::shared_ptr<AppThread> find_thread(app_thread_t handle) {
    ThreadTable& t = table();
    std::lock_guard held(t.lock);
    const auto it = t.threads.find(handle);
    return it == t.threads.end() ? nullptr : it->second;
}

}  // namespace

int32_t u_thread_open(std::function<void()> body, app_thread_t* handle) {
    if (handle == nullptr) return ERR_INVALID_PARAM;
    *handle = APP_THREAD_INVALID;
    if (!body) return ERR_INVALID_PARAM;
    auto record = std::make_shared<AppThread>();
    try {
        // The body holds only its event, never the record the table owns.
        record->thread = plat::Thread([&ended = record->ended, body = std::move(body)] {
            body();
            ended.set();
        });
    } catch (const std::system_error&) {
        return ERR_INVALID_PARAM;
    }
    ThreadTable& t = table();
    std::lock_guard held(t.lock);
    *handle = t.next_handle++;
    t.threads.emplace(*handle, std::move(record));
    return NO_ERROR;
}

int32_t u_thread_wait(app_thread_t handle, uint32_t timeout_ms, bool* ended) {
    if (ended == nullptr) return ERR_INVALID_PARAM;
    *ended = false;
    const std::shared_ptr<AppThread> record = find_thread(handle);
    if (!record) return ERR_INVALID_PARAM;
    *ended = record->ended.wait(timeout_ms) == plat::WaitResult::signalled;
    return NO_ERROR;
}

int32_t u_thread_close(app_thread_t* handle) {
    if (handle == nullptr) return ERR_CLOSE_THREAD_HANDLE;
    std::shared_ptr<AppThread> record;
    {
        ThreadTable& t = table();
        std::lock_guard held(t.lock);
        const auto it = t.threads.find(*handle);
        if (it == t.threads.end()) return ERR_CLOSE_THREAD_HANDLE;
        // Its own body cannot wait for its end.
        if (it->second->thread.is_current()) return ERR_CLOSE_THREAD_HANDLE;
        record = std::move(it->second);
        t.threads.erase(it);
    }
    *handle = APP_THREAD_INVALID;
    record->thread.join();
    return NO_ERROR;
}
