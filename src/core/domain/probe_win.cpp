#include "core/domain/probe_win.hpp"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <chrono>
#include <iterator>
#include <optional>
#include <string_view>

#include "core/domain/endpoints.hpp"
#include "core/domain/http_reply.hpp"
#include "core/support/handles_win.hpp"

namespace qw {
namespace {

bool start_winsock() {
  WSADATA data;
  return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

void ensure_winsock() {
  // Once per process, whichever thread asks first.
  [[maybe_unused]] static const bool started = start_winsock();
}

struct AddrInfoList {
  ADDRINFOW* head = nullptr;
  ~AddrInfoList() {
    if (head) ::FreeAddrInfoW(head);
  }
};

using Clock = std::chrono::steady_clock;

// Milliseconds left before deadline, at most IP_ECHO_TIMEOUT_MS; 0 when it
// has passed.
DWORD step_budget_ms(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return 0;
  return static_cast<DWORD>(left < IP_ECHO_TIMEOUT_MS ? left : IP_ECHO_TIMEOUT_MS);
}

// True when the socket becomes readable (or writable) within ms.
bool wait_ready(SOCKET s, bool for_write, DWORD ms) {
  if (ms == 0) return false;
  fd_set ready;
  fd_set failed;
  FD_ZERO(&ready);
  FD_ZERO(&failed);
  FD_SET(s, &ready);
  FD_SET(s, &failed);
  timeval tv{static_cast<long>(ms / 1000), static_cast<long>((ms % 1000) * 1000)};
  const int n = ::select(0, for_write ? nullptr : &ready, for_write ? &ready : nullptr, &failed, &tv);
  return n > 0 && FD_ISSET(s, &ready) && !FD_ISSET(s, &failed);
}

// A connection attempt that gives up after ms: the system's own time-out
// for a silent handshake is about 21 s, for every address tried.
bool connect_within(SOCKET s, const sockaddr* address, int length, DWORD ms) {
  u_long non_blocking = 1;
  if (::ioctlsocket(s, FIONBIO, &non_blocking) != 0) return false;
  if (::connect(s, address, length) != 0) {
    if (::WSAGetLastError() != WSAEWOULDBLOCK || !wait_ready(s, /*for_write=*/true, ms)) return false;
    int error = 0;
    int size = sizeof(error);
    if (::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0 ||
        error != 0) {
      return false;
    }
  }
  u_long blocking = 0;
  return ::ioctlsocket(s, FIONBIO, &blocking) == 0;
}

// One family's probe: its endpoints, its address family and its reply check.
struct ProbeFamily {
  const IpEchoEndpoint* begin;
  const IpEchoEndpoint* end;
  int address_family;  // AF_INET or AF_INET6
  std::optional<std::string> (*extract)(std::string_view raw_reply);
};

constexpr ProbeFamily IPV4_PROBE{std::begin(IP_ECHO_ENDPOINTS), std::end(IP_ECHO_ENDPOINTS), AF_INET,
                                 extract_exit_ip};
constexpr ProbeFamily IPV6_PROBE{std::begin(IP_ECHO_ENDPOINTS_V6), std::end(IP_ECHO_ENDPOINTS_V6),
                                 AF_INET6, extract_exit_ipv6};

// The first resolved address of the family that accepts a connection before
// the deadline. The resolver is asked for that family only, and what it
// returns is checked again: under Wine a lookup limited to IPv4 of a name
// with only an IPv6 entry still succeeds. Overlapped sockets, because only
// those honour SO_RCVTIMEO and SO_SNDTIMEO.
ScopedSocket connect_to(const char* host, int family, Clock::time_point deadline) {
  AddrInfoList list;
  ADDRINFOW hints{};
  hints.ai_family = family;
  hints.ai_socktype = SOCK_STREAM;
  std::wstring wide_host;
  for (const char* p = host; *p; ++p) wide_host += static_cast<wchar_t>(*p);
  if (::GetAddrInfoW(wide_host.c_str(), L"80", &hints, &list.head) != 0) return {};
  for (ADDRINFOW* ai = list.head; ai != nullptr; ai = ai->ai_next) {
    const std::size_t least = family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    if (ai->ai_family != family || ai->ai_addr == nullptr || ai->ai_addrlen < least ||
        ai->ai_addr->sa_family != family) {
      continue;
    }
    ScopedSocket s(
        ::WSASocketW(ai->ai_family, ai->ai_socktype, ai->ai_protocol, nullptr, 0, WSA_FLAG_OVERLAPPED));
    if (!s) continue;
    if (connect_within(s.get(), ai->ai_addr, static_cast<int>(ai->ai_addrlen),
                       step_budget_ms(deadline))) {
      return s;
    }
  }
  return {};
}

bool set_timeouts(SOCKET s) {
  const DWORD ms = IP_ECHO_TIMEOUT_MS;
  const char* value = reinterpret_cast<const char*>(&ms);
  return ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, value, sizeof(ms)) == 0 &&
         ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, value, sizeof(ms)) == 0;
}

bool send_all(SOCKET s, const std::string& request, Clock::time_point deadline) {
  std::size_t sent = 0;
  while (sent < request.size()) {
    if (step_budget_ms(deadline) == 0) return false;
    const int n = ::send(s, request.data() + sent, static_cast<int>(request.size() - sent), 0);
    if (n == SOCKET_ERROR && ::WSAGetLastError() == WSAEINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// Everything until the peer closes; none on an error, a time-out, the
// exchange's deadline or a reply over the cap.
std::optional<std::string> receive_all(SOCKET s, Clock::time_point deadline) {
  std::string reply;
  char chunk[4096];
  while (true) {
    // Each receive waits at most 6 s, and never past the deadline.
    if (!wait_ready(s, /*for_write=*/false, step_budget_ms(deadline))) return std::nullopt;
    const int n = ::recv(s, chunk, sizeof(chunk), 0);
    if (n == 0) return reply;
    if (n == SOCKET_ERROR) {
      const int error = ::WSAGetLastError();
      if (error == WSAEINTR) continue;
      if (error == WSAESHUTDOWN) return reply;
      return std::nullopt;
    }
    reply.append(chunk, static_cast<std::size_t>(n));
    if (reply.size() > IP_ECHO_REPLY_CAP) return std::nullopt;
  }
}

// overall: the whole probe's deadline, which may end the exchange earlier.
std::optional<std::string> ask_endpoint(const ProbeFamily& family, const IpEchoEndpoint& endpoint,
                                        Clock::time_point overall) {
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(IP_ECHO_EXCHANGE_DEADLINE_MS);
  if (overall < deadline) deadline = overall;
  ScopedSocket s = connect_to(endpoint.host, family.address_family, deadline);
  if (!s || !set_timeouts(s.get()) ||
      !send_all(s.get(), build_echo_request(endpoint), deadline)) {
    return std::nullopt;
  }
  const auto reply = receive_all(s.get(), deadline);
  s.reset();
  if (!reply) return std::nullopt;
  return family.extract(*reply);
}

std::optional<std::string> probe_until(const ProbeFamily& family, Clock::time_point overall) {
  ensure_winsock();
  for (const IpEchoEndpoint* endpoint = family.begin; endpoint != family.end; ++endpoint) {
    if (Clock::now() >= overall) break;
    if (auto ip = ask_endpoint(family, *endpoint, overall)) return ip;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> probe_exit_ip() {
  return probe_until(IPV4_PROBE, Clock::time_point::max());
}

std::optional<std::string> probe_exit_ip_within(unsigned budget_ms) {
  return probe_until(IPV4_PROBE, Clock::now() + std::chrono::milliseconds(budget_ms));
}

std::optional<std::string> probe_exit_ipv6() {
  return probe_until(IPV6_PROBE, Clock::time_point::max());
}

}  // namespace qw
