// Recording stand-in for powershell. Understands Start-Process with -FilePath,
// -ArgumentList, -Verb RunAs and -Wait; with RunAs it plays the consent
// prompt. lab.conf:
//   powershell.consent=approve|decline   the user's answer (default approve)
//   powershell.delay_ms=N                the user answers after N ms
//   powershell.cim_delay_ms=N            a process query answers after N ms
//                                        (a real PowerShell's start)
//   powershell.elevated_kill_lag_ms=N    every fake sing-box.exe ends N ms
//                                        after the prompt returned (see
//                                        fake_support.hpp)
//   powershell.exit_code=N               exit code of any other command
// Every command line that an approved prompt launched is added to
// logs\elevated.log.
// Also understands the process query "Get-CimInstance Win32_Process |
// Where-Object { $_.Name -eq '<image>' -and $_.CommandLine -match '<re>'
// [-and $_.CommandLine -notmatch '<re>'] }" followed by ".ProcessId |
// Set-Content [-LiteralPath] '<file>'" (ids with CR LF; a plain path with
// wildcard characters writes nothing, as PowerShell's pattern matches no
// file yet) or "Stop-Process"; command lines come
// from the fake apps' heartbeat\<pid>.cmdline records, and the strings are
// read as PowerShell reads single-quoted ones ('' is one quote).
//   powershell.cim_extra_ids=1,2   ids the query's answer adds (as if the
//                                  processes had ended and their ids been
//                                  given to others since); Stop-Process
//                                  leaves them alone
#include <cwctype>
#include <regex>
#include <string>
#include <vector>

#include "core/support/handles_win.hpp"
#include "fake_support.hpp"


