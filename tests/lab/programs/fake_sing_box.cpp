// The lab's tunnel: runs until ended and holds a connection to the lab's
// tunnel port meanwhile, so the fake echo endpoints know a tunnel is up. When
// the process ends, its socket closes and the tunnel counts as down. It also
// ends by itself at the moment an approved prompt set (the elevated kill
// lag, fake_support.hpp), if it started before that moment was set.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdlib>
#include <string>

#include "core/support/handles_win.hpp"
#include "fake_support.hpp"

namespace {

constexpr u_short TUNNEL_PORT = 47474;
constexpr DWORD RETRY_MS = 250;
constexpr DWORD KILL_POLL_MS = 20;

DWORD WINAPI end_when_told(void*) {
  const ULONGLONG started = GetTickCount64();
  const std::wstring path = qw::lab::lab_folder() + qw::lab::ELEVATED_KILL_FILE;
  for (;;) {
    Sleep(KILL_POLL_MS);
    const auto text = qw::lab::read_file(path);
    if (!text) continue;
    const ULONGLONG at = std::strtoull(text->c_str(), nullptr, 10);
    if (at <= started) continue;  // set for the tunnels of an earlier stop
    const ULONGLONG now = GetTickCount64();
    if (at > now) Sleep(static_cast<DWORD>(at - now));
    qw::lab::print_err("sing-box: ended at the elevated kill moment\n");
    ExitProcess(1);
  }
}

// Blocks while the lab keeps the connection open; false when it could not connect.
bool hold_tunnel_connection() {
  qw::ScopedSocket sock(WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, 0));
  if (!sock) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(TUNNEL_PORT);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(sock.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return false;
  char buf[64];
  while (recv(sock.get(), buf, sizeof buf, 0) > 0) {
  }
  return true;
}

}  // namespace

int wmain() {
  qw::lab::log_call(L"sing-box");
  CloseHandle(CreateThread(nullptr, 0, end_when_told, nullptr, 0, nullptr));
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  for (;;) {
    hold_tunnel_connection();
    Sleep(RETRY_MS);
  }
}
