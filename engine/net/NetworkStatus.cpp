/*
 * Decides whether the machine seems to have a network by looking at its interfaces, without
 * sending anything. ListInterfaces copies the system's list, HasRoutableInterface judges it, and
 * NetworkStatus caches that verdict for maxAge_ seconds. CanReach lets loopback URLs through
 * without consulting the interfaces.
 */
#include "engine/net/NetworkStatus.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>

#include "engine/core/Log.h"

namespace engine {

namespace {

// Private ranges such as 192.168 count as routable; unspecified, loopback and link-local addresses
// do not, nor do families other than IPv4 and IPv6.
bool RoutableAddress(const sockaddr* address) {
  if (!address) return false;
  if (address->sa_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(address);
    const std::uint32_t host = ntohl(in->sin_addr.s_addr);
    if (host == 0) return false;
    if ((host >> 24) == 127) return false;
    return (host >> 16) != 0xA9FE;  // 169.254/16: link-local, the address of a cable with no network
  }
  if (address->sa_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
    const unsigned char* b = in6->sin6_addr.s6_addr;
    if (IN6_IS_ADDR_UNSPECIFIED(&in6->sin6_addr) || IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr)) return false;
    // The mask keeps the top two bits of the second byte, so fe80 to febf match and fec0 does not.
    return !(b[0] == 0xFE && (b[1] & 0xC0) == 0x80);  // fe80::/10
  }
  return false;
}

// A steady clock, so changing the system time neither expires nor prolongs the cached answer.
double SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string Lower(std::string_view text) {
  std::string out(text);
  // Taking unsigned char matters: std::tolower is undefined for negative values other than EOF.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

}  // namespace

std::vector<NetInterface> ListInterfaces() {
  std::vector<NetInterface> out;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) {
    Log::Warning("[Net] cannot list the network interfaces");
    // An empty list makes HasRoutableInterface answer false, so a failed listing reads as no
    // connection.
    return out;
  }
  // The system gives one entry per address, so an interface name can repeat. ifa_addr may be null,
  // which RoutableAddress handles.
  for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    NetInterface item;
    item.name = entry->ifa_name ? entry->ifa_name : "";
    item.up = (entry->ifa_flags & IFF_UP) != 0;
    item.running = (entry->ifa_flags & IFF_RUNNING) != 0;
    item.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
    item.routableAddress = RoutableAddress(entry->ifa_addr);
    out.push_back(std::move(item));
  }
  freeifaddrs(list);
  return out;
}

bool HasRoutableInterface(const std::vector<NetInterface>& interfaces) {
  return std::any_of(interfaces.begin(), interfaces.end(),
                     [](const NetInterface& i) { return i.up && i.running && !i.loopback && i.routableAddress; });
}

bool IsLoopbackUrl(std::string_view url) {
  auto scheme = url.find("://");
  if (scheme == std::string_view::npos) return false;
  std::string_view rest = url.substr(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (auto at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
  std::string host;
  if (!rest.empty() && rest.front() == '[') {
    auto close = rest.find(']');
    if (close == std::string_view::npos) return false;
    host = Lower(rest.substr(1, close - 1));
    return host == "::1";
  }
  host = Lower(rest.substr(0, rest.find(':')));
  if (host == "localhost" || host == "localhost.") return true;
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  return false;
}

NetworkStatus::NetworkStatus(double maxAgeSeconds, Probe probe)
    : maxAge_(maxAgeSeconds), probe_(probe ? std::move(probe) : Probe(ListInterfaces)) {}

bool NetworkStatus::HasConnection() {
  const double now = SteadySeconds();
  // With a maximum age of 5, a probe at second 100 serves calls until just before 105; an age of 0
  // probes on each call.
  if (!fresh_ || now - checkedAt_ >= maxAge_) {
    connected_ = HasRoutableInterface(probe_());
    checkedAt_ = now;
    fresh_ = true;
  }
  return connected_;
}

bool NetworkStatus::CanReach(std::string_view url) { return IsLoopbackUrl(url) || HasConnection(); }

}  // namespace engine
