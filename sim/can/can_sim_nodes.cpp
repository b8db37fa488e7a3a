// Node models on the simulator's object dictionary: the objects each node
// of the instruments has, with behaviour that changes per call (a home
// search that ends after a number of status reads, a ramp generator busy
// for a few polls), never by wall-clock time.
//
// Parameters (kelm_sim_preset "nodeNN.key" value):
//   pifoc_busy_reads  reads of the ramp status that report busy after a
//                     PIFOC offset write (bridge; default 2)
//   home_reads        status reads while a home search runs (motor; 3)
//   home_fails        1: the search ends in failure (motor; 0)
//   move_reads        status reads while the motor moves (motor; 2)
//   reset_reads       reads of the reset state that report busy (dmi; 2)
//   reset_sticky      1: a reset leaves status bit 0, reset needed (dmi; 0)
//   ndw_quiet_unchanged  1: a write of the ND-wheel level it already has
//                     sends no PDO (motor 64; 0)
//   ndw_never_stops   1: after a level write the wheel reports moving and
//                     never stopped (motor 64; 0)
// The amplifier model of nodes 16 to 24 is in can_sim_amplifier.cpp.
#include <cstring>

#include "sim/can/can_sim_amplifier.h"
#include "sim/can/can_sim_model.h"
#include "sim/can/can_sim_stepnet.h"
#include "sim/shlib/sim_countdown.h"

