// The test side of the CAN bridge simulator: the same library instance the
// CAN layer binds, loaded by its Windows name, with its control calls.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "can/kelm_canopen.h"
#include "tests/can/pdo_maker.h"
#include "sim/can/can_sim_api.h"
#include "sim/shlib/sim_library.h"

// Opens the simulator library under kCanDllName and looks up each kelm_sim_can_* control export by
// name, as a function pointer typed from that export's own declaration. If the library did not
// open, the constructor returns early and every pointer stays null, so a test checks ready()
// before making calls. Apart from wait_idle, no wrapper checks its pointer for null. The wrappers
// turn test-friendly arguments such as arrays, vectors, bools and whole values into the raw
// pointer-and-length or 0/1 forms the exports take. Fault injection, presets, the call log and
// reset go through the SimulatorLibrary member instead.
class CanSim {
public:
    // Each string must match the export's name exactly. ready() only tests the pointers together,
    // so when it fails it does not say which call is missing.
    CanSim() : lib_(kCanDllName) {
        if (!lib_.is_open()) return;
        const plat::DynamicLibrary& l = lib_.library();
        add_bridge_ = l.function<decltype(kelm_sim_can_add_bridge)>("kelm_sim_can_add_bridge");
        set_bridge_config_ = l.function<decltype(kelm_sim_can_set_bridge_config)>("kelm_sim_can_set_bridge_config");
        set_bridge_error_ = l.function<decltype(kelm_sim_can_set_bridge_error)>("kelm_sim_can_set_bridge_error");
        bridge_config_ = l.function<decltype(kelm_sim_can_bridge_config)>("kelm_sim_can_bridge_config");
        connected_ = l.function<decltype(kelm_sim_can_connected_bridge)>("kelm_sim_can_connected_bridge");
        set_node_ = l.function<decltype(kelm_sim_can_set_node)>("kelm_sim_can_set_node");
        set_object_ = l.function<decltype(kelm_sim_can_set_object)>("kelm_sim_can_set_object");
        get_object_ = l.function<decltype(kelm_sim_can_get_object)>("kelm_sim_can_get_object");
        inject_pdos_ = l.function<decltype(kelm_sim_can_inject_pdos)>("kelm_sim_can_inject_pdos");
        inject_emcy_ = l.function<decltype(kelm_sim_can_inject_emcy)>("kelm_sim_can_inject_emcy");
        wait_idle_ = l.function<decltype(kelm_sim_can_wait_idle)>("kelm_sim_can_wait_idle");
        inline_delivery_ = l.function<decltype(kelm_sim_can_inline_delivery)>("kelm_sim_can_inline_delivery");
        fail_later_ = l.function<decltype(kelm_sim_can_fail_later)>("kelm_sim_can_fail_later");
        sdo_abort_ = l.function<decltype(kelm_sim_can_inject_sdo_abort)>("kelm_sim_can_inject_sdo_abort");
        sdo_abort_later_ = l.function<decltype(kelm_sim_can_sdo_abort_later)>("kelm_sim_can_sdo_abort_later");
        registered_ = l.function<decltype(kelm_sim_can_registered_pdos)>("kelm_sim_can_registered_pdos");
        handlers_ = l.function<decltype(kelm_sim_can_handlers)>("kelm_sim_can_handlers");
        add_model_ = l.function<decltype(kelm_sim_can_add_model)>("kelm_sim_can_add_model");
        add_family_ = l.function<decltype(kelm_sim_can_add_family)>("kelm_sim_can_add_family");
        hold_stops_ = l.function<decltype(kelm_sim_can_hold_ndw_stops)>("kelm_sim_can_hold_ndw_stops");
        release_stops_ = l.function<decltype(kelm_sim_can_release_ndw_stops)>("kelm_sim_can_release_ndw_stops");
        wait_held_stops_ = l.function<decltype(kelm_sim_can_wait_held_ndw_stops)>("kelm_sim_can_wait_held_ndw_stops");
        sdo_writes_ = l.function<decltype(kelm_sim_can_sdo_writes)>("kelm_sim_can_sdo_writes");
        wait_sdo_writes_ = l.function<decltype(kelm_sim_can_wait_sdo_writes)>("kelm_sim_can_wait_sdo_writes");
    }

