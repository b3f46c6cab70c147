// Stand-in for tasklist (Wine's prints nothing): the processes of this
// wineserver in tasklist's table form, filtered by every /FI given (they
// must all hold): "IMAGENAME eq <name>" and "USERNAME eq [<domain>\]<user>";
// /NH leaves out the header. Every process is this user's
// (%USERDOMAIN%\%USERNAME%) but those whose ids lab.conf lists in
// tasklist.other_user_pids (comma-separated), which are OTHERBOX\mallory's,
// as another user's processes in the same session would be.
#include <string>
#include <vector>

#include "fake_support.hpp"

namespace {

using qw::lab::iequals;

constexpr const wchar_t* OTHER_USER = L"OTHERBOX\\mallory";

std::string pad_right(std::string s, size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

std::string pad_left(const std::string& s, size_t width) {
  return s.size() < width ? std::string(width - s.size(), ' ') + s : s;
}

std::wstring env(const wchar_t* name) {
  wchar_t value[256];
  const DWORD n = GetEnvironmentVariableW(name, value, 256);
  return n > 0 && n < 256 ? std::wstring(value, n) : std::wstring();
}

struct Filter {
  std::wstring key;    // IMAGENAME or USERNAME
  std::wstring value;
};

// "KEY eq value", or nothing when the filter is not of that form.
bool parse_filter(const std::wstring& text, Filter& out) {
  const size_t eq = text.find(L" eq ");
  if (eq == std::wstring::npos) return false;
  out.key = text.substr(0, eq);
  out.value = text.substr(eq + 4);
  return iequals(out.key, L"IMAGENAME") || iequals(out.key, L"USERNAME");
}

// A user filter without a domain names the user alone.
bool user_matches(const std::wstring& user, const std::wstring& wanted) {
  if (wanted.find(L'\\') != std::wstring::npos) return iequals(user, wanted);
  return iequals(user.substr(user.find(L'\\') + 1), wanted);
}

bool is_other_users(DWORD pid, const std::string& other_pids) {
  const std::string id = std::to_string(pid);
  size_t start = 0;
  while (start <= other_pids.size()) {
    size_t comma = other_pids.find(',', start);
    if (comma == std::string::npos) comma = other_pids.size();
    if (other_pids.substr(start, comma - start) == id) return true;
    start = comma + 1;
  }
  return false;
}

}  // namespace

int wmain() {
  qw::lab::log_call(L"tasklist");
  auto a = qw::lab::arguments();
  std::vector<Filter> filters;
  bool header = true;
  for (size_t i = 1; i < a.size(); ++i) {
    if (iequals(a[i], L"/FI") && i + 1 < a.size()) {
      Filter filter;
      if (!parse_filter(a[++i], filter)) {
        qw::lab::print_err("ERROR: The search filter cannot be recognized.\r\n");
        return 1;
      }
      filters.push_back(filter);
    } else if (iequals(a[i], L"/NH")) {
      header = false;
    }
  }
  const std::wstring this_user = env(L"USERDOMAIN") + L"\\" + env(L"USERNAME");
  const std::string other_pids =
      qw::lab::conf_text(qw::lab::read_conf(), "tasklist.other_user_pids", "");
  std::string rows;
  for (const auto& e : qw::lab::process_snapshot()) {
    const std::wstring user = is_other_users(e.pid, other_pids) ? OTHER_USER : this_user;
    bool shown = true;
    for (const Filter& f : filters) {
      shown = shown && (iequals(f.key, L"IMAGENAME") ? iequals(e.image, f.value)
                                                     : user_matches(user, f.value));
    }
    if (!shown) continue;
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
