// Recording stand-in for powershell. Understands Start-Process with -FilePath,
// -ArgumentList, -Verb RunAs and -Wait; with RunAs it plays the consent
// prompt. lab.conf:
//   powershell.consent=approve|decline   the user's answer (default approve)
//   powershell.delay_ms=N                the user answers after N ms
//   powershell.exit_code=N               exit code of any other command
// Every command line that an approved prompt launched is added to
// logs\elevated.log.
#include <cwctype>
#include <string>
#include <vector>

#include "core/win/handles.hpp"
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
  std::wstring line = launch_line(sp);
  auto started = qw::lab::start_process(line, CREATE_NO_WINDOW, FALSE);
  if (!started) {
    qw::lab::print_err("Start-Process : This command cannot be run due to the error: "
                       "The system cannot find the file specified.\r\n");
    return 1;
  }
  if (sp.run_as)
    qw::lab::append_line(qw::lab::own_folder() + L"logs\\elevated.log", qw::lab::to_utf8(line));
  qw::win::ScopedHandle process(started->process);
  if (sp.wait) WaitForSingleObject(process.get(), INFINITE);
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
  StartProcess sp = parse_start_process(tokenize(command_text(qw::lab::arguments())));
  if (sp.found && !sp.file.empty()) return start_process(sp, conf);
  return static_cast<int>(qw::lab::conf_int(conf, "powershell.exit_code", 0));
}
