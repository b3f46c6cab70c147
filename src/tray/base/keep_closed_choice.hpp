// What the guard does with matched apps that show up while the proxy is
// off: close them again, or let the next detection switch the proxy on.
#pragma once

#include <cstdint>

namespace qw {

enum class KeepClosedChoice : std::uint8_t {
  KeepClosed = 1,  // the default, and after every reset pass
  Allow = 2,       // only from the keep-closed question's "No"
};

}  // namespace qw
