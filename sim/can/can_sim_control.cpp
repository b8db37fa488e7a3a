// The simulator's control interface: the common calls of every simulator
// library and the CAN bridge's own.
#include <charconv>
#include <cstring>

#include "sim/can/can_sim_api.h"
#include "sim/can/can_sim_model.h"
#include "sim/shlib/sim_core.h"

using can_sim::state;
using kelm_sim::core;

namespace {

// Every export, in the contract's order.
constexpr std::string_view kExports[] = {KELM_CANOPEN_EXPORTS(KELM_SIM_EXPORT_NAME)};

// A plain linear search over the export names; only these names can carry a delayed fault.
bool known_export(std::string_view name) {
    for (std::string_view e : kExports) {
        if (e == name) return true;
    }
    return false;
}

// Yields null for a negative or past-the-end index, letting callers answer -1 without their own
// bounds check.
can_sim::Bridge* bridge_at(int32_t i) {
    if (i < 0 || i >= static_cast<int32_t>(state().bridges.size())) return nullptr;
    return &state().bridges[static_cast<size_t>(i)];
}

}  // namespace

namespace kelm_sim {

SimCore& core() {
    // The delivery thread may use the lock until it ends.
    static SimCore& c = make_leaked_core({KELM_CANOPEN_EXPORTS(KELM_SIM_EXPORT_NAME)});
    return c;
}

// The order matters: the model state is replaced first, then queued deliveries are dropped, inline
// delivery is switched off and the SDO write count is zeroed, so a later test starts with none of
// them.
void reset_state() {
    // A delivery in progress finishes on its own.
    state() = can_sim::State{};
    can_sim::clear_deliveries();
    can_sim::set_inline_delivery(false);
    can_sim::sdo_writes().clear();
}

int32_t preset(std::string_view key, std::string_view value) {
    int32_t v = 0;
    // The value must be a whole int32 with no trailing characters, for every key, so "3x" is
    // refused before the key is even looked at.
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
    if (ec != std::errc() || end != value.data() + value.size()) return -1;
    if (key == "bridges_reported") {
        if (v < -1) return -1;
        state().bridgesReported = v;
        return 0;
    }
    // "bridgeK.listed_from": bridge K is listed from that enumeration on.
    if (key.starts_with("bridge") && key.ends_with(".listed_from")) {
        // "bridge" is 6 characters and ".listed_from" 12, so "bridge3.listed_from" (19 characters)
        // yields substr(6, 1), the index "3". An empty index fails from_chars.
        const std::string_view index = key.substr(6, key.size() - 6 - 12);
        size_t k = 0;
        const auto [kEnd, kEc] = std::from_chars(index.data(), index.data() + index.size(), k);
        // The bridge must already have been added, and enumerations are counted from 1.
        if (kEc != std::errc() || kEnd != index.data() + index.size() || k >= state().bridges.size() || v < 1) {
            return -1;
        }
        state().bridges[k].listedFrom = v;
        return 0;
    }
    // "nodeNN.key": a parameter of a node model.
    if (!key.starts_with("node")) return -1;
    const size_t dot = key.find('.');
    uint32_t id = 0;
    // For "node16.target_reads" the digits between "node" and the dot, "16", give the id; a key
    // without a dot is refused on the next line.
    const auto [idEnd, idEc] = std::from_chars(key.data() + 4, key.data() + (dot == std::string_view::npos ? key.size() : dot), id);
    if (dot == std::string_view::npos || idEc != std::errc() || idEnd != key.data() + dot || id >= CAN_NODE_COUNT) return -1;
    const auto it = state().nodes.find(static_cast<uint8_t>(id));
    // Parameters go only to nodes that already exist; presetting a node never creates one.
    if (it == state().nodes.end()) return -1;
    it->second.params[std::string(key.substr(dot + 1))] = v;
    return 0;
}

}  // namespace kelm_sim

