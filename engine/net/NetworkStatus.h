#pragma once
// Whether the device has a network connection: a cheap look at the system's interfaces, cached.
//
//   NetworkStatus status;                  // looks at most every 5 s
//   if (status.HasConnection()) Send();    // else keep the queue for later
//
// "Connected" means some interface other than loopback is up, running and has an address that can
// reach beyond its own link: IPv4 outside 169.254/16, or IPv6 outside fe80::/10. It says nothing
// about whether a given service answers; a transfer still fails softly when it does not. A service on
// this machine is reachable without any of that: CanReach says so for loopback addresses.
//
// The answer is kept for maxAgeSeconds of steady (wall) time, so asking every frame costs a clock
// read. The probe is replaceable for tests; the default reads getifaddrs.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct NetInterface {
  std::string name;
  bool up = false;
  bool running = false;
  bool loopback = false;
  // An address beyond the interface's own link (see above); false for an interface without address.
  bool routableAddress = false;
};

// Every address entry of every interface, as the system lists them (one entry per address).
std::vector<NetInterface> ListInterfaces();
// True when some entry is up, running, not loopback, with a routable address.
bool HasRoutableInterface(const std::vector<NetInterface>& interfaces);
// True when the URL's host is "localhost", 127.0.0.0/8 or [::1] (what needs no network to reach).
bool IsLoopbackUrl(std::string_view url);

class NetworkStatus {
 public:
  using Probe = std::function<std::vector<NetInterface>()>;

  explicit NetworkStatus(double maxAgeSeconds = 5.0, Probe probe = ListInterfaces);

  // The cached answer; looks again when it is older than maxAgeSeconds (or was invalidated).
  bool HasConnection();
  // True for a loopback URL, otherwise HasConnection().
  bool CanReach(std::string_view url);
  // The next question looks again (e.g. after a transfer failed to connect).
  void Invalidate() { fresh_ = false; }

 private:
  double maxAge_;
  Probe probe_;
  bool fresh_ = false;
  bool connected_ = false;
  double checkedAt_ = 0;
};

}  // namespace engine
