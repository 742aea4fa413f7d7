/*
 * Tests how the engine decides whether it is online and which URLs it can reach anyway. Most cases
 * feed hand-made interface lists, either straight to HasRoutableInterface or through a probe
 * function given to NetworkStatus, so the results do not depend on the machine. The last test
 * alone reads the real interfaces.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/net/NetworkStatus.h"

namespace engine {
namespace {

NetInterface Iface(std::string name, bool up, bool running, bool loopback, bool routable) {
  return NetInterface{std::move(name), up, running, loopback, routable};
}

TEST(NetworkStatus, OnlyAnUpRunningNonLoopbackInterfaceWithARoutableAddressCounts) {
  struct Case {
    const char* what;
    std::vector<NetInterface> list;
    bool connected;
  };
  // Each offline case with a real interface breaks a condition that the connected case meets. An
  // interface may appear once per address, and a single routable entry is enough.
  const Case cases[] = {
      {"nothing at all", {}, false},
      {"loopback only", {Iface("lo", true, true, true, true)}, false},
      {"cable unplugged", {Iface("lo", true, true, true, true), Iface("eth0", true, false, false, true)}, false},
      {"interface down", {Iface("wlan0", false, false, false, true)}, false},
      {"link-local address only", {Iface("eth0", true, true, false, false)}, false},
      {"connected", {Iface("lo", true, true, true, true), Iface("eth0", true, true, false, true)}, true},
      {"one of several addresses",
       {Iface("eth0", true, true, false, false), Iface("eth0", true, true, false, true)},
       true},
  };
  for (const Case& c : cases) EXPECT_EQ(HasRoutableInterface(c.list), c.connected) << c.what;
}

TEST(NetworkStatus, TheAnswerIsCachedUntilItIsOldOrInvalidated) {
  int looks = 0;
  bool online = true;
  // The probe captures both variables by reference, so the test can switch the network off later
  // and count how often it was asked.
  NetworkStatus status(3600, [&] {
    ++looks;
    return std::vector<NetInterface>{Iface("eth0", true, true, false, online)};
  });
  EXPECT_TRUE(status.HasConnection());
  online = false;
  // The network is already gone here; the old answer must hold because an hour has not passed.
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(status.HasConnection());
  EXPECT_EQ(looks, 1);
  status.Invalidate();
  EXPECT_FALSE(status.HasConnection());
  EXPECT_EQ(looks, 2);

  NetworkStatus always(0, [&] {
    ++looks;
    return std::vector<NetInterface>{};
  });
  always.HasConnection();
  always.HasConnection();
  // A maximum age of 0 leaves nothing to reuse: two calls add two looks to the earlier two.
  EXPECT_EQ(looks, 4);
}

TEST(NetworkStatus, LoopbackNeedsNoNetwork) {
  NetworkStatus offline(3600, [] { return std::vector<NetInterface>{Iface("lo", true, true, true, true)}; });
  EXPECT_FALSE(offline.HasConnection());
  EXPECT_TRUE(offline.CanReach("http://127.0.0.1:8080/api"));
  EXPECT_FALSE(offline.CanReach("https://games.example.com/api"));

  struct Case {
    const char* url;
    bool loopback;
  };
  // The host alone decides: its case, port and user part do not matter, and all of 127.x.x.x
  // counts. A loopback name that is only the start of a longer host, or that stands in the query,
  // does not, nor does text without a scheme.
  const Case cases[] = {
      {"http://localhost/api", true},
      {"http://LOCALHOST:9/x", true},
      {"http://127.0.0.1:8080", true},
      {"https://127.1.2.3/x?y", true},
      {"http://[::1]:80/", true},
      {"http://user@127.0.0.1/", true},
      {"http://128.0.0.1/", false},
      {"http://localhost.example.com/", false},
      {"http://127.0.0.1.example.com/", false},
      {"http://example.com/?next=http://127.0.0.1/", false},
      {"http://[::2]/", false},
      {"127.0.0.1", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsLoopbackUrl(c.url), c.loopback) << c.url;
}

TEST(NetworkStatus, TheRealProbeSeesTheLoopbackInterface) {
  const std::vector<NetInterface> list = ListInterfaces();
  const bool hasLoopback =
      std::any_of(list.begin(), list.end(), [](const NetInterface& i) { return i.loopback && i.up; });
  // This needs a machine whose loopback interface is up.
  EXPECT_TRUE(hasLoopback);
  // Loopback alone never makes a connection, whatever else this machine has.
  std::vector<NetInterface> onlyLoopback;
  std::copy_if(list.begin(), list.end(), std::back_inserter(onlyLoopback),
               [](const NetInterface& i) { return i.loopback; });
  EXPECT_FALSE(HasRoutableInterface(onlyLoopback));
}

}  // namespace
}  // namespace engine