int32_t kelm_sim_can_add_bridge(const uint8_t* ip, const uint8_t* mac, uint8_t fwMajor, uint8_t fwMinor) {
    if (ip == nullptr || mac == nullptr) return -1;
    auto lock = core().lock();
    can_sim::Bridge b;
    // Exactly 4 address bytes and 6 hardware-address bytes are read from the caller's buffers.
    std::memcpy(b.ip.data(), ip, 4);
    std::memcpy(b.mac.data(), mac, 6);
    b.fwMajor = fwMajor;
    b.fwMinor = fwMinor;
    state().bridges.push_back(b);
    // Bridges are only appended, so the returned index stays valid until a reset clears the list.
    return static_cast<int32_t>(state().bridges.size() - 1);
}

int32_t kelm_sim_can_set_bridge_config(int32_t bridge, uint8_t nodeId, uint32_t bitRate) {
    auto lock = core().lock();
    can_sim::Bridge* b = bridge_at(bridge);
    if (b == nullptr) return -1;
    b->cfgNode = nodeId;
    b->cfgRate = bitRate;
    // A preset configuration replaces any change still waiting for a connect.
    b->pendingCfg.reset();
    return 0;
}

int32_t kelm_sim_can_set_bridge_error(int32_t bridge, uint32_t error, int32_t resets) {
    auto lock = core().lock();
    can_sim::Bridge* b = bridge_at(bridge);
    if (b == nullptr || resets < -1) return -1;
    b->error = error;
    // -1 is kept as "never cleared"; values below it are refused above.
    b->resetsToClear = resets;
    return 0;
}

int32_t kelm_sim_can_bridge_config(int32_t bridge, uint8_t* nodeId, uint32_t* bitRate) {
    auto lock = core().lock();
    const can_sim::Bridge* b = bridge_at(bridge);
    if (b == nullptr || nodeId == nullptr || bitRate == nullptr) return -1;
    *nodeId = b->cfgNode;
    *bitRate = b->cfgRate;
    return 0;
}

int32_t kelm_sim_can_connected_bridge(void) {
    auto lock = core().lock();
    return state().connected;
}

int32_t kelm_sim_can_set_node(uint8_t nodeId, int32_t present, int32_t found, int32_t operationalAfter) {
    if (nodeId >= CAN_NODE_COUNT || operationalAfter < -1) return -1;
    auto lock = core().lock();
    // operator[] creates the node when it does not exist yet, so this both adds and changes.
    can_sim::Node& node = state().nodes[nodeId];
    node.id = nodeId;
    node.present = present != 0;
    node.found = found != 0;
    node.operationalAfter = operationalAfter;
    // The poll count restarts, so operationalAfter counts state polls from this call on.
    node.statePolls = 0;
    return 0;
}

int32_t kelm_sim_can_add_model(uint8_t nodeId, const char* model) {
    if (model == nullptr || nodeId >= CAN_NODE_COUNT) return -1;
    auto lock = core().lock();
    if (!can_sim::install_model(nodeId, model)) return -1;
    return 0;
}

int32_t kelm_sim_can_add_family(int32_t systemType) {
    auto lock = core().lock();
    return can_sim::install_family(systemType) ? 0 : -1;
}

int32_t kelm_sim_can_set_object(uint8_t nodeId, uint16_t index, uint8_t subIndex, const uint8_t* data,
                                uint32_t size) {
    // A null buffer is accepted only with size 0, which stores an empty object.
    if (data == nullptr && size > 0) return -1;
    auto lock = core().lock();
    const auto it = state().nodes.find(nodeId);
    if (it == state().nodes.end()) return -1;
    it->second.set(index, subIndex, std::vector<uint8_t>(data, data + size));
    return 0;
}

int32_t kelm_sim_can_get_object(uint8_t nodeId, uint16_t index, uint8_t subIndex, uint8_t* data, uint32_t size) {
    auto lock = core().lock();
    const auto it = state().nodes.find(nodeId);
    if (it == state().nodes.end()) return -1;
    const std::vector<uint8_t>* value = it->second.object(index, subIndex);
    if (value == nullptr) return -1;
    // A null buffer only asks for the length; the full length is returned even when fewer bytes
    // were copied, so a caller can spot truncation.
    if (data != nullptr) std::memcpy(data, value->data(), std::min<size_t>(size, value->size()));
    return static_cast<int32_t>(value->size());
}

