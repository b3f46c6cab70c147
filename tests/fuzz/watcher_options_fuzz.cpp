// The watcher's command line and its pinned-IP sources: the arguments as
// Windows hands them over (valid UTF-8) and expected-exit-ip.txt's text as
// the program reads it (decode_text_file of any bytes).
#include <string>

#include "core/domain/state_files.hpp"
#include "core/support/ipv4.hpp"
#include "core/support/text.hpp"
#include "options_support.hpp"
#include "watcher/check_once.hpp"
#include "watcher/watcher_options.hpp"

namespace {

// Follows one run of the watcher from its arguments to its verdict. The arguments first select a
// mode, then go with a simulated file to resolve_pinned_ip, and the address that comes out is
// judged against a made-up probe result. Each stage is compared with a result worked out here,
// including the notice text and the number of file reads.
const char* const WORDS[] = {"--install", "--uninstall", "--check-once", "--test-banner",
                             "--ip",      "10.0.0.2",    " 203.0.113.7\t", "300.1.1.1",
                             "--INSTALL", "-ip",         "quillon-watch.exe", ""};
// The order is significant: each index is cast to WatcherMode below, so it must match the values
// of the enumeration.
const char* const OPTIONS[] = {"--install", "--uninstall", "--check-once", "--test-banner"};
const char* const PATH = "C:\\users\\me\\.quillon-watch\\expected-exit-ip.txt";

bool has(const std::vector<std::string>& args, const char* option) {
  return std::find(args.begin(), args.end(), option) != args.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const bool file_readable = in.ConsumeBool();
  const std::string file_bytes = in.ConsumeRandomLengthString(64);
  const std::vector<std::string> args = qw::fuzz::consume_arguments(in, WORDS);

  // The mode: the first option of the table order that any argument equals,
  // wherever it stands; near misses and order change nothing.
  const qw::WatcherMode mode = qw::choose_mode(args);
  qw::WatcherMode want = qw::WatcherMode::Run;
  // Counting down lets the lowest index write last and win: with "--test-banner" (3) and
  // "--install" (0) both present, want ends as mode 0.
  for (int i = 3; i >= 0; --i) {
    if (has(args, OPTIONS[i])) want = static_cast<qw::WatcherMode>(i);
  }
  QW_FUZZ_CHECK(mode == want);
  std::vector<std::string> shuffled(args.rbegin(), args.rend());
  for (const char* option : OPTIONS) {
    for (std::string& miss : qw::fuzz::near_misses(option)) shuffled.push_back(std::move(miss));
  }
  QW_FUZZ_CHECK(qw::choose_mode(shuffled) == mode);

  // Counts calls through the lambda's reference capture, to show that a valid "--ip" value leaves
  // the file unread and that otherwise it is read exactly once.
  int file_reads = 0;
  const auto read_file = [&]() -> std::optional<std::string> {
    ++file_reads;
    return file_readable ? qw::decode_text_file(file_bytes) : std::nullopt;
  };
  const auto path_text = [] { return std::string(PATH); };
  const qw::PinnedIpOutcome got = qw::resolve_pinned_ip(args, read_file, path_text);
  QW_FUZZ_CHECK(file_reads <= 1);
  // Either an address or a configuration error comes back, never both and never neither.
  QW_FUZZ_CHECK(got.config_error.has_value() == got.pinned.empty());
  if (!got.pinned.empty()) QW_FUZZ_CHECK(qw::is_valid_ipv4(got.pinned) && qw::trim(got.pinned) == got.pinned);

  const auto flag = std::find(args.begin(), args.end(), "--ip");
  // Only the first "--ip" counts. The end test must come before flag[1], because the flag may be
  // the last argument and have no value.
  const bool flag_decides = flag != args.end() && flag + 1 != args.end() && qw::is_valid_ipv4(flag[1]);
  if (flag_decides) {
    QW_FUZZ_CHECK(got.pinned == qw::trim(flag[1]) && got.stderr_text.empty() && file_reads == 0);
  } else {
    // A missing value and an invalid one give the same notice; without the flag the fallback to
    // the file is silent.
    const std::string notice = flag == args.end()
        ? std::string()
        : std::string("--ip given but not a valid IPv4, falling back to ") + PATH + "\n";
    QW_FUZZ_CHECK(got.stderr_text == notice && file_reads == 1);
    // Decodes the bytes again instead of calling read_file, which would raise the count.
    const auto text = file_readable ? qw::decode_text_file(file_bytes) : std::nullopt;
    const auto from_file = text ? qw::pinned_ip_from_text(*text) : std::nullopt;
    QW_FUZZ_CHECK(got.pinned == from_file.value_or(""));
  }

  // The one-shot report: connectivity is judged before configuration.
  const std::optional<std::string> probed =
      in.ConsumeBool() ? std::optional<std::string>(in.ConsumeBool() ? got.pinned : "198.51.100.1")
                       : std::nullopt;
  const qw::CheckOnceVerdict verdict = qw::check_once_verdict(got.pinned, probed, "ip-api.com");
  // The order of the tests matters. No answer gives 2 even when no address is pinned, and an empty
  // pinned address gives 3 even when the probed text is empty too and would compare equal.
  const int want_code = !probed ? 2 : got.pinned.empty() ? 3 : *probed == got.pinned ? 0 : 1;
  QW_FUZZ_CHECK(verdict.exit_code == want_code);
  QW_FUZZ_CHECK(!verdict.text.empty() && verdict.text.back() == '\n' && qw::is_valid_utf8(verdict.text));
  return 0;
}
