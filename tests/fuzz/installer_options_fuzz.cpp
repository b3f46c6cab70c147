// The installer's command line, as Windows hands it over (valid UTF-8).
#include <optional>
#include <string>

#include "core/support/case_fold.hpp"
#include "installer/modes/install_options.hpp"
#include "options_support.hpp"

namespace {

const char* const WORDS[] = {"--extract", "--uninstall", "--dir", "--silent", "/S", "/s",
                             "--DIR",     "--Extract",   "C:\\a b", "D:\\out", "--S\xC4\xB0LENT",
                             "quillon-watch-setup.exe", ""};

// Index of the first argument equal to option, ASCII case ignored.
std::optional<std::size_t> first(const std::vector<std::string>& args, std::string_view option) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (qw::iequals_ascii(args[i], option)) return i;
  }
  return std::nullopt;
}

// Not options in any letter case: none of these may count.
const char* const MISSES[] = {"-extract", "--extract=x", " --dir", "--dir ", "/silent", "S",
                              "--uninstal", "\xEF\xBC\x8D-dir", "--S\xC4\xB0LENT"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::vector<std::string> args = qw::fuzz::consume_arguments(in, WORDS);
  const qw::SetupCommand got = qw::parse_setup_command(args);

  // The table: --extract before --uninstall before --dir; a value is the
  // argument after the option's first occurrence, unchanged.
  qw::SetupCommand want;
  want.silent = first(args, "--silent") || first(args, "/S");
  const auto extract = first(args, "--extract");
  const auto dir = first(args, "--dir");
  if (extract) {
    want.mode = *extract + 1 < args.size() ? qw::SetupMode::Extract : qw::SetupMode::ExtractUsage;
    if (*extract + 1 < args.size()) want.folder = args[*extract + 1];
  } else if (first(args, "--uninstall")) {
    want.mode = qw::SetupMode::Uninstall;
  } else if (dir && *dir + 1 < args.size()) {
    want.mode = qw::SetupMode::InstallInto;
    want.folder = args[*dir + 1];
  }
  QW_FUZZ_CHECK(got.mode == want.mode && got.folder == want.folder && got.silent == want.silent);

  // Near misses in front of everything change nothing.
  std::vector<std::string> padded(std::begin(MISSES), std::end(MISSES));
  padded.insert(padded.end(), args.begin(), args.end());
  const qw::SetupCommand again = qw::parse_setup_command(padded);
  QW_FUZZ_CHECK(again.mode == got.mode && again.folder == got.folder && again.silent == got.silent);
  return 0;
}
