#include "tray/base/elevated_launch.hpp"

#include "core/support/quoting.hpp"

namespace qw {

std::string run_elevated_command_line(std::string_view file, bool wait) {
  const std::string script = std::string("Start-Process -Verb RunAs ") + (wait ? "-Wait " : "") +
                             "-FilePath '" + escape_for_ps_single_quotes(file) + "'";
  return "powershell -NoProfile -Command " + quote_crt_argument_always(script);
}

}  // namespace qw
