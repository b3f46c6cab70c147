// Windows path text as the installer gets it: a "--dir" or "--extract"
// value, the folder picked in the browser, the image path of a running
// sing-box.exe. All of it comes from UTF-16, so the input is valid UTF-8
// without NUL; a path and a file name are cut from one input.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "core/support/windows_paths.hpp"
#include "fuzz_support.hpp"

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool starts_with(std::string_view text, std::string_view head) {
  return text.substr(0, head.size()) == head;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  std::string name = qw::fuzz::as_windows_text(in.ConsumeRandomLengthString(16));
  std::erase_if(name, is_separator);
  const std::string path = qw::fuzz::as_windows_text(in.ConsumeRemainingBytesAsString());

  const std::size_t root = qw::path_root_length(path);
  QW_FUZZ_CHECK(root <= path.size());
  const std::string whole = qw::strip_trailing_separators(path);
  QW_FUZZ_CHECK(starts_with(path, whole) && whole.size() >= root);
  QW_FUZZ_CHECK(whole.size() == root || !is_separator(whole.back()));
  QW_FUZZ_CHECK(qw::strip_trailing_separators(whole) == whole);

  if (const auto parent = qw::parent_folder(path)) {
    QW_FUZZ_CHECK(parent->size() < whole.size() && starts_with(whole, *parent));
    QW_FUZZ_CHECK(parent->size() >= root && !parent->empty());
  }

  // Every folder to create, outermost first, each one a longer prefix; the
  // last is the path itself.
  const std::vector<std::string> chain = qw::folder_chain(path);
  for (std::size_t i = 0; i < chain.size(); ++i) {
    QW_FUZZ_CHECK(starts_with(whole, chain[i]) && chain[i].size() > root);
    if (i > 0) QW_FUZZ_CHECK(chain[i].size() > chain[i - 1].size());
  }
  QW_FUZZ_CHECK(chain.empty() == (whole.size() == root));
  if (!chain.empty()) QW_FUZZ_CHECK(chain.back() == whole);

  // A name joined to the folder stays a component of its own, except after
  // a bare drive ("C:"), which Windows reads as that drive's current folder.
  if (!name.empty()) {
    const std::string joined = qw::join_path(path, name);
    QW_FUZZ_CHECK(starts_with(joined, path) && joined.size() >= name.size() &&
                  joined.compare(joined.size() - name.size(), name.size(), name) == 0);
    const std::size_t before = joined.size() - name.size();
    const bool bare_drive = root == path.size() && !path.empty() && path.back() == ':';
    QW_FUZZ_CHECK(before == 0 || is_separator(joined[before - 1]) || bare_drive);
    QW_FUZZ_CHECK(joined.size() - path.size() - name.size() <= 1);
  }
  return 0;
}
