// The 17 exports of the bridge library, answered from the simulator's model.
// Each takes the simulator's lock, logs the call, then answers an armed
// fault before anything else.
#include <algorithm>
#include <cstring>

#include "sim/can/can_sim_model.h"
#include "sim/shlib/sim_core.h"

using can_sim::state;
using kelm_sim::core;

namespace {

// Fault lookup order: a "fail later" fault armed for this export is tried first, and the core's
// own fault for the name is taken only when that yields nothing. A call answered by the first
// leaves the second armed. A pass of take_later_fault can still use up one of that fault's skips.
std::optional<int32_t> fault_of(std::string_view name) {
    if (auto later = can_sim::take_later_fault(name)) return later;
    return core().take_fault(name);
}

// Resolves the connected index to a bridge. Returns null for -1, which Connect, Disconnect and
// ResetBridge set, and for any index outside the bridge list. The pointer points into the vector,
// so it is only used under the lock and while the vector is not resized.
can_sim::Bridge* connected() {
    const int32_t i = state().connected;
    if (i < 0 || i >= static_cast<int32_t>(state().bridges.size())) return nullptr;
    return &state().bridges[static_cast<size_t>(i)];
}

// The status an export answers with before doing anything: an armed fault,
// or "not connected" when it needs a connected bridge and there is none.
std::optional<int32_t> refusal(std::string_view name, bool needsBridge) {
    // The fault is checked before the connection, so an armed fault is answered and consumed even
    // when no bridge is connected.
    if (auto fault = fault_of(name)) return fault;
    if (needsBridge && connected() == nullptr) return CAN_STATUS_NOT_CONNECTED;
    return std::nullopt;
}

// Null for an id with no node. A map element does not move when other nodes are added, so the
// pointer stays usable.
can_sim::Node* node_of(uint8_t id) {
    const auto it = state().nodes.find(id);
    return it == state().nodes.end() ? nullptr : &it->second;
}

// Answers an SDO transfer on the node's behalf: result and abort code.
void answer(CAN_SdoStatus* status, uint32_t abortCode) {
    // Every export checks status before calling this, so the null case is only defensive. The
    // second field is 1 exactly when the abort code is 0.
    if (status == nullptr) return;
    *status = CAN_SdoStatus{0, abortCode == 0 ? 1 : 0, abortCode};
}

// The node's side of a transfer: an abort code, 0 for success.
uint32_t sdo_read(uint8_t nodeId, uint16_t index, uint8_t sub, uint8_t* data, uint32_t count) {
    can_sim::Node* node = node_of(nodeId);
    // An unknown node and a node marked not present both answer like a silent node, with the
    // timeout abort.
    if (node == nullptr || !node->present) return can_sim::kAbortTimeout;
    std::vector<uint8_t>* value = node->object(index, sub);
    if (value == nullptr) return can_sim::kAbortNoObject;
    // The read hook runs before the copy so it can refresh the value, as a counting-down status
    // does. A nonzero abort from it leaves data untouched.
    if (const auto it = node->hooks.find(can_sim::object_key(index, sub)); it != node->hooks.end() && it->second.onRead) {
        if (const uint32_t abort = it->second.onRead(*node, *value)) return abort;
    }
    // Copies min(count, size) bytes with no length abort. Asking 4 bytes of a 2-byte object writes
    // 2, and the caller's other 2 bytes keep their old contents.
    std::memcpy(data, value->data(), std::min<size_t>(count, value->size()));
    return 0;
}

uint32_t sdo_write(uint8_t nodeId, uint16_t index, uint8_t sub, const uint8_t* data, uint32_t count) {
    can_sim::Node* node = node_of(nodeId);
    if (node == nullptr || !node->present) return can_sim::kAbortTimeout;
    std::vector<uint8_t>* value = node->object(index, sub);
    if (value == nullptr) return can_sim::kAbortNoObject;
    // The object takes exactly count bytes, whatever its size was, and count 0 empties it. This
    // happens before the hook runs, so the hook sees the new value, and a hook abort still leaves
    // the value written.
    value->assign(data, data + count);
    if (const auto it = node->hooks.find(can_sim::object_key(index, sub)); it != node->hooks.end() && it->second.onWrite) {
        return it->second.onWrite(*node, *value);
    }
    return 0;
}

}  // namespace

