// The names and lists the CAN switch-on reads from outside: a library
// file's name with its version, and the bridge list with any entries in any
// count, matched against a MAC address.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "can/can_bridges.h"
#include "fuzz_support.h"
#include "platform/modules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelm::fuzz;
    quiet();
    // The whole input is a file name.
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    const plat::FileVersion v = plat::file_version_from_name(name);
    expect(v.count >= 0 && v.count <= 4, "at most four version numbers", v.count);
    expect(v.count == 0 || name.find(".so.") != std::string_view::npos, "a version only after \".so.\"", v.count);

    // And a MAC address followed by bridge entries (a partial one dropped).
    if (size < 6) return 0;
    uint8_t mac[6];
    std::memcpy(mac, data, sizeof mac);
    std::vector<CAN_BridgeEntry> entries((size - 6) / sizeof(CAN_BridgeEntry));
    if (!entries.empty()) std::memcpy(entries.data(), data + 6, entries.size() * sizeof(CAN_BridgeEntry));
    const int32_t found = can_match_bridge(entries, std::span<const uint8_t, 6>(mac));
    const auto same = [&](const CAN_BridgeEntry& e) { return std::memcmp(e.mac, mac, sizeof mac) == 0; };
    const auto first = std::find_if(entries.begin(), entries.end(), same);
    expect(found == (first == entries.end() ? -1 : static_cast<int32_t>(first - entries.begin())),
           "the first entry with the same MAC address", found);
    return 0;
}
