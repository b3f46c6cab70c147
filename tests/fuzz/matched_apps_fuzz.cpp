// What the guard reads from other processes and from the system: command
// lines (out of another process's memory, as UTF-16, so valid UTF-8 here),
// the exclusion entries of QUILLON_WATCH_KILL_EXCLUDE, the command-line
// descriptor's raw bytes, and the names in the resolver cache (raw UTF-16,
// zero-terminated, read in place: any unit may appear).
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/support/case_fold.hpp"
#include "core/support/text.hpp"
#include "fuzz_support.hpp"
#include "tray/apps/matched_apps.hpp"
#include "tray/apps/process_identity.hpp"
#include "tray/guard/dns_watch.hpp"

namespace {

// Exact names, other casings and near misses (a trailing blank, no extension, a longer word).
// check_match takes classify_image's verdict on them as given, so it tests what follows from a
// class, not the class itself.
const char* const IMAGES[] = {"claude.exe", "CLAUDE.EXE", "node.exe", "Node.Exe", "node.exe ",
                              "claude", "nodejs.exe", "explorer.exe"};

// The start of the code point that holds byte at, in valid UTF-8.
std::size_t code_point_start(std::string_view text, std::size_t at) {
  while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  // An offset equal to the size comes back unchanged, which leaves an empty second half. In "é"
  // (C3 A9), offset 1 falls on a continuation byte and moves back to 0.
  return at;
}

void check_lower_case(const std::string& text, std::size_t cut) {
  const std::string lowered = qw::to_lower_full(text);
  QW_FUZZ_CHECK(qw::is_valid_utf8(lowered));
  // Every code point is lowered on its own, so the lowered parts of a text
  // make the lowered text: a piece found in one is found in the other.
  cut = code_point_start(text, std::min(cut, text.size()));
  // The cut has to lie between code points: halves of a split one would be invalid UTF-8, and the
  // sum could differ for that reason alone.
  QW_FUZZ_CHECK(qw::to_lower_full(text.substr(0, cut)) + qw::to_lower_full(text.substr(cut)) == lowered);
  // The two foldings are compared on pure ASCII only, since beyond it the full one may change
  // letters that the ASCII one leaves.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    QW_FUZZ_CHECK(lowered == qw::to_lower_ascii(text));
  }
}

// Rebuilds the list by hand: split at commas, trim, drop blank pieces, lower the rest. Order and
// duplicates count, so " A,,b,a" must give "a", "b", "a".
void check_exclusions(const std::string& value, const std::vector<std::string>& entries) {
  std::vector<std::string> want;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = value.find(',', start);
    const std::string_view piece =
        qw::trim(std::string_view(value).substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (!piece.empty()) want.push_back(qw::to_lower_full(piece));
    // Leaves only after the last piece is handled. After a trailing comma, start equals the size,
    // which substr still accepts, giving an empty piece.
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  QW_FUZZ_CHECK(entries == want);
}

void check_match(FuzzedDataProvider& in, const std::string& command_line,
                 const std::vector<std::string>& entries) {
  const std::string image = in.PickValueInArray(IMAGES);
  const auto pid = in.ConsumeIntegral<std::uint32_t>();
  // Two free 32-bit ids would hardly ever be equal, so a coin flip forces the case of the guard's
  // own process.
  const auto own_pid = in.ConsumeBool() ? pid : in.ConsumeIntegral<std::uint32_t>();
  const bool readable = in.ConsumeBool();
  // The callbacks count their calls, because how often each source is read is checked as well as
  // the result.
  int line_reads = 0, exclusion_reads = 0;
  const auto target = qw::match_process(
      image, pid, own_pid,
      [&]() -> std::optional<std::string> {
        ++line_reads;
        return readable ? std::optional<std::string>(command_line) : std::nullopt;
      },
      [&] {
        ++exclusion_reads;
        return entries;
      });

  const qw::MatchedImage kind = qw::classify_image(qw::default_guarded_apps(), image);
  // An unreadable command line counts as an empty one: it names no mark, so a Marked image is then
  // no match.
  const std::string lowered = qw::to_lower_full(readable ? command_line : "");
  const bool names_mark = lowered.find("claude-code") != std::string::npos;
  const bool excluded = std::any_of(entries.begin(), entries.end(), [&](const std::string& e) {
    return lowered.find(e) != std::string::npos;
  });
  bool want = false;
  if (pid != own_pid && kind == qw::MatchedImage::Named) want = true;
  if (pid != own_pid && kind == qw::MatchedImage::Marked) {
    want = names_mark && !excluded;
    // The exclusions are asked for once, and only after the mark was found in the line.
    QW_FUZZ_CHECK(exclusion_reads == (names_mark ? 1 : 0));
  } else {
    QW_FUZZ_CHECK(exclusion_reads == 0);
  }
  // A Named image matches whatever its line says, yet the line is still read once, as the target
  // carries it.
  QW_FUZZ_CHECK(line_reads == (pid != own_pid && kind != qw::MatchedImage::Other ? 1 : 0));
  QW_FUZZ_CHECK(target.has_value() == want);
  if (target) {
    QW_FUZZ_CHECK(target->pid == pid && target->image == image);
    QW_FUZZ_CHECK(target->command_line ==
                  (kind == qw::MatchedImage::Marked ? lowered : (readable ? command_line : "")));
  }
  QW_FUZZ_CHECK(qw::node_line_matches(lowered, entries) == (names_mark && !excluded));
}

void check_descriptor(FuzzedDataProvider& in) {
  unsigned char bytes[qw::COMMAND_LINE_DESCRIPTOR_BYTES] = {};
  for (unsigned char& b : bytes) b = in.ConsumeIntegral<unsigned char>();
  const qw::CommandLineDescriptor descriptor = qw::parse_command_line_descriptor(bytes);
  QW_FUZZ_CHECK(descriptor.length == (bytes[0] | bytes[1] << 8));
  QW_FUZZ_CHECK(descriptor.maximum_length == (bytes[2] | bytes[3] << 8));
  std::uint64_t buffer = 0;
  // Little-endian: byte 15 goes in first and ends up highest, byte 8 lowest.
  for (int i = 15; i >= 8; --i) buffer = buffer << 8 | bytes[i];
  QW_FUZZ_CHECK(descriptor.buffer == buffer);
  const auto units = qw::command_line_units(descriptor);
  const bool usable = descriptor.length >= 1 && descriptor.length <= qw::COMMAND_LINE_MAX_BYTES && buffer != 0;
  QW_FUZZ_CHECK(units.has_value() == usable);
  // An odd length rounds down: 5 bytes give 2 units, and 1 byte gives a present value of 0.
  if (units) QW_FUZZ_CHECK(*units == descriptor.length / 2u && *units * 2 <= qw::COMMAND_LINE_MAX_BYTES);
}

bool holds_folded(std::u16string_view name, std::string_view domain) {
  std::string folded;
  // A unit beyond ASCII becomes a byte that no ASCII domain holds. Plain narrowing would turn
  // U+0141 into 'A' and could fake a match.
  for (const char16_t c : name) folded += c < 0x80 ? static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c) : '\x80';
  return folded.find(domain) != std::string::npos;
}