int32_t CAN_EnumerateBridges(CAN_BridgeEntry* entries, int32_t capacity) {
    auto lock = core().lock();
    core().log("CAN_EnumerateBridges(%d)", capacity);
    if (auto refused = refusal(__func__, false)) return *refused;
    // Bad arguments give -1 rather than a CAN status, and the round counter does not advance.
    if (entries == nullptr || capacity < 0) return -1;
    // A bridge still starting is not listed yet.
    const int32_t round = ++state().enumerations;
    int32_t n = 0;
    for (const can_sim::Bridge& b : state().bridges) {
        if (n == capacity) break;
        if (b.listedFrom > round) continue;
        std::memcpy(entries[n].ip, b.ip.data(), 4);
        std::memcpy(entries[n].mac, b.mac.data(), 6);
        ++n;
    }
    // A non-negative bridgesReported replaces the count filled, so the return can differ from the
    // entries written (reported 5, filled 2).
    return state().bridgesReported >= 0 ? state().bridgesReported : n;
}

int32_t CAN_Connect(uint32_t ipAddress) {
    uint8_t ip[4];
    can_word_to_ip(ipAddress, ip);
    auto lock = core().lock();
    core().log("CAN_Connect(%u.%u.%u.%u)", ip[0], ip[1], ip[2], ip[3]);
    if (auto refused = refusal(__func__, false)) return *refused;
    // Cleared before the search, so a connect to an unknown address also drops any earlier
    // connection.
    state().connected = -1;
    for (size_t i = 0; i < state().bridges.size(); ++i) {
        can_sim::Bridge& b = state().bridges[i];
        if (std::memcmp(b.ip.data(), ip, 4) != 0) continue;
        // A configuration set while connected takes effect only here. GetBridgeConfiguration
        // reports the old values until the next connect to this bridge.
        if (b.pendingCfg) {
            b.cfgNode = b.pendingCfg->first;
            b.cfgRate = b.pendingCfg->second;
            b.pendingCfg.reset();
        }
        state().connected = static_cast<int32_t>(i);
        return CAN_STATUS_OK;
    }
    // No bridge with that address answers as a timeout. With duplicate addresses the first in the
    // list wins.
    return CAN_STATUS_TIMEOUT;
}

int32_t CAN_GetFirmwareVersion(uint8_t* major, uint8_t* minor) {
    auto lock = core().lock();
    core().log("CAN_GetFirmwareVersion()");
    if (auto refused = refusal(__func__, true)) return *refused;
    // Not null here: refusal already answered "not connected".
    const can_sim::Bridge* b = connected();
    if (major == nullptr || minor == nullptr) return CAN_STATUS_ERROR;
    *major = b->fwMajor;
    *minor = b->fwMinor;
    return CAN_STATUS_OK;
}

int32_t CAN_GetBridgeConfiguration(uint8_t* nodeId, uint32_t* bitRate) {
    auto lock = core().lock();
    core().log("CAN_GetBridgeConfiguration()");
    if (auto refused = refusal(__func__, true)) return *refused;
    const can_sim::Bridge* b = connected();
    if (nodeId == nullptr || bitRate == nullptr) return CAN_STATUS_ERROR;
    *nodeId = b->cfgNode;
    *bitRate = b->cfgRate;
    return CAN_STATUS_OK;
}

int32_t CAN_SetBridgeConfiguration(uint8_t nodeId, uint32_t bitRate) {
    auto lock = core().lock();
    core().log("CAN_SetBridgeConfiguration(%u, %u)", nodeId, bitRate);
    if (auto refused = refusal(__func__, true)) return *refused;
    can_sim::Bridge* b = connected();
    // Later sets overwrite earlier ones, and only the last is applied at the next connect.
    b->pendingCfg = std::pair{nodeId, bitRate};
    return CAN_STATUS_OK;
}

