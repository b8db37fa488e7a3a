// The state of the CAN bridge simulator: bridges, nodes with their object
// dictionaries, the handlers and PDO registrations of the library, and the
// PDO buffer. Guarded by kelm_sim::core().lock(); every export takes it.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "can/kelm_canopen.h"
#include "sim/shlib/sim_gate.h"

namespace can_sim {

// SDO abort codes the simulator answers with.
inline constexpr uint32_t kAbortTimeout = 0x05040000;       // no answer from the node
inline constexpr uint32_t kAbortNoObject = 0x06020000;      // object does not exist
inline constexpr uint32_t kAbortLengthTooHigh = 0x06070012; // more data than the object holds

struct Bridge {
    std::array<uint8_t, 4> ip{};
    std::array<uint8_t, 6> mac{};
    uint8_t fwMajor = 0;
    uint8_t fwMinor = 0;
    uint8_t cfgNode = 127;
    uint32_t cfgRate = 1000;
    std::optional<std::pair<uint8_t, uint32_t>> pendingCfg;  // applied at the next connect
    uint32_t error = 0;        // pending bridge error, 0 none
    int32_t resetsToClear = 0; // resets until the error clears; -1 never
    int32_t listedFrom = 1;    // listed from this enumeration (since the reset) on
};

using ObjectKey = uint32_t;  // index << 8 | subindex
inline constexpr ObjectKey object_key(uint16_t index, uint8_t sub) { return uint32_t{index} << 8 | sub; }

struct Node;
// Behaviour of one object: called under the simulator's lock, before a read
// (may refresh the value) or after a write (may act on it). Returns an SDO
// abort code, 0 for success. Node models of later features add them.
struct ObjectHooks {
    std::function<uint32_t(Node& node, std::vector<uint8_t>& value)> onRead;
    std::function<uint32_t(Node& node, const std::vector<uint8_t>& value)> onWrite;
};

struct Node {
    uint8_t id = 0;
    bool present = true;
    bool found = true;
    int32_t operationalAfter = 0;  // state polls before it reports operational; -1 never
    int32_t statePolls = 0;
    std::map<ObjectKey, std::vector<uint8_t>> objects;
    std::map<ObjectKey, ObjectHooks> hooks;
    // Behaviour settings and counters of a node model ("home_reads", ...).
    std::map<std::string, int32_t, std::less<>> params;

    int32_t param(std::string_view key, int32_t fallback = 0) const;

    std::vector<uint8_t>* object(uint16_t index, uint8_t sub);
    void set(uint16_t index, uint8_t sub, std::vector<uint8_t> value);
    // Little-endian value of up to four bytes; 0 for a missing object.
    uint32_t value(uint16_t index, uint8_t sub);
    void set_value(uint16_t index, uint8_t sub, uint32_t value, uint32_t size);
};

// A delivery the simulator's thread makes to the library's handlers.
struct Delivery {
    bool emcy = false;
    int32_t count = 0;  // PDO: number announced; EMCY: first word
    int32_t overrun = 0;  // PDO: overrun flag; EMCY: second word
    std::array<uint8_t, CAN_EMCY_BLOCK_SIZE> block{};
    uint8_t last = 0;
};

// Faults that start after some successful calls, and SDO aborts.
struct LaterFault {
    uint32_t skip = 0;
    int32_t status = 0;
    uint32_t count = 0;
};

struct State {
    std::vector<Bridge> bridges;
    int32_t connected = -1;
    int32_t bridgesReported = -1;  // -1: report what was filled
    int32_t enumerations = 0;       // enumerations since the reset
    std::map<uint8_t, Node> nodes;
    CAN_PdoHandler pdoHandler = nullptr;
    CAN_EmcyHandler emcyHandler = nullptr;
    std::vector<uint32_t> registeredPdos;
    std::deque<CAN_PdoRecord> pdoBuffer;
    std::map<std::string, LaterFault, std::less<>> laterFaults;
    std::map<std::string, LaterFault, std::less<>> sdoAborts;  // status = abort code
    bool holdNdwStops = false;                   // a test holds the ND wheel's stopped reports
    std::vector<CAN_PdoRecord> heldNdwStops;     // kept until it releases them
};

State& state();

// The status a "fail later" fault gives this call, consuming it.
std::optional<int32_t> take_later_fault(std::string_view exportName);
// The SDO abort code armed for this transfer, consuming it.
std::optional<uint32_t> take_sdo_abort(std::string_view exportName);

// Gives node `id` the objects and behaviour of a model: "bridge", "led",
// "pzt", "brushmotor", "motor" (with the encoded-zoom objects on node 64)
// or "dmi". False for an unknown model.
bool install_model(uint8_t id, std::string_view model);
// Installs the nodes an instrument of `systemType` has, each with its model.
bool install_family(int32_t systemType);

// With the lock held: puts the PDOs whose COB-ID is registered in the
// library's buffer and queues one PDO-handler call announcing them with
// `overrun`; the others are dropped. Returns the number announced.
int32_t queue_pdos(const CAN_PdoRecord* pdos, uint32_t count, int32_t overrun);

// With the lock held: sends the ND wheel's stopped report, or keeps it
// while a test holds them (kelm_sim_can_hold_ndw_stops).
void send_ndw_stopped(const CAN_PdoRecord& pdo);
// The stopped reports kept since the hold began; waited on without the lock.
kelm_sim::SimArrivals& held_ndw_stops();
// The SDO writes nodes have answered since the load or the last reset;
// counted as each write's object has its new value, waited on without the
// lock.
kelm_sim::SimArrivals& sdo_writes();

// Deliveries to the library's handlers (sim/shlib/sim_delivery.h), read
// from the state when they are made. With the lock held: queues one, drops
// all queued (a reset), switches inline delivery. Without it: delivers on
// this thread when inline; waits until every delivery is made.
void queue_delivery(const Delivery& d);
void clear_deliveries();
void set_inline_delivery(bool on);
void deliver_inline();
void wait_delivery_idle();

}  // namespace can_sim