int32_t kelm_sim_can_inject_pdos(const CAN_PdoRecord* pdos, uint32_t count, int32_t overrun) {
    if (pdos == nullptr && count > 0) return -1;
    auto lock = core().lock();
    const int32_t announced = can_sim::queue_pdos(pdos, count, overrun);
    // The lock is released before delivering, since inline deliveries call the library's handlers
    // and must never run under the simulator's lock.
    lock.unlock();
    can_sim::deliver_inline();
    return announced;
}

int32_t kelm_sim_can_inject_emcy(int32_t word1, int32_t word2, const uint8_t* block, uint8_t last) {
    if (block == nullptr) return -1;
    auto lock = core().lock();
    can_sim::Delivery d;
    d.emcy = true;
    d.count = word1;
    d.overrun = word2;
    std::memcpy(d.block.data(), block, d.block.size());
    d.last = last;
    can_sim::queue_delivery(d);
    lock.unlock();
    can_sim::deliver_inline();
    return 0;
}

void kelm_sim_can_wait_idle(void) { can_sim::wait_delivery_idle(); }

void kelm_sim_can_hold_ndw_stops(void) {
    auto lock = core().lock();
    state().holdNdwStops = true;
    state().heldNdwStops.clear();
    can_sim::held_ndw_stops().clear();
}

int32_t kelm_sim_can_release_ndw_stops(void) {
    auto lock = core().lock();
    state().holdNdwStops = false;
    const std::vector<CAN_PdoRecord> held = std::move(state().heldNdwStops);
    // The vector is cleared explicitly after the move, because a moved-from vector is left in a
    // valid but unspecified state.
    state().heldNdwStops.clear();
    const int32_t announced = can_sim::queue_pdos(held.data(), static_cast<uint32_t>(held.size()), 0);
    lock.unlock();
    can_sim::deliver_inline();
    return announced;
}

int32_t kelm_sim_can_wait_held_ndw_stops(int32_t count) { return can_sim::held_ndw_stops().wait_for(count); }

int32_t kelm_sim_can_sdo_writes(void) { return can_sim::sdo_writes().count(); }

int32_t kelm_sim_can_wait_sdo_writes(int32_t count) { return can_sim::sdo_writes().wait_for(count); }

void kelm_sim_can_inline_delivery(int32_t on) {
    auto lock = core().lock();
    can_sim::set_inline_delivery(on != 0);
}

int32_t kelm_sim_can_fail_later(const char* exportName, uint32_t skip, int32_t status, uint32_t count) {
    if (exportName == nullptr || !known_export(exportName)) return -1;
    auto lock = core().lock();
    // A second call for the same export replaces its earlier fault.
    state().laterFaults[exportName] = can_sim::LaterFault{skip, status, count};
    return 0;
}

int32_t kelm_sim_can_inject_sdo_abort(const char* exportName, uint32_t abortCode, uint32_t count) {
    return kelm_sim_can_sdo_abort_later(exportName, 0, abortCode, count);
}

int32_t kelm_sim_can_sdo_abort_later(const char* exportName, uint32_t skip, uint32_t abortCode, uint32_t count) {
    if (exportName == nullptr) return -1;
    const std::string_view name(exportName);
    if (name != "CAN_SDORead" && name != "CAN_SDOWrite") return -1;
    auto lock = core().lock();
    // The abort code is kept in the status field of the same record type that the call faults use.
    state().sdoAborts[exportName] = can_sim::LaterFault{skip, static_cast<int32_t>(abortCode), count};
    return 0;
}

int32_t kelm_sim_can_registered_pdos(uint32_t* cobIds, int32_t capacity) {
    auto lock = core().lock();
    const std::vector<uint32_t>& ids = state().registeredPdos;
    // At most capacity IDs are copied, and none when cobIds is null; the total is returned either
    // way, so a call with capacity 0 sizes the buffer.
    for (int32_t i = 0; cobIds != nullptr && i < capacity && i < static_cast<int32_t>(ids.size()); ++i) {
        cobIds[i] = ids[static_cast<size_t>(i)];
    }
    return static_cast<int32_t>(ids.size());
}

int32_t kelm_sim_can_handlers(void) {
    auto lock = core().lock();
    // Both handlers installed give 3; only the EMCY handler gives 2.
    return (state().pdoHandler != nullptr ? 1 : 0) | (state().emcyHandler != nullptr ? 2 : 0);
}
