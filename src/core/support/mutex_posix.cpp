#include "core/support/mutex.hpp"

namespace qw {

void Mutex::lock() { lock_.lock(); }
void Mutex::unlock() { lock_.unlock(); }

}  // namespace qw