    // Every control call was found.
    bool ready() const {
        // The open check comes first because an unopened library leaves every pointer null.
        return lib_.is_open() && add_bridge_ && set_bridge_config_ && set_bridge_error_ && bridge_config_ &&
               connected_ && set_node_ && set_object_ && get_object_ && inject_pdos_ && inject_emcy_ &&
               wait_idle_ && inline_delivery_ && fail_later_ && sdo_abort_ && sdo_abort_later_ && registered_ && handlers_ &&
               add_model_ && add_family_ && hold_stops_ && release_stops_ && wait_held_stops_ && sdo_writes_ &&
               wait_sdo_writes_;
    }
    const kelm_sim::SimulatorLibrary& lib() const { return lib_; }

    // The idle wait comes before the library reset, so the reset runs only after the simulator
    // work that wait_idle covers is done. wait_idle skips a missing export, so this step does not
    // depend on ready().
    void reset() const {
        wait_idle();
        lib_.reset();
    }
    std::string log() const { return lib_.call_log(); }
    // Goes through the library object, not a kelm_sim_can export. count defaults to 1.
    bool fail(const char* name, int32_t status, uint32_t count = 1) const {
        return lib_.inject_fault(name, status, count);
    }
    bool preset(const char* key, const char* value) const { return lib_.preset(key, value); }