namespace {

using qw::lab::iequals;

struct Token {
  std::wstring text;
  bool comma_after = false;  // the token is followed by "," (an array goes on)
};

// PowerShell-ish tokens: 'single' ('' is a quote), "double", bare words;
// commas separate array items.
std::vector<Token> tokenize(std::wstring_view s) {
  std::vector<Token> tokens;
  size_t i = 0;
  auto skip_blanks = [&] { while (i < s.size() && std::iswspace(s[i])) ++i; };
  while (true) {
    skip_blanks();
    if (i >= s.size()) break;
    if (s[i] == L',') {
      if (!tokens.empty()) tokens.back().comma_after = true;
      ++i;
      continue;
    }
    Token t;
    if (s[i] == L'\'') {
      for (++i; i < s.size(); ++i) {
        if (s[i] == L'\'') {
          if (i + 1 < s.size() && s[i + 1] == L'\'') { t.text += L'\''; ++i; continue; }
          ++i;
          break;
        }
        t.text += s[i];
      }
    } else if (s[i] == L'"') {
      for (++i; i < s.size() && s[i] != L'"'; ++i) t.text += s[i];
      if (i < s.size()) ++i;
    } else {
      while (i < s.size() && !std::iswspace(s[i]) && s[i] != L',') t.text += s[i++];
    }
    tokens.push_back(t);
  }
  return tokens;
}

struct StartProcess {
  bool found = false;
  std::wstring file;
  std::vector<std::wstring> arguments;
  bool run_as = false;
  bool wait = false;
};

StartProcess parse_start_process(const std::vector<Token>& tokens) {
  StartProcess sp;
  size_t i = 0;
  while (i < tokens.size() && !iequals(tokens[i].text, L"Start-Process")) ++i;
  if (i == tokens.size()) return sp;
  sp.found = true;
  for (++i; i < tokens.size(); ++i) {
    const std::wstring& name = tokens[i].text;
    if (iequals(name, L"-Wait")) { sp.wait = true; continue; }
    if (iequals(name, L"-PassThru") || iequals(name, L"-NoNewWindow")) continue;
    if (name.empty() || name[0] != L'-' || i + 1 >= tokens.size()) continue;
    if (iequals(name, L"-ArgumentList")) {
      do sp.arguments.push_back(tokens[++i].text);
      while (tokens[i].comma_after && i + 1 < tokens.size());
    } else if (iequals(name, L"-FilePath")) {
      sp.file = tokens[++i].text;
    } else if (iequals(name, L"-Verb")) {
      sp.run_as = iequals(tokens[++i].text, L"RunAs");
    } else {
      ++i;  // a parameter with one value that does not matter here
    }
  }
  return sp;
}

bool is_script(const std::wstring& file) {
  if (file.size() < 4) return false;
  std::wstring ext = file.substr(file.size() - 4);
  return iequals(ext, L".cmd") || iequals(ext, L".bat");
}

// Start-Process joins -ArgumentList items with blanks, without quoting them.
std::wstring launch_line(const StartProcess& sp) {
  std::wstring line = is_script(sp.file) ? L"cmd.exe /c \"" + sp.file + L"\""
                                         : L"\"" + sp.file + L"\"";
  for (const auto& a : sp.arguments) line += L" " + a;
  return line;
}

int start_process(const StartProcess& sp, const qw::lab::Conf& conf) {
  if (sp.run_as) {
    Sleep(static_cast<DWORD>(qw::lab::conf_int(conf, "powershell.delay_ms", 0)));
    if (qw::lab::conf_text(conf, "powershell.consent", "approve") == "decline") {
      qw::lab::print_err("Start-Process : This command cannot be run due to the error: "
                         "The operation was canceled by the user.\r\n");
      return 1;
    }
  }
  if (sp.run_as) SetEnvironmentVariableW(qw::lab::ELEVATED_ENV, L"1");
  std::wstring line = launch_line(sp);
  auto started = qw::lab::start_process(line, CREATE_NO_WINDOW, FALSE);
  if (!started) {
    qw::lab::print_err("Start-Process : This command cannot be run due to the error: "
                       "The system cannot find the file specified.\r\n");
    return 1;
  }
  if (sp.run_as)
    qw::lab::append_line(qw::lab::lab_folder() + L"logs\\elevated.log", qw::lab::to_utf8(line));
  qw::ScopedHandle process(started->process);
  // A real prompt returns as soon as the elevated program is launched, and
  // so does this one.
  const long long lag = qw::lab::conf_int(conf, "powershell.elevated_kill_lag_ms", 0);
  if (sp.run_as && lag > 0) {
    qw::lab::write_file(qw::lab::lab_folder() + qw::lab::ELEVATED_KILL_FILE,
                        std::to_string(GetTickCount64() + static_cast<ULONGLONG>(lag)));
  }
  if (sp.wait) WaitForSingleObject(process.get(), INFINITE);
  return 0;
}

struct CimQuery {
  bool found = false;
  std::wstring image, match, not_match, set_content;
  bool has_not_match = false;
  bool literal_path = false;  // -LiteralPath, not a -Path pattern
  bool stop = false;
};

CimQuery parse_cim_query(const std::vector<Token>& t) {
  CimQuery q;
  for (size_t i = 0; i < t.size(); ++i) {
    const std::wstring& w = t[i].text;
    bool has_two = i + 2 < t.size();
    if (w.find(L"Win32_Process") != std::wstring::npos) q.found = true;
    if (has_two && iequals(w, L"$_.Name") && iequals(t[i + 1].text, L"-eq")) q.image = t[i + 2].text;
    if (has_two && iequals(w, L"$_.CommandLine") && iequals(t[i + 1].text, L"-match"))
      q.match = t[i + 2].text;
    if (has_two && iequals(w, L"$_.CommandLine") && iequals(t[i + 1].text, L"-notmatch")) {
      q.not_match = t[i + 2].text;
      q.has_not_match = true;
    }
    if (i + 1 < t.size() && iequals(w, L"Set-Content")) {
      q.literal_path = i + 2 < t.size() && iequals(t[i + 1].text, L"-LiteralPath");
      q.set_content = t[i + (q.literal_path ? 2 : 1)].text;
    }
    if (iequals(w, L"Stop-Process")) q.stop = true;
  }
  return q;
}

std::wstring recorded_command_line(DWORD pid) {
  std::wstring path = qw::lab::lab_folder() + L"heartbeat\\" + std::to_wstring(pid) + L".cmdline";
  qw::ScopedFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return {};
  char buf[16384];
  DWORD got = 0;
  if (!ReadFile(file.get(), buf, sizeof buf, &got, nullptr)) return {};
  return qw::lab::to_wide(std::string_view(buf, got));
}

bool regex_hit(const std::wstring& pattern, const std::wstring& text) {
  try {
    return std::regex_search(text, std::wregex(pattern, std::regex::icase | std::regex::ECMAScript));
  } catch (const std::regex_error&) {
    return false;
  }
}

// A real query sees a process's command line from its creation on; a fake
// app writes its record once Wine has started it, which on a loaded machine
// takes seconds, so a record still missing is waited for (at most 10 s; a
// process that is no fake app has none).
std::wstring command_line_of(DWORD pid) {
  constexpr int RECORD_WAIT_STEPS = 200;
  std::wstring line = recorded_command_line(pid);
  for (int i = 0; line.empty() && i < RECORD_WAIT_STEPS; ++i) {
    Sleep(50);
    line = recorded_command_line(pid);
  }
  return line;
}

std::vector<DWORD> cim_matches(const CimQuery& q) {
  std::vector<DWORD> pids;
  for (const auto& entry : qw::lab::process_snapshot()) {
    if (!iequals(entry.image, q.image)) continue;
    std::wstring line = command_line_of(entry.pid);
    if (!q.match.empty() && !regex_hit(q.match, line)) continue;
    if (q.has_not_match && regex_hit(q.not_match, line)) continue;
    pids.push_back(entry.pid);
  }
  return pids;
}

std::string extra_ids(const qw::lab::Conf& conf) {
  std::string ids;
  std::string list = qw::lab::conf_text(conf, "powershell.cim_extra_ids", "");
  size_t start = 0;
  while (start < list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    if (comma > start) ids += list.substr(start, comma - start) + "\r\n";
    start = comma + 1;
  }
  return ids;
}

int run_cim_query(const CimQuery& q, const qw::lab::Conf& conf) {
  Sleep(static_cast<DWORD>(qw::lab::conf_int(conf, "powershell.cim_delay_ms", 0)));
  std::vector<DWORD> pids = cim_matches(q);
  std::string ids;
  for (DWORD pid : pids) ids += std::to_string(pid) + "\r\n";
  ids += extra_ids(conf);
  if (q.stop) {
    for (DWORD pid : pids) {
      qw::ScopedHandle process(OpenProcess(PROCESS_TERMINATE, FALSE, pid));
      if (process) TerminateProcess(process.get(), 1);
    }
  } else if (!q.set_content.empty() && !q.literal_path &&
             q.set_content.find_first_of(L"[]*?") != std::wstring::npos) {
    // A -Path with wildcard characters names what matches the pattern, and
    // a file yet to be written matches nothing.
    qw::lab::print_err("Set-Content : An object at the specified path does not exist.\r\n");
    return 1;
  } else if (!q.set_content.empty()) {
    qw::ScopedFile file(CreateFileW(q.set_content.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                         nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (file) WriteFile(file.get(), ids.data(), static_cast<DWORD>(ids.size()), &written, nullptr);
  } else {
    qw::lab::print_out(ids);
  }
  return 0;
}

// Everything after -Command, joined with blanks as PowerShell does.
std::wstring command_text(const std::vector<std::wstring>& args) {
  std::wstring text;
  bool after = false;
  for (size_t i = 1; i < args.size(); ++i) {
    if (after) {
      if (!text.empty()) text += L' ';
      text += args[i];
    } else if (iequals(args[i], L"-Command") || iequals(args[i], L"-c")) {
      after = true;
    }
  }
  return text;
}

}  // namespace

int wmain() {
  qw::lab::log_call(L"powershell");
  auto conf = qw::lab::read_conf();
  auto tokens = tokenize(command_text(qw::lab::arguments()));
  StartProcess sp = parse_start_process(tokens);
  if (sp.found && !sp.file.empty()) return start_process(sp, conf);
  CimQuery query = parse_cim_query(tokens);
  if (query.found && !query.image.empty()) return run_cim_query(query, conf);
  const long long code = qw::lab::conf_int(conf, "powershell.exit_code", 0);
  if (code != 0) {
    qw::lab::print_err("powershell: exit code " + std::to_string(code) +
                       " (lab.conf powershell.exit_code)\r\n");
  }
  return static_cast<int>(code);
}
