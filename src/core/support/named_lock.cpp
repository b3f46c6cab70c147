#include "core/support/named_lock.hpp"

namespace qw {

std::string named_lock_sddl(std::string_view user_sid) {
  // P: nothing inherited; GA: all access for the user and SYSTEM; ML at
  // medium with NR NW NX: nothing below medium gets in.
  return "D:P(A;;GA;;;" + std::string(user_sid) + ")(A;;GA;;;SY)S:(ML;;NRNWNX;;;ME)";
}

std::string lock_trouble_line(std::string_view name, std::string_view trouble,
                              std::string_view meanwhile) {
  return "lock " + std::string(name) + " " + std::string(trouble) + "; " +
         std::string(meanwhile);
}

std::string lock_unavailable_text(unsigned long error) {
  return "cannot be made or opened (error " + std::to_string(error) + ")";
}

std::string lock_busy_text(unsigned long wait_ms) {
  return "was held by another process for " + std::to_string(wait_ms) + " ms";
}

}  // namespace qw
