/*
 * Gathers facts about the system, processor, memory, screen and locale into one JSON object.
 * CollectDeviceInfo runs each text file through ForEachLine, which splits lines into trimmed keys
 * and values for a small callback to pick from. An unreadable file makes no callbacks, so its
 * variables stay empty or zero and the checks before each Add leave the key out.
 */
#include "host/DeviceInfo.h"

#include <sys/utsname.h>

#include <fstream>
#include <string_view>
#include <thread>

namespace host {

using namespace ZynPlugin::Data::Json;

namespace {

std::string_view Trim(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

// An os-release value: quoted with " or ', with backslash escapes, or bare.
std::string Unquote(std::string_view value) {
  value = Trim(value);
  // The size test keeps a lone quote from counting as both the opening and the closing one.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // The backslash is dropped and the character after it taken as it stands, so a\"b becomes a"b.
    // A backslash at the very end has nothing to escape and is kept.
    if (value[i] == '\\' && i + 1 < value.size()) ++i;
    out.push_back(value[i]);
  }
  return out;
}

// Calls fn(key, value) for each "key<separator>value" line of a small text file; false when unreadable.
template <class Fn>
bool ForEachLine(const std::filesystem::path& file, char separator, Fn fn) {
  std::ifstream in(file);
  if (!in) return false;
  std::string line;
  int lines = 0;
  while (std::getline(in, line) && ++lines < 100000) {
    // The first separator splits the line, so a value may contain further ones.
    const std::size_t at = line.find(separator);
    if (at == std::string::npos) continue;
    // Both views point into line, which the next getline overwrites; fn must copy what it keeps.
    fn(Trim(std::string_view(line).substr(0, at)), Trim(std::string_view(line).substr(at + 1)));
  }
  return true;
}

std::optional<KernelInfo> SystemKernel() {
  utsname name{};
  if (uname(&name) != 0) return std::nullopt;
  return KernelInfo{name.sysname, name.release, name.machine};
}

}  // namespace

JObjectPtr CollectDeviceInfo(const DeviceInfoSources& sources, int screenWidth, int screenHeight) {
  JObjectPtr info = JObject::New();

  std::string os, version, pretty;
  ForEachLine(sources.osRelease, '=', [&](std::string_view key, std::string_view value) {
    if (key == "NAME") os = Unquote(value);
    if (key == "VERSION_ID") version = Unquote(value);
    if (key == "PRETTY_NAME") pretty = Unquote(value);
  });
  if (!os.empty()) info->Add("OS", os);
  if (!version.empty()) info->Add("OSVersion", version);
  if (!pretty.empty()) info->Add("OSName", pretty);

  std::optional<KernelInfo> kernel = sources.kernel ? sources.kernel() : SystemKernel();
  if (kernel) {
    info->Add("Kernel", kernel->sysname + " " + kernel->release);
    info->Add("Arch", kernel->machine);
  }

  std::string cpu;
  int processors = 0;
  ForEachLine(sources.cpuInfo, ':', [&](std::string_view key, std::string_view value) {
    // The file has one "processor" line for each logical processor, so counting them gives the
    // cores, while the model name is taken from the first block that has one.
    if (key == "processor") ++processors;
    if (cpu.empty() && key == "model name") cpu = std::string(value);
  });
  if (!cpu.empty()) info->Add("CPU", cpu);
  // hardware_concurrency may return 0 when the number is unknown; "Cores" is then left out.
  if (processors == 0) processors = static_cast<int>(std::thread::hardware_concurrency());
  if (processors > 0) info->Add("Cores", processors);

  ForEachLine(sources.memInfo, ':', [&](std::string_view key, std::string_view value) {
    if (key != "MemTotal") return;
    long long kib = 0;
    for (char c : value) {
      if (c < '0' || c > '9') break;
      // Below 2^50, times ten plus a digit still fits in 64 bits; further digits are ignored.
      // "16384000 kB" stops at the space and gives 16384000 / 1024 = 16000 MiB.
      if (kib < (1LL << 50)) kib = kib * 10 + (c - '0');
    }
    if (kib > 0) info->Add("RAM", static_cast<std::int64_t>(kib / 1024));
  });

  info->Add("ScreenWidth", screenWidth);
  info->Add("ScreenHeight", screenHeight);

  const engine::EnvLookup env = sources.env ? sources.env : engine::ProcessEnvironment();
  std::string locale = "C";
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    // LC_ALL overrides the others, as in POSIX, and an empty variable counts as unset.
    if (std::optional<std::string> value = env(name); value && !value->empty()) {
      locale = *value;
      break;
    }
  }
  info->Add("Locale", locale);
  return info;
}

}  // namespace host
