/*
 * Backs the simulator's state: each node's object dictionary stores a byte vector per index and
 * subindex key, and one State lives for the whole process. The code also consumes armed faults and
 * SDO aborts and moves PDOs toward the library. queue_pdos keeps only registered COB-IDs in the
 * buffer, then queues one Delivery to a SimDelivery. Its prepare function picks the current
 * handler when the delivery is made and yields nothing when that handler is null. ND-wheel stopped
 * reports pass through queue_pdos unless a hold keeps them, signalling each arrival.
 */
#include "sim/can/can_sim_model.h"

#include <algorithm>
#include <functional>

#include "sim/shlib/sim_core.h"
#include "sim/shlib/sim_delivery.h"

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
    // Little-endian over at most four bytes: {0x34, 0x12} gives 0x1234, and any bytes past the
    // fourth are ignored.
    for (size_t i = 0; i < std::min<size_t>(v->size(), 4); ++i) r |= uint32_t{(*v)[i]} << (8 * i);
    return r;
}

void Node::set_value(uint16_t index, uint8_t sub, uint32_t value, uint32_t size) {
    std::vector<uint8_t> bytes(size);
    // Writes exactly size bytes: size 2 of 0x12345 stores {0x45, 0x23}, and bytes past the fourth
    // stay zero.
    for (uint32_t i = 0; i < size && i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    set(index, sub, std::move(bytes));
}

int32_t Node::param(std::string_view key, int32_t fallback) const {
    const auto it = params.find(key);
    return it == params.end() ? fallback : it->second;
}

State& state() {
    // Allocated once and never destroyed, so the reference stays valid for the life of the
    // process.
    static State& s = *new State;
    return s;
}

namespace {

std::optional<int32_t> take(std::map<std::string, LaterFault, std::less<>>& faults, std::string_view name) {
    const auto it = faults.find(name);
    // A fault with count 0 stays in the map but never fires. With skip 2, count 1 and status -5,
    // calls 1 and 2 pass, call 3 gets -5 and later calls pass.
    if (it == faults.end() || it->second.count == 0) return std::nullopt;
    if (it->second.skip > 0) {
        --it->second.skip;
        return std::nullopt;
    }
    --it->second.count;
    return it->second.status;
}

// The handlers are read when a delivery is made: the library may have
// changed them since it was queued.
std::function<void()> prepare(const Delivery& d) {
    if (d.emcy) {
        const CAN_EmcyHandler emcy = state().emcyHandler;
        if (emcy == nullptr) return {};
        return [emcy, d] { emcy(d.count, d.overrun, d.block.data(), d.last); };
    }
    const CAN_PdoHandler pdo = state().pdoHandler;
    if (pdo == nullptr) return {};
    return [pdo, d] { pdo(d.count, d.overrun); };
}

kelm_sim::SimDelivery<Delivery> g_delivery(prepare);

}  // namespace

std::optional<int32_t> take_later_fault(std::string_view exportName) {
    return take(state().laterFaults, exportName);
}

std::optional<uint32_t> take_sdo_abort(std::string_view exportName) {
    const std::optional<int32_t> code = take(state().sdoAborts, exportName);
    if (!code) return std::nullopt;
    return static_cast<uint32_t>(*code);
}

int32_t queue_pdos(const CAN_PdoRecord* pdos, uint32_t count, int32_t overrun) {
    int32_t announced = 0;
    const std::vector<uint32_t>& ids = state().registeredPdos;
    for (uint32_t i = 0; i < count; ++i) {
        // The buffer takes a PDO only when its COB-ID is registered; any other is logged and
        // dropped.
        if (std::find(ids.begin(), ids.end(), pdos[i].cobId) == ids.end()) {
            kelm_sim::core().log("pdo 0x%X dropped: not registered", pdos[i].cobId);
            continue;
        }
        state().pdoBuffer.push_back(pdos[i]);
        ++announced;
    }
    // The delivery is queued even when none was announced, so the handler can be called with count
    // 0.
    Delivery d;
    d.count = announced;
    d.overrun = overrun;
    queue_delivery(d);
    return announced;
}

kelm_sim::SimArrivals& held_ndw_stops() {
    static kelm_sim::SimArrivals& a = *new kelm_sim::SimArrivals;
    return a;
}

kelm_sim::SimArrivals& sdo_writes() {
    static kelm_sim::SimArrivals& a = *new kelm_sim::SimArrivals;
    return a;
}

void send_ndw_stopped(const CAN_PdoRecord& pdo) {
    // Without a hold the report is queued at once like any PDO. While held, it is kept and only
    // its arrival is signalled.
    if (!state().holdNdwStops) {
        queue_pdos(&pdo, 1, 0);
        return;
    }
    state().heldNdwStops.push_back(pdo);
    held_ndw_stops().arrive();
}

void queue_delivery(const Delivery& d) { g_delivery.queue(d); }
void clear_deliveries() { g_delivery.clear(); }
void set_inline_delivery(bool on) { g_delivery.set_inline(on); }
void deliver_inline() { g_delivery.deliver_inline(); }
void wait_delivery_idle() { g_delivery.wait_idle(); }

}  // namespace can_sim
