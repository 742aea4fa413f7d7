/*
 * Loads the host's settings from a JSON file and turns them back into JSON. Load begins with the
 * defaults of the struct and lets the Read helpers overwrite one field at a time, so whatever is
 * absent or unusable simply keeps its default. Rejected keys are collected in one list and logged
 * together. ToJson extends ToNativeConfig, so the file and the configuration handed to the game
 * share one list of common keys.
 */
#include "host/HostSettings.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/AtomicFile.h"

namespace host {

using namespace ZynPlugin::Data::Json;

namespace {

// Checked against the file's size before reading, so an oversized file is never pulled into
// memory; exactly 65536 bytes still passes.
constexpr std::uintmax_t kMaxFileBytes = 64 * 1024;

// Reads a text member; a member of another kind keeps the default and is noted.
void ReadText(const JObject& json, const char* key, std::string& field, std::vector<std::string>& wrong) {
  JTokenPtr token = json[key];
  // A missing key comes back as a token of type None, not as a null pointer, and is no error.
  if (token->Type() == JType::None) return;
  if (token->Type() != JType::String) {
    wrong.emplace_back(key);
    return;
  }
  field = token->AsString();
}

// Takes real JSON booleans only: a 1 or a quoted "true" lands in the list of wrong keys.
void ReadFlag(const JObject& json, const char* key, bool& field, std::vector<std::string>& wrong) {
  JTokenPtr token = json[key];
  if (token->Type() == JType::None) return;
  if (token->Type() != JType::Bool) {
    wrong.emplace_back(key);
    return;
  }
  field = token->AsBool();
}

void ReadNumber(const JObject& json, const char* key, double min, double max, double& field,
                std::vector<std::string>& wrong) {
  JTokenPtr token = json[key];
  if (token->Type() == JType::None) return;
  const bool number = token->Type() == JType::Number;
  const double value = number ? token->OptDouble(field) : field;
  // Both bounds are allowed. The range test is negated as a whole so that NaN, which fails each
  // comparison, is refused too. An AdFillRate of 1.5 against 0..1 leaves the field at 1.0 and
  // notes the key.
  if (!number || !(value >= min && value <= max)) {
    wrong.emplace_back(key);
    return;
  }
  field = value;
}

// Whole numbers as such ("2", not "2.0"), for the player who edits the file.
JTokenPtr NumberToken(double value) {
  // The 1e9 bound keeps the cast within std::int32_t; larger or fractional values such as 0.5 stay
  // doubles.
  if (value == std::floor(value) && std::fabs(value) < 1e9) return JToken::Create(static_cast<std::int32_t>(value));
  return JToken::Create(value);
}

// Returns nothing and sets why on failure. An empty file is not a failure here; its empty text
// goes on to the parser.
std::optional<std::string> ReadSmallFile(const std::filesystem::path& file, std::string& why) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) {
    why = ec.message();
    return std::nullopt;
  }
  if (size > kMaxFileBytes) {
    why = "it is larger than 64 KiB";
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    why = "it cannot be opened";
    return std::nullopt;
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

HostSettings HostSettings::Load(const std::filesystem::path& file) {
  HostSettings settings;
  std::error_code ec;
  // Defaults are written only when the file is known to be missing. If the check itself fails, ec
  // is set and the path goes on to ReadSmallFile, which supplies the reason for the warning.
  if (!std::filesystem::exists(file, ec) && !ec) {
    if (engine::WriteFileAtomically(file, settings.ToJson()->ToFormatString() + "\n")) {
      engine::Log::Info("[DesktopHost]Wrote the default settings to " + file.string());
    }
    return settings;
  }
  std::string why;
  std::optional<std::string> text = ReadSmallFile(file, why);
  JObjectPtr json;
  if (text) {
    // Parsing can fail by throwing or by returning null; both end in a null json with why filled
    // in.
    try {
      json = JObject::Parse(*text);
      if (!json) why = "it is not a JSON object";
    } catch (const std::exception& e) {
      why = e.what();
    }
  }
  if (!json) {
    engine::Log::Warning("[DesktopHost]The settings file " + file.string() + " cannot be used (" + why +
                         "); using the defaults");
    return settings;
  }
  std::vector<std::string> wrong;
  ReadText(*json, "TypeName", settings.TypeName, wrong);
  ReadFlag(*json, "UseLumo", settings.UseLumo, wrong);
  ReadText(*json, "LumoAppID", settings.LumoAppID, wrong);
  ReadFlag(*json, "CanAutoLogin", settings.CanAutoLogin, wrong);
  ReadFlag(*json, "SupportPay", settings.SupportPay, wrong);
  ReadFlag(*json, "SupportQuit", settings.SupportQuit, wrong);
  ReadFlag(*json, "SupportReview", settings.SupportReview, wrong);
  ReadText(*json, "TallyAppID", settings.TallyAppID, wrong);
  ReadNumber(*json, "AdFillRate", 0, 1, settings.AdFillRate, wrong);
  ReadNumber(*json, "AdLoadSeconds", 0, 600, settings.AdLoadSeconds, wrong);
  if (!wrong.empty()) {
    std::string keys;
    // Quotes and joins the keys, giving for example "UseLumo", "AdFillRate". Numbers outside their
    // range are in this list as well.
    for (const std::string& key : wrong) keys += (keys.empty() ? "\"" : ", \"") + key + "\"";
    engine::Log::Warning("[DesktopHost]In " + file.string() + ", " + keys +
                         " have the wrong kind of value; their defaults are used");
  }
  return settings;
}

// A key added here reaches the game and, through ToJson, the file; Load needs its own line to read
// it back.
JObjectPtr HostSettings::ToNativeConfig() const {
  JObjectPtr config = JObject::New();
  config->Add("TypeName", TypeName);
  config->Add("UseLumo", UseLumo);
  config->Add("LumoAppID", LumoAppID);
  config->Add("CanAutoLogin", CanAutoLogin);
  config->Add("SupportPay", SupportPay);
  config->Add("SupportQuit", SupportQuit);
  config->Add("SupportReview", SupportReview);
  return config;
}

// Keys meant for the host alone are added here, outside the game's configuration.
JObjectPtr HostSettings::ToJson() const {
  JObjectPtr json = ToNativeConfig();
  json->Add("TallyAppID", TallyAppID);
  json->Add("AdFillRate", NumberToken(AdFillRate));
  json->Add("AdLoadSeconds", NumberToken(AdLoadSeconds));
  return json;
}

}  // namespace host
