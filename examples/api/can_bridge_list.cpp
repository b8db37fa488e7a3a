// can_bridge_list: lists the CAN bridges on the network through the bridge
// library, here its simulator with one bridge added.
//
//   KELM_LIB_PATH=<folder of libKelmCANopen.so> can_bridge_list
//
// Shows the first call of a CAN instrument: can_enumerate_bridges loads
// "KelmCANopen.dll" on first use and lists the bridges (-1 when the library
// fails; ERR_CAN_NOT_CONNECTED in its error out-parameter when it cannot be
// loaded). The instrument start-up then connects to one of them
// (can_init_node_availability) and talks to the nodes through SDOs. The
// simulator stands where the network would be: it is loaded by the same
// name and given one bridge through its control calls. The bridge list
// carries the bridge library's own records, so its header is the library's
// internal one (reached through kelm_internal, like the simulator's).
#include <cstdio>

#include "can/can_bridges.h"
#include "kelm/errors/err_name.h"
#include "sim/can/can_sim_api.h"
#include "sim/shlib/sim_library.h"

int main() {
    const kelm_sim::SimulatorLibrary sim("KelmCANopen.dll");
    const auto add_bridge = sim.library().function<decltype(kelm_sim_can_add_bridge)>("kelm_sim_can_add_bridge");
    if (!sim.is_open() || add_bridge == nullptr) {
        std::fprintf(stderr, "can_bridge_list: no simulator: %s\n", sim.error().text.c_str());
        return 2;
    }
    const uint8_t ip[4] = {192, 168, 10, 20};
    const uint8_t mac[6] = {0x00, 0x0B, 0x4B, 0x01, 0x02, 0x03};
    add_bridge(ip, mac, 1, 12);

    CanBridgeList list{};
    int32_t err = 0;
    const int32_t count = can_enumerate_bridges(list, &err);
    if (count < 0) {
        std::fprintf(stderr, "can_bridge_list: the bridge library failed: %s\n", err_name(err));
        return 3;
    }
    for (int32_t i = 0; i < count; ++i)
        std::printf("bridge %d at %u.%u.%u.%u\n", i, list[i].ip[0], list[i].ip[1], list[i].ip[2], list[i].ip[3]);
    std::printf("%d bridge(s) found\n", count);
    return 0;
}
