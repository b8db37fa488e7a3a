#include "sim/world/world_state_file.h"

#include <cstdio>
#include <fstream>

namespace kelm::sim {

bool write_world_state(const std::string& path, const WorldState& state) {
    // One writer per state file (its board), so a fixed temporary name does.
    const std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << world_state_text(state);
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace kelm::sim
