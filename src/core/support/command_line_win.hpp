// The process's arguments, split by the standard Windows rules.
#pragma once

#include <string>
#include <vector>

namespace qw {

std::vector<std::string> process_arguments();
bool has_argument(const std::vector<std::string>& args, const char* option);

}  // namespace qw
