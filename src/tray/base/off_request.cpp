#include "tray/base/off_request.hpp"

#include "core/support/mutex.hpp"

namespace qw {

void begin_off_request(OffRequestGate& gate) {
  std::lock_guard<Mutex> hold(gate.write_lock);
  gate.epoch.fetch_add(1);
  gate.off_in_force.store(true);
}

void begin_on_request(OffRequestGate& gate) {
  std::lock_guard<Mutex> hold(gate.write_lock);
  gate.epoch.fetch_add(1);
  gate.off_in_force.store(false);
}

OffSnapshot off_snapshot(const OffRequestGate& gate) {
  // Epoch first: a request that comes between the two loads then shows as
  // a moved epoch at the end of the cycle.
  const std::uint64_t epoch = gate.epoch.load();
  return {epoch, gate.off_in_force.load()};
}

bool on_write_permitted(const OffSnapshot& at_start, const OffSnapshot& now) {
  return !at_start.off_in_force && !now.off_in_force && at_start.epoch == now.epoch;
}

bool write_on_unless_off_requested(OffRequestGate& gate, const OffSnapshot& at_start,
                                   const std::function<void()>& write_on) {
  std::lock_guard<Mutex> hold(gate.write_lock);
  if (!on_write_permitted(at_start, off_snapshot(gate))) return false;
  write_on();
  return true;
}

}  // namespace qw
