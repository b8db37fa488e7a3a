// The runtime folder a virtual instrument gives its application: the frame
// grabber's lock between processes lives in XDG_RUNTIME_DIR, so
// applications under two instruments side by side would otherwise share
// one grabber lock and wait for each other. The cost: the application no
// longer finds the desktop's sockets there (session bus, sound server); a
// relative WAYLAND_DISPLAY is made absolute so a window still finds its
// display.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kelm::virt {

// Makes `folder`/run, private to the user. False with a message in `error`.
bool make_runtime_folder(const std::string& folder, std::string& error);

// The variables that point the application at `folder`/run.
std::vector<std::pair<std::string, std::string>> runtime_environment(const std::string& folder);

}  // namespace kelm::virt
