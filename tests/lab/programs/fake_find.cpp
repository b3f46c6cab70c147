// Stand-in for find (Wine's lacks /I): find [/V] [/C] [/I] "text" [file...]
// prints the lines of standard input or of the files that hold text. Exit
// code 0 when a line was found, 1 when none, 2 when a file is missing.
#include <string>
#include <vector>

#include "core/support/handles_win.hpp"
#include "fake_support.hpp"

namespace {

using qw::lab::iequals;
using qw::lab::read_all;

std::string lower(std::string s) {
  for (char& c : s) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return s;
}

struct Options {
  bool invert = false, count = false, ignore_case = false;
  std::string text;
};

// Matching lines of data, each ending in CR LF; count receives their number.
std::string matches(const std::string& data, const Options& o, size_t& count) {
  std::string out;
  std::string needle = o.ignore_case ? lower(o.text) : o.text;
  for (const auto& line : qw::lab::split_lines(data)) {
    bool hit = (o.ignore_case ? lower(line) : line).find(needle) != std::string::npos;
    if (hit != o.invert) {
      ++count;
      out += line + "\r\n";
    }
  }
  return out;
}

}  // namespace

int wmain() {
  qw::lab::log_call(L"find");
  auto a = qw::lab::arguments();
  Options o;
  std::vector<std::wstring> files;
  bool have_text = false;
  for (size_t i = 1; i < a.size(); ++i) {
    if (iequals(a[i], L"/V")) o.invert = true;
    else if (iequals(a[i], L"/C")) o.count = true;
    else if (iequals(a[i], L"/I")) o.ignore_case = true;
    else if (!have_text) { o.text = qw::lab::to_utf8(a[i]); have_text = true; }
    else files.push_back(a[i]);
  }
  if (!have_text) {
    qw::lab::print_err("FIND: Parameter format not correct\r\n");
    return 2;
  }
  size_t total = 0;
  int rc = 0;
  if (files.empty()) {
    size_t n = 0;
    std::string out = matches(read_all(GetStdHandle(STD_INPUT_HANDLE)), o, n);
    qw::lab::print_out(o.count ? std::to_string(n) + "\r\n" : out);
    total += n;
  }
  for (const auto& f : files) {
    qw::ScopedFile file(CreateFileW(f.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
      qw::lab::print_err("File not found - " + qw::lab::to_utf8(f) + "\r\n");
      rc = 2;
      continue;
    }
    size_t n = 0;
    std::string out = matches(read_all(file.get()), o, n);
    std::string head = "\r\n---------- " + qw::lab::to_utf8(f);
    qw::lab::print_out(o.count ? head + ": " + std::to_string(n) + "\r\n" : head + "\r\n" + out);
    total += n;
  }
  if (rc != 0) return rc;
  // The real find says nothing here; the scripts read only the exit code
  // (their standard output goes to nul), and a word on standard error keeps
  // a silent exit 1 Wine's alone.
  if (total == 0) qw::lab::print_err("FIND: no line matched\r\n");
  return total > 0 ? 0 : 1;
}