int32_t CAN_GetLastBridgeError(uint32_t* error) {
    auto lock = core().lock();
    core().log("CAN_GetLastBridgeError()");
    if (auto refused = refusal(__func__, true)) return *refused;
    const can_sim::Bridge* b = connected();
    if (error == nullptr) return CAN_STATUS_ERROR;
    *error = b->error;
    return CAN_STATUS_OK;
}

int32_t CAN_ResetBridge(void) {
    auto lock = core().lock();
    core().log("CAN_ResetBridge()");
    if (auto refused = refusal(__func__, true)) return *refused;
    can_sim::Bridge* b = connected();
    // The error clears only on the reset that brings resetsToClear from 1 to 0. With 2, the first
    // reset leaves 1 and the error stays; the second clears it. With 0 or -1 the error never
    // clears.
    if (b->error != 0 && b->resetsToClear > 0 && --b->resetsToClear == 0) b->error = 0;
    // A reset bridge drops the connection; the caller connects again.
    state().connected = -1;
    return CAN_STATUS_OK;
}

int32_t CAN_Disconnect(void) {
    auto lock = core().lock();
    core().log("CAN_Disconnect()");
    // Needs no bridge, so disconnecting twice still returns OK.
    if (auto refused = refusal(__func__, false)) return *refused;
    state().connected = -1;
    return CAN_STATUS_OK;
}

int32_t CAN_EnumerateNodes(uint8_t* states) {
    auto lock = core().lock();
    core().log("CAN_EnumerateNodes()");
    if (auto refused = refusal(__func__, true)) return *refused;
    if (states == nullptr) return CAN_STATUS_ERROR;
    // The caller's array must hold CAN_NODE_COUNT bytes. Every entry starts at 0 and only present
    // nodes with an id below that count become OK; the found flag is not consulted here.
    std::memset(states, 0, CAN_NODE_COUNT);
    for (const auto& [id, node] : state().nodes) {
        if (id < CAN_NODE_COUNT && node.present) states[id] = CAN_NODE_STATE_OK;
    }
    return CAN_STATUS_OK;
}

int32_t CAN_FindNode(uint8_t nodeId, uint8_t* status) {
    auto lock = core().lock();
    core().log("CAN_FindNode(%u)", nodeId);
    if (auto refused = refusal(__func__, true)) return *refused;
    if (status == nullptr) return CAN_STATUS_ERROR;
    const can_sim::Node* node = node_of(nodeId);
    *status = node != nullptr && node->present && node->found ? CAN_NODE_STATE_OK : 0;
    return CAN_STATUS_OK;
}

int32_t CAN_GetNodeState(uint8_t nodeId, uint8_t* nodeState) {
    auto lock = core().lock();
    core().log("CAN_GetNodeState(%u)", nodeId);
    if (auto refused = refusal(__func__, true)) return *refused;
    if (nodeState == nullptr) return CAN_STATUS_ERROR;
    can_sim::Node* node = node_of(nodeId);
    if (node == nullptr || !node->present) {
        *nodeState = 0;
        return CAN_STATUS_OK;
    }
    // Each poll of a present node counts. With operationalAfter 2, polls 0 and 1 report
    // pre-operational and the third reports OK. With 0 the first poll is OK, and -1 never reaches
    // it.
    const int32_t polls = node->statePolls++;
    constexpr uint8_t kPreOperational = 127;
    *nodeState = node->operationalAfter >= 0 && polls >= node->operationalAfter ? CAN_NODE_STATE_OK : kPreOperational;
    return CAN_STATUS_OK;
}

int32_t CAN_SDORead(uint8_t nodeId, uint16_t index, uint8_t subIndex, uint8_t* data, uint32_t count,
                    CAN_SdoStatus* status) {
    auto lock = core().lock();
    core().log("CAN_SDORead(%u, 0x%04X, %u, %u)", nodeId, index, subIndex, count);
    if (auto refused = refusal(__func__, true)) return *refused;
    if (data == nullptr || status == nullptr) return CAN_STATUS_ERROR;
    // An armed abort is consumed before the node is consulted, so no hook runs and data is
    // untouched. The abort travels in status while the call returns OK.
    if (auto abort = can_sim::take_sdo_abort(__func__)) {
        answer(status, *abort);
        return CAN_STATUS_OK;
    }
    answer(status, sdo_read(nodeId, index, subIndex, data, count));
    return CAN_STATUS_OK;
}