namespace can_sim {

namespace {

using Bytes = std::vector<uint8_t>;

void object(Node& n, uint16_t index, uint8_t sub, uint32_t value, uint32_t size) { n.set_value(index, sub, value, size); }

void identity(Node& n, uint32_t product, uint32_t version) {
    object(n, 0x1018, 2, product, 4);
    object(n, 0x1018, 3, version, 4);
}

uint32_t le(const Bytes& v) {
    uint32_t r = 0;
    for (size_t i = 0; i < v.size() && i < 4; ++i) r |= uint32_t{v[i]} << (8 * i);
    return r;
}

void on_write(Node& n, uint16_t index, uint8_t sub, std::function<uint32_t(Node&, const Bytes&)> f) {
    n.hooks[object_key(index, sub)].onWrite = std::move(f);
}
void on_read(Node& n, uint16_t index, uint8_t sub, std::function<uint32_t(Node&, Bytes&)> f) {
    n.hooks[object_key(index, sub)].onRead = std::move(f);
}

// A ramp generator (bridge node or PZT node): start, status, select and
// four slots; `dataFixed` is the byte count of a slot's data, 0 for any.
void ramp_generator(Node& n, uint32_t dataFixed, bool gains) {
    object(n, 0x2000, 0, 0, 1);  // start / status
    object(n, 0x2001, 0, 0, 1);  // select
    for (uint16_t slot = 0; slot < 4; ++slot) {
        const uint16_t index = static_cast<uint16_t>(0x2003 + slot);
        object(n, index, 1, 0, 1);  // valid
        object(n, index, 2, 0, 2);  // trigger frame
        object(n, index, 4, 0, 4);  // rate
        n.set(index, 5, Bytes(dataFixed != 0 ? dataFixed : 2, 0));
        on_write(n, index, 5, [dataFixed, index](Node& node, const Bytes& v) -> uint32_t {
            if (dataFixed != 0 && v.size() != dataFixed) return kAbortLengthTooHigh;
            node.set_value(index, 1, 1, 1);  // the slot now holds a ramp
            return 0;
        });
        if (gains) {
            for (uint8_t g = 6; g <= 8; ++g) object(n, index, g, 0, 2);
        }
    }
    // Started: busy for the next status read, then done.
    on_write(n, 0x2000, 0, [](Node& node, const Bytes&) -> uint32_t {
        node.params["busy"] = 1;
        node.params["starts"] = node.param("starts") + 1;
        return 0;
    });
    on_read(n, 0x2000, 0, [](Node& node, Bytes& v) -> uint32_t {
        v.assign(1, kelm_sim::count_down(node.params["busy"]) > 0 ? 1 : 0);
        return 0;
    });
}

void bridge(Node& n) {
    identity(n, 0x00010001, 0x00010000);
    ramp_generator(n, 32768, false);
    object(n, 0x2010, 1, 0x08, 1);  // status: external power good
    object(n, 0x2010, 2, 0, 2);     // configuration word
    object(n, 0x2010, 5, 0, 2);     // frame-grabber trigger
    object(n, 0x2030, 0, 0, 4);     // sync generator
    object(n, 0x6200, 1, 0, 1);     // digital output
    object(n, 0x6240, 1, 0, 1);
    object(n, 0x6220, 1, 0, 1);
    object(n, 0x2009, 1, 0, 2);     // PIFOC offset
    // The trigger takes two bytes on firmware newer than 1.11, one before.
    on_write(n, 0x2010, 5, [](Node&, const Bytes& v) -> uint32_t {
        const int32_t i = state().connected;
        if (i < 0) return kAbortTimeout;
        const Bridge& b = state().bridges[static_cast<size_t>(i)];
        const size_t want = b.fwMajor > 1 || b.fwMinor > 11 ? 2 : 1;
        return v.size() == want ? 0 : kAbortLengthTooHigh;
    });
    on_write(n, 0x2009, 1, [](Node& node, const Bytes&) -> uint32_t {
        node.params["busy"] = node.param("pifoc_busy_reads", 2);
        return 0;
    });
    // PI digital scanner.
    object(n, 0x2041, 1, 0, 1);
    object(n, 0x2041, 2, 0, 4);
    object(n, 0x2041, 3, 0, 4);
    object(n, 0x2041, 6, 0, 1);
    object(n, 0x2041, 11, 0, 2);
    object(n, 0x2041, 19, 0, 1);
    object(n, 0x2041, 20, 0, 2);
    object(n, 0x2040, 0, 0, 2);
    on_write(n, 0x2041, 19, [](Node& node, const Bytes&) -> uint32_t {
        node.set_value(0x2041, 20, static_cast<uint32_t>(node.param("ddl_tables", 15)), 2);
        return 0;
    });
}

void led(Node& n) {
    identity(n, 0x2672137D, 0x00010000);
    object(n, 0x2000, 0, 0, 1);
    object(n, 0x2001, 0, 0, 2);
    object(n, 0x2002, 0, 0, 2);
    object(n, 0x2004, 0, 0, 2);
    object(n, 0x2006, 0, 0, 4);
}

void pzt(Node& n) {
    identity(n, 0x26720001, 0x00010000);
    ramp_generator(n, 0, true);
    object(n, 0x1002, 0, 0, 4);  // error word, faults in the high byte
}

void brush_motor(Node& n) {
    identity(n, 0x267215D5, 0x00010000);
    object(n, 0x2001, 0, 0x80, 1);  // turret status: position known
    object(n, 0x2002, 0, 1, 1);     // turret position
    object(n, 0x2012, 0, 0, 1);     // zoom raw value
    n.set(0x2015, 0, Bytes{0, 1, 2, 3, 4, 5});
    object(n, 0x2020, 1, 0x0506, 2);  // 6 zoom positions, 5 turret positions
}

constexpr uint8_t kNdWheelNode = 64;
constexpr uint32_t kTpdo2Base = 0x280;
constexpr uint8_t kMotorMoving = 0x02;

// The node's second transmit PDO: the motor-2 status byte.
CAN_PdoRecord motor2_status(const Node& node, uint8_t status) {
    CAN_PdoRecord pdo{};
    pdo.cobId = kTpdo2Base + node.id;
    pdo.data[0] = status;
    return pdo;
}

// A new ND-wheel level turns the wheel: it reports moving, then stopped
// (at once, or when a test that holds the stops releases them).
void nd_wheel_level(Node& n) {
    on_write(n, 0x2028, 0, [](Node& node, const Bytes& v) -> uint32_t {
        const auto level = static_cast<int32_t>(le(v));
        const bool unchanged = level == node.param("ndw_level");
        node.params["ndw_level"] = level;
        if (unchanged && node.param("ndw_quiet_unchanged") != 0) return 0;
        const auto home = static_cast<uint8_t>(node.param("home_result"));
        const CAN_PdoRecord moving = motor2_status(node, home | kMotorMoving);
        queue_pdos(&moving, 1, 0);
        if (node.param("ndw_never_stops") == 0) send_ndw_stopped(motor2_status(node, home));
        return 0;
    });
}

// A generic motor node: motor 1 (diffuser disk) and motor 2 (ND wheel,
// ring/spot optic, auxiliary motor).
void motor(Node& n) {
    identity(n, 0x26720040 + n.id, 0x00040003);
    object(n, 0x2000, 0, 0, 1);  // motor 1 control
    object(n, 0x2002, 0, 0, 1);  // motor 1 mode
    object(n, 0x2004, 0, 0, 4);  // motor 1 target velocity
    object(n, 0x2020, 0, 0, 1);  // motor 2 control
    object(n, 0x2021, 0, 0, 1);  // motor 2 status
    object(n, 0x2028, 0, 0, 2);  // LLC level
    object(n, 0x2034, 0, 0, 2);  // current
    object(n, 0x2036, 0, 800, 2);  // current limit
    object(n, 0x2047, 0, 1, 1);  // position (1 or 2)
    object(n, 0x2044, 8, 0, 1);  // keypress mode
    // Encoded-zoom objects of the focus node.
    object(n, 0x607D, 1, 0, 4);
    object(n, 0x607D, 2, 0, 4);
    object(n, 0x2019, 0, 0, 4);
    // Control 3 starts a home search.
    on_write(n, 0x2020, 0, [](Node& node, const Bytes& v) -> uint32_t {
        if (le(v) == 3) {
            node.params["homing"] = node.param("home_reads", 3);
            node.params["moving"] = 0;
        }
        return 0;
    });
    // A current drives the motor to an end: moving for a few reads, then at
    // position 1 (positive current) or 2.
    on_write(n, 0x2034, 0, [](Node& node, const Bytes& v) -> uint32_t {
        const auto current = static_cast<int16_t>(le(v));
        if (current == 0) return 0;
        node.params["moving"] = node.param("move_reads", 2);
        node.params["target"] = current > 0 ? 1 : 2;
        return 0;
    });
    if (n.id == kNdWheelNode) nd_wheel_level(n);
    on_read(n, 0x2021, 0, [](Node& node, Bytes& v) -> uint32_t {
        uint8_t status = 0;
        if (const int32_t homing = kelm_sim::count_down(node.params["homing"]); homing > 0) {
            status = 0x08 | 0x02;
            if (homing == 1) {
                node.params["home_result"] = node.param("home_fails") != 0 ? 0x10 : 0;
                if (node.param("home_fails") == 0) node.params["moving"] = node.param("move_reads", 2);
            }
        } else {
            status = static_cast<uint8_t>(node.param("home_result"));
            if (const int32_t moving = kelm_sim::count_down(node.params["moving"]); moving > 0) {
                status |= 0x02;
                if (moving == 1 && node.param("target") != 0) node.set_value(0x2047, 0, node.param("target"), 1);
            }
        }
        v.assign(1, status);
        return 0;
    });
}

void dmi(Node& n) {
    identity(n, 0x26720030, 0x00010000);
    object(n, 0x6020, 1, 0, 4);
    object(n, 0x6020, 2, 0, 4);
    object(n, 0x6010, 1, 0, 4);
    object(n, 0x6010, 2, 0, 4);
    object(n, 0x1002, 0, 0, 4);
    object(n, 0x2100, 0, 0, 2);
    object(n, 0x2000, 0, 0, 1);
    object(n, 0x2002, 3, 0, 4);
    n.set(0x2002, 4, Bytes{});
    for (uint8_t axis = 1; axis <= 2; ++axis) {
        on_write(n, 0x6010, axis, [axis](Node& node, const Bytes& v) -> uint32_t {
            node.set(0x6020, axis, v);
            return 0;
        });
    }
    // Status bit 0: reset needed; bit 22: home required.
    on_write(n, 0x2100, 0, [](Node& node, const Bytes& v) -> uint32_t {
        uint32_t clear = 0;
        if (le(v) == 0x8000) {
            node.params["resetting"] = node.param("reset_reads", 2);
            if (node.param("reset_sticky") == 0) clear = 1u << 0;
        }
        if (le(v) == 64) clear = 1u << 22;
        node.set_value(0x1002, 0, node.value(0x1002, 0) & ~clear, 4);
        return 0;
    });
    on_read(n, 0x2000, 0, [](Node& node, Bytes& v) -> uint32_t {
        v.assign(1, kelm_sim::count_down(node.params["resetting"]) > 0 ? 1 : 0);
        return 0;
    });
}

void wand(Node& n) { identity(n, 0x26720048 + n.id, 0x00010000); }

}  // namespace

bool install_family(int32_t systemType) {
    std::vector<std::pair<uint8_t, std::string_view>> nodes{{127, "bridge"}};
    switch (systemType) {
        case 11: case 13: case 22: case 28: case 31: case 34:
            nodes.insert(nodes.end(), {{61, "led"}, {63, "brushmotor"}});
            break;
        case 29: case 35:
            nodes.insert(nodes.end(), {{61, "led"}, {62, "pzt"}, {63, "brushmotor"}});
            break;
        case 23: case 25: case 30: case 32: case 33:
            nodes.insert(nodes.end(), {{62, "pzt"}, {52, "pzt"}, {72, "wand"}, {73, "wand"}, {70, "motor"},
                                       {68, "motor"}, {64, "motor"}});
            break;
        case 26:
            nodes.insert(nodes.end(), {{62, "pzt"}, {72, "wand"}, {70, "motor"}, {64, "motor"}, {66, "motor"}});
            break;
        default:
            return false;
    }
    for (const auto& [id, model] : nodes) install_model(id, model);
    return true;
}

bool install_model(uint8_t id, std::string_view model) {
    void (*build)(Node&) = nullptr;
    if (model == "bridge") build = bridge;
    if (model == "led") build = led;
    if (model == "pzt") build = pzt;
    if (model == "brushmotor") build = brush_motor;
    if (model == "motor") build = motor;
    if (model == "dmi") build = dmi;
    if (model == "wand") build = wand;
    if (model == "amplifier") build = amplifier;
    if (model == "stepnet") build = stepnet;
    if (build == nullptr) return false;
    Node& n = state().nodes[id];
    n.id = id;
    build(n);
    return true;
}

}  // namespace can_sim