void check_dns_name(FuzzedDataProvider& in) {
  const std::size_t max_chars = in.ConsumeIntegralInRange<std::size_t>(0, 300);
  // Exactly the units read from the cache and the terminator: ASan sees any
  // read beyond it.
  std::vector<char16_t> units;
  // Up to 400 units against a limit of at most 300 characters, so names longer than the limit
  // occur too.
  while (in.remaining_bytes() >= 2 && units.size() < 400) {
    const auto u = in.ConsumeIntegral<std::uint16_t>();
    units.push_back(static_cast<char16_t>(u));
  }
  units.push_back(0);
  const std::u16string_view name = qw::bounded_dns_name(units.data(), max_chars);
  QW_FUZZ_CHECK(name.data() == units.data() && name.size() < units.size());
  QW_FUZZ_CHECK(name.find(u'\0') == std::u16string_view::npos);
  std::size_t chars = 0;
  // A surrogate pair counts as one character and a lone surrogate also as one: D83D DE00 0061 is
  // three units but two characters.
  for (std::size_t i = 0; i < name.size(); ++i, ++chars) {
    if (name[i] >= 0xD800 && name[i] <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 &&
        name[i + 1] <= 0xDFFF) {
      ++i;
    }
  }
  // The name may end only at the limit or at the terminator. The size check above keeps this index
  // within units.
  QW_FUZZ_CHECK(chars <= max_chars && (chars == max_chars || units[name.size()] == 0));

  const bool watched = holds_folded(name, "claude.ai") || holds_folded(name, "anthropic.com");
  QW_FUZZ_CHECK(qw::holds_watched_domain(name) == watched);
  qw::DnsSeenNames seen;
  QW_FUZZ_CHECK(qw::note_dns_name(name, seen) == (watched && !name.empty()));
  QW_FUZZ_CHECK(!qw::note_dns_name(name, seen));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string command_line = qw::fuzz::as_windows_text(in.ConsumeRandomLengthString(200));
  const std::string exclude = qw::fuzz::as_windows_text(in.ConsumeRandomLengthString(60));
  const auto cut = in.ConsumeIntegral<std::uint8_t>();

  check_lower_case(command_line, cut);
  const std::vector<std::string> entries = qw::parse_kill_exclusions(exclude);
  check_exclusions(exclude, entries);
  QW_FUZZ_CHECK(qw::parse_kill_exclusions(std::nullopt).empty());
  check_match(in, command_line, entries);
  check_descriptor(in);
  // Runs last because it takes units until the input runs short or 400 are read, which would
  // starve a later check.
  check_dns_name(in);
  return 0;
}
