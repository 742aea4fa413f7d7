// The desktop's device id and device information, from given sources.

#include <gtest/gtest.h>

#include <regex>

#include "host/DeviceIdentity.h"
#include "host/DeviceInfo.h"
#include "tests/host/HostTestSupport.h"

namespace host {
namespace {

using namespace host::testing;
using namespace ZynPlugin::Data::Json;

constexpr const char* kMachine = "0123456789abcdef0123456789abcdef";
constexpr const char* kApp = "048E8BFF5F7891FD18529181879F3A36";

TEST(DeviceIdentityTest, MatchesAnIndependentComputation) {
  // HMAC-SHA-256(key = the machine id's 16 bytes, message = the application id), first 16 bytes, version
  // 4 and the RFC 4122 variant set; worked out with Python's hmac module.
  EXPECT_EQ(AppSpecificDeviceId(kMachine, kApp), "b69cb0db-8107-4b31-bf80-19c88197b2af");
  EXPECT_EQ(AppSpecificDeviceId("0123456789ABCDEF0123456789ABCDEF", kApp), "b69cb0db-8107-4b31-bf80-19c88197b2af");
}

TEST(DeviceIdentityTest, IsAUuidThatHidesTheMachineIdAndDiffersByApplication) {
  const std::regex uuid("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  const std::string id = AppSpecificDeviceId(kMachine, kApp);
  EXPECT_TRUE(std::regex_match(id, uuid)) << id;
  EXPECT_EQ(id.find("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(AppSpecificDeviceId(kMachine, kApp), id);
  EXPECT_NE(AppSpecificDeviceId(kMachine, "another-game"), id);
  EXPECT_NE(AppSpecificDeviceId("fedcba9876543210fedcba9876543210", kApp), id);
  for (const char* bad : {"", "0123", "0123456789abcdef0123456789abcdeg", "0123456789abcdef0123456789abcdef0"}) {
    EXPECT_EQ(AppSpecificDeviceId(bad, kApp), "") << bad;
  }
}

TEST(DeviceIdentityTest, TheMachineIdIsTheFirstWellFormedFile) {
  Folder folder;
  Write(folder / "empty", "");
  Write(folder / "bad", "not-a-machine-id\n");
  Write(folder / "good", "  0123456789ABCDEF0123456789ABCDEF\n");
  Write(folder / "other", "fedcba9876543210fedcba9876543210\n");
  EXPECT_EQ(ReadMachineId({folder / "missing", folder / "empty", folder / "bad", folder / "good", folder / "other"}),
            kMachine);
  EXPECT_EQ(ReadMachineId({folder / "missing", folder / "bad"}), std::nullopt);
  EXPECT_EQ(ReadMachineId({}), std::nullopt);
  EXPECT_EQ(ReadMachineId({folder.path()}), std::nullopt);
}

TEST(DeviceInfoTest, ReadsTheSystemFromItsFiles) {
  Folder folder;
  Write(folder / "os-release",
        "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n"
        "VERSION=\"12 (bookworm)\"\nID=debian\n");
  Write(folder / "cpuinfo",
        "processor\t: 0\nmodel name\t: Test CPU @ 3.00GHz\ncpu cores\t: 2\n\nprocessor\t: 1\n"
        "model name\t: Test CPU @ 3.00GHz\n\nprocessor\t: 2\n\nprocessor\t: 3\n");
  Write(folder / "meminfo", "MemTotal:       16309532 kB\nMemFree:         1234 kB\n");
  DeviceInfoSources sources;
  sources.osRelease = folder / "os-release";
  sources.cpuInfo = folder / "cpuinfo";
  sources.memInfo = folder / "meminfo";
  sources.kernel = [] { return KernelInfo{"Linux", "6.1.0-18-amd64", "x86_64"}; };
  sources.env = [](const std::string& name) -> std::optional<std::string> {
    if (name == "LC_ALL") return std::string("");
    if (name == "LANG") return std::string("zh_CN.UTF-8");
    return std::nullopt;
  };
  JObjectPtr info = CollectDeviceInfo(sources, 540, 960);
  EXPECT_EQ(info->ToString(),
            R"J({"OS":"Debian GNU/Linux","OSVersion":"12","OSName":"Debian GNU/Linux 12 (bookworm)",)J"
            R"J("Kernel":"Linux 6.1.0-18-amd64","Arch":"x86_64","CPU":"Test CPU @ 3.00GHz","Cores":4,"RAM":15927,)J"
            R"J("ScreenWidth":540,"ScreenHeight":960,"Locale":"zh_CN.UTF-8"})J");
}

TEST(DeviceInfoTest, MissingSourcesLeaveTheirKeysOut) {
  Folder folder;
  DeviceInfoSources sources;
  sources.osRelease = folder / "none";
  sources.cpuInfo = folder / "none";
  sources.memInfo = folder / "none";
  sources.kernel = [] { return std::optional<KernelInfo>(); };
  sources.env = [](const std::string&) { return std::optional<std::string>(); };
  JObjectPtr info = CollectDeviceInfo(sources, 100, 200);
  EXPECT_FALSE(info->ContainsKey("OS"));
  EXPECT_FALSE(info->ContainsKey("Kernel"));
  EXPECT_FALSE(info->ContainsKey("CPU"));
  EXPECT_FALSE(info->ContainsKey("RAM"));
  EXPECT_GT((*info)["Cores"]->OptInt(0), 0);  // the processors the system reports
  EXPECT_EQ((*info)["Locale"]->OptString(), "C");
  EXPECT_EQ((*info)["ScreenHeight"]->OptInt(0), 200);
}

TEST(DeviceInfoTest, TheRealSystemAnswersSomething) {
  JObjectPtr info = CollectDeviceInfo({}, 1, 1);
  EXPECT_TRUE(info->ContainsKey("Kernel"));
  EXPECT_GT((*info)["Cores"]->OptInt(0), 0);
  EXPECT_GT((*info)["RAM"]->OptLong(0), 0);
}

}  // namespace
}  // namespace host
