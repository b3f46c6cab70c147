// The install mode: the folder choice with its prompt, then the install
// sequence.
#pragma once

#include <string>

namespace qw {

// Proposes a folder (the prompt, or in silent mode the candidate as it is)
// and installs there. Exit code 0, also when the user cancels.
int run_install_with_choice();
// A folder the user named (--dir, the folder browser): refused with exit
// code 1 when it exists and others can change it, else run_install.
int run_install_into(const std::string& folder);
// Stops the programs, writes the payloads (a failure ends the process with
// exit code 1), registers and starts the suite. Exit code 0.
int run_install(const std::string& folder);

}  // namespace qw