int32_t CAN_SDOWrite(uint8_t nodeId, uint16_t index, uint8_t subIndex, const uint8_t* data, uint32_t count,
                     CAN_SdoStatus* status) {
    auto lock = core().lock();
    if (data != nullptr && count <= 4) {
        uint32_t value = 0;
        // Up to four bytes are shown little-endian: bytes 0x34 0x12 log as 0x1234, and count 0
        // logs 0x0.
        for (uint32_t i = 0; i < count; ++i) value |= uint32_t{data[i]} << (8 * i);
        core().log("CAN_SDOWrite(%u, 0x%04X, %u, %u, 0x%X)", nodeId, index, subIndex, count, value);
    } else {
        core().log("CAN_SDOWrite(%u, 0x%04X, %u, %u)", nodeId, index, subIndex, count);
    }
    if (auto refused = refusal(__func__, true)) return *refused;
    if (data == nullptr || status == nullptr) return CAN_STATUS_ERROR;
    if (auto abort = can_sim::take_sdo_abort(__func__)) {
        answer(status, *abort);
        return CAN_STATUS_OK;
    }
    answer(status, sdo_write(nodeId, index, subIndex, data, count));
    // A node may answer a write with PDOs (the ND wheel's moving and
    // stopped reports).
    lock.unlock();
    can_sim::sdo_writes().arrive();
    can_sim::deliver_inline();
    return CAN_STATUS_OK;
}

int32_t CAN_RegisterEvents(CAN_PdoHandler pdoHandler, CAN_EmcyHandler emcyHandler) {
    auto lock = core().lock();
    core().log("CAN_RegisterEvents(%s, %s)", pdoHandler != nullptr ? "handler" : "null",
               emcyHandler != nullptr ? "handler" : "null");
    if (auto refused = refusal(__func__, false)) return *refused;
    // Null handlers are accepted. Deliveries read these at the moment they are made, so a change
    // also affects deliveries already queued.
    state().pdoHandler = pdoHandler;
    state().emcyHandler = emcyHandler;
    return CAN_STATUS_OK;
}

int32_t CAN_RegisterPDO(const CAN_PdoRecord* pdo) {
    auto lock = core().lock();
    core().log("CAN_RegisterPDO(0x%X)", pdo != nullptr ? pdo->cobId : 0u);
    if (auto refused = refusal(__func__, true)) return *refused;
    if (pdo == nullptr) return CAN_STATUS_ERROR;
    std::vector<uint32_t>& ids = state().registeredPdos;
    // Registering a COB-ID twice keeps one entry. Only registered IDs reach the PDO buffer.
    if (std::find(ids.begin(), ids.end(), pdo->cobId) == ids.end()) ids.push_back(pdo->cobId);
    return CAN_STATUS_OK;
}

int32_t CAN_GetPDO(CAN_PdoRecord* pdo) {
    auto lock = core().lock();
    core().log("CAN_GetPDO()");
    std::deque<CAN_PdoRecord>& buffer = state().pdoBuffer;
    // Goes through fault_of, not refusal, so reading PDOs needs no connected bridge. A fault also
    // drops the front PDO even when pdo is null.
    if (auto fault = fault_of(__func__)) {
        // The transfer failed: the PDO it would have delivered is lost.
        if (!buffer.empty()) buffer.pop_front();
        return *fault;
    }
    if (pdo == nullptr) return CAN_STATUS_ERROR;
    if (buffer.empty()) return CAN_STATUS_NO_PDO;
    *pdo = buffer.front();
    buffer.pop_front();
    return CAN_STATUS_OK;
}

int32_t CAN_UnregisterPDOs(void) {
    auto lock = core().lock();
    core().log("CAN_UnregisterPDOs()");
    if (auto refused = refusal(__func__, false)) return *refused;
    state().registeredPdos.clear();
    // Registrations and buffered PDOs go together; GetPDO answers NO_PDO until newly registered
    // PDOs are queued.
    state().pdoBuffer.clear();
    return CAN_STATUS_OK;
}
