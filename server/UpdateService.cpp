/*
 * Answers a device's update check and hands out single patch files. Check parses the JSON
 * parameters, validates them through helpers that throw BadRequest, then asks the repository first
 * for a newer app package and only after that for the latest patch level. File looks up one patch
 * by version code, name and version. IsPatchName is the shared naming rule: publishing applies it
 * to new patches and File to requested ones.
 */
#include "server/UpdateService.h"

#include <limits>
#include <variant>

#include "game/client/json/Json.h"

namespace server {

namespace Json = ZynPlugin::Data::Json;
using Json::JObject;
using Json::JTokenPtr;
using Json::JType;

namespace {

constexpr std::size_t kIdLength = 128;
constexpr std::size_t kShortLength = 64;

// Thrown by the helpers below and turned into an answer in Check, where the language is known. It
// is no std::exception, so the handler around the repository calls would not catch it.
struct BadRequest {
  TextId text;
  std::string arg;
};

// A key that is not there and an explicit null count the same.
bool Absent(const JTokenPtr& token) { return token->Type() == JType::None || token->Type() == JType::Null; }

// `missing` is the value for an absent parameter; nullopt makes the parameter required. The result
// is 64 bits wide but must fit 32: 3000000000 is refused as out of range, while 1.5 or "5" is
// refused as not an integer.
std::int64_t Integer(const JObject& params, const std::string& name, std::optional<std::int64_t> missing) {
  const JTokenPtr token = params[name];
  if (Absent(token)) {
    if (missing) return *missing;
    throw BadRequest{TextId::MissingParam, name};
  }
  const Json::JValuePtr value = token->GetValue();
  if (!value || token->Type() != JType::Number) throw BadRequest{TextId::ParamNotInteger, name};
  const Json::JValue::Scalar scalar = value->Value();
  std::int64_t number = 0;
  if (const auto* small = std::get_if<std::int32_t>(&scalar)) {
    number = *small;
  } else if (const auto* large = std::get_if<std::int64_t>(&scalar)) {
    number = *large;
  } else {
    throw BadRequest{TextId::ParamNotInteger, name};
  }
  if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max()) {
    throw BadRequest{TextId::ParamOutOfRange, name};
  }
  return number;
}

// An absent parameter gives an empty string. maxLength counts bytes, not characters.
std::string OptionalText(const JObject& params, const std::string& name, std::size_t maxLength) {
  const JTokenPtr token = params[name];
  if (Absent(token)) return {};
  std::optional<std::string> text = token->GetString();
  if (!text) throw BadRequest{TextId::ParamNotText, name};
  if (text->size() > maxLength) throw BadRequest{TextId::ParamTooLong, name};
  return std::move(*text);
}

}  // namespace

// Refuses "/" so that a name stays one segment of the download address, and ".." anywhere, even in
// "a..b".
bool IsPatchName(std::string_view name) {
  if (name.empty() || name.size() > 200 || name.front() == '.' || name.find("..") != std::string_view::npos) {
    return false;
  }
  // Read as unsigned, so the bytes of UTF-8 letters, from 0x80 up, are not taken for control
  // characters.
  for (unsigned char c : name) {
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

UpdateService::UpdateService(store::Repository& repository, Log& log) : repository_(repository), log_(log) {}

// Only the version code is filled in; {0} and {1} stay for the device to replace with name and
// version. Version code 7 gives a path ending in /7/{0}/{1}.
std::string UpdateService::FileUrlTemplate(const std::string& fileBase, std::int64_t versionCode) {
  return fileBase + "/api/update/file/" + std::to_string(versionCode) + "/{0}/{1}";
}

Answer UpdateService::Check(std::string_view params, const std::string& fileBase) {
  Json::JObjectPtr object;
  try {
    object = JObject::Parse(params);
  } catch (const Json::JsonException&) {
    return ErrorAnswer(TextId::ParamsNotJson, Lang::En);
  }
  if (!object) return ErrorAnswer(TextId::ParamsNotObject, Lang::En);
  // Read before the other parameters, so that their errors are answered in the device's language;
  // the two errors above can only be in English.
  const Lang lang = LangFromCode((*object)["lang"]->GetString().value_or("en"));
  std::int64_t version = 0;
  std::int64_t patchVersion = 0;
  try {
    version = Integer(*object, "version", std::nullopt);
    patchVersion = Integer(*object, "patchVersion", 0);
    // These three are checked but their values are not used; a wrong type or length still fails
    // the request.
    OptionalText(*object, "appId", kIdLength);
    OptionalText(*object, "pkgType", kShortLength);
    OptionalText(*object, "udid", kIdLength);
  } catch (const BadRequest& bad) {
    return ErrorAnswer(bad.text, lang, bad.arg);
  }
  if (log_.Verbose()) log_.Debug("update check " + Redacted(*object));

  try {
    auto payload = JObject::New();
    std::string note;
    // A newer package wins over patches. With 12 as the newest, a device at 10 gets Type 1, while
    // one at 12 goes on to the patch levels.
    if (const std::optional<store::AppPackage> package = repository_.NewestPackage();
        package && package->versionCode > version) {
      payload->Set("Type", 1);
      payload->Set("Version", package->versionCode);
      payload->Set("URL", package->url);
      payload->Set("Info", package->info);
      note = "MainPak " + std::to_string(package->versionCode) + " for " + std::to_string(version);
    } else {
      const std::optional<store::PatchLevel> level = repository_.LatestPatchLevel(version);
      const std::int64_t latest = level ? level->patchVersion : 0;
      // Any difference counts, not only a lower number: a device at level 5 is sent level 3 if
      // that is the latest. With no level stored the device is current.
      const bool current = !level || patchVersion == latest;
      payload->Set("Type", current ? 0 : 2);
      payload->Set("Version", version);
      payload->Set("PatchVersion", latest);
      payload->Set("Info", level ? level->info : std::string());
      payload->Set("URL", level && !level->url.empty() ? level->url : FileUrlTemplate(fileBase, version));
      auto patches = JObject::New();
      if (level) {
        // Listed even when the device is current. A delete marker goes out with size 0 and an
        // empty MD5, as Publish stored it.
        for (const store::PatchEntry& entry : level->entries) {
          auto patch = JObject::New();
          patch->Set("Version", entry.version);
          patch->Set("Size", entry.size);
          patch->Set("MD5", entry.md5);
          patches->Set(entry.name, patch);
        }
      }
      payload->Set("Patches", patches);
      note = std::string(current ? "NoUpdate" : "Patch") + " level " + std::to_string(latest) + " for " +
             std::to_string(version) + "/" + std::to_string(patchVersion);
    }
    auto answer = JObject::New();
    answer->Set("P", payload);
    return {200, answer->ToString(), note};
  } catch (const std::exception& failure) {
    // The cause goes to the log only; the device gets the general text with status 503.
    log_.Error(std::string("update check failed: ") + failure.what());
    Answer answer = ErrorAnswer(TextId::ServerError, lang);
    answer.status = 503;
    return answer;
  }
}

std::optional<std::string> UpdateService::File(std::int64_t versionCode, const std::string& name,
                                               std::int64_t version) {
  // Checked before the repository is asked, so a name that could not have been published is simply
  // not found.
  if (!IsPatchName(name)) return std::nullopt;
  return repository_.PatchFile(versionCode, name, version);
}

}  // namespace server
