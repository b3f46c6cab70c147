#include "tray/health/off_request.hpp"

namespace qw {

void begin_off_request(OffRequestGate& gate) {
  std::lock_guard<std::mutex> hold(gate.write_lock);
  gate.epoch.fetch_add(1);
  gate.in_progress.store(true);
}

void end_off_request(OffRequestGate& gate) { gate.in_progress.store(false); }

OffSnapshot off_snapshot(const OffRequestGate& gate) {
  // Epoch first: an OFF request that begins between the two loads then shows
  // as a moved epoch at the end of the cycle.
  const std::uint64_t epoch = gate.epoch.load();
  return {epoch, gate.in_progress.load()};
}

bool on_write_permitted(const OffSnapshot& at_start, const OffSnapshot& now) {
  return !at_start.in_progress && !now.in_progress && at_start.epoch == now.epoch;
}

bool write_on_unless_off_requested(OffRequestGate& gate, const OffSnapshot& at_start,
                                   const std::function<void()>& write_on) {
  std::lock_guard<std::mutex> hold(gate.write_lock);
  if (!on_write_permitted(at_start, off_snapshot(gate))) return false;
  write_on();
  return true;
}

}  // namespace qw
