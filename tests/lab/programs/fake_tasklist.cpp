// Stand-in for tasklist (Wine's prints nothing): the processes of this
// wineserver in tasklist's table form, filtered by /FI "IMAGENAME eq <name>";
// /NH leaves out the header.
#include <string>

#include "fake_support.hpp"

namespace {

using qw::lab::iequals;

std::string pad_right(std::string s, size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

std::string pad_left(const std::string& s, size_t width) {
  return s.size() < width ? std::string(width - s.size(), ' ') + s : s;
}

// The image name of an "IMAGENAME eq <name>" filter, or empty.
std::wstring image_filter(const std::wstring& filter) {
  const std::wstring key = L"IMAGENAME eq ";
  if (filter.size() > key.size() && iequals(filter.substr(0, key.size()), key)) return filter.substr(key.size());
  return {};
}

}  // namespace

int wmain() {
  qw::lab::log_call(L"tasklist");
  auto a = qw::lab::arguments();
  std::wstring image;
  bool header = true;
  for (size_t i = 1; i < a.size(); ++i) {
    if (iequals(a[i], L"/FI") && i + 1 < a.size()) image = image_filter(a[++i]);
    if (iequals(a[i], L"/NH")) header = false;
  }
  std::string rows;
  for (const auto& e : qw::lab::process_snapshot()) {
    if (!image.empty() && !iequals(e.image, image)) continue;
    rows += pad_right(qw::lab::to_utf8(e.image), 25) + " " + pad_left(std::to_string(e.pid), 8) +
            " Console                    1      1,024 K\r\n";
  }
  if (rows.empty()) {
    qw::lab::print_out("INFO: No tasks are running which match the specified criteria.\r\n");
    return 0;
  }
  if (header)
    rows = "\r\nImage Name                     PID Session Name        Session#    Mem Usage\r\n"
           "========================= ======== ================ =========== ============\r\n" + rows;
  qw::lab::print_out(rows);
  return 0;
}
