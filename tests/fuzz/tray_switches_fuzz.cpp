// The tray controller's command line, as Windows hands it over (valid
// UTF-8), and the "--state-once" report of whatever a probe returns.
#include <string>

#include "core/support/text.hpp"
#include "options_support.hpp"
#include "tray/app/tray_switches.hpp"

namespace {

// Draws an argument list, works out the expected command from the switch tables, and compares it
// with choose_tray_command. The same arguments, reversed and padded with near misses, must then
// give the same command. The values drawn before the arguments feed the separate check of the
// report's text and exit code.
const char* const WORDS[] = {"--install",   "--uninstall", "--doctor",   "--kill-list",
                             "--kill-now",  "--state-once", "--Install", "--state-once ",
                             "vidiz-ovuv.exe", "203.0.113.7", ""};

bool has(const std::vector<std::string>& args, std::string_view wanted) {
  return std::find(args.begin(), args.end(), wanted) != args.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string pinned = qw::fuzz::as_windows_text(in.ConsumeRandomLengthString(20));
  const bool answered = in.ConsumeBool();
  // Two independent random strings would seldom be equal, so half the draws reuse pinned to reach
  // the ON state.
  const std::string probed = in.ConsumeBool() ? pinned : qw::fuzz::as_windows_text(in.ConsumeRandomLengthString(20));
  const std::vector<std::string> args = qw::fuzz::consume_arguments(in, WORDS);

  // The first table switch that any argument equals, wherever it stands;
  // then "--state-once"; then the tray. Near misses and order change nothing.
  const qw::TrayCommand command = qw::choose_tray_command(args);
  // The fallback is set first and the loop overrides it, so a one-shot switch wins even when
  // "--state-once" stands before it.
  qw::TrayCommand want = has(args, qw::STATE_ONCE_SWITCH) ? qw::TrayCommand::StateOnce
                                                          : qw::TrayCommand::Tray;
  for (const qw::SwitchDef& def : qw::ONE_SHOT_SWITCHES) {
    if (has(args, def.text)) {
      want = def.command;
      // Stopping at the first hit lets table order, not argument order, decide between two
      // switches.
      break;
    }
  }
  QW_FUZZ_CHECK(command == want);
  std::vector<std::string> shuffled(args.rbegin(), args.rend());
  for (const qw::SwitchDef& def : qw::ONE_SHOT_SWITCHES) {
    for (std::string& miss : qw::fuzz::near_misses(def.text)) shuffled.push_back(std::move(miss));
  }
  for (std::string& miss : qw::fuzz::near_misses(qw::STATE_ONCE_SWITCH)) shuffled.push_back(std::move(miss));
  QW_FUZZ_CHECK(qw::choose_tray_command(shuffled) == command);

  const std::string pinned_line = qw::state_once_pinned_line(pinned);
  QW_FUZZ_CHECK(pinned_line == "expected: " + (pinned.empty() ? std::string("<none>") : pinned) + "\n");
  // No answer is passed as nullopt, which differs from an empty answer: the first must exit with
  // 2, the second with 0.
  const qw::StateOnceReport report =
      qw::state_once_report(pinned, answered ? std::optional<std::string>(probed) : std::nullopt);
  QW_FUZZ_CHECK(report.exit_code == (answered ? 0 : 2));
  if (answered) {
    // Without the empty test, an empty pinned address and an empty answer would compare equal and
    // count as ON.
    const bool on = !pinned.empty() && probed == pinned;
    QW_FUZZ_CHECK(report.text == "exit IP : " + probed + "\nstate   : " + (on ? "ON" : "OFF") + "\n");
  }
  return 0;
}
