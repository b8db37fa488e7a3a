#include "sim/can/can_sim_model.h"

#include <algorithm>
#include <condition_variable>
#include <thread>

#include "sim/shlib/sim_core.h"

namespace can_sim {

std::vector<uint8_t>* Node::object(uint16_t index, uint8_t sub) {
    const auto it = objects.find(object_key(index, sub));
    return it == objects.end() ? nullptr : &it->second;
}

void Node::set(uint16_t index, uint8_t sub, std::vector<uint8_t> value) {
    objects[object_key(index, sub)] = std::move(value);
}

uint32_t Node::value(uint16_t index, uint8_t sub) {
    const std::vector<uint8_t>* v = object(index, sub);
    uint32_t r = 0;
    if (v == nullptr) return r;
    for (size_t i = 0; i < std::min<size_t>(v->size(), 4); ++i) r |= uint32_t{(*v)[i]} << (8 * i);
    return r;
}

void Node::set_value(uint16_t index, uint8_t sub, uint32_t value, uint32_t size) {
    std::vector<uint8_t> bytes(size);
    for (uint32_t i = 0; i < size && i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    set(index, sub, std::move(bytes));
}

int32_t Node::param(std::string_view key, int32_t fallback) const {
    const auto it = params.find(key);
    return it == params.end() ? fallback : it->second;
}

State& state() {
    static State& s = *new State;
    return s;
}

namespace {

std::optional<int32_t> take(std::map<std::string, LaterFault, std::less<>>& faults, std::string_view name) {
    const auto it = faults.find(name);
    if (it == faults.end() || it->second.count == 0) return std::nullopt;
    if (it->second.skip > 0) {
        --it->second.skip;
        return std::nullopt;
    }
    --it->second.count;
    return it->second.status;
}

// The thread that calls the library's handlers. It never holds the
// simulator's lock during a call: the PDO handler calls CAN_GetPDO.
class Deliverer {
public:
    ~Deliverer() {
        {
            auto lock = kelm_sim::core().lock();
            quit_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    void wake() {
        // Called with the simulator's lock held.
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        wake_.notify_all();
    }

    void wait_idle() {
        auto lock = kelm_sim::core().lock();
        idle_.wait(lock, [] { return state().deliveries.empty() && !state().delivering; });
    }

private:
    void run() {
        auto lock = kelm_sim::core().lock();
        for (;;) {
            wake_.wait(lock, [this] { return quit_ || !state().deliveries.empty(); });
            if (quit_) return;
            const Delivery d = state().deliveries.front();
            state().deliveries.pop_front();
            const CAN_PdoHandler pdo = state().pdoHandler;
            const CAN_EmcyHandler emcy = state().emcyHandler;
            state().delivering = true;
            lock.unlock();
            if (d.emcy && emcy != nullptr) emcy(d.count, d.overrun, d.block.data(), d.last);
            if (!d.emcy && pdo != nullptr) pdo(d.count, d.overrun);
            lock.lock();
            state().delivering = false;
            idle_.notify_all();
        }
    }

    bool quit_ = false;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::thread thread_;
};

Deliverer g_deliverer;

}  // namespace

std::optional<int32_t> take_later_fault(std::string_view exportName) {
    return take(state().laterFaults, exportName);
}

std::optional<uint32_t> take_sdo_abort(std::string_view exportName) {
    const std::optional<int32_t> code = take(state().sdoAborts, exportName);
    if (!code) return std::nullopt;
    return static_cast<uint32_t>(*code);
}

void wake_delivery() { g_deliverer.wake(); }

void wait_delivery_idle() { g_deliverer.wait_idle(); }

}  // namespace can_sim