    // The addresses are passed as raw pointers to 4 and 6 bytes. The default version 1.12 is the
    // same one the set-up file writes back for a bridge line that gives no version.
    int32_t add_bridge(std::array<uint8_t, 4> ip, std::array<uint8_t, 6> mac, uint8_t major = 1,
                       uint8_t minor = 12) const {
        return add_bridge_(ip.data(), mac.data(), major, minor);
    }
    int32_t set_bridge_config(int32_t b, uint8_t node, uint32_t rate) const { return set_bridge_config_(b, node, rate); }
    int32_t set_bridge_error(int32_t b, uint32_t error, int32_t resets) const {
        return set_bridge_error_(b, error, resets);
    }
    // Both outputs start at zero and the export's return value is dropped, so the pair is the only
    // result the caller sees.
    std::pair<uint8_t, uint32_t> bridge_config(int32_t b) const {
        uint8_t node = 0;
        uint32_t rate = 0;
        bridge_config_(b, &node, &rate);
        return {node, rate};
    }
    int32_t connected_bridge() const { return connected_(); }
    // The flags are passed as 1 or 0. The family tests pass -1 for operationalAfter to make a node
    // that never becomes operational.
    int32_t set_node(uint8_t id, bool present = true, bool found = true, int32_t operationalAfter = 0) const {
        return set_node_(id, present ? 1 : 0, found ? 1 : 0, operationalAfter);
    }
    // The vector is taken by value and its data and size are passed on; an empty vector passes
    // size 0.
    int32_t set_object(uint8_t node, uint16_t index, uint8_t sub, std::vector<uint8_t> bytes) const {
        return set_object_(node, index, sub, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    // Little-endian value of `size` bytes.
    int32_t set_value(uint8_t node, uint16_t index, uint8_t sub, uint32_t value, uint32_t size) const {
        // The vector is exactly `size` bytes long, and at most four of them are filled, least
        // significant first. For value 0x12345678 and size 2 the bytes are 78 56. With size 6,
        // bytes 4 and 5 stay zero.
        std::vector<uint8_t> bytes(size);
        for (uint32_t i = 0; i < size && i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
        return set_object(node, index, sub, bytes);
    }
    // The object's bytes; empty when it does not exist.
    std::vector<uint8_t> object(uint8_t node, uint16_t index, uint8_t sub) const {
        // The first call, with a null buffer and length 0, asks for the size. A result of 0 or
        // less gives an empty vector.
        const int32_t n = get_object_(node, index, sub, nullptr, 0);
        if (n <= 0) return {};
        std::vector<uint8_t> bytes(static_cast<size_t>(n));
        // The second call fills a buffer of exactly the size the first call reported.
        get_object_(node, index, sub, bytes.data(), static_cast<uint32_t>(n));
        return bytes;
    }
    uint32_t value(uint8_t node, uint16_t index, uint8_t sub) const {
        const std::vector<uint8_t> bytes = object(node, index, sub);
        uint32_t v = 0;
        // Rebuilds the value from the first four bytes at most, little-endian, so it undoes
        // set_value for sizes up to 4. An absent object reads as 0, and any bytes past the fourth
        // are ignored.
        for (size_t i = 0; i < bytes.size() && i < 4; ++i) v |= uint32_t{bytes[i]} << (8 * i);
        return v;
    }
    int32_t inject_pdos(const std::vector<CAN_PdoRecord>& pdos, int32_t overrun = 0) const {
        return inject_pdos_(pdos.data(), static_cast<uint32_t>(pdos.size()), overrun);
    }
    int32_t inject_emcy(int32_t w1, int32_t w2, const std::array<uint8_t, CAN_EMCY_BLOCK_SIZE>& block,
                        uint8_t last) const {
        return inject_emcy_(w1, w2, block.data(), last);
    }
    void wait_idle() const {
        // This is the only wrapper that allows a missing export, which lets reset() call it when
        // the library is not ready.
        if (wait_idle_) wait_idle_();
    }
    // Deliveries on the injecting thread (see kelm_sim_can_inline_delivery).
    void inline_delivery(bool on) const { inline_delivery_(on ? 1 : 0); }
    int32_t fail_later(const char* name, uint32_t skip, int32_t status, uint32_t count = 1) const {
        return fail_later_(name, skip, status, count);
    }
    int32_t sdo_abort(const char* name, uint32_t abortCode, uint32_t count = 1) const {
        return sdo_abort_(name, abortCode, count);
    }
    int32_t sdo_abort_later(const char* name, uint32_t skip, uint32_t abortCode, uint32_t count = 1) const {
        return sdo_abort_later_(name, skip, abortCode, count);
    }
    std::vector<uint32_t> registered_pdos() const {
        // Holds up to 64 ids; the count the export returns cuts the vector down to the ids
        // actually written.
        std::vector<uint32_t> ids(64);
        const int32_t n = registered_(ids.data(), static_cast<int32_t>(ids.size()));
        ids.resize(static_cast<size_t>(n));
        return ids;
    }
    int32_t handlers() const { return handlers_(); }
    int32_t add_model(uint8_t node, const char* model) const { return add_model_(node, model); }
    int32_t add_family(int32_t systemType) const { return add_family_(systemType); }
    // The ND wheel's stopped reports kept back until released (see
    // kelm_sim_can_hold_ndw_stops); the wait returns once `count` are kept.
    void hold_ndw_stops() const { hold_stops_(); }
    int32_t release_ndw_stops() const { return release_stops_(); }
    int32_t wait_held_ndw_stops(int32_t count) const { return wait_held_stops_(count); }
    // The SDO writes the nodes took so far, and the wait for a count of them
    // (see kelm_sim_can_sdo_writes).
    int32_t sdo_writes() const { return sdo_writes_(); }
    int32_t wait_sdo_writes(int32_t count) const { return wait_sdo_writes_(count); }

private:
    // Opened in the constructor's initializer. Every pointer below is looked up from it.
    kelm_sim::SimulatorLibrary lib_;
    // All the pointers start null and stay null when the library fails to open.
    decltype(&kelm_sim_can_add_bridge) add_bridge_ = nullptr;
    decltype(&kelm_sim_can_set_bridge_config) set_bridge_config_ = nullptr;
    decltype(&kelm_sim_can_set_bridge_error) set_bridge_error_ = nullptr;
    decltype(&kelm_sim_can_bridge_config) bridge_config_ = nullptr;
    decltype(&kelm_sim_can_connected_bridge) connected_ = nullptr;
    decltype(&kelm_sim_can_set_node) set_node_ = nullptr;
    decltype(&kelm_sim_can_set_object) set_object_ = nullptr;
    decltype(&kelm_sim_can_get_object) get_object_ = nullptr;
    decltype(&kelm_sim_can_inject_pdos) inject_pdos_ = nullptr;
    decltype(&kelm_sim_can_inject_emcy) inject_emcy_ = nullptr;
    decltype(&kelm_sim_can_wait_idle) wait_idle_ = nullptr;
    decltype(&kelm_sim_can_inline_delivery) inline_delivery_ = nullptr;
    decltype(&kelm_sim_can_fail_later) fail_later_ = nullptr;
    decltype(&kelm_sim_can_inject_sdo_abort) sdo_abort_ = nullptr;
    decltype(&kelm_sim_can_sdo_abort_later) sdo_abort_later_ = nullptr;
    decltype(&kelm_sim_can_registered_pdos) registered_ = nullptr;
    decltype(&kelm_sim_can_handlers) handlers_ = nullptr;
    decltype(&kelm_sim_can_add_model) add_model_ = nullptr;
    decltype(&kelm_sim_can_add_family) add_family_ = nullptr;
    decltype(&kelm_sim_can_hold_ndw_stops) hold_stops_ = nullptr;
    decltype(&kelm_sim_can_release_ndw_stops) release_stops_ = nullptr;
    decltype(&kelm_sim_can_wait_held_ndw_stops) wait_held_stops_ = nullptr;
    decltype(&kelm_sim_can_sdo_writes) sdo_writes_ = nullptr;
    decltype(&kelm_sim_can_wait_sdo_writes) wait_sdo_writes_ = nullptr;
};
